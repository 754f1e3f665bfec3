// The AVX2 forms of the decoder's and the converter's hot loops. simd_avx2.cpp is the one file
// compiled for AVX2; callers reach these only when ActiveSimdForm() is SimdForm::kAvx2. Plain
// declarations only: nothing inline here may end up compiled for AVX2 and shared with the rest.
#pragma once

#include <cstdint>

namespace vistaro {

namespace jpeg {
struct McuRow;

// InverseDct on one block, eight columns or rows at a time (`coef` 16-byte aligned). Answers
// false, having written nothing, for a block with a value beyond the bound where a shortcut
// may differ from the full computation; the SSE2 form then takes it.
bool InverseDctAvx2(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out);
// StoreMcuRow of output type 1 (`chromaFirst` false) or 2 (true).
void StorePackedAvx2(const McuRow& row, std::uint8_t* output, bool chromaFirst);
}  // namespace jpeg

// Converts whole groups of eight pixel pairs of one row from packed 4:2:2 to BGR24; answers
// the pairs converted (a multiple of 8), the caller converts the rest.
std::uint32_t BgrPairsAvx2(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t pairs);

}  // namespace vistaro
