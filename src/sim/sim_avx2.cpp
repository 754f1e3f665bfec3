// AVX2 forms, compiled with -mavx2 for this file alone. Everything here is in an unnamed
// namespace or declared in sim_avx2.h, and only intrinsics and constants come from headers, so
// no AVX2 instruction reaches code that runs before the CPU check. Each loop computes exactly
// what its portable twin in scene_picture.cpp or sim_head.cpp does, lane by lane, in the same
// integer widths: a product that the portable loop takes modulo 2^32 is a 32-bit mullo here too.
#include "sim/sim_avx2.h"

#include <immintrin.h>

#include <cstddef>

namespace vistaro::sim {
namespace {

inline __m256i Load(const std::int32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline __m256i Clamp8(__m256i v) {
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// (v[i] * (256 - w) + v[i + 1] * w + 32768) >> 16 at eight indices: one gather brings both
// neighbours, as v holds 16-bit samples.
inline __m256i Sample(const std::uint16_t* v, __m256i index, __m256i weight) {
    const __m256i both = _mm256_i32gather_epi32(reinterpret_cast<const int*>(v), index, 2);
    const __m256i left = _mm256_and_si256(both, _mm256_set1_epi32(0xFFFF));
    const __m256i right = _mm256_srli_epi32(both, 16);
    // left * 256 + (right - left) * w is the same sum, with one product.
    const __m256i sum = _mm256_add_epi32(_mm256_slli_epi32(left, 8),
                                         _mm256_mullo_epi32(_mm256_sub_epi32(right, left), weight));
    return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(32768)), 16);
}

// One channel of a pixel: its sample from luma and the pair's offset, clamped, times the
// channel's factor >> 8 as a 32-bit unsigned product, at most 255.
inline __m256i Channel(__m256i luma, __m256i offset, __m256i factor) {
    const __m256i c = Clamp8(_mm256_add_epi32(luma, offset));
    return _mm256_min_epu32(_mm256_srli_epi32(_mm256_mullo_epi32(c, factor), 8),
                            _mm256_set1_epi32(255));
}

inline __m256i Mul(__m256i a, std::int32_t c) {
    return _mm256_mullo_epi32(a, _mm256_set1_epi32(c));
}

}  // namespace

std::uint32_t BlendRowsAvx2(const std::uint8_t* row0, const std::uint8_t* row1,
                            std::uint32_t weight, std::uint16_t* out, std::uint32_t count) {
    // Each product is at most 255 * 256 and so is their sum: 16-bit lanes hold them exactly.
    const __m256i w0 = _mm256_set1_epi16(static_cast<short>(256 - weight));
    const __m256i w1 = _mm256_set1_epi16(static_cast<short>(weight));
    std::uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i a =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + i)));
        const __m256i b =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_add_epi16(_mm256_mullo_epi16(a, w0), _mm256_mullo_epi16(b, w1)));
    }
    return i;
}

std::uint32_t SamplePairsAvx2(const std::uint16_t* luma, const std::uint16_t* cb,
                              const std::uint16_t* cr, const PairTapTable& taps,
                              std::uint32_t pairs, std::uint8_t* out) {
    std::uint32_t k = 0;
    for (; k + 8 <= pairs; k += 8) {
        const __m256i y0 =
            Sample(luma, Load(taps.lumaEvenIndex + k), Load(taps.lumaEvenWeight + k));
        const __m256i y1 = Sample(luma, Load(taps.lumaOddIndex + k), Load(taps.lumaOddWeight + k));
        const __m256i ci = Load(taps.chromaIndex + k), cw = Load(taps.chromaWeight + k);
        const __m256i u = Sample(cb, ci, cw);
        const __m256i v = Sample(cr, ci, cw);
        const __m256i packed =
            _mm256_or_si256(_mm256_or_si256(y0, _mm256_slli_epi32(u, 8)),
                            _mm256_or_si256(_mm256_slli_epi32(y1, 16), _mm256_slli_epi32(v, 24)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + std::size_t{4} * k), packed);
    }
    return k;
}

std::uint32_t HeadPairsAvx2(const HeadLineFactors& factors, const std::uint8_t* in,
                            std::uint8_t* out, std::uint32_t pairs) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i mid = _mm256_set1_epi32(128);
    const __m256i half = _mm256_set1_epi32(32768);
    const __m256i red = _mm256_set1_epi32(static_cast<std::int32_t>(factors.red));
    const __m256i green = _mm256_set1_epi32(static_cast<std::int32_t>(factors.green));
    const __m256i blue = _mm256_set1_epi32(static_cast<std::int32_t>(factors.blue));
    const __m256i contrast = _mm256_set1_epi32(factors.contrastQ8);
    const __m256i lift = _mm256_set1_epi32(128 + factors.brightness);
    const __m256i chroma = _mm256_set1_epi32(factors.chromaQ8);
    std::uint32_t k = 0;
    for (; k + 8 <= pairs; k += 8) {
        // One pair a lane: Y0 U Y1 V from the low byte up.
        const __m256i p =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + std::size_t{4} * k));
        const __m256i du = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(p, 8), byte), mid);
        const __m256i dv = _mm256_sub_epi32(_mm256_srli_epi32(p, 24), mid);
        // ((y << 16) + offset + 32768) >> 16 is y + ((offset + 32768) >> 16): y << 16 has no
        // bits below the shift.
        const __m256i redOffset = _mm256_srai_epi32(_mm256_add_epi32(Mul(dv, 91881), half), 16);
        const __m256i greenOffset = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_add_epi32(Mul(du, -22554), Mul(dv, -46802)), half), 16);
        const __m256i blueOffset = _mm256_srai_epi32(_mm256_add_epi32(Mul(du, 116130), half), 16);

        __m256i sumR = _mm256_setzero_si256(), sumG = sumR, sumB = sumR;
        __m256i lumaOut[2];
        for (int s = 0; s < 2; ++s) {
            const __m256i y = _mm256_and_si256(_mm256_srli_epi32(p, 16 * s), byte);
            const __m256i r = Channel(y, redOffset, red);
            const __m256i g = Channel(y, greenOffset, green);
            const __m256i b = Channel(y, blueOffset, blue);
            const __m256i y2 =
                _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(Mul(r, 19595), Mul(g, 38470)),
                                                   _mm256_add_epi32(Mul(b, 7471), half)),
                                  16);
            lumaOut[s] = Clamp8(_mm256_add_epi32(
                _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(y2, mid), contrast), 8),
                lift));
            sumR = _mm256_add_epi32(sumR, r);
            sumG = _mm256_add_epi32(sumG, g);
            sumB = _mm256_add_epi32(sumB, b);
        }
        // The pair's chroma sums are linear in its channels: summing the channels first gives
        // the same integers.
        const __m256i sumU = _mm256_add_epi32(
            _mm256_add_epi32(Mul(sumR, -11059), Mul(sumG, -21709)), _mm256_slli_epi32(sumB, 15));
        const __m256i sumV = _mm256_add_epi32(
            _mm256_slli_epi32(sumR, 15), _mm256_add_epi32(Mul(sumG, -27439), Mul(sumB, -5329)));
        // sum / 2 rounds towards zero: add the sign bit before the arithmetic shift.
        const auto chromaOut = [&](__m256i sum) {
            const __m256i halved =
                _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_srli_epi32(sum, 31)), 1);
            const __m256i c = _mm256_srai_epi32(_mm256_add_epi32(halved, half), 16);
            return Clamp8(
                _mm256_add_epi32(_mm256_srai_epi32(_mm256_mullo_epi32(c, chroma), 8), mid));
        };
        const __m256i u = chromaOut(sumU), v = chromaOut(sumV);
        const __m256i packed = _mm256_or_si256(
            _mm256_or_si256(lumaOut[0], _mm256_slli_epi32(u, 8)),
            _mm256_or_si256(_mm256_slli_epi32(lumaOut[1], 16), _mm256_slli_epi32(v, 24)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + std::size_t{4} * k), packed);
    }
    return k;
}

std::uint32_t SplitPairsAvx2(const std::uint8_t* packed, std::uint8_t* luma, std::uint8_t* cb,
                             std::uint8_t* cr, std::uint32_t pairs) {
    // In each 128-bit lane of four pairs: its eight luma bytes, its four cb, its four cr.
    const __m256i group = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 5, 9, 13, 3, 7, 11, 15, 0,
                                           2, 4, 6, 8, 10, 12, 14, 1, 5, 9, 13, 3, 7, 11, 15);
    // Then the register's eight pairs' luma in its low lane, their cb and cr in its high lane.
    const __m256i gather = _mm256_setr_epi32(0, 1, 4, 5, 2, 6, 3, 7);
    std::uint32_t k = 0;
    for (; k + 16 <= pairs; k += 16) {
        const auto* in = reinterpret_cast<const __m256i*>(packed + std::size_t{4} * k);
        const __m256i a =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_loadu_si256(in), group), gather);
        const __m256i b = _mm256_permutevar8x32_epi32(
            _mm256_shuffle_epi8(_mm256_loadu_si256(in + 1), group), gather);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(luma + std::size_t{2} * k),
                            _mm256_permute2x128_si256(a, b, 0x20));
        // cb 0-7, cr 0-7, cb 8-15, cr 8-15, then cb 0-15 and cr 0-15.
        const __m256i chroma = _mm256_permute4x64_epi64(_mm256_permute2x128_si256(a, b, 0x31),
                                                        _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + k), _mm256_castsi256_si128(chroma));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + k), _mm256_extracti128_si256(chroma, 1));
    }
    return k;
}

}  // namespace vistaro::sim
