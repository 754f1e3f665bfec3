// The simulated camera's pictures, pinned to the same values on Linux and on Windows (the
// Windows build runs this suite under Wine), so a test that passes on one platform sees the
// same frames on the other.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/scene.h"
#include "support/fnv_hash.h"

namespace vistaro::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Render(const Scene& scene, std::uint32_t width, std::uint32_t height, double zoom) {
    Bytes frame(2u * width * height);
    SceneView view;
    view.magnification = zoom;
    scene.Render(width, height, view, frame);
    return frame;
}

struct Case {
    std::uint32_t width, height;
    double zoom;
    std::uint64_t hash;
};

TEST(PinnedResults, SyntheticFramesAreTheSameOnEveryPlatform) {
    const auto scene = Scene::Synthetic();
    const Case cases[] = {{720, 480, 1.0, 9887251962881175622ull},
                          {640, 480, 1.7, 4063660406412509009ull},
                          {160, 120, 1.0, 14569986874595840856ull}};
    for (const Case& c : cases)
        EXPECT_EQ(test::Fnv1a(Render(*scene, c.width, c.height, c.zoom)), c.hash)
            << c.width << "x" << c.height << " at " << c.zoom;
}

TEST(PinnedResults, PictureZoomIsTheSameOnEveryPlatform) {
    Bytes rgb(3u * 37 * 29);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 % 251);
    const auto scene = Scene::FromPixels(37, 29, rgb);
    ASSERT_NE(scene, nullptr);
    const Case cases[] = {{720, 480, 1.0, 6748542191890636784ull},
                          {640, 480, 2.3, 1225200351831976059ull}};
    for (const Case& c : cases)
        EXPECT_EQ(test::Fnv1a(Render(*scene, c.width, c.height, c.zoom)), c.hash)
            << c.width << "x" << c.height << " at " << c.zoom;
}

}  // namespace
}  // namespace vistaro::sim
