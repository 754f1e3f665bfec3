#include "settings_import.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "settings/password_hash.h"

namespace vistaro::tool {

namespace {

// The value that holds the password, under the same name for load and save.
constexpr std::string_view kPasswordValue = "PassWord";

// The keys an import may touch (and everything below them): the settings of both camera types
// and the key where a second copy leaves its restart flag.
constexpr std::string_view kStationKeys[] = {
    "HKEY_CURRENT_USER\\Software\\Vistaro",
    "HKEY_CURRENT_USER\\Software\\VistaroC",
    "HKEY_CURRENT_USER\\Software\\Tarrow Corvel Zoom UM",
};

bool IsStationKey(std::string_view path) {
    for (const std::string_view root : kStationKeys) {
        if (path.size() < root.size() || !NamesEqual(path.substr(0, root.size()), root)) continue;
        if (path.size() == root.size() || path[root.size()] == '\\') return true;
    }
    return false;
}

}  // namespace

ImportPlan DiffHives(const Hive& before, const Hive& after) {
    ImportPlan plan;
    for (const HiveKey& key : after.Keys()) {
        const HiveKey* old = before.FindKey(key.Path());
        if (old == nullptr) plan.newKeys.push_back(key.Path());
        for (const HiveValue* value : key.Values()) {
            const HiveValue* was = old == nullptr ? nullptr : old->FindValue(value->name);
            if (was == nullptr || was->type != value->type || was->data != value->data) {
                plan.setValues.emplace_back(key.Path(), *value);
            }
        }
    }
    for (const HiveKey& key : before.Keys()) {
        const HiveKey* now = after.FindKey(key.Path());
        if (now == nullptr) {
            plan.deletedKeys.push_back(key.Path());
            continue;
        }
        for (const HiveValue* value : key.Values()) {
            if (now->FindValue(value->name) == nullptr) {
                plan.deletedValues.emplace_back(key.Path(), value->name);
            }
        }
    }
    return plan;
}

std::span<const std::string_view> StationKeys() { return kStationKeys; }

namespace {

// Why the plan cannot be applied; empty when it can.
std::string Refusal(const ImportPlan& plan) {
    const auto unknown = [](const std::string& key) {
        return "key " + key +
               " is not one of the station's (Software\\Vistaro, Software\\VistaroC, "
               "Software\\Tarrow Corvel Zoom UM under HKEY_CURRENT_USER)";
    };
    for (const std::string& key : plan.newKeys) {
        if (!IsStationKey(key)) return unknown(key);
    }
    for (const auto& [key, value] : plan.setValues) {
        if (!IsStationKey(key)) return unknown(key);
        if (!IsValidValue(value.name, value.type, value.data)) {
            return "value \"" + value.name + "\" of " + key + " cannot be stored";
        }
    }
    for (const std::string& key : plan.deletedKeys) {
        if (!IsStationKey(key)) return unknown(key);
    }
    for (const auto& [key, name] : plan.deletedValues) {
        if (!IsStationKey(key)) return unknown(key);
    }
    return {};
}

// A password carried in the clear by the file (an export of an older station) is stored as its
// hash, as the station itself would at its next save; the hive never holds it in the clear.
// Answers how many were hashed, or nothing when a hash could not be made.
std::optional<std::size_t> HashClearPasswords(ImportPlan& plan, const PasswordHasher& hash) {
    std::size_t hashed = 0;
    for (auto& [key, value] : plan.setValues) {
        const std::string_view keyName = key;  // clang before 16 cannot capture a binding
        const bool settingsKey =
            std::any_of(std::begin(kStationKeys), std::begin(kStationKeys) + 2,
                        [&](std::string_view root) { return NamesEqual(keyName, root); });
        if (!settingsKey || value.type != RegType::Sz || !NamesEqual(value.name, kPasswordValue)) {
            continue;
        }
        const auto end = std::find(value.data.begin(), value.data.end(), std::uint8_t{0});
        std::string text(value.data.begin(), end);
        if (IsNoPassword(text) || IsPasswordHash(text)) continue;
        std::optional<std::string> stored = hash(text);
        WipeSecret(text);
        if (!stored) return std::nullopt;
        value.data.assign(stored->begin(), stored->end());
        value.data.push_back(0);
        ++hashed;
    }
    return hashed;
}

}  // namespace

std::optional<std::string_view> PortPath(std::string_view full) {
    const std::size_t root = kHiveCurrentUser.size();
    if (full.size() <= root + 1 || !NamesEqual(full.substr(0, root), kHiveCurrentUser) ||
        full[root] != '\\') {
        return std::nullopt;
    }
    return full.substr(root + 1);
}

ImportResult PlanImport(std::span<const std::uint8_t> bytes, const Hive& current,
                        const PasswordHasher& hash) {
    ImportResult result;
    Hive merged = current;
    HiveError error;
    if (!ImportHive(bytes, merged, error)) {
        result.outcome = ImportOutcome::Unreadable;
        result.problem = error.ToString();
        return result;
    }
    result.plan = DiffHives(current, merged);
    if (std::string refusal = Refusal(result.plan); !refusal.empty()) {
        result.outcome = ImportOutcome::Refused;
        result.problem = std::move(refusal);
        return result;
    }
    // The station moves a larger hive aside unread, so such an import would lose every
    // setting. Measured in the hive file's own form, whatever stores the settings.
    if (const std::size_t size = SerializeHive(merged).size(); size > kMaxHiveBytes) {
        result.outcome = ImportOutcome::Refused;
        result.problem = "the settings would grow to " + std::to_string(size) +
                         " bytes, more than the " + std::string(kMaxHiveText) + " (" +
                         std::to_string(kMaxHiveBytes) + " bytes) the station reads";
        return result;
    }
    const std::optional<std::size_t> hashed = HashClearPasswords(result.plan, hash);
    if (!hashed) {
        result.outcome = ImportOutcome::HashFailed;
        return result;
    }
    result.hashed = *hashed;
    result.outcome = result.plan.empty() ? ImportOutcome::NothingToChange : ImportOutcome::Imported;
    return result;
}

}  // namespace vistaro::tool
