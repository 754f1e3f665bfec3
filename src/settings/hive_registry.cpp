/*
 * Serves registry calls from a Hive in memory, with every path placed under the current user's
 * root. CreateKey hands out a numbered handle and remembers the key's full path under it; the
 * value calls turn the handle back into that path and look the key up anew each time. CloseKey
 * forgets the number.
 */
#include "settings/hive_registry.h"

#include "platform/registry_support.h"

namespace vistaro {

RegStatus HiveRegistry::CreateKey(std::string_view path, RegKey& key) {
    key = kNoRegKey;
    if (!IsValidKeyPath(path)) return RegStatus::InvalidArgument;
    std::string full = std::string(kHiveCurrentUser) + "\\" + std::string(path);
    hive_.CreateKey(full);
    // Only counts up, so closing a handle does not free its number for the next open, and two
    // opens of one path get two handles.
    const std::uint32_t handle = next_handle_++;
    open_.emplace(handle, std::move(full));
    key = RegKey{handle};
    return RegStatus::Ok;
}

const std::string* HiveRegistry::OpenPath(RegKey key) const {
    const auto it = open_.find(static_cast<std::uint32_t>(key));
    // The pointer stays good until this handle is closed, since map entries do not move.
    return it == open_.end() ? nullptr : &it->second;
}

RegValueInfo QueryHiveValue(const Hive& hive, const std::string* fullPath, std::string_view name,
                            std::span<std::uint8_t> data) {
    RegValueInfo info;
    if (fullPath == nullptr) {
        info.status = RegStatus::InvalidHandle;
        return info;
    }
    // The key may have been deleted while its handle was open; that reads as a missing value, not
    // as a bad handle.
    const HiveKey* hiveKey = hive.FindKey(*fullPath);
    const HiveValue* value = hiveKey == nullptr ? nullptr : hiveKey->FindValue(name);
    if (value == nullptr) {
        info.status = RegStatus::NotFound;
        return info;
    }
    return CopyValueOut(value->type, value->data, data);
}

RegValueInfo HiveRegistry::QueryValue(RegKey key, std::string_view name,
                                      std::span<std::uint8_t> data) {
    return QueryHiveValue(hive_, OpenPath(key), name, data);
}

RegStatus HiveRegistry::SetValue(RegKey key, std::string_view name, RegType type,
                                 std::span<const std::uint8_t> data) {
    const std::string* path = OpenPath(key);
    if (path == nullptr) return RegStatus::InvalidHandle;
    if (!IsValidValue(name, type, data)) return RegStatus::InvalidArgument;
    // CreateKey returns the key if it is there and makes it again if it was deleted under the open
    // handle.
    hive_.CreateKey(*path).SetValue(name, type, data);
    return RegStatus::Ok;
}

RegStatus HiveRegistry::CloseKey(RegKey key) {
    return open_.erase(static_cast<std::uint32_t>(key)) == 0 ? RegStatus::InvalidHandle
                                                             : RegStatus::Ok;
}

RegStatus HiveRegistry::DeleteKey(std::string_view path) {
    if (!IsValidKeyPath(path)) return RegStatus::InvalidArgument;
    hive_.DeleteKey(std::string(kHiveCurrentUser) + "\\" + std::string(path));
    return RegStatus::Ok;
}

RegStatus HiveRegistry::DeleteValue(RegKey key, std::string_view name) {
    const std::string* path = OpenPath(key);
    if (path == nullptr) return RegStatus::InvalidHandle;
    if (HiveKey* hiveKey = hive_.FindKey(*path)) hiveKey->DeleteValue(name);
    return RegStatus::Ok;
}

}  // namespace vistaro
