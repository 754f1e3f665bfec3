// The AVX2 forms of the simulator's per-frame loops: the render's two resampling passes and the
// head's colour processing. sim_avx2.cpp is the one file of the simulator compiled for AVX2;
// callers reach these only when ActiveSimdForm() is SimdForm::kAvx2, and each does the whole
// groups of its lanes and leaves the rest of a row to the caller's portable loop, which is the
// reference: both give the same bytes. Plain declarations only: nothing inline here may end up
// compiled for AVX2 and shared with the rest.
#pragma once

#include <cstdint>

namespace vistaro::sim {

// out[i] = row0[i] * (256 - weight) + row1[i] * weight for whole groups of 16 samples; answers
// the samples done.
std::uint32_t BlendRowsAvx2(const std::uint8_t* row0, const std::uint8_t* row1,
                            std::uint32_t weight, std::uint16_t* out, std::uint32_t count);

// Where a frame row's samples come from in the rows BlendRowsAvx2 made: for pixel pair k, its
// two luma samples at index[k] (and the next, by weight[k] in 1/256) of the luma row, its
// chroma at the same of the chroma rows. Each array holds one entry per pair.
struct PairTapTable {
    const std::int32_t* lumaEvenIndex;
    const std::int32_t* lumaEvenWeight;
    const std::int32_t* lumaOddIndex;
    const std::int32_t* lumaOddWeight;
    const std::int32_t* chromaIndex;
    const std::int32_t* chromaWeight;
};

// Packed 4:2:2 pairs (Y0 U Y1 V) from the blended rows, (v[i] * (256 - w) + v[i + 1] * w +
// 32768) >> 16 each, for whole groups of eight pairs; answers the pairs done. Every row holds
// one sample past its last index.
std::uint32_t SamplePairsAvx2(const std::uint16_t* luma, const std::uint16_t* cb,
                              const std::uint16_t* cr, const PairTapTable& taps,
                              std::uint32_t pairs, std::uint8_t* out);

// What the head's colour processing does to the pairs of one line: the channel factors of its
// light and white balance in 1/256, then contrast, brightness and colour level
// (ApplyHeadProcessing in sim_head.h).
struct HeadLineFactors {
    std::uint32_t red, green, blue;
    std::int32_t contrastQ8, brightness, chromaQ8;
};

// The colour processing of whole groups of eight packed 4:2:2 pairs from `in` into `out` (the
// same place or apart); answers the pairs done.
std::uint32_t HeadPairsAvx2(const HeadLineFactors& factors, const std::uint8_t* in,
                            std::uint8_t* out, std::uint32_t pairs);

// Splits whole groups of sixteen packed 4:2:2 pairs into their luma, cb and cr samples, as the
// frame encoder feeds them to the JPEG library; answers the pairs done.
std::uint32_t SplitPairsAvx2(const std::uint8_t* packed, std::uint8_t* luma, std::uint8_t* cb,
                             std::uint8_t* cr, std::uint32_t pairs);

}  // namespace vistaro::sim
