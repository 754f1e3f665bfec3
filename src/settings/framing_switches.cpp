/*
 * Reads and writes the switches listed in kFramingSwitches as 32-bit values in the camera type's
 * settings key. Both directions go by that table, so a row added there is loaded and can be saved
 * without a change here. The load stores through each row's member pointer; the save checks the
 * name against the rows before it opens the key.
 */
#include "settings/framing_switches.h"

#include <algorithm>
#include <string>

#include "settings/settings_store.h"

namespace vistaro {

void LoadFramingSwitches(Registry& registry, std::uint8_t cameraType, SettingsRecord& record,
                         Log& log) {
    const std::string_view path = SettingsKeyPath(cameraType);
    // Cleared before any return, so an unknown camera type or a key that does not open leaves
    // every switch off instead of at an older value.
    for (const FramingSwitch& setting : kFramingSwitches) record.*setting.member = 0;
    if (path.empty()) return;
    const ScopedRegKey key(registry, path);
    if (!key.is_open()) return;  // the record's load has said so already
    for (const FramingSwitch& setting : kFramingSwitches) {
        std::array<std::uint8_t, 4> data{};
        const RegValueInfo info = registry.QueryValue(key.get(), setting.name, data);
        if (info.status == RegStatus::NotFound) continue;
        if (info.status != RegStatus::Ok || info.type != RegType::Dword ||
            info.size != data.size()) {
            LogIf(log, LogLevel::Info, "settings load", [&] {
                return '"' + std::string(setting.name) + "\" is not a 32-bit number: off";
            });
            continue;
        }
        // Looks at each byte, so 256, stored as 00 01 00 00, is on as well.
        const bool on = std::any_of(data.begin(), data.end(), [](std::uint8_t b) { return b; });
        record.*setting.member = on ? 1 : 0;
    }
}

RegStatus SaveFramingSwitch(Registry& registry, std::uint8_t cameraType, std::string_view name,
                            std::int32_t value) {
    const std::string_view path = SettingsKeyPath(cameraType);
    const bool known = std::any_of(kFramingSwitches.begin(), kFramingSwitches.end(),
                                   [&](const FramingSwitch& s) { return s.name == name; });
    if (path.empty() || !known) return RegStatus::InvalidArgument;
    ScopedRegKey key(registry, path);
    if (!key.is_open()) return key.status();
    const RegStatus set = registry.SetDword(key.get(), name, value != 0 ? 1 : 0);
    // Closed by hand so that its status can be returned; a failed write takes precedence over it.
    const RegStatus closed = key.Close();
    return set != RegStatus::Ok ? set : closed;
}

}  // namespace vistaro
