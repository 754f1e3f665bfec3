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

// One plane of 8-bit samples, rows without padding.
struct Plane {
    const std::uint8_t* samples = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The resampling behind every scene. A picture of pictureWidth x pictureHeight pixels whose
// luma and chroma planes may each have any size (a fraction of the picture's, as a reduced
// level or 4:2:0 chroma has) is scaled to cover the frame (aspect kept, centred, the overhang
// cropped), zoomed by view.magnification about the centre and written as packed 4:2:2 Y0 U Y1
// V. Bilinear: a plane should hold at most two samples per frame pixel, or detail aliases.
// Writes nothing when width is odd or zero, height is zero, `out` is smaller than
// 2 * width * height, or a plane is empty (cb and cr must be of one size).
void RenderPlanes(std::uint32_t pictureWidth, std::uint32_t pictureHeight, Plane luma, Plane cb,
                  Plane cr, std::uint32_t width, std::uint32_t height, const SceneView& view,
                  std::span<std::uint8_t> out);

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
