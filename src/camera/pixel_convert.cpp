#include "camera/pixel_convert.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "camera/simd_avx2.h"
#include "camera/simd_form.h"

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

#ifdef __SSE2__
// The BGR24 row, four pixel pairs at a time with the very same arithmetic: PMADDWD forms the
// exact 32-bit chroma products, the arithmetic shift floors, and PACKUSWB clamps to 0-255.
// Returns the pairs it converted; the caller converts the rest.
std::uint32_t BgrPairsSse2(const std::uint8_t* s, std::uint8_t* d, std::uint32_t pairs) {
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i chromaZero = _mm_set1_epi16(128);
    // Against (u, v) word pairs: 1774u, -342u - 716v and 1398v.
    const __m128i kBlue = _mm_set1_epi32(1774);
    const __m128i kGreen = _mm_set1_epi32(static_cast<int>(
        (static_cast<std::uint32_t>(-716) << 16) | (static_cast<std::uint32_t>(-342) & 0xFFFFu)));
    const __m128i kRed = _mm_set1_epi32(1398 << 16);
    const __m128i pixel02 = _mm_set1_epi64x(0x0000000000FFFFFFll);
    const __m128i pixel13 = _mm_set1_epi64x(0x0000FFFFFF000000ll);
    const __m128i lowLane = _mm_set_epi32(0, 0, -1, -1);
    const __m128i zero = _mm_setzero_si128();

    // Each chroma term shared by the two pixels of its pair.
    const auto term = [](__m128i uv, __m128i k) {
        const __m128i t = _mm_srai_epi32(_mm_madd_epi16(uv, k), 10);
        const __m128i t16 = _mm_packs_epi32(t, t);
        return _mm_unpacklo_epi16(t16, t16);
    };
    // Four B G R 0 pixels squeezed into their first 12 bytes.
    const auto pack12 = [&](__m128i x) {
        x = _mm_or_si128(_mm_and_si128(x, pixel02), _mm_and_si128(_mm_srli_epi64(x, 8), pixel13));
        return _mm_or_si128(_mm_and_si128(x, lowLane),
                            _mm_srli_si128(_mm_andnot_si128(lowLane, x), 2));
    };

    std::uint32_t p = 0;
    for (; p + 4 <= pairs; p += 4, s += 16, d += 24) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i y = _mm_and_si128(src, lowByte);
        const __m128i uv = _mm_sub_epi16(_mm_srli_epi16(src, 8), chromaZero);
        const __m128i b = _mm_packus_epi16(_mm_add_epi16(y, term(uv, kBlue)), zero);
        const __m128i g = _mm_packus_epi16(_mm_add_epi16(y, term(uv, kGreen)), zero);
        const __m128i r = _mm_packus_epi16(_mm_add_epi16(y, term(uv, kRed)), zero);
        const __m128i bg = _mm_unpacklo_epi8(b, g);
        const __m128i r0 = _mm_unpacklo_epi8(r, zero);
        const __m128i first = pack12(_mm_unpacklo_epi16(bg, r0));   // pixels 0-3
        const __m128i second = pack12(_mm_unpackhi_epi16(bg, r0));  // pixels 4-7
        // 16 + 8 + 4 bytes: nothing past this group's 24 is written.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), first);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 12), second);
        const int last = _mm_cvtsi128_si32(_mm_srli_si128(second, 8));
        std::memcpy(d + 20, &last, 4);
    }
    return p;
}
#endif

void ConvertRowsBgr(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width,
                    std::uint32_t height) {
    const SimdForm form = ActiveSimdForm();
    const std::uint32_t pairs = width / 2;
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint8_t* s = src + std::size_t{2} * width * row;
        std::uint8_t* d = dst + std::size_t{3} * width * (height - 1 - row);
        std::uint32_t done = 0;
#if defined(VISTARO_CAMERA_AVX2)
        if (form == SimdForm::kAvx2) done = BgrPairsAvx2(s, d, pairs);
#endif
#ifdef __SSE2__
        if (form != SimdForm::kPortable)
            done +=
                BgrPairsSse2(s + 4 * std::size_t{done}, d + 6 * std::size_t{done}, pairs - done);
#endif
        // The rest of the row (and an odd last pixel) as one row of the portable loop.
        ConvertRows<3>(s + 4 * std::size_t{done}, d + 6 * std::size_t{done}, width - 2 * done, 1,
                       PutBgr);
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
        case CAM_FORMAT_BGR24: ConvertRowsBgr(src, dst, width, height); break;
        case CAM_FORMAT_RGB565: ConvertRows<2>(src, dst, width, height, PutRgb565); break;
        case CAM_FORMAT_LUMA8:
            ConvertRows<1>(src, dst, width, height, [](std::uint8_t* d, int y, ChromaTerms) {
                d[0] = static_cast<std::uint8_t>(y);
            });
            break;
        case CAM_FORMAT_JPEG: break;
    }
}

}  // namespace vistaro
