// The picture behind every scene: full-range luma/chroma planes at several resolutions, resampled
// on demand into frames of any size and zoom.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sim/scene.h"

namespace vistaro::sim {

// An 8-bit RGB picture: R G B per pixel, rows top-down, no padding.
struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // 3 * width * height bytes
};

// Full-range BT.601 luma and chroma of one RGB pixel, as JFIF defines them.
struct Ycc {
    std::uint8_t y, cb, cr;
};
Ycc RgbToYcc(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// A picture ready for fast rendering. It keeps the picture and a chain of half-size copies so
// that a frame much smaller than the picture is resampled from a level close to its own scale
// (bilinear filtering only averages its four nearest samples and would alias otherwise).
class ScenePicture {
public:
    explicit ScenePicture(const RgbImage& image);

    std::uint32_t Width() const { return levels_.front().width; }
    std::uint32_t Height() const { return levels_.front().height; }

    // Scales the picture to cover the frame (aspect kept, centred, the overhang cropped), zooms
    // by view.magnification about the centre and writes packed 4:2:2 Y0 U Y1 V. Writes nothing
    // when width is odd or zero, height is zero, or `out` is smaller than 2 * width * height.
    void Render(std::uint32_t width, std::uint32_t height, const SceneView& view,
                std::span<std::uint8_t> out) const;

private:
    struct Level {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::vector<std::uint8_t> y, cb, cr;  // width * height samples each
    };

    std::vector<Level> levels_;  // levels_[0] is the picture itself, each next one half its size
};

}  // namespace vistaro::sim
