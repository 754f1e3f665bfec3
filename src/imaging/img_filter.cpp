// The filtering operations: resizing (nearest neighbour or a Catmull-Rom resampler) and the
// unsharp mask. Both work on whole rows of interleaved B G R bytes, so the inner loops run over
// plain byte arrays the compiler can vectorise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "imaging/imaging.h"
#include "imaging/img_internal.h"

namespace vistaro {

using img_detail::Guarded;
using img_detail::kMaxSide;
using img_detail::Usable;

namespace {

// Weights are fixed point with 14 fraction bits: 255 times the sum of their magnitudes stays
// far inside an int32, and the rounding error of one weight is below 1/16000.
constexpr int kWeightBits = 14;
constexpr std::int32_t kWeightOne = 1 << kWeightBits;
constexpr std::int32_t kWeightHalf = 1 << (kWeightBits - 1);

inline std::uint8_t ClampByte(std::int32_t v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Keys' cubic with a = -0.5 (Catmull-Rom): interpolates, keeps a straight ramp straight, and
// overshoots edges only a little, so faces do not get halos.
double CatmullRom(double x) {
    x = std::fabs(x);
    if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
    if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
    return 0.0;
}

// For each output position along one axis: the first source position it reads and the
// weights of the following ones. Positions beyond the picture are folded onto its edge pixel
// (clamped edges), so every tap reads inside.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::int32_t> weights;  // `stride` per output position
    int stride = 0;
};

Taps MakeTaps(int in, int out) {
    const double scale = static_cast<double>(in) / out;
    // Shrinking widens the kernel so every source pixel still contributes (no aliasing).
    const double spread = std::max(scale, 1.0);
    const double support = 2.0 * spread;
    Taps taps;
    taps.stride = static_cast<int>(std::ceil(2.0 * support)) + 2;
    taps.first.resize(out);
    taps.count.resize(out);
    taps.weights.assign(static_cast<std::size_t>(out) * taps.stride, 0);
    std::vector<double> w(static_cast<std::size_t>(taps.stride));
    for (int i = 0; i < out; ++i) {
        const double center = (i + 0.5) * scale - 0.5;
        const int lo = static_cast<int>(std::ceil(center - support));
        const int hi = static_cast<int>(std::floor(center + support));
        const int first = std::clamp(lo, 0, in - 1);
        const int last = std::clamp(hi, 0, in - 1);
        const int count = last - first + 1;
        std::fill(w.begin(), w.begin() + count, 0.0);
        double sum = 0.0;
        for (int j = lo; j <= hi; ++j) {
            const double weight = CatmullRom((j - center) / spread);
            w[std::clamp(j, 0, in - 1) - first] += weight;
            sum += weight;
        }
        // Normalised so a constant picture stays exactly constant; the rounding remainder goes
        // to the largest weight, where it matters least.
        std::int32_t* fixed = taps.weights.data() + static_cast<std::size_t>(i) * taps.stride;
        std::int32_t total = 0;
        int largest = 0;
        for (int k = 0; k < count; ++k) {
            fixed[k] = static_cast<std::int32_t>(std::lround(w[k] / sum * kWeightOne));
            total += fixed[k];
            if (fixed[k] > fixed[largest]) largest = k;
        }
        fixed[largest] += kWeightOne - total;
        taps.first[i] = first;
        taps.count[i] = count;
    }
    return taps;
}

// Resamples each row of `in` (inWidth pixels) to outWidth pixels.
void ResampleRows(const std::uint8_t* in, int inWidth, int rows, std::uint8_t* out, int outWidth) {
    const Taps taps = MakeTaps(inWidth, outWidth);
    const std::size_t inRow = static_cast<std::size_t>(inWidth) * 3;
    const std::size_t outRow = static_cast<std::size_t>(outWidth) * 3;
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* source = in + inRow * y;
        std::uint8_t* target = out + outRow * y;
        for (int x = 0; x < outWidth; ++x) {
            const std::int32_t* w = taps.weights.data() + static_cast<std::size_t>(x) * taps.stride;
            const std::uint8_t* p = source + static_cast<std::size_t>(taps.first[x]) * 3;
            std::int32_t b = kWeightHalf, g = kWeightHalf, r = kWeightHalf;
            for (int k = 0; k < taps.count[x]; ++k, p += 3) {
                b += w[k] * p[0];
                g += w[k] * p[1];
                r += w[k] * p[2];
            }
            target[3 * x] = ClampByte(b >> kWeightBits);
            target[3 * x + 1] = ClampByte(g >> kWeightBits);
            target[3 * x + 2] = ClampByte(r >> kWeightBits);
        }
    }
}

// Resamples the columns of `in` (inHeight rows of rowBytes) to outHeight rows: each output
// row is a weighted sum of a few whole source rows.
void ResampleColumns(const std::uint8_t* in, std::size_t rowBytes, int inHeight, std::uint8_t* out,
                     int outHeight) {
    const Taps taps = MakeTaps(inHeight, outHeight);
    std::vector<std::int32_t> sum(rowBytes);
    for (int y = 0; y < outHeight; ++y) {
        std::fill(sum.begin(), sum.end(), kWeightHalf);
        const std::int32_t* w = taps.weights.data() + static_cast<std::size_t>(y) * taps.stride;
        for (int k = 0; k < taps.count[y]; ++k) {
            const std::uint8_t* row = in + rowBytes * static_cast<std::size_t>(taps.first[y] + k);
            const std::int32_t weight = w[k];
            for (std::size_t b = 0; b < rowBytes; ++b) sum[b] += weight * row[b];
        }
        std::uint8_t* target = out + rowBytes * static_cast<std::size_t>(y);
        for (std::size_t b = 0; b < rowBytes; ++b) target[b] = ClampByte(sum[b] >> kWeightBits);
    }
}

// The source position of each output position for nearest neighbour: the pixel under the
// output pixel's centre.
inline int NearestSource(int i, int in, int out) {
    return static_cast<int>((2 * std::int64_t{i} + 1) * in / (2 * std::int64_t{out}));
}

std::vector<std::uint8_t> Nearest(const ImgBitmap& bitmap, int width, int height) {
    const std::size_t outRow = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> out(outRow * static_cast<std::size_t>(height));
    std::vector<std::size_t> sourceOffset(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        sourceOffset[x] = static_cast<std::size_t>(NearestSource(x, bitmap.width, width)) * 3;
    int previous = -1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* target = out.data() + outRow * y;
        const int sy = NearestSource(y, bitmap.height, height);
        if (sy == previous) {  // a repeated source row: copy the row already made
            std::memcpy(target, target - outRow, outRow);
            continue;
        }
        previous = sy;
        const std::uint8_t* source = bitmap.Row(sy);
        for (int x = 0; x < width; ++x) std::memcpy(target + 3 * x, source + sourceOffset[x], 3);
    }
    return out;
}

std::vector<std::uint8_t> Resample(const ImgBitmap& bitmap, int width, int height) {
    // An axis that keeps its size is left alone: Catmull-Rom at scale 1 is the identity, and
    // stretching a 640 x 239 field to 640 x 480 is then one vertical pass.
    std::vector<std::uint8_t> across;
    const std::uint8_t* rows = bitmap.pixels.data();
    if (width != bitmap.width) {
        across.resize(static_cast<std::size_t>(width) * 3 *
                      static_cast<std::size_t>(bitmap.height));
        ResampleRows(bitmap.pixels.data(), bitmap.width, bitmap.height, across.data(), width);
        rows = across.data();
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    if (height == bitmap.height) {
        if (across.empty()) across.assign(rows, rows + rowBytes * static_cast<std::size_t>(height));
        return across;
    }
    std::vector<std::uint8_t> out(rowBytes * static_cast<std::size_t>(height));
    ResampleColumns(rows, rowBytes, bitmap.height, out.data(), height);
    return out;
}

}  // namespace

// kImgResizeResample filters with Catmull-Rom (Keys' cubic, a = -0.5), separably, with the
// picture's edge pixels repeated beyond it; when shrinking, the kernel widens with the ratio.
// Without the flag each output pixel takes the source pixel under its centre.
int ImgResize(ImgBitmap& bitmap, int width, int height, unsigned flags) {
    if (!Usable(bitmap)) return kImgNoBitmap;
    if (width <= 0 || height <= 0 || width > kMaxSide) return kImgBadArgument;
    if (width == bitmap.width && height == bitmap.height) return kImgSuccess;
    return Guarded(kImgBadArgument, [&] {
        bitmap.pixels = (flags & kImgResizeResample) ? Resample(bitmap, width, height)
                                                     : Nearest(bitmap, width, height);
        bitmap.width = width;
        bitmap.height = height;
        return int{kImgSuccess};
    });
}

namespace {

// Strengths beyond this sharpen ten times the difference already; more only saturates.
constexpr int kMaxStrength = 10000;

// Horizontal pass of the 5 x 5 binomial blur (1 4 6 4 1 in each direction, sigma about 1): the
// unnormalised sum, at most 16 * 255. Pixels beyond the left and right edges repeat the edge.
void BlurRow(const std::uint8_t* s, int width, std::uint16_t* h) {
    const auto at = [&](int x, int c) -> int { return s[3 * std::clamp(x, 0, width - 1) + c]; };
    const auto edge = [&](int x) {
        for (int c = 0; c < 3; ++c)
            h[3 * x + c] = static_cast<std::uint16_t>(
                at(x - 2, c) + 4 * at(x - 1, c) + 6 * at(x, c) + 4 * at(x + 1, c) + at(x + 2, c));
    };
    if (width < 5) {
        for (int x = 0; x < width; ++x) edge(x);
        return;
    }
    edge(0);
    edge(1);
    const std::size_t end = static_cast<std::size_t>(width - 2) * 3;
    for (std::size_t b = 6; b < end; ++b)
        h[b] =
            static_cast<std::uint16_t>(s[b - 6] + 4 * (s[b - 3] + s[b + 3]) + 6 * s[b] + s[b + 6]);
    edge(width - 2);
    edge(width - 1);
}

}  // namespace

// Unsharp mask: each value moves away from its blurred surroundings by strength / 1000 times
// the difference, i.e. out = in + (in - blur) * strength / 1000, rounded half away from zero
// and clamped to 0..255. The blur is the 5 x 5 binomial kernel with repeated edges, so a flat
// picture has no difference anywhere and stays exactly as it is. Strength 0 leaves the picture
// as it is; a negative strength is refused; above 10000 it acts as 10000.
int ImgSharpen(ImgBitmap& bitmap, int strength) {
    if (!Usable(bitmap)) return kImgNoBitmap;
    if (strength < 0) return kImgBadArgument;
    if (strength == 0) return kImgSuccess;
    const std::int32_t amount = std::min(strength, kMaxStrength);
    return Guarded(kImgBadArgument, [&] {
        const int width = bitmap.width;
        const int height = bitmap.height;
        const std::size_t rowBytes = bitmap.RowBytes();
        // All horizontal sums first: the vertical pass then overwrites the pixels in place,
        // since each output value needs only its own original value and these sums.
        std::vector<std::uint16_t> across(rowBytes * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            BlurRow(bitmap.Row(y), width, across.data() + rowBytes * y);
        constexpr std::int32_t kDivisor = 256 * 1000;  // blur weights times the per-mille amount
        for (int y = 0; y < height; ++y) {
            const auto row = [&](int r) {
                return across.data() +
                       rowBytes * static_cast<std::size_t>(std::clamp(r, 0, height - 1));
            };
            const std::uint16_t* r0 = row(y - 2);
            const std::uint16_t* r1 = row(y - 1);
            const std::uint16_t* r2 = row(y);
            const std::uint16_t* r3 = row(y + 1);
            const std::uint16_t* r4 = row(y + 2);
            std::uint8_t* p = bitmap.Row(y);
            for (std::size_t b = 0; b < rowBytes; ++b) {
                const std::int32_t blur = r0[b] + 4 * (r1[b] + r3[b]) + 6 * r2[b] + r4[b];
                const std::int32_t scaled = (256 * p[b] - blur) * amount;
                const std::int32_t change =
                    (scaled >= 0 ? scaled + kDivisor / 2 : scaled - kDivisor / 2) / kDivisor;
                p[b] = ClampByte(p[b] + change);
            }
        }
        return int{kImgSuccess};
    });
}

}  // namespace vistaro
