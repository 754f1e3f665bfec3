/*
 * Keeps registry keys and their values in memory and logs the calls that come in through the port.
 * CreateKey makes the key entry and hands out a numeric handle; QueryValue, SetValue and CloseKey
 * turn that handle back into a path through open_. A refused or failed call is logged too, with
 * the status it returned. The Put functions and the readers go straight to the stored keys, so
 * they need no handle and leave the log alone.
 */
#include "testing/memory_registry.h"

#include <algorithm>

#include "platform/registry_support.h"

namespace vistaro {

// The pointer goes into keys_ and holds only until the next key is added, which may move the
// vector's elements. The same goes for what FindKey, Find and CreateKeyEntry give back.
MemoryRegistry::Key* MemoryRegistry::FindKeyMutable(std::string_view path) {
    const auto it = std::find_if(keys_.begin(), keys_.end(),
                                 [&](const Key& key) { return NamesEqual(key.path, path); });
    return it == keys_.end() ? nullptr : &*it;
}

const MemoryRegistry::Key* MemoryRegistry::FindKey(std::string_view path) const {
    // The cast only shares the search: FindKeyMutable changes nothing, and the result is const
    // again.
    return const_cast<MemoryRegistry*>(this)->FindKeyMutable(path);
}

MemoryRegistry::Key& MemoryRegistry::CreateKeyEntry(std::string_view path) {
    if (Key* key = FindKeyMutable(path)) return *key;
    keys_.push_back(Key{std::string(path), {}});
    return keys_.back();
}

void MemoryRegistry::Store(Key& key, std::string_view name, RegType type,
                           std::span<const std::uint8_t> data) {
    const auto it = std::find_if(key.values.begin(), key.values.end(),
                                 [&](const Value& value) { return NamesEqual(value.name, name); });
    // A value set again keeps its place and the first spelling of its name; only type and data are
    // replaced.
    if (it != key.values.end()) {
        it->type = type;
        it->data.assign(data.begin(), data.end());
        return;
    }
    key.values.push_back(Value{std::string(name), type, {data.begin(), data.end()}});
}

const std::string* MemoryRegistry::OpenPath(RegKey key) const {
    const auto it = open_.find(static_cast<std::uint32_t>(key));
    return it == open_.end() ? nullptr : &it->second;
}

RegStatus MemoryRegistry::Record(Call call) {
    const RegStatus status = call.status;
    calls_.push_back(std::move(call));
    return status;
}

RegStatus MemoryRegistry::CreateKey(std::string_view path, RegKey& key) {
    // Reset first, so that a failed call does not leave an older handle in key.
    key = kNoRegKey;
    Call call{Op::CreateKey, std::string(path), {}, RegType::None, {}, RegStatus::Ok};
    // The path check comes before the scripted failure: a malformed path answers InvalidArgument
    // even while FailCreateKey is set.
    if (!IsValidKeyPath(path)) {
        call.status = RegStatus::InvalidArgument;
    } else if (fail_create_) {
        call.status = RegStatus::IoError;
    } else {
        CreateKeyEntry(path);
        // Opening one path twice gives two handles, each to be closed on its own. Counting up
        // keeps a handle just closed from being handed to the next key opened.
        const std::uint32_t handle = next_handle_++;
        open_.emplace(handle, std::string(path));
        key = RegKey{handle};
    }
    return Record(std::move(call));
}

RegValueInfo MemoryRegistry::QueryValue(RegKey key, std::string_view name,
                                        std::span<std::uint8_t> data) {
    RegValueInfo info;
    const std::string* path = OpenPath(key);
    if (path == nullptr) {
        info.status = RegStatus::InvalidHandle;
    } else if (const Value* value = Find(*path, name)) {
        info = CopyValueOut(value->type, value->data, data);
    } else {
        info.status = RegStatus::NotFound;
    }
    // The type logged is the one found; the bytes copied out are not logged.
    calls_.push_back(Call{Op::QueryValue,
                          path ? *path : std::string(),
                          std::string(name),
                          info.type,
                          {},
                          info.status});
    return info;
}

RegStatus MemoryRegistry::SetValue(RegKey key, std::string_view name, RegType type,
                                   std::span<const std::uint8_t> data) {
    const std::string* path = OpenPath(key);
    Call call{Op::SetValue, path ? *path : std::string(), std::string(name),
              type,         {data.begin(), data.end()},   RegStatus::Ok};
    if (path == nullptr) {
        call.status = RegStatus::InvalidHandle;
    } else if (!IsValidValue(name, type, data)) {
        call.status = RegStatus::InvalidArgument;
    } else {
        // Looked up by path again, since keys_ may have grown after the handle was opened and
        // moved its entries.
        Store(CreateKeyEntry(*path), name, type, data);
    }
    return Record(std::move(call));
}

RegStatus MemoryRegistry::CloseKey(RegKey key) {
    const auto it = open_.find(static_cast<std::uint32_t>(key));
    Call call{Op::CloseKey, {}, {}, RegType::None, {}, RegStatus::Ok};
    if (it == open_.end()) {
        call.status = RegStatus::InvalidHandle;
    } else {
        // Copied before the erase, which destroys the string.
        call.key = it->second;
        open_.erase(it);
        // The handle is gone even when the close answers IoError, so closing it again answers
        // InvalidHandle.
        if (fail_flush_) call.status = RegStatus::IoError;
    }
    return Record(std::move(call));
}

RegStatus MemoryRegistry::Flush() {
    // SetValue has already stored its data, so there is nothing to write out; only the status
    // varies.
    return Record(Call{
        Op::Flush, {}, {}, RegType::None, {}, fail_flush_ ? RegStatus::IoError : RegStatus::Ok});
}

void MemoryRegistry::Put(std::string_view path, std::string_view name, RegType type,
                         std::span<const std::uint8_t> data) {
    Store(CreateKeyEntry(path), name, type, data);
}

void MemoryRegistry::PutString(std::string_view path, std::string_view name,
                               std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // The terminating NUL is part of the stored data: "ab" becomes the three bytes 61 62 00.
    bytes.push_back(0);
    Put(path, name, RegType::Sz, bytes);
}

void MemoryRegistry::PutDword(std::string_view path, std::string_view name, std::uint32_t value) {
    // Low byte first whatever the machine: 0x12345678 is stored as 78 56 34 12, the order Dword
    // reads.
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    Put(path, name, RegType::Dword, bytes);
}

void MemoryRegistry::PutKey(std::string_view path) { CreateKeyEntry(path); }

const MemoryRegistry::Value* MemoryRegistry::Find(std::string_view path,
                                                  std::string_view name) const {
    const Key* key = FindKey(path);
    // A missing key and a missing value both give null; FindKey tells them apart.
    if (key == nullptr) return nullptr;
    const auto it = std::find_if(key->values.begin(), key->values.end(),
                                 [&](const Value& value) { return NamesEqual(value.name, name); });
    return it == key->values.end() ? nullptr : &*it;
}

std::optional<std::string> MemoryRegistry::String(std::string_view path,
                                                  std::string_view name) const {
    const Value* value = Find(path, name);
    if (value == nullptr || value->type != RegType::Sz) return std::nullopt;
    std::string text(value->data.begin(), value->data.end());
    // One NUL at most is dropped, so data that Put stored without a terminator comes back whole.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::optional<std::uint32_t> MemoryRegistry::Dword(std::string_view path,
                                                   std::string_view name) const {
    const Value* value = Find(path, name);
    if (value == nullptr || value->type != RegType::Dword || value->data.size() != 4) {
        return std::nullopt;
    }
    const auto& d = value->data;
    // Widened before the shift: a plain byte would be promoted to signed int, where 0x80 shifted
    // by 24 reaches the sign bit.
    return std::uint32_t{d[0]} | std::uint32_t{d[1]} << 8 | std::uint32_t{d[2]} << 16 |
           std::uint32_t{d[3]} << 24;
}

}  // namespace vistaro
