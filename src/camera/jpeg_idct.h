// Inverse DCT of the frame decoder: the Loeffler-Ligtenberg-Moschytz integer transform as the
// Independent JPEG Group's accurate integer method (jidctint) computes it, and the sample range
// limit applied to its output.
#pragma once

#include <array>
#include <cstdint>

namespace vistaro::jpeg {

// The sample range limit: a transform output v, taken as a 10-bit two's-complement value
// (-512..511), becomes v + 128 clamped to 0..255. Indexed by v & 1023. Computed at compile time
// so that every decoder instance shares it without ever writing to it.
constexpr std::array<std::uint8_t, 1024> MakeRangeLimit() {
    std::array<std::uint8_t, 1024> t{};
    for (int i = 0; i < 1024; ++i) {
        const int v = (i < 512 ? i : i - 1024) + 128;
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    return t;
}
inline constexpr std::array<std::uint8_t, 1024> kRangeLimit = MakeRangeLimit();

inline std::uint8_t RangeLimit(std::int32_t v) {
    return kRangeLimit[static_cast<std::uint32_t>(v) & 1023u];
}

// Transforms one block: `coef` holds 64 coefficients in natural order, `quant` the 64 table
// values in natural order; the 8 x 8 samples go to `out`, 8 bytes per row. `coef` must be
// 16-byte aligned. Runs the form ActiveSimdForm() names (AVX2, SSE2 or portable).
void InverseDct(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out);

// The same transform in plain C++, one column and one row at a time. InverseDct uses SSE2
// where it is available and ActiveSimdForm() allows; this version is the portable one and the
// reference the tests hold the vector ones to.
void InverseDctPortable(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out);

// A block whose AC coefficients are all zero: both passes take their shortcut (dequantized DC
// times 4, then (x + 16) >> 5), so all 64 samples are equal. 32-bit wrapping arithmetic.
inline std::uint8_t DcOnlySample(std::int16_t dc, std::uint16_t quant) {
    const std::uint32_t dequantized = static_cast<std::uint32_t>(static_cast<std::int32_t>(dc) *
                                                                 static_cast<std::int32_t>(quant));
    return RangeLimit(static_cast<std::int32_t>(dequantized * 4u + 16u) >> 5);
}

}  // namespace vistaro::jpeg
