// A Registry over a hive held in memory, written nowhere: the settings tool loads the settings
// from a copy of the hive file this way, so that the defaults the load writes back never reach
// the file.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "settings/registry_hive.h"

namespace vistaro {

// The port's answer to a query of the value `name` in the key at `fullPath` (null: a handle
// that is not open), shared by the registries that keep their keys in a Hive.
RegValueInfo QueryHiveValue(const Hive& hive, const std::string* fullPath, std::string_view name,
                            std::span<std::uint8_t> data);

class HiveRegistry final : public Registry {
public:
    explicit HiveRegistry(Hive hive) : hive_(std::move(hive)) {}

    RegStatus CreateKey(std::string_view path, RegKey& key) override;
    RegValueInfo QueryValue(RegKey key, std::string_view name,
                            std::span<std::uint8_t> data) override;
    RegStatus SetValue(RegKey key, std::string_view name, RegType type,
                       std::span<const std::uint8_t> data) override;
    RegStatus CloseKey(RegKey key) override;
    RegStatus Flush() override { return RegStatus::Ok; }

    // Deletions as HiveFileRegistry has them for imports, so that an import runs on either:
    // the key at `path` with its subkeys, or a value of an open key; Ok when absent.
    RegStatus DeleteKey(std::string_view path);
    RegStatus DeleteValue(RegKey key, std::string_view name);

    const Hive& hive() const { return hive_; }
    // The name HiveFileRegistry gives its contents, for the same reason.
    const Hive& view() const { return hive_; }

private:
    // Full hive path of an open handle, or null.
    const std::string* OpenPath(RegKey key) const;

    Hive hive_;
    std::map<std::uint32_t, std::string> open_;
    std::uint32_t next_handle_ = 1;
};

}  // namespace vistaro
