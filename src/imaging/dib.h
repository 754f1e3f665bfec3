// Pictures as the station hands them around: the device-independent bitmap the camera grabs
// into, and the painted picture a window shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistaro {

// A 24-bit device-independent bitmap: B G R, rows bottom-up, stride 3 * width rounded up to
// four bytes, with its resolution in pixels per metre.
struct Dib {
    int width = 0;
    int height = 0;
    int xPixelsPerMeter = 0;
    int yPixelsPerMeter = 0;
    std::vector<std::uint8_t> bits;

    bool Empty() const { return bits.empty(); }
    int Stride() const { return (3 * width + 3) & ~3; }
    void Create(int w, int h, int xPpm, int yPpm) {
        width = w;
        height = h;
        xPixelsPerMeter = xPpm;
        yPixelsPerMeter = yPpm;
        bits.assign(static_cast<std::size_t>(Stride()) * h, 0);
    }
    // The pixel at (x, y) counted from the top-left corner, as a device context sees it.
    const std::uint8_t* At(int x, int y) const {
        return bits.data() + static_cast<std::size_t>(height - 1 - y) * Stride() + 3 * x;
    }
};

// A painted picture: top-down, one 0xFFRRGGBB word per pixel.
struct PaintedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

}  // namespace vistaro
