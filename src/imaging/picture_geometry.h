// The picture's geometry: the frame each camera type sends, the 640 x 480 picture area inside
// it, and where a crop of that area lies, upright or turned. The stream set-up, the display
// bitmap, the live view's paint, the still's bitmap and the still's cut all read it from here,
// so the preview and the delivered picture cannot drift apart.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/geometry.h"

namespace vistaro {

// The picture area every camera type delivers from, upright.
inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 480;

// The frame a camera type sends: BGR24, three bytes a pixel. Camera type 0's frame is wider
// than the picture area, which lies `offset` columns into it.
struct FrameGeometry {
    int width = 0;
    int height = 0;
    int offset = 0;

    constexpr std::uint32_t Bytes() const {
        return static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 3;
    }
};

inline constexpr FrameGeometry kFrameType0{720, kPictureHeight, 40};
inline constexpr FrameGeometry kFrameType1{kPictureWidth, kPictureHeight, 0};

// Type 1 has the narrow frame; every other type the wide one.
constexpr FrameGeometry FrameOf(int cameraType) {
    return cameraType == 1 ? kFrameType1 : kFrameType0;
}

// The picture area as the operator sees it: turned on its side (rotations 1 and 2), 480 x 640.
constexpr Size PictureArea(bool turned) {
    return turned ? Size{kPictureHeight, kPictureWidth} : Size{kPictureWidth, kPictureHeight};
}

// The preview window: the whole picture area, upright or turned.
constexpr Rect PreviewRect(bool turned) {
    const Size area = PictureArea(turned);
    return Rect{0, 0, area.width, area.height};
}

// A crop centred in the picture area: the margins left of it and above it, in the area as the
// operator sees it. An odd leftover puts the extra column (or row) after the crop, not before:
// the division rounds toward zero.
struct CropPlacement {
    int widthMargin = 0;
    int heightMargin = 0;
};

constexpr CropPlacement PlaceCrop(int cropWidth, int cropHeight, bool turned) {
    const Size area = PictureArea(turned);
    return {(area.width - cropWidth) / 2, (area.height - cropHeight) / 2};
}

// Where the crop starts in the frame (turned first when `turned`): the picture area's offset
// runs along the frame's width, which is the height once the frame is turned.
constexpr Point CropOrigin(const FrameGeometry& frame, int cropWidth, int cropHeight, bool turned) {
    const CropPlacement margins = PlaceCrop(cropWidth, cropHeight, turned);
    return turned ? Point{margins.widthMargin, margins.heightMargin + frame.offset}
                  : Point{margins.widthMargin + frame.offset, margins.heightMargin};
}

// How far a crop may move from its centred place, in the area as the operator sees it (right
// and down positive), and still lie on the frame: within the picture area's margins and, along
// the frame's width (the height once turned), the frame's columns beside the picture area.
struct CutRange {
    Point min;
    Point max;
    constexpr Point Clamp(Point offset) const {
        return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
    }
};

constexpr CutRange CutOffsetRange(const FrameGeometry& frame, int cropWidth, int cropHeight,
                                  bool turned) {
    const Size area = PictureArea(turned);
    const CropPlacement before = PlaceCrop(cropWidth, cropHeight, turned);
    Point lo{-before.widthMargin, -before.heightMargin};
    Point hi{area.width - cropWidth - before.widthMargin,
             area.height - cropHeight - before.heightMargin};
    // The frames are symmetric about their picture area (asserted below).
    const int beside = frame.offset;
    (turned ? lo.y : lo.x) -= beside;
    (turned ? hi.y : hi.x) += beside;
    // A crop larger than the area has no room at all.
    if (hi.x < lo.x) lo.x = hi.x = 0;
    if (hi.y < lo.y) lo.y = hi.y = 0;
    return {lo, hi};
}

// clang-format off
static_assert(kFrameType0.width - kPictureWidth == 2 * kFrameType0.offset &&
              kFrameType1.width - kPictureWidth == 2 * kFrameType1.offset);
static_assert(CutOffsetRange(kFrameType0, 476, 635, true).min.y == -42 &&
              CutOffsetRange(kFrameType0, 476, 635, true).max.y == 43);
static_assert(CutOffsetRange(kFrameType0, 476, 635, true).max.x == 2);
static_assert(CutOffsetRange(kFrameType1, 635, 476, false).max.x == 3);
static_assert(kFrameType0.Bytes() == 1'036'800 && kFrameType1.Bytes() == 921'600);
static_assert(kFrameType0.offset + kPictureWidth <= kFrameType0.width);
static_assert(kFrameType1.offset + kPictureWidth <= kFrameType1.width);
static_assert(PlaceCrop(413, 480, false).widthMargin == 113);   // odd leftover: extra column right
static_assert(CropOrigin(kFrameType0, 480, 640, true).y == 40); // turned: offset down the height
// clang-format on

}  // namespace vistaro
