#include "platform/win32/win_registry.h"

#include <windows.h>

#include <algorithm>

#include "platform/registry_support.h"
#include "platform/win32/system_error_text.h"
#include "settings/registry_hive.h"

namespace vistaro {

WinRootKey CurrentUserKey() { return HKEY_CURRENT_USER; }

namespace {

// Text kinds travel as UTF-16 little-endian in the registry, which is also the byte order of
// the wchar_t strings the wide calls take.
std::vector<std::uint8_t> ToRegistryBytes(RegType type, std::span<const std::uint8_t> data) {
    if (!IsTextType(type)) return {data.begin(), data.end()};
    return Utf8ToUtf16Le(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::vector<std::uint8_t> ToPortBytes(RegType type, std::vector<std::uint8_t> stored) {
    if (!IsTextType(type)) return stored;
    const std::string text = Utf16LeToUtf8(stored);
    return {text.begin(), text.end()};
}

// A key opened by this file, closed when the scope ends.
class OpenedKey {
public:
    OpenedKey() = default;
    ~OpenedKey() {
        if (handle_ != nullptr) ::RegCloseKey(handle_);
    }
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;
    HKEY* out() { return &handle_; }
    HKEY get() const { return handle_; }

private:
    HKEY handle_ = nullptr;
};

}  // namespace

WinRegistry::WinRegistry(WinRootKey root, std::string_view subkey)
    : root_(root), subkey_(Widen(subkey)) {}

WinRegistry::~WinRegistry() {
    for (const auto& [id, handle] : open_) ::RegCloseKey(handle);
}

RegStatus WinRegistry::Fail(long error) {
    last_error_ = static_cast<std::uint32_t>(error);
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return RegStatus::NotFound;
        case ERROR_INVALID_HANDLE: return RegStatus::InvalidHandle;
        default: return RegStatus::IoError;
    }
}

std::wstring WinRegistry::FullPath(std::string_view path) const {
    if (subkey_.empty()) return Widen(path);
    return subkey_ + L"\\" + Widen(path);
}

WinRootKey WinRegistry::Handle(RegKey key) const {
    const auto it = open_.find(static_cast<std::uint32_t>(key));
    return it == open_.end() ? nullptr : it->second;
}

RegKey WinRegistry::Remember(WinRootKey handle) {
    const std::uint32_t id = next_handle_++;
    open_.emplace(id, handle);
    return RegKey{id};
}

RegStatus WinRegistry::CreateKey(std::string_view path, RegKey& key) {
    key = kNoRegKey;
    if (!IsValidKeyPath(path)) return RegStatus::InvalidArgument;
    // The key as the station has always made it: no class, kept across restarts, all rights,
    // the default security.
    wchar_t noClass[] = L"";
    HKEY handle = nullptr;
    DWORD disposition = 0;
    const LONG result =
        ::RegCreateKeyExW(root_, FullPath(path).c_str(), 0, noClass, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &handle, &disposition);
    if (result != ERROR_SUCCESS) {
        const RegStatus status = Fail(result);
        // A key that cannot be made is a store that cannot be written, whatever the reason.
        return status == RegStatus::NotFound ? RegStatus::IoError : status;
    }
    key = Remember(handle);
    return RegStatus::Ok;
}

RegStatus WinRegistry::OpenKey(std::string_view path, RegKey& key) {
    key = kNoRegKey;
    if (!IsValidKeyPath(path)) return RegStatus::InvalidArgument;
    HKEY handle = nullptr;
    const LONG result = ::RegOpenKeyExW(root_, FullPath(path).c_str(), 0, KEY_ALL_ACCESS, &handle);
    if (result != ERROR_SUCCESS) return Fail(result);
    key = Remember(handle);
    return RegStatus::Ok;
}

RegStatus WinRegistry::ReadRaw(WinRootKey handle, const std::wstring& name, std::uint32_t& type,
                               std::vector<std::uint8_t>& data) {
    // The size first, then the data; a value that grew in between is asked for again.
    for (;;) {
        DWORD kind = 0;
        DWORD size = 0;
        LONG result = ::RegQueryValueExW(handle, name.c_str(), nullptr, &kind, nullptr, &size);
        if (result != ERROR_SUCCESS) return Fail(result);
        data.assign(size, 0);
        result = ::RegQueryValueExW(handle, name.c_str(), nullptr, &kind,
                                    data.empty() ? nullptr : data.data(), &size);
        if (result == ERROR_MORE_DATA) continue;
        if (result != ERROR_SUCCESS) return Fail(result);
        data.resize(size);
        type = kind;
        return RegStatus::Ok;
    }
}

RegValueInfo WinRegistry::QueryValue(RegKey key, std::string_view name,
                                     std::span<std::uint8_t> data) {
    RegValueInfo info;
    const HKEY handle = Handle(key);
    if (handle == nullptr) {
        info.status = RegStatus::InvalidHandle;
        return info;
    }
    // A name the port cannot write names no value it could read either.
    if (!IsValidUtf8(name)) return info;
    std::uint32_t kind = 0;
    std::vector<std::uint8_t> stored;
    info.status = ReadRaw(handle, Widen(name), kind, stored);
    if (info.status != RegStatus::Ok) return info;
    const auto type = static_cast<RegType>(kind);
    // The port's sizes are those of the UTF-8 form, so text is converted before it is measured.
    return CopyValueOut(type, ToPortBytes(type, std::move(stored)), data);
}

RegStatus WinRegistry::SetValue(RegKey key, std::string_view name, RegType type,
                                std::span<const std::uint8_t> data) {
    const HKEY handle = Handle(key);
    if (handle == nullptr) return RegStatus::InvalidHandle;
    if (!IsValidValue(name, type, data)) return RegStatus::InvalidArgument;
    std::vector<std::uint8_t> bytes = ToRegistryBytes(type, data);
    const auto size = static_cast<DWORD>(bytes.size());
    if (IsTextType(type)) {
        // The registry adds a NUL to text whose last character is not one when a NUL follows
        // in memory (a courtesy to callers that forgot to count it). A character that is not
        // NUL after the data keeps the value exactly the bytes given.
        bytes.push_back(0xFF);
        bytes.push_back(0xFF);
    }
    const LONG result = ::RegSetValueExW(handle, Widen(name).c_str(), 0, static_cast<DWORD>(type),
                                         bytes.data(), size);
    return result == ERROR_SUCCESS ? RegStatus::Ok : Fail(result);
}

RegStatus WinRegistry::CloseKey(RegKey key) {
    const auto it = open_.find(static_cast<std::uint32_t>(key));
    if (it == open_.end()) return RegStatus::InvalidHandle;
    const HKEY handle = it->second;
    open_.erase(it);
    const LONG flushed = ::RegFlushKey(handle);
    ::RegCloseKey(handle);
    return flushed == ERROR_SUCCESS ? RegStatus::Ok : Fail(flushed);
}

RegStatus WinRegistry::Flush() {
    // The whole hive is written out, whichever of its keys is named.
    const LONG flushed = ::RegFlushKey(root_);
    return flushed == ERROR_SUCCESS ? RegStatus::Ok : Fail(flushed);
}

RegStatus WinRegistry::DeleteKey(std::string_view path) {
    if (!IsValidKeyPath(path)) return RegStatus::InvalidArgument;
    const LONG result = ::RegDeleteTreeW(root_, FullPath(path).c_str());
    if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) return RegStatus::Ok;
    return Fail(result);
}

RegStatus WinRegistry::DeleteValue(RegKey key, std::string_view name) {
    const HKEY handle = Handle(key);
    if (handle == nullptr) return RegStatus::InvalidHandle;
    if (!IsValidUtf8(name)) return RegStatus::InvalidArgument;
    const LONG result = ::RegDeleteValueW(handle, Widen(name).c_str());
    if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) return RegStatus::Ok;
    return Fail(result);
}

RegStatus WinRegistry::ReadTree(std::string_view path, Hive& hive) {
    if (!IsValidKeyPath(path)) return RegStatus::InvalidArgument;
    OpenedKey key;
    const LONG result = ::RegOpenKeyExW(root_, FullPath(path).c_str(), 0, KEY_READ, key.out());
    if (result == ERROR_FILE_NOT_FOUND) return RegStatus::Ok;
    if (result != ERROR_SUCCESS) return Fail(result);
    return ReadTreeFrom(key.get(), std::string(kHiveCurrentUser) + "\\" + std::string(path), hive);
}

RegStatus WinRegistry::ReadTreeFrom(WinRootKey handle, const std::string& hivePath, Hive& hive) {
    HiveKey& into = hive.CreateKey(hivePath);

    // Values: each name asked for with a buffer as long as the longest name (and its NUL), then
    // its data by name, so that a value that changes meanwhile is read whole.
    for (DWORD index = 0;; ++index) {
        DWORD longestName = 0;
        LONG result = ::RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, &longestName, nullptr, nullptr, nullptr);
        if (result != ERROR_SUCCESS) return Fail(result);
        std::wstring name(longestName + 1, L'\0');
        DWORD length = longestName + 1;
        result = ::RegEnumValueW(handle, index, name.data(), &length, nullptr, nullptr, nullptr,
                                 nullptr);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS) return Fail(result);
        name.resize(length);
        std::uint32_t kind = 0;
        std::vector<std::uint8_t> data;
        const RegStatus read = ReadRaw(handle, name, kind, data);
        if (read == RegStatus::NotFound) continue;  // deleted since it was listed
        if (read != RegStatus::Ok) return read;
        const auto type = static_cast<RegType>(kind);
        into.SetValue(Narrow(name), type, ToPortBytes(type, std::move(data)));
    }

    // Subkeys: the names first, then each one's tree.
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        DWORD longestName = 0;
        LONG result = ::RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, &longestName,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (result != ERROR_SUCCESS) return Fail(result);
        std::wstring name(longestName + 1, L'\0');
        DWORD length = longestName + 1;
        result = ::RegEnumKeyExW(handle, index, name.data(), &length, nullptr, nullptr, nullptr,
                                 nullptr);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS) return Fail(result);
        name.resize(length);
        names.push_back(std::move(name));
    }
    for (const std::wstring& name : names) {
        const std::string narrow = Narrow(name);
        const std::string path = hivePath + "\\" + narrow;
        if (!IsValidKeyPath(path)) return RegStatus::InvalidArgument;
        OpenedKey sub;
        const LONG result = ::RegOpenKeyExW(handle, name.c_str(), 0, KEY_READ, sub.out());
        if (result == ERROR_FILE_NOT_FOUND) continue;  // deleted since it was listed
        if (result != ERROR_SUCCESS) return Fail(result);
        const RegStatus read = ReadTreeFrom(sub.get(), path, hive);
        if (read != RegStatus::Ok) return read;
    }
    return RegStatus::Ok;
}

}  // namespace vistaro
