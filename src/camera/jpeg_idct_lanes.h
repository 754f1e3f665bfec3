// The accurate integer inverse DCT's constants and its vector form, written once over a set of
// lane operations so that the SSE2 form (one block, four 32-bit lanes a register) and the AVX2
// form (two blocks side by side, one in each 128-bit half) are the same code. Every operation
// used works within 128-bit halves, so a 256-bit register is simply two 128-bit ones.
//
// Included by jpeg_idct.cpp (SSE2) and jpeg_avx2.cpp (compiled for AVX2 only). The lane sets
// are defined in those files inside unnamed namespaces, which gives every instantiation
// internal linkage: no AVX2 code can be shared with, and picked by the linker for, the SSE2
// build of the same template.
#pragma once

#include <cstdint>

// The register arrays below must stay in registers: every fixed-count loop over them is
// unrolled, whatever the optimisation level would choose.
#if defined(__clang__) || defined(__GNUC__)
#define VISTARO_UNROLL _Pragma("GCC unroll 8")
#else
#define VISTARO_UNROLL
#endif

namespace vistaro::jpeg::idct {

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

// The lane set O provides: V, Set1, Zero, Add32, Sub32, Add16, Madd (PMADDWD), MulLo16, MulHi16,
// Or, And, AndNot, CmpEq16, CmpEq32, AllSet (every bit of a mask set), Slli32, Srai32, Srai16,
// UnpackLo/Hi16/32/64, PackS32, PackUS16.

// A multiplication by a constant is one PMADDWD with the
// constant in the low half of each lane and zero in the high half: it multiplies the lane's
// low 16 bits, read as signed, which is exactly the 16-bit truncation of the contract.
template <class O>
struct Lanes {
    using V = typename O::V;
    static V K(std::int32_t c) { return O::Set1(c & 0xFFFF); }
    static V Add(V a, V b) { return O::Add32(a, b); }
    static V Sub(V a, V b) { return O::Sub32(a, b); }
    static V MulK(V a, V k) { return O::Madd(a, k); }
    static V Select(V mask, V a, V b) { return O::Or(O::And(mask, a), O::AndNot(mask, b)); }

    // kLow: inputs 4-7 are known to be zero; the terms they feed are left out, which changes
    // nothing in the result (x + 0 and PMADDWD(0, k) are exact).
    template <bool kLow>
    static void ButterflyV(const V in[8], V out[8]) {
        // Even part.
        V tmp2e, tmp3e, tmp0e, tmp1e;
        if constexpr (kLow) {
            const V z1 = MulK(in[2], K(kFix0_541196100));
            tmp2e = z1;
            tmp3e = Add(z1, MulK(in[2], K(kFix0_765366865)));
            tmp0e = O::Slli32(in[0], kConstBits);
            tmp1e = tmp0e;
        } else {
            const V z2 = in[2];
            const V z3 = in[6];
            const V z1 = MulK(Add(z2, z3), K(kFix0_541196100));
            tmp2e = Add(z1, MulK(z3, K(-kFix1_847759065)));
            tmp3e = Add(z1, MulK(z2, K(kFix0_765366865)));
            tmp0e = O::Slli32(Add(in[0], in[4]), kConstBits);
            tmp1e = O::Slli32(Sub(in[0], in[4]), kConstBits);
        }
        const V tmp10 = Add(tmp0e, tmp3e);
        const V tmp13 = Sub(tmp0e, tmp3e);
        const V tmp11 = Add(tmp1e, tmp2e);
        const V tmp12 = Sub(tmp1e, tmp2e);

        // Odd part.
        V tmp0, tmp1, tmp2, tmp3;
        if constexpr (kLow) {
            // in[7] = in[5] = 0: z1 = z4 = in[1], z2 = z3 = in[3], tmp0 = tmp1 = 0.
            const V z5 = MulK(Add(in[3], in[1]), K(kFix1_175875602));
            const V z1 = MulK(in[1], K(-kFix0_899976223));
            const V z2 = MulK(in[3], K(-kFix2_562915447));
            const V z3 = Add(MulK(in[3], K(-kFix1_961570560)), z5);
            const V z4 = Add(MulK(in[1], K(-kFix0_390180644)), z5);
            tmp0 = Add(z1, z3);
            tmp1 = Add(z2, z4);
            tmp2 = Add(MulK(in[3], K(kFix3_072711026)), Add(z2, z3));
            tmp3 = Add(MulK(in[1], K(kFix1_501321110)), Add(z1, z4));
        } else {
            tmp0 = in[7];
            tmp1 = in[5];
            tmp2 = in[3];
            tmp3 = in[1];
            V z1 = Add(tmp0, tmp3);
            V z2 = Add(tmp1, tmp2);
            V z3 = Add(tmp0, tmp2);
            V z4 = Add(tmp1, tmp3);
            const V z5 = MulK(Add(z3, z4), K(kFix1_175875602));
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

    static void Transpose4(V& r0, V& r1, V& r2, V& r3) {
        const V t0 = O::UnpackLo32(r0, r1);
        const V t1 = O::UnpackLo32(r2, r3);
        const V t2 = O::UnpackHi32(r0, r1);
        const V t3 = O::UnpackHi32(r2, r3);
        r0 = O::UnpackLo64(t0, t1);
        r1 = O::UnpackHi64(t0, t1);
        r2 = O::UnpackLo64(t2, t3);
        r3 = O::UnpackHi64(t2, t3);
    }

    // All lanes of `x` within -2^17 .. 2^17 - 1. A column or row with only its first entry
    // nonzero then gives exactly its shortcut's value in the full computation too (x << 13 plus
    // the rounding term stays inside 32 bits), so the shortcuts need not be selected: the
    // common case, since frames of 8-bit samples stay far below the bound.
    static V Fits17(V x) { return O::CmpEq32(O::Srai32(x, 17), O::Srai32(x, 31)); }

    // Pass 2 on four rows held as lanes: x[c] is entry c of each row; samples[j] receives column j
    // of those rows, range-limited but not yet clamped (32-bit lanes, -384..639). kShortcut:
    // rows whose entries 1-7 are zero take the shortcut's value (needed only outside Fits17).
    template <bool kLow, bool kShortcut>
    static void RowPass(const V x[8], V samples[8]) {
        V o[8];
        ButterflyV<kLow>(x, o);
        const V round = O::Set1(kPass2Round);
        const V center = O::Set1(128);
        VISTARO_UNROLL
        for (int j = 0; j < 8; ++j) samples[j] = O::Srai32(Add(o[j], round), kPass2Shift);
        if constexpr (kShortcut) {
            const V acLow = O::Or(O::Or(x[1], x[2]), x[3]);
            const V acAll =
                kLow ? acLow : O::Or(acLow, O::Or(O::Or(x[4], x[5]), O::Or(x[6], x[7])));
            const V dcOnly = O::CmpEq32(acAll, O::Zero());
            const V shortcut = O::Srai32(Add(x[0], O::Set1(kDcRound)), kDcShift);
            VISTARO_UNROLL
            for (int j = 0; j < 8; ++j) samples[j] = Select(dcOnly, shortcut, samples[j]);
        }
        VISTARO_UNROLL
        for (int j = 0; j < 8; ++j) {
            // The range limit: the low 10 bits as a signed value, plus 128; the clamp to 0..255
            // happens when the values are packed to bytes.
            samples[j] = Add(O::Srai32(O::Slli32(samples[j], 22), 22), center);
        }
    }

    // kLow: only rows 0-3 and columns 0-3 hold nonzero coefficients (blocks of smooth picture
    // areas): pass 1 runs on columns 0-3 alone, since columns 4-7 then yield zero throughout
    // (their shortcut, 0 x 4), and both passes drop the terms of inputs 4-7.
    template <bool kLow, typename StoreRows>
    static void Transform(const V c[8], const V quant[8], StoreRows store) {
        // Pass 1: columns, one lane per column; lo holds columns 0-3, hi columns 4-7.
        constexpr int kRows = kLow ? 4 : 8;
        V dLo[8];
        V dHi[8];
        VISTARO_UNROLL
        for (int k = 0; k < kRows; ++k) {
            const V q = quant[k];
            // Signed x unsigned 16-bit product in 32 bits: PMULHW reads q as signed, so where q
            // has its top bit set the high half is short by exactly the coefficient.
            const V lo = O::MulLo16(c[k], q);
            const V hi = O::Add16(O::MulHi16(c[k], q), O::And(c[k], O::Srai16(q, 15)));
            dLo[k] = O::UnpackLo16(lo, hi);
            dHi[k] = O::UnpackHi16(lo, hi);
        }
        VISTARO_UNROLL
        for (int k = kRows; k < 8; ++k) dLo[k] = dHi[k] = O::Zero();
        const V round1 = O::Set1(kPass1Round);
        V oLo[8];
        V oHi[8];
        ButterflyV<kLow>(dLo, oLo);
        VISTARO_UNROLL
        for (int k = 0; k < 8; ++k) oLo[k] = O::Srai32(Add(oLo[k], round1), kPass1Shift);
        if constexpr (kLow) {
            VISTARO_UNROLL
            for (int k = 0; k < 8; ++k) oHi[k] = O::Zero();
        } else {
            ButterflyV<false>(dHi, oHi);
            VISTARO_UNROLL
            for (int k = 0; k < 8; ++k) oHi[k] = O::Srai32(Add(oHi[k], round1), kPass1Shift);
        }
        // Columns whose rows 1-7 are zero: DC x 4, where the full computation may differ.
        if (!O::AllSet(O::And(Fits17(dLo[0]), Fits17(dHi[0])))) {
            const V acAll16 =
                O::Or(O::Or(O::Or(c[1], c[2]), O::Or(c[3], c[4])), O::Or(O::Or(c[5], c[6]), c[7]));
            const V dcOnly16 = O::CmpEq16(acAll16, O::Zero());
            const V dcOnlyLo = O::UnpackLo16(dcOnly16, dcOnly16);
            const V dcOnlyHi = O::UnpackHi16(dcOnly16, dcOnly16);
            const V dcLo = O::Slli32(dLo[0], 2);
            const V dcHi = O::Slli32(dHi[0], 2);
            VISTARO_UNROLL
            for (int k = 0; k < 8; ++k) {
                oLo[k] = Select(dcOnlyLo, dcLo, oLo[k]);
                if constexpr (!kLow) oHi[k] = Select(dcOnlyHi, dcHi, oHi[k]);
            }
        }

        // Transpose so that each lane is a row: top[c] holds entry c of rows 0-3, bottom[c] of
        // rows 4-7.
        V top[8] = {oLo[0], oLo[1], oLo[2], oLo[3], oHi[0], oHi[1], oHi[2], oHi[3]};
        V bottom[8] = {oLo[4], oLo[5], oLo[6], oLo[7], oHi[4], oHi[5], oHi[6], oHi[7]};
        Transpose4(top[0], top[1], top[2], top[3]);
        Transpose4(bottom[0], bottom[1], bottom[2], bottom[3]);
        if constexpr (!kLow) {
            Transpose4(top[4], top[5], top[6], top[7]);
            Transpose4(bottom[4], bottom[5], bottom[6], bottom[7]);
        }

        // Pass 2: rows, one lane per row.
        V sTop[8];
        V sBottom[8];
        if (O::AllSet(O::And(Fits17(top[0]), Fits17(bottom[0])))) {
            RowPass<kLow, false>(top, sTop);
            RowPass<kLow, false>(bottom, sBottom);
        } else {
            RowPass<kLow, true>(top, sTop);
            RowPass<kLow, true>(bottom, sBottom);
        }

        // s[j] = column j of rows 0-7 as 16-bit values (-384..639, no saturation).
        V s[8];
        VISTARO_UNROLL
        for (int j = 0; j < 8; ++j) s[j] = O::PackS32(sTop[j], sBottom[j]);
        // Transpose 8 x 8 16-bit values back to rows.
        const V a0 = O::UnpackLo16(s[0], s[1]);
        const V a1 = O::UnpackLo16(s[2], s[3]);
        const V a2 = O::UnpackLo16(s[4], s[5]);
        const V a3 = O::UnpackLo16(s[6], s[7]);
        const V a4 = O::UnpackHi16(s[0], s[1]);
        const V a5 = O::UnpackHi16(s[2], s[3]);
        const V a6 = O::UnpackHi16(s[4], s[5]);
        const V a7 = O::UnpackHi16(s[6], s[7]);
        const V b0 = O::UnpackLo32(a0, a1);
        const V b1 = O::UnpackLo32(a2, a3);
        const V b2 = O::UnpackHi32(a0, a1);
        const V b3 = O::UnpackHi32(a2, a3);
        const V b4 = O::UnpackLo32(a4, a5);
        const V b5 = O::UnpackLo32(a6, a7);
        const V b6 = O::UnpackHi32(a4, a5);
        const V b7 = O::UnpackHi32(a6, a7);
        const V r0 = O::UnpackLo64(b0, b1);
        const V r1 = O::UnpackHi64(b0, b1);
        const V r2 = O::UnpackLo64(b2, b3);
        const V r3 = O::UnpackHi64(b2, b3);
        const V r4 = O::UnpackLo64(b4, b5);
        const V r5 = O::UnpackHi64(b4, b5);
        const V r6 = O::UnpackLo64(b6, b7);
        const V r7 = O::UnpackHi64(b6, b7);
        // Packing to unsigned bytes clamps to 0..255, the last step of the range limit.
        store(O::PackUS16(r0, r1), O::PackUS16(r2, r3), O::PackUS16(r4, r5), O::PackUS16(r6, r7));
    }
};

}  // namespace vistaro::jpeg::idct
