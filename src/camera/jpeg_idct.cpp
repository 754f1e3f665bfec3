// The accurate integer inverse DCT (IJG jidctint, the Loeffler-Ligtenberg-Moschytz algorithm)
// with 13-bit constants and two extra bits of precision kept between the passes.
//
// Arithmetic contract, shared by both versions below and relied on for bit-exact output:
// - dequantization is coefficient x table value in 32 bits;
// - every multiplication by a constant takes its other operand truncated to a signed 16-bit
//   value (the 16 x 16 -> 32-bit multiply of the reference implementation);
// - sums, differences and the shifts by 13 are 32-bit and wrap; right shifts are arithmetic;
// - a column whose rows 1-7 are zero (tested before dequantizing) yields DC x 4 throughout, and
//   a row whose entries 1-7 are zero yields limit((entry 0 + 16) >> 5) throughout. These two
//   shortcuts equal the full computation except where the full one would overflow 32 bits,
//   so they are part of the contract, not just a speed-up.
#include "camera/jpeg_idct.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vistaro::jpeg {
namespace {

// FIX(x) = round(x * 2^13).
constexpr std::int32_t kConstBits = 13;
constexpr std::int32_t kFix0_298631336 = 2446;   // 0.298631336 * 8192 = 2446.39
constexpr std::int32_t kFix0_390180644 = 3196;   // 0.390180644 * 8192 = 3196.36
constexpr std::int32_t kFix0_541196100 = 4433;   // 0.541196100 * 8192 = 4433.48
constexpr std::int32_t kFix0_765366865 = 6270;   // 0.765366865 * 8192 = 6269.89
constexpr std::int32_t kFix0_899976223 = 7373;   // 0.899976223 * 8192 = 7372.60
constexpr std::int32_t kFix1_175875602 = 9633;   // 1.175875602 * 8192 = 9632.77
constexpr std::int32_t kFix1_501321110 = 12299;  // 1.501321110 * 8192 = 12298.82
constexpr std::int32_t kFix1_847759065 = 15137;  // 1.847759065 * 8192 = 15136.84
constexpr std::int32_t kFix1_961570560 = 16069;  // 1.961570560 * 8192 = 16069.19
constexpr std::int32_t kFix2_053119869 = 16819;  // 2.053119869 * 8192 = 16819.16
constexpr std::int32_t kFix2_562915447 = 20995;  // 2.562915447 * 8192 = 20995.40
constexpr std::int32_t kFix3_072711026 = 25172;  // 3.072711026 * 8192 = 25171.65

// Pass 1 keeps PASS1_BITS = 2 extra bits: outputs are descaled by 13 - 2 = 11 bits.
constexpr int kPass1Shift = 11;
constexpr std::int32_t kPass1Round = 1 << (kPass1Shift - 1);  // 1024
// Pass 2 removes the constants' 13 bits, the 2 extra bits and the transform's factor 8.
constexpr int kPass2Shift = 18;
constexpr std::int32_t kPass2Round = 1 << (kPass2Shift - 1);  // 131072
// The row shortcut descales by the 2 extra bits and the factor 8 only.
constexpr int kDcShift = 5;
constexpr std::int32_t kDcRound = 1 << (kDcShift - 1);  // 16

// ---- Portable version: 32-bit lanes held as uint32_t so that wrapping is defined. ----

using U32 = std::uint32_t;

inline U32 Mul(U32 x, std::int32_t c) {
    return static_cast<U32>(static_cast<std::int32_t>(static_cast<std::int16_t>(x)) * c);
}
inline std::int32_t Sar(U32 x, int n) { return static_cast<std::int32_t>(x) >> n; }

// The butterfly shared by both passes: eight inputs in, eight undescaled outputs.
inline void Butterfly(const U32 in[8], U32 out[8]) {
    // Even part.
    U32 z2 = in[2];
    U32 z3 = in[6];
    U32 z1 = Mul(z2 + z3, kFix0_541196100);
    const U32 tmp2e = z1 + Mul(z3, -kFix1_847759065);
    const U32 tmp3e = z1 + Mul(z2, kFix0_765366865);
    const U32 tmp0e = (in[0] + in[4]) << kConstBits;
    const U32 tmp1e = (in[0] - in[4]) << kConstBits;
    const U32 tmp10 = tmp0e + tmp3e;
    const U32 tmp13 = tmp0e - tmp3e;
    const U32 tmp11 = tmp1e + tmp2e;
    const U32 tmp12 = tmp1e - tmp2e;

    // Odd part.
    U32 tmp0 = in[7];
    U32 tmp1 = in[5];
    U32 tmp2 = in[3];
    U32 tmp3 = in[1];
    z1 = tmp0 + tmp3;
    z2 = tmp1 + tmp2;
    z3 = tmp0 + tmp2;
    U32 z4 = tmp1 + tmp3;
    const U32 z5 = Mul(z3 + z4, kFix1_175875602);
    tmp0 = Mul(tmp0, kFix0_298631336);
    tmp1 = Mul(tmp1, kFix2_053119869);
    tmp2 = Mul(tmp2, kFix3_072711026);
    tmp3 = Mul(tmp3, kFix1_501321110);
    z1 = Mul(z1, -kFix0_899976223);
    z2 = Mul(z2, -kFix2_562915447);
    z3 = Mul(z3, -kFix1_961570560);
    z4 = Mul(z4, -kFix0_390180644);
    z3 += z5;
    z4 += z5;
    tmp0 += z1 + z3;
    tmp1 += z2 + z4;
    tmp2 += z2 + z3;
    tmp3 += z1 + z4;

    out[0] = tmp10 + tmp3;
    out[7] = tmp10 - tmp3;
    out[1] = tmp11 + tmp2;
    out[6] = tmp11 - tmp2;
    out[2] = tmp12 + tmp1;
    out[5] = tmp12 - tmp1;
    out[3] = tmp13 + tmp0;
    out[4] = tmp13 - tmp0;
}

}  // namespace

void InverseDctPortable(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out) {
    U32 ws[64];
    for (int col = 0; col < 8; ++col) {
        const std::int16_t* c = coef + col;
        const std::uint16_t* q = quant + col;
        if ((c[8] | c[16] | c[24] | c[32] | c[40] | c[48] | c[56]) == 0) {
            const U32 dc = static_cast<U32>(std::int32_t{c[0]} * std::int32_t{q[0]}) * 4u;
            for (int row = 0; row < 8; ++row) ws[row * 8 + col] = dc;
            continue;
        }
        U32 in[8];
        U32 o[8];
        for (int row = 0; row < 8; ++row)
            in[row] = static_cast<U32>(std::int32_t{c[row * 8]} * std::int32_t{q[row * 8]});
        Butterfly(in, o);
        for (int row = 0; row < 8; ++row)
            ws[row * 8 + col] = static_cast<U32>(Sar(o[row] + kPass1Round, kPass1Shift));
    }
    for (int row = 0; row < 8; ++row) {
        const U32* w = ws + row * 8;
        std::uint8_t* dst = out + row * 8;
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
            std::memset(dst, RangeLimit(Sar(w[0] + kDcRound, kDcShift)), 8);
            continue;
        }
        U32 o[8];
        Butterfly(w, o);
        for (int i = 0; i < 8; ++i) dst[i] = RangeLimit(Sar(o[i] + kPass2Round, kPass2Shift));
    }
}

#if defined(__SSE2__)
namespace {

// Four 32-bit lanes per register. A multiplication by a constant is one PMADDWD with the
// constant in the low half of each lane and zero in the high half: it multiplies the lane's
// low 16 bits, read as signed, which is exactly the 16-bit truncation of the contract.
inline __m128i K(std::int32_t c) { return _mm_set1_epi32(c & 0xFFFF); }
inline __m128i Add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
inline __m128i Sub(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }
inline __m128i MulK(__m128i a, __m128i k) { return _mm_madd_epi16(a, k); }
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// kLow: inputs 4-7 are known to be zero; the terms they feed are left out, which changes
// nothing in the result (x + 0 and PMADDWD(0, k) are exact).
template <bool kLow>
inline void ButterflyV(const __m128i in[8], __m128i out[8]) {
    // Even part.
    __m128i tmp2e, tmp3e, tmp0e, tmp1e;
    if constexpr (kLow) {
        const __m128i z1 = MulK(in[2], K(kFix0_541196100));
        tmp2e = z1;
        tmp3e = Add(z1, MulK(in[2], K(kFix0_765366865)));
        tmp0e = _mm_slli_epi32(in[0], kConstBits);
        tmp1e = tmp0e;
    } else {
        const __m128i z2 = in[2];
        const __m128i z3 = in[6];
        const __m128i z1 = MulK(Add(z2, z3), K(kFix0_541196100));
        tmp2e = Add(z1, MulK(z3, K(-kFix1_847759065)));
        tmp3e = Add(z1, MulK(z2, K(kFix0_765366865)));
        tmp0e = _mm_slli_epi32(Add(in[0], in[4]), kConstBits);
        tmp1e = _mm_slli_epi32(Sub(in[0], in[4]), kConstBits);
    }
    const __m128i tmp10 = Add(tmp0e, tmp3e);
    const __m128i tmp13 = Sub(tmp0e, tmp3e);
    const __m128i tmp11 = Add(tmp1e, tmp2e);
    const __m128i tmp12 = Sub(tmp1e, tmp2e);

    // Odd part.
    __m128i tmp0, tmp1, tmp2, tmp3;
    if constexpr (kLow) {
        // in[7] = in[5] = 0: z1 = z4 = in[1], z2 = z3 = in[3], tmp0 = tmp1 = 0.
        const __m128i z5 = MulK(Add(in[3], in[1]), K(kFix1_175875602));
        const __m128i z1 = MulK(in[1], K(-kFix0_899976223));
        const __m128i z2 = MulK(in[3], K(-kFix2_562915447));
        const __m128i z3 = Add(MulK(in[3], K(-kFix1_961570560)), z5);
        const __m128i z4 = Add(MulK(in[1], K(-kFix0_390180644)), z5);
        tmp0 = Add(z1, z3);
        tmp1 = Add(z2, z4);
        tmp2 = Add(MulK(in[3], K(kFix3_072711026)), Add(z2, z3));
        tmp3 = Add(MulK(in[1], K(kFix1_501321110)), Add(z1, z4));
    } else {
        tmp0 = in[7];
        tmp1 = in[5];
        tmp2 = in[3];
        tmp3 = in[1];
        __m128i z1 = Add(tmp0, tmp3);
        __m128i z2 = Add(tmp1, tmp2);
        __m128i z3 = Add(tmp0, tmp2);
        __m128i z4 = Add(tmp1, tmp3);
        const __m128i z5 = MulK(Add(z3, z4), K(kFix1_175875602));
        tmp0 = MulK(tmp0, K(kFix0_298631336));
        tmp1 = MulK(tmp1, K(kFix2_053119869));
        tmp2 = MulK(tmp2, K(kFix3_072711026));
        tmp3 = MulK(tmp3, K(kFix1_501321110));
        z1 = MulK(z1, K(-kFix0_899976223));
        z2 = MulK(z2, K(-kFix2_562915447));
        z3 = Add(MulK(z3, K(-kFix1_961570560)), z5);
        z4 = Add(MulK(z4, K(-kFix0_390180644)), z5);
        tmp0 = Add(tmp0, Add(z1, z3));
        tmp1 = Add(tmp1, Add(z2, z4));
        tmp2 = Add(tmp2, Add(z2, z3));
        tmp3 = Add(tmp3, Add(z1, z4));
    }

    out[0] = Add(tmp10, tmp3);
    out[7] = Sub(tmp10, tmp3);
    out[1] = Add(tmp11, tmp2);
    out[6] = Sub(tmp11, tmp2);
    out[2] = Add(tmp12, tmp1);
    out[5] = Sub(tmp12, tmp1);
    out[3] = Add(tmp13, tmp0);
    out[4] = Sub(tmp13, tmp0);
}

inline void Transpose4(__m128i& r0, __m128i& r1, __m128i& r2, __m128i& r3) {
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
    const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
    const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
    r0 = _mm_unpacklo_epi64(t0, t1);
    r1 = _mm_unpackhi_epi64(t0, t1);
    r2 = _mm_unpacklo_epi64(t2, t3);
    r3 = _mm_unpackhi_epi64(t2, t3);
}

// Pass 2 on four rows held as lanes: x[c] is entry c of each row; samples[j] receives column j
// of those rows, range-limited but not yet clamped (32-bit lanes, -384..639).
template <bool kLow>
inline void RowPass(const __m128i x[8], __m128i samples[8]) {
    const __m128i acLow = _mm_or_si128(_mm_or_si128(x[1], x[2]), x[3]);
    const __m128i acAll =
        kLow
            ? acLow
            : _mm_or_si128(acLow, _mm_or_si128(_mm_or_si128(x[4], x[5]), _mm_or_si128(x[6], x[7])));
    const __m128i dcOnly = _mm_cmpeq_epi32(acAll, _mm_setzero_si128());
    const __m128i shortcut = _mm_srai_epi32(Add(x[0], _mm_set1_epi32(kDcRound)), kDcShift);
    __m128i o[8];
    ButterflyV<kLow>(x, o);
    const __m128i round = _mm_set1_epi32(kPass2Round);
    const __m128i center = _mm_set1_epi32(128);
    for (int j = 0; j < 8; ++j) {
        __m128i v = Select(dcOnly, shortcut, _mm_srai_epi32(Add(o[j], round), kPass2Shift));
        // The range limit: the low 10 bits as a signed value, plus 128; the clamp to 0..255
        // happens when the values are packed to bytes.
        v = _mm_srai_epi32(_mm_slli_epi32(v, 22), 22);
        samples[j] = Add(v, center);
    }
}

// kLow: only rows 0-3 and columns 0-3 hold nonzero coefficients (blocks of smooth picture
// areas): pass 1 runs on columns 0-3 alone, since columns 4-7 then yield zero throughout
// (their shortcut, 0 x 4), and both passes drop the terms of inputs 4-7.
template <bool kLow>
void Transform(const __m128i c[8], const std::uint16_t* quant, std::uint8_t* out) {
    const __m128i acAll16 =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(c[1], c[2]), _mm_or_si128(c[3], c[4])),
                     _mm_or_si128(_mm_or_si128(c[5], c[6]), c[7]));
    const __m128i dcOnly16 = _mm_cmpeq_epi16(acAll16, _mm_setzero_si128());
    const __m128i dcOnlyLo = _mm_unpacklo_epi16(dcOnly16, dcOnly16);
    const __m128i dcOnlyHi = _mm_unpackhi_epi16(dcOnly16, dcOnly16);

    // Pass 1: columns, one lane per column; lo holds columns 0-3, hi columns 4-7.
    constexpr int kRows = kLow ? 4 : 8;
    __m128i dLo[8];
    __m128i dHi[8];
    for (int k = 0; k < kRows; ++k) {
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quant + 8 * k));
        // Signed x unsigned 16-bit product in 32 bits: PMULHW reads q as signed, so where q
        // has its top bit set the high half is short by exactly the coefficient.
        const __m128i lo = _mm_mullo_epi16(c[k], q);
        const __m128i hi =
            _mm_add_epi16(_mm_mulhi_epi16(c[k], q), _mm_and_si128(c[k], _mm_srai_epi16(q, 15)));
        dLo[k] = _mm_unpacklo_epi16(lo, hi);
        dHi[k] = _mm_unpackhi_epi16(lo, hi);
    }
    for (int k = kRows; k < 8; ++k) dLo[k] = dHi[k] = _mm_setzero_si128();
    const __m128i round1 = _mm_set1_epi32(kPass1Round);
    __m128i oLo[8];
    __m128i oHi[8];
    ButterflyV<kLow>(dLo, oLo);
    const __m128i dcLo = _mm_slli_epi32(dLo[0], 2);
    for (int k = 0; k < 8; ++k)
        oLo[k] = Select(dcOnlyLo, dcLo, _mm_srai_epi32(Add(oLo[k], round1), kPass1Shift));
    if constexpr (kLow) {
        for (int k = 0; k < 8; ++k) oHi[k] = _mm_setzero_si128();
    } else {
        ButterflyV<false>(dHi, oHi);
        const __m128i dcHi = _mm_slli_epi32(dHi[0], 2);
        for (int k = 0; k < 8; ++k)
            oHi[k] = Select(dcOnlyHi, dcHi, _mm_srai_epi32(Add(oHi[k], round1), kPass1Shift));
    }

    // Transpose so that each lane is a row: top[c] holds entry c of rows 0-3, bottom[c] of
    // rows 4-7.
    __m128i top[8] = {oLo[0], oLo[1], oLo[2], oLo[3], oHi[0], oHi[1], oHi[2], oHi[3]};
    __m128i bottom[8] = {oLo[4], oLo[5], oLo[6], oLo[7], oHi[4], oHi[5], oHi[6], oHi[7]};
    Transpose4(top[0], top[1], top[2], top[3]);
    Transpose4(bottom[0], bottom[1], bottom[2], bottom[3]);
    if constexpr (!kLow) {
        Transpose4(top[4], top[5], top[6], top[7]);
        Transpose4(bottom[4], bottom[5], bottom[6], bottom[7]);
    }

    // Pass 2: rows, one lane per row.
    __m128i sTop[8];
    __m128i sBottom[8];
    RowPass<kLow>(top, sTop);
    RowPass<kLow>(bottom, sBottom);

    // s[j] = column j of rows 0-7 as 16-bit values (-384..639, no saturation).
    __m128i s[8];
    for (int j = 0; j < 8; ++j) s[j] = _mm_packs_epi32(sTop[j], sBottom[j]);
    // Transpose 8 x 8 16-bit values back to rows.
    const __m128i a0 = _mm_unpacklo_epi16(s[0], s[1]);
    const __m128i a1 = _mm_unpacklo_epi16(s[2], s[3]);
    const __m128i a2 = _mm_unpacklo_epi16(s[4], s[5]);
    const __m128i a3 = _mm_unpacklo_epi16(s[6], s[7]);
    const __m128i a4 = _mm_unpackhi_epi16(s[0], s[1]);
    const __m128i a5 = _mm_unpackhi_epi16(s[2], s[3]);
    const __m128i a6 = _mm_unpackhi_epi16(s[4], s[5]);
    const __m128i a7 = _mm_unpackhi_epi16(s[6], s[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a1);
    const __m128i b1 = _mm_unpacklo_epi32(a2, a3);
    const __m128i b2 = _mm_unpackhi_epi32(a0, a1);
    const __m128i b3 = _mm_unpackhi_epi32(a2, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a5);
    const __m128i b5 = _mm_unpacklo_epi32(a6, a7);
    const __m128i b6 = _mm_unpackhi_epi32(a4, a5);
    const __m128i b7 = _mm_unpackhi_epi32(a6, a7);
    const __m128i r0 = _mm_unpacklo_epi64(b0, b1);
    const __m128i r1 = _mm_unpackhi_epi64(b0, b1);
    const __m128i r2 = _mm_unpacklo_epi64(b2, b3);
    const __m128i r3 = _mm_unpackhi_epi64(b2, b3);
    const __m128i r4 = _mm_unpacklo_epi64(b4, b5);
    const __m128i r5 = _mm_unpackhi_epi64(b4, b5);
    const __m128i r6 = _mm_unpacklo_epi64(b6, b7);
    const __m128i r7 = _mm_unpackhi_epi64(b6, b7);
    // Packing to unsigned bytes clamps to 0..255, the last step of the range limit.
    auto* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o + 0, _mm_packus_epi16(r0, r1));
    _mm_storeu_si128(o + 1, _mm_packus_epi16(r2, r3));
    _mm_storeu_si128(o + 2, _mm_packus_epi16(r4, r5));
    _mm_storeu_si128(o + 3, _mm_packus_epi16(r6, r7));
}

}  // namespace

void InverseDct(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out) {
    __m128i c[8];
    for (int k = 0; k < 8; ++k)
        c[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(coef + 8 * k));
    // Rows 4-7 zero, and columns 4-7 (the high 64 bits of each row) zero in rows 0-3?
    const __m128i rows4to7 = _mm_or_si128(_mm_or_si128(c[4], c[5]), _mm_or_si128(c[6], c[7]));
    const __m128i cols4to7 = _mm_unpackhi_epi64(
        _mm_or_si128(_mm_or_si128(c[0], c[1]), _mm_or_si128(c[2], c[3])), _mm_setzero_si128());
    const __m128i upper = _mm_or_si128(rows4to7, cols4to7);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(upper, _mm_setzero_si128())) == 0xFFFF) {
        Transform<true>(c, quant, out);
    } else {
        Transform<false>(c, quant, out);
    }
}
#else
void InverseDct(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out) {
    InverseDctPortable(coef, quant, out);
}
#endif

}  // namespace vistaro::jpeg
