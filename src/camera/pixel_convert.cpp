#include "camera/pixel_convert.h"

#include <algorithm>

namespace vistaro {
namespace {

// 10-bit fixed point: (1024 * Y + k * c) >> 10 equals Y + ((k * c) >> 10) because 1024 * Y is a
// whole multiple of 1024, so each pixel pair computes its three chroma terms once.
struct ChromaTerms {
    int b, g, r;
};

inline ChromaTerms Chroma(int u8, int v8) {
    const int u = u8 - 128;
    const int v = v8 - 128;
    return {(1774 * u) >> 10, (-(716 * v + 342 * u)) >> 10, (1398 * v) >> 10};
}

inline std::uint8_t Clamp(int x) { return static_cast<std::uint8_t>(std::clamp(x, 0, 255)); }

inline void PutBgr(std::uint8_t* d, int y, ChromaTerms c) {
    d[0] = Clamp(y + c.b);
    d[1] = Clamp(y + c.g);
    d[2] = Clamp(y + c.r);
}

inline void PutRgb565(std::uint8_t* d, int y, ChromaTerms c) {
    const unsigned b = Clamp(y + c.b), g = Clamp(y + c.g), r = Clamp(y + c.r);
    const unsigned w = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    d[0] = static_cast<std::uint8_t>(w);
    d[1] = static_cast<std::uint8_t>(w >> 8);
}

// Walks the source pair by pair, row r landing in destination row height - 1 - r. An odd last
// pixel has no V of its own and is converted with neutral red-difference chroma.
template <int kBytesPerPixel, typename Put>
void ConvertRows(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width,
                 std::uint32_t height, Put put) {
    const std::size_t dstStride = std::size_t{kBytesPerPixel} * width;
    const std::uint32_t pairs = width / 2;
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint8_t* s = src + std::size_t{2} * width * row;
        std::uint8_t* d = dst + dstStride * (height - 1 - row);
        for (std::uint32_t p = 0; p < pairs; ++p, s += 4, d += 2 * kBytesPerPixel) {
            const ChromaTerms c = Chroma(s[1], s[3]);
            put(d, s[0], c);
            put(d + kBytesPerPixel, s[2], c);
        }
        if (width & 1u) put(d, s[0], Chroma(s[1], 128));
    }
}

}  // namespace

std::size_t FrameOutputBytes(CamFormat format, std::uint32_t width, std::uint32_t height) {
    const std::size_t pixels = std::size_t{width} * height;
    switch (format) {
        case CAM_FORMAT_BGR24: return 3 * pixels;
        case CAM_FORMAT_RGB565: return 2 * pixels;
        case CAM_FORMAT_LUMA8: return pixels;
        case CAM_FORMAT_JPEG: return 0;
    }
    return 0;
}

void ConvertPacked422(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width,
                      std::uint32_t height, CamFormat format) {
    switch (format) {
        case CAM_FORMAT_BGR24:
            ConvertRows<3>(src, dst, width, height, PutBgr);
            break;
        case CAM_FORMAT_RGB565:
            ConvertRows<2>(src, dst, width, height, PutRgb565);
            break;
        case CAM_FORMAT_LUMA8:
            ConvertRows<1>(src, dst, width, height,
                           [](std::uint8_t* d, int y, ChromaTerms) { d[0] = static_cast<std::uint8_t>(y); });
            break;
        case CAM_FORMAT_JPEG:
            break;
    }
}

}  // namespace vistaro
