// The station's registry keys (HKEY_CURRENT_USER\Software\Vistaro and ...\VistaroC) held for one
// test in the end-to-end tests' Wine prefix: saved and cleared when it starts, put back as they
// were when it ends, so that what the test finds there is what its station wrote.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/win32/win_registry.h"
#include "settings/registry_hive.h"
#include "settings/settings_store.h"
#include "vistaro-settings/settings_import.h"

namespace vistaro::test {

class HeldStationKeys {
public:
    HeldStationKeys() {
        Hive saved;
        if (tool::ReadStationKeys(registry_, saved) != RegStatus::Ok) return;
        saved_ = std::move(saved);
        cleared_ = Clear();
    }
    ~HeldStationKeys() {
        if (!saved_) return;
        // Whatever the test left goes, and the keys are as they were before it.
        const bool cleared = Clear();
        if (!cleared ||
            tool::ApplyImport(tool::DiffHives(Hive(), *saved_), registry_) != RegStatus::Ok)
            ADD_FAILURE() << "the station's keys could not be put back as they were";
    }
    HeldStationKeys(const HeldStationKeys&) = delete;
    HeldStationKeys& operator=(const HeldStationKeys&) = delete;

    // Saved and cleared: the test starts from empty keys.
    bool ok() const { return saved_.has_value() && cleared_; }

    // A REG_DWORD of camera type 0's key, as an administrator sets it before the station starts.
    [[nodiscard]] bool SetDword(std::string_view name, std::uint32_t value) {
        RegKey key = kNoRegKey;
        if (registry_.CreateKey(kSettingsKeyType0, key) != RegStatus::Ok) return false;
        const std::array<std::uint8_t, 4> data{
            static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        const bool set = registry_.SetValue(key, name, RegType::Dword, data) == RegStatus::Ok;
        return registry_.CloseKey(key) == RegStatus::Ok && set;
    }
    // A REG_DWORD as the station left it, of camera type 0's key unless another is named;
    // nothing when it is not one.
    std::optional<std::uint32_t> Dword(std::string_view name,
                                       std::string_view path = kSettingsKeyType0) {
        RegKey key = kNoRegKey;
        if (registry_.OpenKey(path, key) != RegStatus::Ok) return std::nullopt;
        std::array<std::uint8_t, 4> data{};
        const RegValueInfo info = registry_.QueryValue(key, name, data);
        // A read key that will not close changes nothing the test looks at.
        (void)registry_.CloseKey(key);
        if (info.status != RegStatus::Ok || info.type != RegType::Dword || info.size != 4)
            return std::nullopt;
        return data[0] | (data[1] << 8) | (data[2] << 16) | (std::uint32_t{data[3]} << 24);
    }

    // Removes a key of the station's neighbours (the driver's), which the test sets or reads.
    [[nodiscard]] bool DeleteKey(std::string_view path) {
        return registry_.DeleteKey(path) == RegStatus::Ok;
    }

private:
    [[nodiscard]] bool Clear() {
        bool cleared = true;
        for (const std::string_view key : tool::StationKeys())
            cleared = registry_.DeleteKey(*tool::PortPath(key)) == RegStatus::Ok && cleared;
        return cleared;
    }

    WinRegistry registry_{CurrentUserKey()};
    std::optional<Hive> saved_;
    bool cleared_ = false;
};

}  // namespace vistaro::test
