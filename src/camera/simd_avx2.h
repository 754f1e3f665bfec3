// The AVX2 forms of the decoder's and the converter's hot loops. simd_avx2.cpp is the one file
// compiled for AVX2; callers reach these only when ActiveSimdForm() is SimdForm::kAvx2. Plain
// declarations only: nothing inline here may end up compiled for AVX2 and shared with the rest.
#pragma once

#include <cstdint>

namespace vistaro {

namespace jpeg {
struct McuRow;

// InverseDct on two blocks, one in each 128-bit half (both coefficient blocks 16-byte aligned).
void InverseDctPairAvx2(const std::int16_t* coefA, const std::int16_t* coefB,
                        const std::uint16_t* quantA, const std::uint16_t* quantB,
                        std::uint8_t* outA, std::uint8_t* outB);
// StoreMcuRow of output type 1 (`chromaFirst` false) or 2 (true).
void StorePackedAvx2(const McuRow& row, std::uint8_t* output, bool chromaFirst);
}  // namespace jpeg

// Converts whole groups of eight pixel pairs of one row from packed 4:2:2 to BGR24; answers
// the pairs converted (a multiple of 8), the caller converts the rest.
std::uint32_t BgrPairsAvx2(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t pairs);

}  // namespace vistaro
