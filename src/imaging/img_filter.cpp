// The filtering operations: resizing (nearest neighbour or a Catmull-Rom resampler) and the
// unsharp mask. Both work on whole rows of interleaved B G R bytes; the vertical resampling
// pass, which stretches every grabbed field, and the unsharp mask have SSE2 forms
// byte-identical to the portable loops, which finish the bytes after the last whole block.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

#ifdef __SSE2__
// Sixteen bytes of an output row at a time with the very same arithmetic as the portable loop:
// the source rows go in pairs, widened to words and interleaved, so PMADDWD forms
// w_a * a + w_b * b as exact 32-bit sums; the arithmetic shift floors and PACKSSDW/PACKUSWB
// clamp to 0-255. Returns the bytes it made; the caller makes the rest.
std::size_t ColumnsSse2(const std::uint8_t* const* rows, const std::int32_t* w, int count,
                        std::uint8_t* target, std::size_t rowBytes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(kWeightHalf);
    __m128i pairs[16];
    const int pairCount = (count + 1) / 2;
    if (pairCount > 16) return 0;  // only a strong reduction has this many taps
    for (int k = 0; k < count; k += 2) {
        const std::int32_t second = k + 1 < count ? w[k + 1] : 0;
        if (w[k] < INT16_MIN || w[k] > INT16_MAX || second < INT16_MIN || second > INT16_MAX)
            return 0;
        pairs[k / 2] =
            _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(second) << 16 |
                                            (static_cast<std::uint32_t>(w[k]) & 0xFFFFu)));
    }
    std::size_t b = 0;
    for (; b + 16 <= rowBytes; b += 16) {
        __m128i s0 = half, s1 = half, s2 = half, s3 = half;
        for (int k = 0; k < count; k += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + b));
            const __m128i c =
                k + 1 < count ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + b))
                              : zero;
            const __m128i aLow = _mm_unpacklo_epi8(a, zero);
            const __m128i aHigh = _mm_unpackhi_epi8(a, zero);
            const __m128i cLow = _mm_unpacklo_epi8(c, zero);
            const __m128i cHigh = _mm_unpackhi_epi8(c, zero);
            const __m128i weights = pairs[k / 2];
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(aLow, cLow), weights));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(aLow, cLow), weights));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(aHigh, cHigh), weights));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(aHigh, cHigh), weights));
        }
        const __m128i low =
            _mm_packs_epi32(_mm_srai_epi32(s0, kWeightBits), _mm_srai_epi32(s1, kWeightBits));
        const __m128i high =
            _mm_packs_epi32(_mm_srai_epi32(s2, kWeightBits), _mm_srai_epi32(s3, kWeightBits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + b), _mm_packus_epi16(low, high));
    }
    return b;
}
#endif

// Resamples the columns of `in` (inHeight rows of rowBytes) to outHeight rows: each output
// row is a weighted sum of a few whole source rows.
void ResampleColumns(const std::uint8_t* in, std::size_t rowBytes, int inHeight, std::uint8_t* out,
                     int outHeight) {
    const Taps taps = MakeTaps(inHeight, outHeight);
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(taps.stride));
    for (int y = 0; y < outHeight; ++y) {
        const std::int32_t* w = taps.weights.data() + static_cast<std::size_t>(y) * taps.stride;
        const int count = taps.count[y];
        for (int k = 0; k < count; ++k)
            rows[k] = in + rowBytes * static_cast<std::size_t>(taps.first[y] + k);
        std::uint8_t* target = out + rowBytes * static_cast<std::size_t>(y);
        std::size_t b = 0;
#ifdef __SSE2__
        b = ColumnsSse2(rows.data(), w, count, target, rowBytes);
#endif
        for (; b < rowBytes; ++b) {
            std::int32_t sum = kWeightHalf;
            for (int k = 0; k < count; ++k) sum += w[k] * rows[k][b];
            target[b] = ClampByte(sum >> kWeightBits);
        }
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

// Strengths beyond this sharpen ten times the difference already; more only saturates. It also
// keeps (16 * value - blur) * strength inside 16-bit by 16-bit products.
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
    std::size_t b = 6;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const auto load = [&](std::size_t at8) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + at8)), zero);
    };
    for (; b + 8 <= end; b += 8) {
        const __m128i centre = load(b);
        const __m128i near = _mm_add_epi16(load(b - 3), load(b + 3));
        const __m128i sum = _mm_add_epi16(
            _mm_add_epi16(load(b - 6), load(b + 6)),
            _mm_add_epi16(_mm_slli_epi16(near, 2),
                          _mm_add_epi16(_mm_slli_epi16(centre, 2), _mm_slli_epi16(centre, 1))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(h + b), sum);
    }
#endif
    for (; b < end; ++b)
        h[b] =
            static_cast<std::uint16_t>(s[b - 6] + 4 * (s[b - 3] + s[b + 3]) + 6 * s[b] + s[b + 6]);
    edge(width - 2);
    edge(width - 1);
}

// One sharpened value; the arithmetic the SSE2 form reproduces exactly. `blur` is the 5 x 5 sum
// (256 times the blurred value), taken to sixteenths of a level so the difference fits 16 bits.
inline std::uint8_t Sharpened(std::uint8_t value, std::uint32_t blur, std::int32_t amount) {
    const std::int32_t difference = 16 * value - static_cast<std::int32_t>((blur + 8) >> 4);
    const std::int32_t scaled = difference * amount;  // 16000 times the change
    const std::int32_t change = ((scaled < 0 ? -scaled : scaled) + 8000) / 16000;
    return ClampByte(value + (scaled < 0 ? -change : change));
}

#ifdef __SSE2__
// Eight values of a row at a time. The product's magnitude is divided by 16000 as a shift by 7
// and a division by 125 in single precision: the quotient of a whole number below 2^19 by 125
// has a fraction of at least 0.004 from the next whole number after the + 0.5, far more than
// the float rounding (under 0.0005), so truncation gives the exact integer quotient.
std::size_t SharpenSse2(std::uint8_t* p, const std::uint16_t* const r[5], std::int32_t amount,
                        std::size_t rowBytes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i eight = _mm_set1_epi16(8);
    const __m128i weight = _mm_set1_epi16(static_cast<std::int16_t>(amount));
    const __m128i roundHalf = _mm_set1_epi32(8000);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 perHundredTwentyFive = _mm_set1_ps(1.0f / 125.0f);
    const auto load = [](const std::uint16_t* row) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    };
    // |product| / 16000, rounded half up, with the product's sign.
    const auto change = [&](__m128i product) {
        const __m128i sign = _mm_srai_epi32(product, 31);
        const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(product, sign), sign);
        const __m128i eighths = _mm_srli_epi32(_mm_add_epi32(magnitude, roundHalf), 7);
        const __m128i quotient = _mm_cvttps_epi32(
            _mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(eighths), half), perHundredTwentyFive));
        return _mm_sub_epi32(_mm_xor_si128(quotient, sign), sign);
    };
    std::size_t b = 0;
    for (; b + 8 <= rowBytes; b += 8) {
        const __m128i centre = load(r[2] + b);
        // At most 256 * 255: exact in unsigned 16-bit lanes.
        const __m128i blur = _mm_add_epi16(
            _mm_add_epi16(load(r[0] + b), load(r[4] + b)),
            _mm_add_epi16(_mm_slli_epi16(_mm_add_epi16(load(r[1] + b), load(r[3] + b)), 2),
                          _mm_add_epi16(_mm_slli_epi16(centre, 2), _mm_slli_epi16(centre, 1))));
        const __m128i value =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + b)), zero);
        const __m128i difference =
            _mm_sub_epi16(_mm_slli_epi16(value, 4), _mm_srli_epi16(_mm_add_epi16(blur, eight), 4));
        const __m128i low = _mm_mullo_epi16(difference, weight);
        const __m128i high = _mm_mulhi_epi16(difference, weight);
        const __m128i changes = _mm_packs_epi32(change(_mm_unpacklo_epi16(low, high)),
                                                change(_mm_unpackhi_epi16(low, high)));
        const __m128i result = _mm_packus_epi16(_mm_add_epi16(value, changes), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + b), result);
    }
    return b;
}
#endif

}  // namespace

// Unsharp mask: each value moves away from its blurred surroundings by strength / 1000 times
// the difference, out = in + (in - blur) * strength / 1000, rounded half away from zero and
// clamped to 0..255. The blur is the 5 x 5 binomial kernel (sigma about 1) with repeated
// edges, taken to 1/16 of a level. A flat picture has no difference anywhere and stays exactly
// as it is. Strength 0 leaves the picture as it is; a negative strength is refused; above
// 10000 it acts as 10000.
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
        for (int y = 0; y < height; ++y) {
            const std::uint16_t* r[5];
            for (int k = 0; k < 5; ++k)
                r[k] = across.data() +
                       rowBytes * static_cast<std::size_t>(std::clamp(y - 2 + k, 0, height - 1));
            std::uint8_t* p = bitmap.Row(y);
            std::size_t b = 0;
#ifdef __SSE2__
            b = SharpenSse2(p, r, amount, rowBytes);
#endif
            for (; b < rowBytes; ++b) {
                const std::uint32_t blur =
                    r[0][b] + 4u * (r[1][b] + r[3][b]) + 6u * r[2][b] + r[4][b];
                p[b] = Sharpened(p[b], blur, amount);
            }
        }
        return int{kImgSuccess};
    });
}

}  // namespace vistaro
