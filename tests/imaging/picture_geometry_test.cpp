// The picture's geometry: each camera type's frame, and where a crop lies in the picture area
// and in the frame, upright and turned, odd leftovers and crops wider than the area included.
#include "imaging/picture_geometry.h"

#include <gtest/gtest.h>

#include <string>

namespace vistaro {
namespace {

TEST(PictureGeometry, FramesOfTheCameraTypes) {
    struct Case {
        int cameraType;
        int width, height, offset;
        std::uint32_t bytes;
    };
    for (const Case& c : {Case{0, 720, 480, 40, 1'036'800}, Case{1, 640, 480, 0, 921'600},
                          Case{2, 720, 480, 40, 1'036'800}}) {  // only type 1 is narrow
        const FrameGeometry frame = FrameOf(c.cameraType);
        EXPECT_EQ(frame.width, c.width) << c.cameraType;
        EXPECT_EQ(frame.height, c.height) << c.cameraType;
        EXPECT_EQ(frame.offset, c.offset) << c.cameraType;
        EXPECT_EQ(frame.Bytes(), c.bytes) << c.cameraType;
    }
}

TEST(PictureGeometry, ThePictureAreaAndThePreviewTurnWithTheCamera) {
    EXPECT_EQ(PictureArea(false), (Size{640, 480}));
    EXPECT_EQ(PictureArea(true), (Size{480, 640}));
    EXPECT_EQ(PreviewRect(false), (Rect{0, 0, 640, 480}));
    EXPECT_EQ(PreviewRect(true), (Rect{0, 0, 480, 640}));
}

TEST(PictureGeometry, ACropIsCentredAndItsOriginInTheFrameCarriesTheOffset) {
    struct Case {
        int cropWidth, cropHeight;
        bool turned;
        int widthMargin, heightMargin;
        Point originType0, originType1;
    };
    // clang-format off
    const Case cases[] = {
        {640, 480, false,   0,   0, {40,   0}, {  0,   0}},  // the whole area
        {624, 468, false,   8,   6, {48,   6}, {  8,   6}},
        {635, 476, false,   2,   2, {42,   2}, {  2,   2}},  // odd leftover: the extra column right
        {480, 640, true,    0,   0, { 0,  40}, {  0,   0}},  // turned: the offset runs down
        {475, 635, true,    2,   2, { 2,  42}, {  2,   2}},  // odd both ways, turned
        {300, 400, true,   90, 120, {90, 160}, { 90, 120}},
        {641, 480, false,   0,   0, {40,   0}, {  0,   0}},  // -1 / 2 rounds toward zero
        {643, 483, false,  -1,  -1, {39,  -1}, { -1,  -1}},  // wider than the area: before it
    };
    // clang-format on
    for (const Case& c : cases) {
        const CropPlacement placed = PlaceCrop(c.cropWidth, c.cropHeight, c.turned);
        const std::string name = std::to_string(c.cropWidth) + "x" + std::to_string(c.cropHeight) +
                                 (c.turned ? " turned" : "");
        EXPECT_EQ(placed.widthMargin, c.widthMargin) << name;
        EXPECT_EQ(placed.heightMargin, c.heightMargin) << name;
        EXPECT_EQ(CropOrigin(kFrameType0, c.cropWidth, c.cropHeight, c.turned), c.originType0)
            << name;
        EXPECT_EQ(CropOrigin(kFrameType1, c.cropWidth, c.cropHeight, c.turned), c.originType1)
            << name;
    }
}

}  // namespace
}  // namespace vistaro
