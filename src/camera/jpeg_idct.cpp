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

#include "camera/jpeg_idct_lanes.h"
#include "camera/simd_avx2.h"
#include "camera/simd_form.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vistaro::jpeg {
namespace {

using namespace idct;  // the constants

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

// Four 32-bit lanes per register: one block at a time.
struct Sse2 {
    using V = __m128i;
    static bool AllSet(V m) { return _mm_movemask_epi8(m) == 0xFFFF; }
    static V Set1(std::int32_t c) { return _mm_set1_epi32(c); }
    static V Zero() { return _mm_setzero_si128(); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Madd(V a, V b) { return _mm_madd_epi16(a, b); }
    static V MulLo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MulHi16(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V CmpEq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V CmpEq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V Slli32(V a, int n) { return _mm_slli_epi32(a, n); }
    static V Srai32(V a, int n) { return _mm_srai_epi32(a, n); }
    static V Srai16(V a, int n) { return _mm_srai_epi16(a, n); }
    static V UnpackLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V UnpackLo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
    static V UnpackLo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
    static V UnpackHi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
    static V PackS32(V a, V b) { return _mm_packs_epi32(a, b); }
    static V PackUS16(V a, V b) { return _mm_packus_epi16(a, b); }
};

void InverseDctSse2(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out) {
    __m128i c[8];
    __m128i q[8];
    VISTARO_UNROLL
    for (int k = 0; k < 8; ++k) {
        c[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(coef + 8 * k));
        q[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quant + 8 * k));
    }
    const auto store = [out](__m128i r01, __m128i r23, __m128i r45, __m128i r67) {
        auto* o = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(o + 0, r01);
        _mm_storeu_si128(o + 1, r23);
        _mm_storeu_si128(o + 2, r45);
        _mm_storeu_si128(o + 3, r67);
    };
    // Rows 4-7 zero, and columns 4-7 (the high 64 bits of each row) zero in rows 0-3?
    const __m128i rows4to7 = _mm_or_si128(_mm_or_si128(c[4], c[5]), _mm_or_si128(c[6], c[7]));
    const __m128i cols4to7 = _mm_unpackhi_epi64(
        _mm_or_si128(_mm_or_si128(c[0], c[1]), _mm_or_si128(c[2], c[3])), _mm_setzero_si128());
    const __m128i upper = _mm_or_si128(rows4to7, cols4to7);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(upper, _mm_setzero_si128())) == 0xFFFF) {
        Lanes<Sse2>::Transform<true>(c, q, store);
    } else {
        Lanes<Sse2>::Transform<false>(c, q, store);
    }
}

}  // namespace
#endif

void InverseDct(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out) {
    const SimdForm form = ActiveSimdForm();
#if defined(VISTARO_CAMERA_AVX2)
    if (form == SimdForm::kAvx2 && InverseDctAvx2(coef, quant, out)) return;
#endif
#if defined(__SSE2__)
    if (form != SimdForm::kPortable) {
        InverseDctSse2(coef, quant, out);
        return;
    }
#endif
    (void)form;  // read only by the vector forms
    InverseDctPortable(coef, quant, out);
}

}  // namespace vistaro::jpeg
