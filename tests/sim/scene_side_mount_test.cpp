// A camera on its side: the frame is the upright picture turned counter-clockwise.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/scene.h"

namespace vistaro::sim {
namespace {

TEST(SideMountedScene, FrameIsTheUprightPictureTurnedCounterClockwise) {
    // A picture whose luma grows along x and whose colour changes along y.
    constexpr std::uint32_t kW = 48, kH = 72;
    std::vector<std::uint8_t> rgb(3 * kW * kH);
    for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x) {
            std::uint8_t* p = &rgb[3 * (y * kW + x)];
            p[0] = static_cast<std::uint8_t>(x * 5);
            p[1] = static_cast<std::uint8_t>(x * 5);
            p[2] = static_cast<std::uint8_t>(y * 3);
        }
    std::shared_ptr<const Scene> upright = Scene::FromPixels(kW, kH, rgb);
    ASSERT_TRUE(upright);
    const auto side = Scene::MountedOnItsSide(upright);

    std::vector<std::uint8_t> standing(2 * kW * kH), frame(2 * kH * kW);
    upright->Render(kW, kH, SceneView{}, standing);
    side->Render(kH, kW, SceneView{}, frame);  // the frame is landscape: 72 wide, 48 high
    auto luma = [](const std::vector<std::uint8_t>& packed, std::uint32_t width, std::uint32_t x,
                   std::uint32_t y) { return packed[2 * (y * width + (x & ~1u)) + (x & 1u) * 2]; };
    for (std::uint32_t y = 0; y < kW; ++y)
        for (std::uint32_t x = 0; x < kH; ++x)
            ASSERT_EQ(luma(frame, kH, x, y), luma(standing, kW, kW - 1 - y, x)) << x << "," << y;

    // Turned back clockwise, as the station shows rotation 1, the picture stands upright: the
    // frame's left column, read bottom to top, is the picture's top row.
    EXPECT_EQ(luma(frame, kH, 0, kW - 1), luma(standing, kW, 0, 0));
}

// Every byte, chroma included, at a size whose columns are no whole number of the turn's bands
// and whose odd last row lies past the upright picture's even width.
TEST(SideMountedScene, EveryPairIsTheUprightPixelsTurnedWithTheMeanOfTheirChroma) {
    std::vector<std::uint8_t> rgb(3 * 29 * 23);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(i * 97 + (i >> 4) * 13);
    std::shared_ptr<const Scene> upright = Scene::FromPixels(29, 23, rgb);
    ASSERT_TRUE(upright);
    const auto side = Scene::MountedOnItsSide(upright);
    constexpr std::uint32_t kW = 70, kH = 51;  // 35 pairs a row; upright 50 x 70
    constexpr std::uint32_t kUprightW = kH & ~1u;
    std::vector<std::uint8_t> standing(2 * kUprightW * kW), frame(2 * kW * kH);
    upright->Render(kUprightW, kW, SceneView{}, standing);
    side->Render(kW, kH, SceneView{}, frame);
    // Byte `part` (0 luma, 1 cb, 3 cr) of upright pixel (u, v).
    auto at = [&](std::uint32_t u, std::uint32_t v, std::uint32_t part) -> int {
        const std::size_t pair = 2 * (std::size_t{v} * kUprightW + (u & ~1u));
        return standing[pair + (part == 0 ? (u & 1u) * 2 : part)];
    };
    for (std::uint32_t y = 0; y < kH; ++y) {
        const std::uint32_t u = y < kUprightW ? kUprightW - 1 - y : 0;
        for (std::uint32_t x = 0; x < kW; x += 2) {
            const std::uint8_t* p = &frame[2 * (std::size_t{y} * kW + x)];
            ASSERT_EQ(p[0], at(u, x, 0)) << x << "," << y;
            ASSERT_EQ(p[2], at(u, x + 1, 0)) << x << "," << y;
            ASSERT_EQ(p[1], (at(u, x, 1) + at(u, x + 1, 1) + 1) / 2) << x << "," << y;
            ASSERT_EQ(p[3], (at(u, x, 3) + at(u, x + 1, 3) + 1) / 2) << x << "," << y;
        }
    }
}

TEST(SideMountedScene, OddOrShortFramesAreLeftAlone) {
    const auto side = Scene::MountedOnItsSide(Scene::Synthetic());
    std::vector<std::uint8_t> frame(2 * 9 * 4, 7);
    side->Render(9, 4, SceneView{}, frame);
    EXPECT_EQ(frame[0], 7);
    std::vector<std::uint8_t> small(10, 7);
    side->Render(8, 4, SceneView{}, small);
    EXPECT_EQ(small[0], 7);
}

}  // namespace
}  // namespace vistaro::sim
