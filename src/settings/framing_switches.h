// The framing's switches: values of their own in the camera type's settings key, beside the
// record's. They are not part of the record's load and save: a station that never touches
// them reads and writes exactly what it did before (a missing switch is off and is not written
// back), and a switch is written the moment the operator turns it, so a station that ends
// badly keeps it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/log.h"
#include "platform/registry.h"
#include "settings/settings_record.h"

namespace vistaro {

struct FramingSwitch {
    std::string_view name;
    std::int32_t SettingsRecord::*member;
};

// clang-format off
inline constexpr std::array<FramingSwitch, 2> kFramingSwitches{{
    {"FramingGuides", &SettingsRecord::m_FramingGuides},  // the guides over the live picture
    // Framing by the zoom and the cut before every picture; "XCenterOffset" and
    // "YCenterOffset" move the cut only while it is on.
    {"AutoFraming",   &SettingsRecord::m_AutoFraming},
}};
// clang-format on

// Reads every switch of `cameraType`'s key into `record`: a REG_DWORD, any value but 0 on,
// missing or unreadable off (the latter logged under "settings load"). Writes nothing.
void LoadFramingSwitches(Registry& registry, std::uint8_t cameraType, SettingsRecord& record,
                         Log& log = NullLog());

// Writes `value` (0 or 1) as the switch `name` of `cameraType`'s key. InvalidArgument for an
// unknown camera type or switch.
[[nodiscard]] RegStatus SaveFramingSwitch(Registry& registry, std::uint8_t cameraType,
                                          std::string_view name, std::int32_t value);

}  // namespace vistaro
