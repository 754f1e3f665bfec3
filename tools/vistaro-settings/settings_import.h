// The import of a registry export into a hive, apart from files, messages and the terminal:
// all of the file or nothing. The file is merged into a copy of the hive; the import is refused
// when the merge fails or changes anything outside the station's keys, or a value that cannot
// be stored; otherwise the differences are applied to the registry, deletions first, and
// flushed once. The same function runs on the hive file (HiveFileRegistry) and in memory
// (HiveRegistry).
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
    ImportPlan plan;         // what was (or would have been) changed
    std::size_t hashed = 0;  // clear passwords stored as their hash
};

// The checks and the plan: everything but the changes themselves. Pure.
ImportResult PlanImport(std::span<const std::uint8_t> bytes, const Hive& current,
                        const PasswordHasher& hash);

// The part of a hive path below HKEY_CURRENT_USER, as the registry port names keys; nothing
// for other roots.
std::optional<std::string_view> PortPath(std::string_view full);

// Applies a plan to a registry that also deletes (HiveFileRegistry, HiveRegistry). Every change
// goes into the registry's pending changes first and is written out by the one flush at the
// end. Deletions come first, so that a key the file removes and writes again comes back as
// written.
template <class EditableRegistry>
RegStatus ApplyImport(const ImportPlan& plan, EditableRegistry& registry) {
    std::map<std::string, RegKey> open;
    const auto keyOf = [&](const std::string& full) {
        const std::string folded = FoldName(full);
        if (const auto it = open.find(folded); it != open.end()) return it->second;
        RegKey key = kNoRegKey;
        static_cast<void>(registry.CreateKey(*PortPath(full), key));  // a bad key fails the set
        open.emplace(folded, key);
        return key;
    };
    for (const std::string& key : plan.deletedKeys) {
        static_cast<void>(registry.DeleteKey(*PortPath(key)));  // absent is as good as deleted
    }
    for (const auto& [key, name] : plan.deletedValues) {
        static_cast<void>(registry.DeleteValue(keyOf(key), name));  // the same
    }
    for (const std::string& key : plan.newKeys) keyOf(key);
    for (const auto& [key, value] : plan.setValues) {
        // Every value was checked storable when planned; the flush reports a store's failure.
        static_cast<void>(registry.SetValue(keyOf(key), value.name, value.type, value.data));
    }
    const RegStatus saved = registry.Flush();
    for (const auto& [folded, key] : open) {
        static_cast<void>(registry.CloseKey(key));  // the flush above said how the save went
    }
    return saved;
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

}  // namespace vistaro::tool
