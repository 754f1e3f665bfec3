// The registry port on the Windows registry itself, through its wide-character calls.
//
// The port's key paths are taken below a root: a predefined key (HKEY_CURRENT_USER for the
// station) and, optionally, a path under it. The station's root is HKEY_CURRENT_USER alone;
// a test gives a scratch key of its own, so tests never see each other's values nor the
// station's, and may run side by side in one registry.
//
// Text is UTF-8 at the port and UTF-16 in the registry: text kinds are converted at this
// edge both ways (with their NULs, so "None\0" is five bytes here and ten bytes there), and
// the port's sizes are those of the UTF-8 form. Every other kind passes through as bytes.
// Names compare as the registry compares them: case-insensitively, for every letter the
// registry knows (the port promises ASCII letters only).
//
// Every change reaches the registry at once; CloseKey and Flush ask it to write its hive out
// (RegFlushKey). One object serves one thread.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

// The registry's key handle type, as the system headers declare it; named here so that this
// header does not bring in <windows.h> and its macros.
struct HKEY__;

namespace vistaro {

class Hive;

using WinRootKey = HKEY__*;

// HKEY_CURRENT_USER, for code that does not include <windows.h> (whose macros take the
// window-message names the host channel declares).
WinRootKey CurrentUserKey();

class WinRegistry final : public Registry {
public:
    // `root` is a predefined key (HKEY_CURRENT_USER) that stays open for the object's life;
    // `subkey` (a valid key path, or empty) is where the port's paths begin below it.
    explicit WinRegistry(WinRootKey root, std::string_view subkey = {});
    // Closes the handles still open.
    ~WinRegistry() override;
    WinRegistry(const WinRegistry&) = delete;
    WinRegistry& operator=(const WinRegistry&) = delete;

    RegStatus CreateKey(std::string_view path, RegKey& key) override;
    RegValueInfo QueryValue(RegKey key, std::string_view name,
                            std::span<std::uint8_t> data) override;
    RegStatus SetValue(RegKey key, std::string_view name, RegType type,
                       std::span<const std::uint8_t> data) override;
    RegStatus CloseKey(RegKey key) override;
    RegStatus Flush() override;

    // Beyond the port, for the settings tool's export and import (the station itself never
    // deletes nor walks the registry).

    // Opens an existing key without creating it: NotFound when it is absent.
    RegStatus OpenKey(std::string_view path, RegKey& key);
    // Removes the key at `path` with every key and value below it; Ok when it is absent.
    RegStatus DeleteKey(std::string_view path);
    // Removes a value of an open key; Ok when it is absent.
    RegStatus DeleteValue(RegKey key, std::string_view name);
    // Adds the key at `path` and every key below it, with their values, to `hive` under
    // "HKEY_CURRENT_USER\<path>" (the port's view, whatever this object's root). An absent key
    // adds nothing and is Ok.
    RegStatus ReadTree(std::string_view path, Hive& hive);

    // The system's error code of the last call that failed (0: none yet), for messages.
    std::uint32_t last_error() const { return last_error_; }

private:
    RegStatus Fail(long error);
    // The root-relative wide path of a port path.
    std::wstring FullPath(std::string_view path) const;
    WinRootKey Handle(RegKey key) const;
    RegKey Remember(WinRootKey handle);
    // The value's kind and data as the registry holds them (text as UTF-16).
    RegStatus ReadRaw(WinRootKey handle, const std::wstring& name, std::uint32_t& type,
                      std::vector<std::uint8_t>& data);
    RegStatus ReadTreeFrom(WinRootKey handle, const std::string& hivePath, Hive& hive);

    WinRootKey root_;
    std::wstring subkey_;
    std::map<std::uint32_t, WinRootKey> open_;
    std::uint32_t next_handle_ = 1;
    std::uint32_t last_error_ = 0;
};

}  // namespace vistaro
