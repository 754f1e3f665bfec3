#include "sim/scene_picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "camera/simd_form.h"
#include "sim/sim_avx2.h"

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

// The render resamples in two passes, rows first. Bilinear filtering's sum
//   (s0[i0] (256 - wx) + s0[i1] wx) (256 - wy) + (s1[i0] (256 - wx) + s1[i1] wx) wy
// is also
//   (s0[i0] (256 - wy) + s1[i0] wy) (256 - wx) + (s0[i1] (256 - wy) + s1[i1] wy) wx,
// the same integers in another order, so blending the two source rows once per frame row and
// then taking each frame pixel from the blend gives the bytes of the one-pass sum. A blended
// sample is at most 255 * 256 and fits 16 bits.

// out[i] = row0[i] * (256 - weight) + row1[i] * weight.
void BlendRows(const std::uint8_t* row0, const std::uint8_t* row1, std::uint32_t weight,
               std::uint16_t* out, std::uint32_t count, bool avx2) {
    std::uint32_t i = 0;
#if defined(VISTARO_SIM_AVX2)
    if (avx2) i = BlendRowsAvx2(row0, row1, weight, out, count);
#else
    static_cast<void>(avx2);  // no other form in this build
#endif
    for (; i < count; ++i)
        out[i] = static_cast<std::uint16_t>(row0[i] * (kWeightOne - weight) + row1[i] * weight);
}

// A frame pixel from a blended row, (v[i] (256 - w) + v[i + 1] w + 32768) >> 16.
inline std::uint8_t Sample(const std::uint16_t* v, std::int32_t index, std::int32_t weight) {
    const std::uint32_t w = static_cast<std::uint32_t>(weight);
    return static_cast<std::uint8_t>((v[index] * (kWeightOne - w) + v[index + 1] * w + 32768) >>
                                     16);
}

// The column taps of a frame row's pairs, as indices into the blended rows. A tap's second
// sample is always the one after its first where its weight is not 0 (BuildTaps), so a tap is
// its first index and weight; a blended row holds one sample past the last it covers for the
// taps at the right edge, which take none of it.
struct PairTaps {
    std::vector<std::int32_t> evenIndex, evenWeight, oddIndex, oddWeight, chromaIndex, chromaWeight;

    PairTapTable Table() const {
        return {evenIndex.data(), evenWeight.data(),  oddIndex.data(),
                oddWeight.data(), chromaIndex.data(), chromaWeight.data()};
    }
};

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

    // The columns the frame reaches (taps move right with the column), and its pairs' taps
    // within them.
    const std::uint32_t pairs = width / 2;
    const std::uint32_t lumaFirst = colY.front().i0, lumaCount = colY.back().i1 - lumaFirst + 1;
    const std::uint32_t chromaFirst = colC.front().i0;
    const std::uint32_t chromaCount = colC.back().i1 - chromaFirst + 1;
    PairTaps taps;
    for (auto* v : {&taps.evenIndex, &taps.evenWeight, &taps.oddIndex, &taps.oddWeight,
                    &taps.chromaIndex, &taps.chromaWeight})
        v->resize(pairs);
    const auto first = [](const Tap& tap, std::uint32_t base) {
        return static_cast<std::int32_t>(tap.i0 - base);
    };
    for (std::uint32_t k = 0; k < pairs; ++k) {
        taps.evenIndex[k] = first(colY[2 * k], lumaFirst);
        taps.evenWeight[k] = static_cast<std::int32_t>(colY[2 * k].w);
        taps.oddIndex[k] = first(colY[2 * k + 1], lumaFirst);
        taps.oddWeight[k] = static_cast<std::int32_t>(colY[2 * k + 1].w);
        taps.chromaIndex[k] = first(colC[k], chromaFirst);
        taps.chromaWeight[k] = static_cast<std::int32_t>(colC[k].w);
    }
    const PairTapTable table = taps.Table();
    std::vector<std::uint16_t> lumaRow(lumaCount + 1, 0), cbRow(chromaCount + 1, 0),
        crRow(chromaCount + 1, 0);

#if defined(VISTARO_SIM_AVX2)
    const bool avx2 = ActiveSimdForm() == SimdForm::kAvx2;
#else
    const bool avx2 = false;
#endif
    const auto rowOf = [](const Plane& plane, std::uint32_t i, std::uint32_t firstColumn) {
        return plane.samples + std::size_t{i} * plane.width + firstColumn;
    };
    std::uint8_t* dst = out.data();
    for (std::uint32_t r = 0; r < height; ++r, dst += std::size_t{4} * pairs) {
        const Tap& ty = rowY[r];
        const Tap& tc = rowC[r];
        BlendRows(rowOf(luma, ty.i0, lumaFirst), rowOf(luma, ty.i1, lumaFirst), ty.w,
                  lumaRow.data(), lumaCount, avx2);
        BlendRows(rowOf(cb, tc.i0, chromaFirst), rowOf(cb, tc.i1, chromaFirst), tc.w, cbRow.data(),
                  chromaCount, avx2);
        BlendRows(rowOf(cr, tc.i0, chromaFirst), rowOf(cr, tc.i1, chromaFirst), tc.w, crRow.data(),
                  chromaCount, avx2);
        std::uint32_t k = 0;
#if defined(VISTARO_SIM_AVX2)
        if (avx2)
            k = SamplePairsAvx2(lumaRow.data(), cbRow.data(), crRow.data(), table, pairs, dst);
#endif
        for (; k < pairs; ++k) {
            std::uint8_t* p = dst + std::size_t{4} * k;
            p[0] = Sample(lumaRow.data(), table.lumaEvenIndex[k], table.lumaEvenWeight[k]);
            p[1] = Sample(cbRow.data(), table.chromaIndex[k], table.chromaWeight[k]);
            p[2] = Sample(lumaRow.data(), table.lumaOddIndex[k], table.lumaOddWeight[k]);
            p[3] = Sample(crRow.data(), table.chromaIndex[k], table.chromaWeight[k]);
        }
    }
}

}  // namespace vistaro::sim
