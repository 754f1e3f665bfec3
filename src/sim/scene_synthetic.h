// The built-in subject of the simulated camera, painted once into a picture.
#pragma once

#include <cstdint>

#include "sim/scene_picture.h"

namespace vistaro::sim {

// Size of the painted subject: 3:2 like the widest frame (720 x 480) at twice its resolution,
// so that frames and moderate zoom are resampled down, not up. A 4:3 frame shows its middle.
inline constexpr std::uint32_t kSyntheticWidth = 1440;
inline constexpr std::uint32_t kSyntheticHeight = 960;

// Where things are, in the painter's own units: the picture is 1 tall and 1.5 wide, (0, 0) is
// its centre, u grows to the right and v downwards. Tests probe the picture with these.
namespace subject {
// The head is drawn in a frame of its own, scaled by kHeadScale and moved down by kHeadOriginV.
inline constexpr double kHeadScale = 1.2;
inline constexpr double kHeadOriginV = 0.038;
constexpr double HeadToPicture(double headUnits) { return kHeadScale * headUnits; }
constexpr double HeadToPictureV(double headV) { return kHeadOriginV + kHeadScale * headV; }
// In the head's frame:
inline constexpr double kFaceCentreV = -0.08;  // middle of the face oval
inline constexpr double kFaceHalfWidth = 0.127;
inline constexpr double kFaceHalfHeight = 0.185;
inline constexpr double kEyeV = -0.09;
inline constexpr double kEyeU = 0.045;  // each eye's distance from the middle
// The sharpness strip on the backdrop, in picture units: line gratings, coarse at the top,
// finest at the bottom.
inline constexpr double kStripLeftU = 0.56;
inline constexpr double kStripRightU = 0.64;
inline constexpr double kStripTopV = -0.42;
inline constexpr double kStripBottomV = 0.36;
}  // namespace subject

// Paints a head-and-shoulders subject in front of an ID-photo backdrop into width x height
// pixels. No randomness: the same size always gives the same pixels.
RgbImage PaintSyntheticSubject(std::uint32_t width = kSyntheticWidth,
                               std::uint32_t height = kSyntheticHeight);

}  // namespace vistaro::sim
