// AVX2 forms, compiled with -mavx2 for this file alone. Everything here is in an unnamed
// namespace or declared in simd_avx2.h, and only intrinsics and constants come from headers,
// so no AVX2 instruction reaches code that runs before the CPU check.
#include "camera/simd_avx2.h"

#include <immintrin.h>

#include <cstddef>

#include "camera/jpeg_idct_lanes.h"
#include "camera/jpeg_instance.h"
#include "camera/jpeg_row_store.h"

namespace vistaro {
namespace jpeg {
namespace {

// Eight 32-bit lanes a register: one lane per column (pass 1) or per row (pass 2) of a block.
struct Avx2 {
    using V = __m256i;
    static bool AllSet(V m) { return _mm256_movemask_epi8(m) == -1; }
    static V Set1(std::int32_t c) { return _mm256_set1_epi32(c); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Madd(V a, V b) { return _mm256_madd_epi16(a, b); }
    static V MulLo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulHi16(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V CmpEq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V CmpEq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V Slli32(V a, int n) { return _mm256_slli_epi32(a, n); }
    static V Srai32(V a, int n) { return _mm256_srai_epi32(a, n); }
    static V Srai16(V a, int n) { return _mm256_srai_epi16(a, n); }
    static V UnpackLo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V UnpackLo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    static V UnpackLo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
    static V UnpackHi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
    static V PackS32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V PackUS16(V a, V b) { return _mm256_packus_epi16(a, b); }
};

using L = idct::Lanes<Avx2>;

// Eight 32-bit values in each of eight registers, transposed.
__attribute__((always_inline)) inline void Transpose8(__m256i r[8]) {
    __m256i t[8];
    VISTARO_UNROLL
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    __m256i u[8];
    VISTARO_UNROLL
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    VISTARO_UNROLL
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        r[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

bool AllFit17(const __m256i& x) { return Avx2::AllSet(L::Fits17(x)); }

// kLow: rows 4-7 and columns 4-7 are zero (see the SSE2 form).
template <bool kLow>
bool Transform8(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out) {
    // Pass 1: a register per row, a lane per column; the exact 32-bit dequantized products.
    __m256i x[8];
    constexpr int kRows = kLow ? 4 : 8;
    VISTARO_UNROLL
    for (int k = 0; k < kRows; ++k) {
        const __m256i c =
            _mm256_cvtepi16_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(coef + 8 * k)));
        const __m256i q =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(quant + 8 * k)));
        x[k] = _mm256_mullo_epi32(c, q);
    }
    VISTARO_UNROLL
    for (int k = kRows; k < 8; ++k) x[k] = _mm256_setzero_si256();
    // Outside the bound a DC-only column's shortcut may differ from the full computation: such
    // blocks go to the SSE2 form, which selects it.
    if (!AllFit17(x[0])) return false;
    __m256i o[8];
    L::ButterflyV<kLow>(x, o);
    const __m256i round1 = _mm256_set1_epi32(idct::kPass1Round);
    VISTARO_UNROLL
    for (int k = 0; k < 8; ++k)
        o[k] = _mm256_srai_epi32(_mm256_add_epi32(o[k], round1), idct::kPass1Shift);

    // Pass 2: a register per entry of the row, a lane per row. In the short case entries 4-7
    // of every row are zero (columns 4-7 had no coefficients), as ButterflyV<true> assumes.
    Transpose8(o);
    if (!AllFit17(o[0])) return false;
    L::ButterflyV<kLow>(o, x);
    const __m256i round2 = _mm256_set1_epi32(idct::kPass2Round);
    const __m256i center = _mm256_set1_epi32(128);
    VISTARO_UNROLL
    for (int j = 0; j < 8; ++j) {
        const __m256i v = _mm256_srai_epi32(_mm256_add_epi32(x[j], round2), idct::kPass2Shift);
        // The range limit: the low 10 bits as a signed value, plus 128; the clamp to 0..255
        // comes with the packing to bytes.
        x[j] = _mm256_add_epi32(_mm256_srai_epi32(_mm256_slli_epi32(v, 22), 22), center);
    }
    // Back to a register per row, then rows 0-3 and 4-7 as 32 bytes each.
    Transpose8(x);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    VISTARO_UNROLL
    for (int half = 0; half < 2; ++half) {
        const __m256i* r = x + 4 * half;
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packs_epi32(r[0], r[1]), _mm256_packs_epi32(r[2], r[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * half),
                            _mm256_permutevar8x32_epi32(bytes, order));
    }
    return true;
}

}  // namespace

bool InverseDctAvx2(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out) {
    const __m256i* c = reinterpret_cast<const __m256i*>(coef);
    // Rows 4-7 zero, and columns 4-7 (the high 64 bits of each row) zero in rows 0-3?
    const __m256i rows4to7 = _mm256_or_si256(_mm256_loadu_si256(c + 2), _mm256_loadu_si256(c + 3));
    const __m256i rows0to3 = _mm256_or_si256(_mm256_loadu_si256(c), _mm256_loadu_si256(c + 1));
    const __m256i cols4to7 = _mm256_and_si256(rows0to3, _mm256_setr_epi64x(0, -1, 0, -1));
    const __m256i upper = _mm256_or_si256(rows4to7, cols4to7);
    if (_mm256_testz_si256(upper, upper)) return Transform8<true>(coef, quant, out);
    return Transform8<false>(coef, quant, out);
}

void StorePackedAvx2(const McuRow& row, std::uint8_t* output, bool chromaFirst) {
    // Four lines of a block are 32 contiguous bytes; the 128-bit halves then hold lines
    // (k, k + 1) and (k + 2, k + 3), and each unpack serves two lines at once.
    std::uint8_t* const top = output + std::size_t{row.row} * 8 * row.stride;
    for (std::uint32_t m = 0; m < row.mcus; ++m) {
        const std::uint8_t* src = row.work + std::size_t{m} * kMcuBytes;
        std::uint8_t* dst = top + std::size_t{m} * 32;
        VISTARO_UNROLL
        for (int g = 0; g < 2; ++g, src += 32) {
            const auto load = [src](std::size_t slot) {
                return _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(src + slot * kSlotBytes));
            };
            const __m256i y0 = load(0), y1 = load(1), cb = load(2), cr = load(3);
            // Even: lines 4g and 4g + 2; odd: lines 4g + 1 and 4g + 3.
            const __m256i y[2] = {_mm256_unpacklo_epi64(y0, y1), _mm256_unpackhi_epi64(y0, y1)};
            const __m256i c[2] = {_mm256_unpacklo_epi8(cb, cr), _mm256_unpackhi_epi8(cb, cr)};
            VISTARO_UNROLL
            for (int odd = 0; odd < 2; ++odd) {
                const __m256i lo = chromaFirst ? _mm256_unpacklo_epi8(c[odd], y[odd])
                                               : _mm256_unpacklo_epi8(y[odd], c[odd]);
                const __m256i hi = chromaFirst ? _mm256_unpackhi_epi8(c[odd], y[odd])
                                               : _mm256_unpackhi_epi8(y[odd], c[odd]);
                const std::size_t line = static_cast<std::size_t>(4 * g + odd);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + line * row.stride),
                                    _mm256_permute2x128_si256(lo, hi, 0x20));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + (line + 2) * row.stride),
                                    _mm256_permute2x128_si256(lo, hi, 0x31));
            }
        }
    }
}

}  // namespace jpeg

std::uint32_t BgrPairsAvx2(const std::uint8_t* s, std::uint8_t* d, std::uint32_t pairs) {
    // The arithmetic of the SSE2 form, sixteen pixels a step; PSHUFB then lays the bytes out.
    const __m256i lowByte = _mm256_set1_epi16(0x00FF);
    const __m256i chromaZero = _mm256_set1_epi16(128);
    const __m256i kBlue = _mm256_set1_epi32(1774);
    const __m256i kGreen = _mm256_set1_epi32(static_cast<int>(
        (static_cast<std::uint32_t>(-716) << 16) | (static_cast<std::uint32_t>(-342) & 0xFFFFu)));
    const __m256i kRed = _mm256_set1_epi32(1398 << 16);
    // Per 128-bit half, from bg = b0..b7 g0..g7 and rr = r0..r7 r0..r7: bytes 0-15 and
    // 16-23 of the half's 24 output bytes (B G R per pixel); -1 selects nothing.
    const auto pick = [](int from, bool red) {
        alignas(16) signed char m[16];
        for (int i = 0; i < 16; ++i) {
            const int p = from + i;
            const int pixel = p / 3, channel = p % 3;
            const bool inRange = p < 24;
            m[i] = static_cast<signed char>(
                !inRange || (channel == 2) != red ? -1 : (channel == 1 ? 8 + pixel : pixel));
        }
        const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(m));
        return _mm256_broadcastsi128_si256(x);
    };
    const __m256i firstBg = pick(0, false), firstR = pick(0, true);
    const __m256i lastBg = pick(16, false), lastR = pick(16, true);
    const auto term = [](__m256i uv, __m256i k) {
        const __m256i t = _mm256_srai_epi32(_mm256_madd_epi16(uv, k), 10);
        const __m256i t16 = _mm256_packs_epi32(t, t);
        return _mm256_unpacklo_epi16(t16, t16);
    };

    std::uint32_t p = 0;
    for (; p + 8 <= pairs; p += 8, s += 32, d += 48) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i y = _mm256_and_si256(src, lowByte);
        const __m256i uv = _mm256_sub_epi16(_mm256_srli_epi16(src, 8), chromaZero);
        const __m256i b = _mm256_add_epi16(y, term(uv, kBlue));
        const __m256i g = _mm256_add_epi16(y, term(uv, kGreen));
        const __m256i r = _mm256_add_epi16(y, term(uv, kRed));
        const __m256i bg = _mm256_packus_epi16(b, g);
        const __m256i rr = _mm256_packus_epi16(r, r);
        const __m256i first =
            _mm256_or_si256(_mm256_shuffle_epi8(bg, firstBg), _mm256_shuffle_epi8(rr, firstR));
        const __m256i last =
            _mm256_or_si256(_mm256_shuffle_epi8(bg, lastBg), _mm256_shuffle_epi8(rr, lastR));
        // 16 + 8 bytes per half: nothing past this group's 48 is written.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(first));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_castsi256_si128(last));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 24), _mm256_extracti128_si256(first, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 40), _mm256_extracti128_si256(last, 1));
    }
    return p;
}

}  // namespace vistaro
