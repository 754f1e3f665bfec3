#include "sim/scene_picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vistaro::sim {
namespace {

// 16-bit fixed-point weights of the JFIF conversion, as libjpeg rounds them.
constexpr std::int32_t kYr = 19595;    // 0.29900
constexpr std::int32_t kYg = 38470;    // 0.58700
constexpr std::int32_t kYb = 7471;     // 0.11400
constexpr std::int32_t kCbR = 11059;   // 0.16874
constexpr std::int32_t kCbG = 21709;   // 0.33126
constexpr std::int32_t kCrG = 27439;   // 0.41869
constexpr std::int32_t kCrB = 5329;    // 0.08131
constexpr std::int32_t kHalf = 32768;  // 0.5, also the weight of the chroma's own primary
// Chroma is centred on 128; rounding with half minus one keeps B = 255 (or R = 255) at 255.
constexpr std::int32_t kChromaBias = (128 << 16) + kHalf - 1;

// Bilinear weights in 1/256 steps: enough for 8-bit samples and small enough to keep the
// two-pass product (256 * 256 * 255) inside 32 bits.
constexpr std::uint32_t kWeightOne = 256;

// One output sample's source: s[i0] * (256 - w) + s[i1] * w, along one axis.
struct Tap {
    std::uint32_t i0 = 0;
    std::uint32_t i1 = 0;
    std::uint32_t w = 0;
};

// Taps for `count` outputs at level coordinates first + k * stride, where sample i of the
// level covers [i, i + 1). Positions past either end take the edge sample.
void BuildTaps(std::vector<Tap>& taps, std::size_t count, double first, double stride,
               std::uint32_t size) {
    taps.resize(count);
    const double last = static_cast<double>(size) - 1.0;
    for (std::size_t k = 0; k < count; ++k) {
        const double p = first + static_cast<double>(k) * stride - 0.5;
        Tap& tap = taps[k];
        if (!(p > 0.0)) {
            tap = {0, 0, 0};
        } else if (p >= last) {
            tap = {size - 1, size - 1, 0};
        } else {
            auto i0 = static_cast<std::uint32_t>(p);
            auto w = static_cast<std::uint32_t>(std::lround((p - i0) * kWeightOne));
            if (w == kWeightOne) {
                ++i0;
                w = 0;
            }
            tap = {i0, std::min(i0 + 1, size - 1), w};
        }
    }
}

inline std::uint8_t Bilerp(const std::uint8_t* row0, const std::uint8_t* row1, const Tap& x,
                           std::uint32_t wy) {
    const std::uint32_t top = row0[x.i0] * (kWeightOne - x.w) + row0[x.i1] * x.w;
    const std::uint32_t bottom = row1[x.i0] * (kWeightOne - x.w) + row1[x.i1] * x.w;
    return static_cast<std::uint8_t>((top * (kWeightOne - wy) + bottom * wy + 32768) >> 16);
}

std::vector<std::uint8_t> HalvePlane(const std::vector<std::uint8_t>& src, std::uint32_t width,
                                     std::uint32_t halfWidth, std::uint32_t halfHeight) {
    std::vector<std::uint8_t> dst(std::size_t{halfWidth} * halfHeight);
    for (std::uint32_t y = 0; y < halfHeight; ++y) {
        const std::uint8_t* a = src.data() + std::size_t{2} * y * width;
        const std::uint8_t* b = a + width;
        std::uint8_t* d = dst.data() + std::size_t{y} * halfWidth;
        for (std::uint32_t x = 0; x < halfWidth; ++x)
            d[x] = static_cast<std::uint8_t>(
                (a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
    }
    return dst;
}

}  // namespace

Ycc RgbToYcc(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::int32_t y = (kYr * r + kYg * g + kYb * b + kHalf) >> 16;
    const std::int32_t cb = (-kCbR * r - kCbG * g + kHalf * b + kChromaBias) >> 16;
    const std::int32_t cr = (kHalf * r - kCrG * g - kCrB * b + kChromaBias) >> 16;
    return {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(cb),
            static_cast<std::uint8_t>(cr)};
}

ScenePicture::ScenePicture(const RgbImage& image) {
    Level base;
    base.width = std::max<std::uint32_t>(image.width, 1);
    base.height = std::max<std::uint32_t>(image.height, 1);
    const std::size_t n = std::size_t{base.width} * base.height;
    base.y.assign(n, 0);
    base.cb.assign(n, 128);
    base.cr.assign(n, 128);
    if (image.pixels.size() >= 3 * n) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* p = image.pixels.data() + 3 * i;
            const Ycc c = RgbToYcc(p[0], p[1], p[2]);
            base.y[i] = c.y;
            base.cb[i] = c.cb;
            base.cr[i] = c.cr;
        }
    }
    levels_.push_back(std::move(base));
    // Halve until one more level would be smaller than any frame worth rendering from it.
    while (levels_.back().width >= 16 && levels_.back().height >= 16) {
        const Level& prev = levels_.back();
        Level next;
        next.width = prev.width / 2;
        next.height = prev.height / 2;
        next.y = HalvePlane(prev.y, prev.width, next.width, next.height);
        next.cb = HalvePlane(prev.cb, prev.width, next.width, next.height);
        next.cr = HalvePlane(prev.cr, prev.width, next.width, next.height);
        levels_.push_back(std::move(next));
    }
}

void ScenePicture::Render(std::uint32_t width, std::uint32_t height, const SceneView& view,
                          std::span<std::uint8_t> out) const {
    if (width == 0 || width % 2 != 0 || height == 0 || out.size() < std::size_t{2} * width * height)
        return;

    // Below 1 the frame would reach past the picture; NaN lands here too.
    const double magnification = view.magnification >= 1.0 ? view.magnification : 1.0;
    const Level& base = levels_.front();
    const double cover = std::max(static_cast<double>(width) / base.width,
                                  static_cast<double>(height) / base.height);
    const double step = 1.0 / (cover * magnification);  // picture pixels per frame pixel

    // The smallest level on which a frame pixel spans at most two samples: bilinear taps then
    // still touch every sample under the pixel, so fine detail blurs instead of aliasing. The
    // chroma of a pixel pair spans two frame pixels across, so it may come from a smaller one.
    const auto levelFor = [this](double s) {
        std::size_t level = 0;
        while (s > 2.0 && level + 1 < levels_.size()) {
            s /= 2.0;
            ++level;
        }
        return level;
    };
    const Level& luma = levels_[levelFor(step)];
    const Level& chroma = levels_[levelFor(2.0 * step)];
    RenderPlanes(base.width, base.height, {luma.y.data(), luma.width, luma.height},
                 {chroma.cb.data(), chroma.width, chroma.height},
                 {chroma.cr.data(), chroma.width, chroma.height}, width, height, view, out);
}

void RenderPlanes(std::uint32_t pictureWidth, std::uint32_t pictureHeight, Plane luma, Plane cb,
                  Plane cr, std::uint32_t width, std::uint32_t height, const SceneView& view,
                  std::span<std::uint8_t> out) {
    if (width == 0 || width % 2 != 0 || height == 0 || out.size() < std::size_t{2} * width * height)
        return;
    if (pictureWidth == 0 || pictureHeight == 0 || luma.width == 0 || luma.height == 0 ||
        cb.width == 0 || cb.height == 0 || cr.width != cb.width || cr.height != cb.height)
        return;

    const double magnification = view.magnification >= 1.0 ? view.magnification : 1.0;
    const double cover = std::max(static_cast<double>(width) / pictureWidth,
                                  static_cast<double>(height) / pictureHeight);
    const double step = 1.0 / (cover * magnification);  // picture pixels per frame pixel

    // Frame pixel k (centre k + 0.5) sits at picture coordinate centre + (k + 0.5 - n/2) * step;
    // chroma of pair k is taken where its two pixels meet, at k' = 2k + 1.
    const double cx = pictureWidth / 2.0;
    const double cy = pictureHeight / 2.0;
    const double halfW = width / 2.0;
    const double halfH = height / 2.0;
    // Plane coordinates are picture coordinates times the plane's share of the picture size.
    const auto share = [](std::uint32_t planeSize, std::uint32_t pictureSize) {
        return static_cast<double>(planeSize) / pictureSize;
    };
    const double lx = share(luma.width, pictureWidth), ly = share(luma.height, pictureHeight);
    const double chx = share(cb.width, pictureWidth), chy = share(cb.height, pictureHeight);

    std::vector<Tap> colY, colC, rowY, rowC;
    BuildTaps(colY, width, (cx + (0.5 - halfW) * step) * lx, step * lx, luma.width);
    BuildTaps(colC, width / 2, (cx + (1.0 - halfW) * step) * chx, 2.0 * step * chx, cb.width);
    BuildTaps(rowY, height, (cy + (0.5 - halfH) * step) * ly, step * ly, luma.height);
    BuildTaps(rowC, height, (cy + (0.5 - halfH) * step) * chy, step * chy, cb.height);

    std::uint8_t* dst = out.data();
    for (std::uint32_t r = 0; r < height; ++r) {
        const Tap& ty = rowY[r];
        const Tap& tc = rowC[r];
        const std::uint8_t* y0 = luma.samples + std::size_t{ty.i0} * luma.width;
        const std::uint8_t* y1 = luma.samples + std::size_t{ty.i1} * luma.width;
        const std::uint8_t* cb0 = cb.samples + std::size_t{tc.i0} * cb.width;
        const std::uint8_t* cb1 = cb.samples + std::size_t{tc.i1} * cb.width;
        const std::uint8_t* cr0 = cr.samples + std::size_t{tc.i0} * cr.width;
        const std::uint8_t* cr1 = cr.samples + std::size_t{tc.i1} * cr.width;
        for (std::uint32_t k = 0; k < width / 2; ++k, dst += 4) {
            dst[0] = Bilerp(y0, y1, colY[2 * k], ty.w);
            dst[1] = Bilerp(cb0, cb1, colC[k], tc.w);
            dst[2] = Bilerp(y0, y1, colY[2 * k + 1], ty.w);
            dst[3] = Bilerp(cr0, cr1, colC[k], tc.w);
        }
    }
}

}  // namespace vistaro::sim
