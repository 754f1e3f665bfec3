// The ID photograph's geometry, and how a found face stands against it. Passport and ID
// pictures are refused when the head is too small or too large, off centre, or the eyes too
// high or too low: chin to crown must take 70-80 % of the picture's height, the eye line lie
// 50-70 % of the height from the bottom, the face's centre within 45-55 % of the width. The
// guides draw these bands over the live picture; the framing by the zoom and the cut drives the
// subject into them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/face_finder.h"
#include "platform/geometry.h"

namespace vistaro {

// A band as fractions of a length, low <= high.
struct Band {
    double low = 0;
    double high = 0;
    constexpr double Middle() const { return (low + high) / 2; }
    constexpr bool Holds(double fraction) const { return fraction >= low && fraction <= high; }
};

// Chin to crown, of the picture's height.
inline constexpr Band kHeadHeightBand{0.70, 0.80};
// The eye line, measured from the picture's bottom, of its height.
inline constexpr Band kEyeLineBand{0.50, 0.70};
// The face's centre, from the picture's left, of its width.
inline constexpr Band kFaceCentreBand{0.45, 0.55};

// What is wrong with the framing, the first fault in this order: the zoom first (it moves
// everything else), then the height, then the side.
enum class FramingFault : std::uint8_t {
    None,          // within every band
    NoFace,        // nothing found
    HeadTooSmall,  // chin to crown below its band
    HeadTooLarge,  // above it
    EyesTooHigh,   // the eye line above its band
    EyesTooLow,    // below it
    FaceLeft,      // the face's centre left of its band
    FaceRight,     // right of it
};

// The one line the operator reads inside the picture, by fault.
struct FramingAdvice {
    FramingFault fault;
    std::string_view text;
};
// clang-format off
inline constexpr std::array<FramingAdvice, 8> kFramingAdvice{{
    {FramingFault::None,         "Framed for the ID photo"},
    {FramingFault::NoFace,       "No face found"},
    {FramingFault::HeadTooSmall, "Zoom in"},
    {FramingFault::HeadTooLarge, "Zoom out"},
    // The subject sits too high in the picture: the camera looks too low.
    {FramingFault::EyesTooHigh,  "Move the camera up"},
    {FramingFault::EyesTooLow,   "Move the camera down"},
    // The subject sits left in the picture: the camera looks too far right.
    {FramingFault::FaceLeft,     "Move the camera left"},
    {FramingFault::FaceRight,    "Move the camera right"},
}};
// clang-format on
constexpr std::string_view AdviceOf(FramingFault fault) {
    for (const FramingAdvice& advice : kFramingAdvice)
        if (advice.fault == fault) return advice.text;
    return {};
}
constexpr bool EveryFaultAdvised() {
    for (std::size_t i = 0; i < kFramingAdvice.size(); ++i)
        if (static_cast<std::size_t>(kFramingAdvice[i].fault) != i ||
            kFramingAdvice[i].text.empty())
            return false;
    return true;
}
static_assert(EveryFaultAdvised(), "one advice per fault, in the faults' order");
static_assert(kHeadHeightBand.low < kHeadHeightBand.high && kEyeLineBand.low < kEyeLineBand.high &&
              kFaceCentreBand.low < kFaceCentreBand.high);

// A face's geometry in fractions of the picture, as the bands measure it.
struct FramingMeasure {
    double headHeight = 0;  // chin to crown, of the height
    double eyeLine = 0;     // from the bottom, of the height
    double centre = 0;      // from the left, of the width
};

struct FramingAssessment {
    FramingFault fault = FramingFault::NoFace;
    std::optional<FramingMeasure> measure;  // none when no face was found
    constexpr bool Framed() const { return fault == FramingFault::None; }
};

FramingMeasure MeasureFace(const FaceMarks& marks, Size picture);
// The first fault of `marks` in a picture of `picture`'s size; NoFace without marks or with an
// empty picture.
FramingAssessment AssessFraming(const std::optional<FaceMarks>& marks, Size picture);

}  // namespace vistaro
