// The import of a registry export into a hive, apart from files, messages and the terminal:
// all of the file or nothing. The file is merged into a copy of the hive; the import is refused
// when the merge fails or changes anything outside the station's keys, or a value that cannot
// be stored; otherwise the differences are applied to the registry, deletions first, and
// flushed once. The same function runs on the hive file (HiveFileRegistry) and in memory
// (HiveRegistry). The Windows registry takes every change at once instead of at a flush: there
// the station's keys are read into a snapshot first, and a failure part way through puts them
// back as the snapshot has them (ImportRestoringOnFailure).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_support.h"
#include "settings/registry_hive.h"

namespace vistaro::tool {

// What an import changes in a hive: found by comparing the hive with the hive after the
// import, so that a file that repeats what is already there (an earlier export, other roots
// and all) changes nothing and is welcome.
struct ImportPlan {
    std::vector<std::string> newKeys;
    std::vector<std::pair<std::string, HiveValue>> setValues;  // key path, value
    std::vector<std::string> deletedKeys;
    std::vector<std::pair<std::string, std::string>> deletedValues;  // key path, value name

    bool empty() const {
        return newKeys.empty() && setValues.empty() && deletedKeys.empty() && deletedValues.empty();
    }
};

// A password's stored form; nothing when it cannot be made.
using PasswordHasher = std::function<std::optional<std::string>(const std::string& password)>;

enum class ImportOutcome : std::uint8_t {
    Imported,
    NothingToChange,
    Unreadable,  // the file is not a registry export; `problem` says where and why
    Refused,     // it changes what it may not; `problem` says what
    HashFailed,  // a clear password could not be hashed
    NotSaved,    // the registry did not take the changes; `saved` says why
};

struct ImportResult {
    ImportOutcome outcome = ImportOutcome::Unreadable;
    std::string problem;
    RegStatus saved = RegStatus::Ok;
    // NotSaved on a registry that takes changes at once: how putting the keys back went.
    std::optional<RegStatus> restored;
    ImportPlan plan;         // what was (or would have been) changed
    std::size_t hashed = 0;  // clear passwords stored as their hash
};

// The checks and the plan: everything but the changes themselves. Pure.
ImportResult PlanImport(std::span<const std::uint8_t> bytes, const Hive& current,
                        const PasswordHasher& hash);

// What turns the hive `before` into `after`.
ImportPlan DiffHives(const Hive& before, const Hive& after);

// The full hive paths of the keys an import may touch, everything below them included.
std::span<const std::string_view> StationKeys();

// The part of a hive path below HKEY_CURRENT_USER, as the registry port names keys; nothing
// for other roots.
std::optional<std::string_view> PortPath(std::string_view full);

// Applies a plan to a registry that also deletes (HiveFileRegistry, HiveRegistry, WinRegistry).
// On the hive file every change goes into the registry's pending changes first and is written
// out by the one flush at the end. Deletions come first, so that a key the file removes and
// writes again comes back as written. The first change that fails ends the work (a registry
// that takes changes at once has then made the changes before it) and is the answer.
template <class EditableRegistry>
RegStatus ApplyImport(const ImportPlan& plan, EditableRegistry& registry) {
    std::map<std::string, RegKey> open;
    const auto closeAll = [&] {
        for (const auto& [folded, key] : open) {
            // The flush, or the failure that came first, says how the save went.
            static_cast<void>(registry.CloseKey(key));
        }
    };
    const auto keyOf = [&](const std::string& full, RegKey& key) {
        const std::string folded = FoldName(full);
        if (const auto it = open.find(folded); it != open.end()) {
            key = it->second;
            return RegStatus::Ok;
        }
        const RegStatus status = registry.CreateKey(*PortPath(full), key);
        if (status == RegStatus::Ok) open.emplace(folded, key);
        return status;
    };
    // The deletions answer Ok for what is absent: as good as deleted.
    RegStatus status = RegStatus::Ok;
    for (std::size_t i = 0; status == RegStatus::Ok && i < plan.deletedKeys.size(); ++i) {
        status = registry.DeleteKey(*PortPath(plan.deletedKeys[i]));
    }
    for (std::size_t i = 0; status == RegStatus::Ok && i < plan.deletedValues.size(); ++i) {
        const auto& [path, name] = plan.deletedValues[i];
        RegKey key = kNoRegKey;
        if (status = keyOf(path, key); status == RegStatus::Ok) {
            status = registry.DeleteValue(key, name);
        }
    }
    for (std::size_t i = 0; status == RegStatus::Ok && i < plan.newKeys.size(); ++i) {
        RegKey key = kNoRegKey;
        status = keyOf(plan.newKeys[i], key);
    }
    for (std::size_t i = 0; status == RegStatus::Ok && i < plan.setValues.size(); ++i) {
        const auto& [path, value] = plan.setValues[i];
        RegKey key = kNoRegKey;
        if (status = keyOf(path, key); status == RegStatus::Ok) {
            status = registry.SetValue(key, value.name, value.type, value.data);
        }
    }
    if (status == RegStatus::Ok) status = registry.Flush();
    closeAll();
    return status;
}

// Reads the station's keys (StationKeys) from a registry that walks its trees (WinRegistry).
template <class WalkingRegistry>
RegStatus ReadStationKeys(WalkingRegistry& registry, Hive& hive) {
    for (const std::string_view key : StationKeys()) {
        if (const RegStatus status = registry.ReadTree(*PortPath(key), hive);
            status != RegStatus::Ok) {
            return status;
        }
    }
    return RegStatus::Ok;
}

// A registry export (`bytes`) imported into `registry`, whose contents are `registry.view()`:
// all of it, or nothing at all when the outcome is not Imported.
template <class EditableRegistry>
ImportResult ImportRegistryExport(std::span<const std::uint8_t> bytes, EditableRegistry& registry,
                                  const PasswordHasher& hash) {
    ImportResult result = PlanImport(bytes, registry.view(), hash);
    if (result.outcome != ImportOutcome::Imported) return result;
    result.saved = ApplyImport(result.plan, registry);
    if (result.saved != RegStatus::Ok) result.outcome = ImportOutcome::NotSaved;
    return result;
}

// Reads the station's keys as they are now into an empty hive (ReadStationKeys for the
// Windows registry).
using StationKeysReader = std::function<RegStatus(Hive& hive)>;

// A registry export imported into a registry that takes each change at once: the station's
// keys are read first (the snapshot), the file is checked and planned against that copy in
// memory, and the plan applied. When a change fails part way, the keys are read again and the
// differences to the snapshot applied, so they are as they were; `restored` says how that went.
// A snapshot that cannot be read is NotSaved with nothing changed.
template <class EditableRegistry>
ImportResult ImportRestoringOnFailure(std::span<const std::uint8_t> bytes,
                                      EditableRegistry& registry, const StationKeysReader& read,
                                      const PasswordHasher& hash) {
    Hive snapshot;
    if (const RegStatus status = read(snapshot); status != RegStatus::Ok) {
        ImportResult unread;
        unread.outcome = ImportOutcome::NotSaved;
        unread.saved = status;
        return unread;
    }
    ImportResult result = PlanImport(bytes, snapshot, hash);
    if (result.outcome != ImportOutcome::Imported) return result;
    result.saved = ApplyImport(result.plan, registry);
    if (result.saved == RegStatus::Ok) return result;
    result.outcome = ImportOutcome::NotSaved;
    Hive now;
    RegStatus restored = read(now);
    if (restored == RegStatus::Ok) restored = ApplyImport(DiffHives(now, snapshot), registry);
    result.restored = restored;
    return result;
}

}  // namespace vistaro::tool
