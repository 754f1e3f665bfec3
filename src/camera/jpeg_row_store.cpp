/*
 * Writes eight picture lines from one row of decoded 4:2:2 blocks, either interleaving the samples
 * unchanged or converting them to three-byte pixels. StoreMcuRow picks the path by output type and
 * active SIMD form. The scalar paths share one loop, Store, which hands each pixel pair and its
 * common chroma to a small lambda; the packed types can take a vector path giving the same byte
 * order. No state is kept between calls, so rows can be stored in any order.
 */
#include "camera/jpeg_row_store.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "camera/jpeg_decoder.h"
#include "camera/jpeg_instance.h"
#include "camera/simd_avx2.h"
#include "camera/simd_form.h"

namespace vistaro::jpeg {
namespace {

// BT.601 studio-range coefficients scaled by 2^10.
constexpr std::int32_t kLumaScale = 1192;  // 255/219 * 1024 = 1192.3
constexpr std::int32_t kCrToR = 1634;      // 1.596 * 1024 = 1634.3
// Cut down rather than rounded up (832.51 becomes 832); 833 would change green in some pixels.
constexpr std::int32_t kCrToG = 832;       // 0.813 * 1024 = 832.5
constexpr std::int32_t kCbToG = 400;       // 0.391 * 1024 = 400.4
constexpr std::int32_t kCbToB = 2066;      // 2.018 * 1024 = 2066.4

inline std::uint8_t Clamp255(std::int32_t v) {
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(v, 0, 255));
}

// Chroma terms shared by the two pixels of a pair.
struct ChromaTerms {
    std::int32_t r, g, b;
};
// Centres chroma on zero, so 128/128 adds nothing and gives grey. Both green parts are already
// negated, which lets the caller add every term. With cb 128 and cr 228 the terms are 163400,
// -83200 and 0.
inline ChromaTerms Terms(std::uint8_t cb8, std::uint8_t cr8) {
    const std::int32_t cb = cb8 - 128;
    const std::int32_t cr = cr8 - 128;
    return {kCrToR * cr, -kCrToG * cr - kCbToG * cb, kCbToB * cb};
}

// The samples of line k of MCU m.
struct McuLine {
    const std::uint8_t* y0;  // columns 0-7
    const std::uint8_t* y1;  // columns 8-15
    const std::uint8_t* cb;
    const std::uint8_t* cr;
    std::uint8_t Y(int column) const { return column < 8 ? y0[column] : y1[column - 8]; }
};
inline McuLine LineOf(const std::uint8_t* work, std::uint32_t mcu, int k) {
    const std::uint8_t* base =
        work + std::size_t{mcu} * kMcuBytes + static_cast<std::size_t>(k) * 8;
    return {base, base + kSlotBytes, base + 2 * kSlotBytes, base + 3 * kSlotBytes};
}

template <int kBytesPerMcu, bool kBottomUp, typename PutPair>
void Store(const McuRow& row, std::uint8_t* output, PutPair put) {
    for (int k = 0; k < 8; ++k) {
        const std::size_t line = std::size_t{row.row} * 8 + static_cast<std::size_t>(k);
        const std::size_t outRow = kBottomUp ? row.height - 1 - line : line;
        std::uint8_t* dst = output + outRow * row.stride;
        // Only whole MCUs are written: at width 24, columns 16-23 keep whatever the output held.
        for (std::uint32_t m = 0; m < row.mcus; ++m, dst += kBytesPerMcu) {
            const McuLine l = LineOf(row.work, m, k);
            // Pair i covers columns 2i and 2i + 1 and shares chroma sample i; i = 4 is the first
            // pair from the second luma block.
            for (int i = 0; i < 8; ++i) put(dst, i, l.Y(2 * i), l.Y(2 * i + 1), l.cb[i], l.cr[i]);
        }
    }
}

// r, g and b are byte offsets within a pixel, so one body serves both channel orders.
void PutRgbPair(std::uint8_t* d, std::uint8_t y0, std::uint8_t y1, const ChromaTerms& c, int r,
                int g, int b) {
    const std::int32_t l0 = kLumaScale * (y0 - 16);
    const std::int32_t l1 = kLumaScale * (y1 - 16);
    // Shifting after the sum drops the fraction once. Luma 235 with neutral chroma gives 261048 >>
    // 10 = 254, not 255; luma below 16 goes negative and is clamped to 0.
    d[r] = Clamp255((l0 + c.r) >> 10);
    d[g] = Clamp255((l0 + c.g) >> 10);
    d[b] = Clamp255((l0 + c.b) >> 10);
    d[3 + r] = Clamp255((l1 + c.r) >> 10);
    d[3 + g] = Clamp255((l1 + c.g) >> 10);
    d[3 + b] = Clamp255((l1 + c.b) >> 10);
}

#if defined(__SSE2__)
// Types 1 and 2 with SSE2: per MCU line, the 16 luma samples and the interleaved chroma pairs
// are zipped into 32 output bytes.
template <bool kChromaFirst>
void StorePacked(const McuRow& row, std::uint8_t* output) {
    for (int k = 0; k < 8; ++k) {
        const std::size_t line = std::size_t{row.row} * 8 + static_cast<std::size_t>(k);
        std::uint8_t* dst = output + line * row.stride;
        const std::uint8_t* src = row.work + static_cast<std::size_t>(k) * 8;
        for (std::uint32_t m = 0; m < row.mcus; ++m, dst += 32, src += kMcuBytes) {
            auto load8 = [](const std::uint8_t* p) {
                return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            };
            // The two luma blocks lie 128 bytes apart, hence two 8-byte loads joined into one
            // register.
            const __m128i y = _mm_unpacklo_epi64(load8(src), load8(src + kSlotBytes));
            const __m128i c =
                _mm_unpacklo_epi8(load8(src + 2 * kSlotBytes), load8(src + 3 * kSlotBytes));
            const __m128i lo = kChromaFirst ? _mm_unpacklo_epi8(c, y) : _mm_unpacklo_epi8(y, c);
            const __m128i hi = kChromaFirst ? _mm_unpackhi_epi8(c, y) : _mm_unpackhi_epi8(y, c);
            // Unaligned stores, because neither output nor stride is required to be a multiple of
            // 16.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), hi);
        }
    }
}
#endif

}  // namespace

Rgb StudioYCbCrToRgb(std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
    // Six bytes because PutRgbPair always writes two pixels; the second is discarded.
    std::uint8_t bgr[6];
    PutRgbPair(bgr, y, y, Terms(cb, cr), 2, 1, 0);
    return {bgr[2], bgr[1], bgr[0]};
}

void StoreMcuRow(int outputType, const McuRow& row, std::uint8_t* output) {
    using U8 = std::uint8_t;
    const SimdForm form = ActiveSimdForm();
    switch (outputType) {
        case JPEGDEC_Y0CB_Y1CR:
#if defined(VISTARO_CAMERA_AVX2)
            if (form == SimdForm::kAvx2) return StorePackedAvx2(row, output, false);
#endif
#if defined(__SSE2__)
            // Also catches the AVX2 form when the AVX2 store is not compiled in.
            if (form != SimdForm::kPortable) return StorePacked<false>(row, output);
#endif
            Store<32, false>(row, output, [](U8* d, int i, U8 y0, U8 y1, U8 cb, U8 cr) {
                d[4 * i] = y0;
                d[4 * i + 1] = cb;
                d[4 * i + 2] = y1;
                d[4 * i + 3] = cr;
            });
            break;
        case JPEGDEC_CB_Y0_CR_Y1:
#if defined(VISTARO_CAMERA_AVX2)
            if (form == SimdForm::kAvx2) return StorePackedAvx2(row, output, true);
#endif
#if defined(__SSE2__)
            if (form != SimdForm::kPortable) return StorePacked<true>(row, output);
#endif
            Store<32, false>(row, output, [](U8* d, int i, U8 y0, U8 y1, U8 cb, U8 cr) {
                d[4 * i] = cb;
                d[4 * i + 1] = y0;
                d[4 * i + 2] = cr;
                d[4 * i + 3] = y1;
            });
            break;
        case JPEGDEC_BGR:
            Store<48, true>(row, output, [](U8* d, int i, U8 y0, U8 y1, U8 cb, U8 cr) {
                PutRgbPair(d + 6 * i, y0, y1, Terms(cb, cr), 2, 1, 0);
            });
            break;
        case JPEGDEC_RGB:
            Store<48, true>(row, output, [](U8* d, int i, U8 y0, U8 y1, U8 cb, U8 cr) {
                PutRgbPair(d + 6 * i, y0, y1, Terms(cb, cr), 0, 1, 2);
            });
            break;
        // An unknown type leaves the output untouched.
        default: break;
    }
}

}  // namespace vistaro::jpeg
