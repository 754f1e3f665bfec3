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

// Eight 32-bit lanes a register: two blocks, four lanes of each per 128-bit half.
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

__m256i Both(const void* a, const void* b) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(a))),
        _mm_loadu_si128(static_cast<const __m128i*>(b)), 1);
}

}  // namespace

void InverseDctPairAvx2(const std::int16_t* coefA, const std::int16_t* coefB,
                        const std::uint16_t* quantA, const std::uint16_t* quantB,
                        std::uint8_t* outA, std::uint8_t* outB) {
    __m256i c[8];
    __m256i q[8];
    for (int k = 0; k < 8; ++k) {
        c[k] = Both(coefA + 8 * k, coefB + 8 * k);
        q[k] = Both(quantA + 8 * k, quantB + 8 * k);
    }
    const auto store = [outA, outB](__m256i r01, __m256i r23, __m256i r45, __m256i r67) {
        const __m256i rows[4] = {r01, r23, r45, r67};
        for (int i = 0; i < 4; ++i) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(outA + 16 * i),
                             _mm256_castsi256_si128(rows[i]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(outB + 16 * i),
                             _mm256_extracti128_si256(rows[i], 1));
        }
    };
    // The short path when both blocks have only rows 0-3 and columns 0-3 (see the SSE2 form).
    const __m256i rows4to7 =
        _mm256_or_si256(_mm256_or_si256(c[4], c[5]), _mm256_or_si256(c[6], c[7]));
    const __m256i cols4to7 = _mm256_unpackhi_epi64(
        _mm256_or_si256(_mm256_or_si256(c[0], c[1]), _mm256_or_si256(c[2], c[3])),
        _mm256_setzero_si256());
    const __m256i upper = _mm256_or_si256(rows4to7, cols4to7);
    if (_mm256_testz_si256(upper, upper)) {
        idct::Lanes<Avx2>::Transform<true>(c, q, store);
    } else {
        idct::Lanes<Avx2>::Transform<false>(c, q, store);
    }
}

void StorePackedAvx2(const McuRow& row, std::uint8_t* output, bool chromaFirst) {
    // Four lines of a block are 32 contiguous bytes; the 128-bit halves then hold lines
    // (k, k + 1) and (k + 2, k + 3), and each unpack serves two lines at once.
    std::uint8_t* const top = output + std::size_t{row.row} * 8 * row.stride;
    for (std::uint32_t m = 0; m < row.mcus; ++m) {
        const std::uint8_t* src = row.work + std::size_t{m} * kMcuBytes;
        std::uint8_t* dst = top + std::size_t{m} * 32;
        for (int g = 0; g < 2; ++g, src += 32) {
            const auto load = [src](std::size_t slot) {
                return _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(src + slot * kSlotBytes));
            };
            const __m256i y0 = load(0), y1 = load(1), cb = load(2), cr = load(3);
            // Even: lines 4g and 4g + 2; odd: lines 4g + 1 and 4g + 3.
            const __m256i y[2] = {_mm256_unpacklo_epi64(y0, y1), _mm256_unpackhi_epi64(y0, y1)};
            const __m256i c[2] = {_mm256_unpacklo_epi8(cb, cr), _mm256_unpackhi_epi8(cb, cr)};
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
