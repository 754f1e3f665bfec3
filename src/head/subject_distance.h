// The flash iris level as the operator sees it: an estimated subject distance in feet, and the
// flash class that the flash colour set-up of the head uses for that level.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vistaro {

struct SubjectDistance {
    std::string_view text;  // shown in the "Subject Distance" edit, spaces and all
    int flashClass;         // 1..8
};

// Levels 1..33 in order. The texts carry the head maker's spacing exactly (some have a
// trailing space, most a leading one); level 12 really is class 1.
inline constexpr std::array<SubjectDistance, 33> kSubjectDistances{{
    {"Under 1.2 Feet ", 1},  // 1
    {"Under 1.2 Feet ", 1},  // 2
    {"Under 1.2 Feet ", 1},  // 3
    {"Under 1.2 Feet ", 1},  // 4
    {"Under 1.2 Feet ", 1},  // 5
    {"Under 1.2 Feet ", 1},  // 6
    {"Under 1.2 Feet ", 1},  // 7
    {" 1.2 Feet", 1},        // 8
    {" 1.5 Feet", 2},        // 9
    {" 2.0 Feet", 2},        // 10
    {" 2.2 Feet", 2},        // 11
    {" 2.3 Feet", 1},        // 12
    {" 2.5 Feet ", 3},       // 13
    {" 2.8 Feet", 3},        // 14
    {" 3.0 Feet", 3},        // 15
    {" 3.2 Feet ", 3},       // 16
    {" 3.6 Feet ", 4},       // 17
    {" 4 Feet ", 4},         // 18
    {" 4.8 Feet ", 4},       // 19
    {" 5 Feet ", 5},         // 20
    {" 5.6 Feet ", 5},       // 21
    {" 6.8 Feet ", 5},       // 22
    {" 7.8 Feet ", 6},       // 23
    {" 8.9 Feet ", 6},       // 24
    {" 10.5 Feet ", 6},      // 25
    {" 11 Feet ", 6},        // 26
    {" 12.6 Feet ", 6},      // 27
    {" 14.8 Feet ", 6},      // 28
    {" 15.5 Feet ", 7},      // 29
    {" 16 Feet", 7},         // 30
    {" 16.3 Feet", 7},       // 31
    {" 16.8 Feet", 8},       // 32
    {" 17 Feet", 8},         // 33
}};

// The distance for a flash iris level. Level 0 and anything outside 1..33 have none: the
// buttons step the level within 0..32, and 0 leaves the previous text and class on show.
// Level 33 is only reachable from a hand-edited setting.
constexpr std::optional<SubjectDistance> SubjectDistanceFor(std::int32_t level) {
    if (level < 1 || level > static_cast<std::int32_t>(kSubjectDistances.size())) {
        return std::nullopt;
    }
    return kSubjectDistances[static_cast<std::size_t>(level - 1)];
}

}  // namespace vistaro
