// The frame decoder instance (create, release, inspect) and the decoding of one frame: MCU row
// by MCU row, each block entropy-decoded, inverse-transformed into the work buffer, then the
// row stored in the output type's layout.
#include "camera/jpeg_decoder.h"

#include <cstring>
#include <new>

#include "camera/jpeg_huffman.h"
#include "camera/jpeg_idct.h"
#include "camera/jpeg_instance.h"
#include "camera/jpeg_row_store.h"
#include "camera/simd_form.h"

namespace vistaro {
namespace {

constexpr std::uint32_t BitsPerPixel(int outputType) {
    return outputType == JPEGDEC_BGR || outputType == JPEGDEC_RGB ? 24 : 16;
}

int Refuse(JpegDecoder& d, JpegDecRefusal why) {
    d.refusal = why;
    d.refusalOffset = 0;
    return 1;
}

// Why the frame whose headers were read cannot be decoded into `outputSize` bytes, or kNone.
// The row stores and the work buffer layout assume two luma blocks and one block of each
// chroma component per MCU, so anything else is refused rather than guessed at.
JpegDecRefusal Check(const JpegDecoder& d, const std::uint8_t* output, std::size_t outputSize) {
    if (!d.scanReached) return JpegDecRefusal::kNoHeaders;
    constexpr std::array<std::uint8_t, 3> kH = {2, 1, 1};
    if (d.componentCount != jpeg::kComponents) return JpegDecRefusal::kSampling;
    for (std::size_t c = 0; c < jpeg::kComponents; ++c) {
        if (d.components[c].h != kH[c] || d.components[c].v != 1) return JpegDecRefusal::kSampling;
        if (d.components[c].quantTable >= jpeg::kQuantTables)
            return JpegDecRefusal::kQuantTableNumber;
    }
    if (std::size_t{d.mcusPerRow} * jpeg::kMcuBytes > d.workBytes) return JpegDecRefusal::kTooWide;
    if (d.outputBytes > outputSize || (output == nullptr && d.outputBytes > 0))
        return JpegDecRefusal::kOutputTooSmall;
    return JpegDecRefusal::kNone;
}

// The coefficients of one MCU's four blocks, 32-byte aligned for the vector transforms; all
// zero between uses, so that the entropy decoder only writes the terms a block has.
struct alignas(32) McuCoefficients {
    std::array<std::array<std::int16_t, jpeg::kBlockSize>, jpeg::kBlocksPerMcu> block{};
};

// What a decode met besides the picture: codes outside the standard's tables, zero runs past a
// block's end, and where the entropy-coded data stood after the last MCU.
struct DecodeTally {
    jpeg::BlockTally blocks;
    std::uint32_t runsPastEnd = 0;
    bool withinData = true;       // every bit taken came from the data, none from past its end
    std::uint64_t bitsTaken = 0;  // of the entropy-coded data, stuffing not counted
};

// The MCU rows of the frame whose headers were read, into `output`: each block
// entropy-decoded, inverse-transformed into the work buffer, then the row stored. The MCUs the
// picture does not keep (a partial one at the end of each row, a partial row at the bottom)
// are decoded and dropped, so that the entropy data is followed to its end. Inlined into both
// callers below, so that the BMI2 one compiles all of it (block decoding included) with BMI2's
// shifts.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline DecodeTally
DecodeMcuRows(const JpegDecoder& d, std::uint8_t* output, std::uint32_t mcuRows) {
    const std::size_t start = d.entropyStart < d.length ? d.entropyStart : d.length;
    jpeg::BitReader reader(d.data, start, d.length);
    std::array<std::int32_t, jpeg::kComponents> predictor{};
    McuCoefficients coef;
    jpeg::BlockTally tally;
    std::uint32_t runsPastEnd = 0;

    // Per block of an MCU: component, table set, quantization table.
    struct BlockPlan {
        std::size_t component;
        jpeg::HuffmanSet set;
        const std::uint16_t* quant;
    };
    std::array<BlockPlan, jpeg::kBlocksPerMcu> plan{};
    constexpr std::array<std::size_t, jpeg::kBlocksPerMcu> kComponentOfBlock = {0, 0, 1, 2};
    for (std::size_t b = 0; b < jpeg::kBlocksPerMcu; ++b) {
        const std::size_t c = kComponentOfBlock[b];
        plan[b] = {c, jpeg::kHuffmanSets[d.huffmanSet[c] & 1u],
                   d.quant[d.components[c].quantTable].data()};
    }
    // One MCU decoded for its place in the stream only; where its blocks ended does not matter.
    const auto dropMcu = [&] {
        for (std::size_t b = 0; b < jpeg::kBlocksPerMcu; ++b) {
            const int reached = jpeg::DecodeBlock(reader, plan[b].set, predictor[plan[b].component],
                                                  coef.block[b].data(), plan[b].quant, tally);
            if (reached > 64) ++runsPastEnd;
            if (!jpeg::TermWithinRange(coef.block[b][0], plan[b].quant[0])) ++tally.beyondRange;
            coef.block[b] = {};
        }
    };

    // A width that is not a whole number of MCUs leaves a partial MCU at the end of every row
    // of the stream. It is decoded to keep the entropy data and the DC predictors in step, and
    // not stored: the picture keeps the whole MCUs only.
    const bool partialMcu = d.width % 16u != 0;
    for (std::uint32_t r = 0; r < mcuRows; ++r) {
        std::uint8_t* slot = d.work.get();
        for (std::uint32_t m = 0; m < d.mcusPerRow; ++m, slot += jpeg::kMcuBytes) {
            for (std::size_t b = 0; b < jpeg::kBlocksPerMcu; ++b) {
                std::int16_t* c = coef.block[b].data();
                const int reached = jpeg::DecodeBlock(
                    reader, plan[b].set, predictor[plan[b].component], c, plan[b].quant, tally);
                // A DC term is a difference from the block before: a decoder thrown out of step
                // carries a wrong level into every block after, and the picture's darkest or
                // brightest blocks leave the range even where the data falls back into step.
                if (!jpeg::TermWithinRange(c[0], plan[b].quant[0])) [[unlikely]]
                    ++tally.beyondRange;
                std::uint8_t* const blockSlot = slot + b * jpeg::kSlotBytes;
                if (reached == 1) {
                    // No AC term: one sample value throughout, and only the DC to clear.
                    std::memset(blockSlot, jpeg::DcOnlySample(c[0], plan[b].quant[0]), 64);
                    c[0] = 0;
                } else {
                    if (reached > 64) [[unlikely]]
                        ++runsPastEnd;
                    jpeg::InverseDct(c, plan[b].quant, blockSlot);
                    coef.block[b] = {};
                }
            }
        }
        if (partialMcu) dropMcu();
        jpeg::StoreMcuRow(d.outputType, {d.work.get(), d.mcusPerRow, r, d.height, d.stride},
                          output);
    }
    // The rows not stored: a partial row at the bottom (a height that is not a whole number of
    // MCU rows), or every row when no MCU of a row is whole.
    const std::uint32_t streamRows = (std::uint32_t{d.height} + 7u) / 8u;
    const std::uint32_t mcusInRow = d.mcusPerRow + (partialMcu ? 1u : 0u);
    for (std::uint32_t r = mcuRows; r < streamRows; ++r)
        for (std::uint32_t m = 0; m < mcusInRow; ++m) dropMcu();

    return {tally, runsPastEnd, reader.WithinData(), reader.BitsTaken(start)};
}

// Whether the entropy-coded data that starts at `start` ends right after its first `bitsTaken`
// bits, as a conforming encoder ends it: the last byte padded with 1-bits, then fill bytes (FF)
// if any, then the end-of-image marker. A decoder thrown out of step by a damaged or missing
// byte stops elsewhere. The walk reads the bytes as the bit reader does (FF 00 is one byte FF,
// FF and any other byte yield nothing).
bool EndsAtEndMarker(const std::uint8_t* data, std::size_t start, std::size_t length,
                     std::uint64_t bitsTaken) {
    std::size_t pos = start;
    std::uint64_t bytes = bitsTaken / 8;
    const std::uint32_t usedBits = static_cast<std::uint32_t>(bitsTaken % 8);
    // Past the whole bytes taken.
    while (bytes > 0) {
        if (pos >= length) return false;
        if (data[pos] != 0xFF) {
            // Runs without an FF in one step.
            const void* ff = std::memchr(data + pos, 0xFF, length - pos);
            const std::size_t run =
                (ff == nullptr
                     ? length
                     : static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - data)) -
                pos;
            const std::size_t step = run < bytes ? run : static_cast<std::size_t>(bytes);
            pos += step;
            bytes -= step;
            continue;
        }
        if (pos + 1 >= length) return false;
        if (data[pos + 1] == 0x00) --bytes;
        pos += 2;
    }
    // The byte the last bits came from: its remaining bits must be the 1-bit padding.
    if (usedBits != 0) {
        // Markers between are passed as the reader passes them.
        while (pos + 1 < length && data[pos] == 0xFF && data[pos + 1] != 0x00) pos += 2;
        if (pos >= length) return false;
        const std::uint32_t padding = (1u << (8 - usedBits)) - 1u;
        if ((data[pos] & padding) != padding) return false;
        pos += data[pos] == 0xFF ? 2 : 1;
    }
    // Fill bytes, then the end-of-image marker.
    if (pos >= length || data[pos] != 0xFF) return false;
    while (pos < length && data[pos] == 0xFF) ++pos;
    return pos < length && data[pos] == 0xD9;
}

#if defined(VISTARO_CAMERA_AVX2)
__attribute__((target("bmi2"))) DecodeTally DecodeMcuRowsBmi2(const JpegDecoder& d,
                                                              std::uint8_t* output,
                                                              std::uint32_t mcuRows) {
    return DecodeMcuRows(d, output, mcuRows);
}
#endif

}  // namespace

void JpegDecoderDeleter::operator()(JpegDecoder* decoder) const { delete decoder; }

int JpegDecCreate(JpegDecHandle& handle, int outputType) {
    // Value-initialized: every field starts at zero (quantization tables included). The sample
    // range-limit table is a compile-time constant shared by all instances.
    JpegDecoder* fresh = new (std::nothrow) JpegDecoder{};
    if (fresh == nullptr) return 1;
    handle.reset(fresh);
    if (outputType < JPEGDEC_Y0CB_Y1CR || outputType > JPEGDEC_RGB) {
        handle.reset();
        return 2;
    }
    fresh->outputType = outputType;
    fresh->bitsPerPixel = BitsPerPixel(outputType);
    return 0;
}

int JpegDecDestroy(JpegDecHandle& handle) {
    if (!handle) return 1;
    handle.reset();  // the instance owns its work buffer
    return 0;
}

std::size_t JpegDecOutputBytes(const JpegDecoder* decoder) {
    return decoder == nullptr ? 0 : decoder->outputBytes;
}

int JpegDecDecode(JpegDecoder* decoder, std::uint8_t* output, std::size_t outputSize) {
    if (decoder == nullptr) return 1;
    JpegDecoder& d = *decoder;
    d.completeness = JpegDecCompleteness::kNotDecoded;
    d.outOfTableCodes = d.runsPastBlockEnd = d.termsBeyondRange = 0;
    if (const JpegDecRefusal why = Check(d, output, outputSize); why != JpegDecRefusal::kNone)
        return Refuse(d, why);
    d.refusal = JpegDecRefusal::kNone;
    // No whole MCU row (height below 8): nothing to write. No whole MCU in a row (width below
    // 16): nothing to write either, and with a width of 0 no work buffer was ever needed; the
    // stream's partial MCUs are still followed to the end of its data.
    const std::uint32_t mcuRows = d.mcusPerRow == 0 ? 0 : d.height / 8u;
    DecodeTally tally;
#if defined(VISTARO_CAMERA_AVX2)
    // The AVX2 form's CPUs all have BMI2 (checked with it), whose flag-free variable shifts
    // shorten the bit reader's chain from one code to the next.
    if (ActiveSimdForm() == SimdForm::kAvx2)
        tally = DecodeMcuRowsBmi2(d, output, mcuRows);
    else
        tally = DecodeMcuRows(d, output, mcuRows);
#else
    tally = DecodeMcuRows(d, output, mcuRows);
#endif
    d.outOfTableCodes = tally.blocks.outOfTable;
    d.runsPastBlockEnd = tally.runsPastEnd;
    d.termsBeyondRange = tally.blocks.beyondRange;
    const std::size_t start = d.entropyStart < d.length ? d.entropyStart : d.length;
    d.entropyEnd = start + static_cast<std::size_t>(tally.bitsTaken / 8);
    if (!tally.withinData)
        d.completeness = JpegDecCompleteness::kDataEndsEarly;
    else if (!EndsAtEndMarker(d.data, start, d.length, tally.bitsTaken))
        d.completeness = JpegDecCompleteness::kNotAtEndMarker;
    else if (d.outOfTableCodes != 0 || d.runsPastBlockEnd != 0 || d.termsBeyondRange != 0)
        d.completeness = JpegDecCompleteness::kOutOfStep;
    else
        d.completeness = JpegDecCompleteness::kWhole;
    return 0;
}

JpegDecCompleteness JpegDecLastCompleteness(const JpegDecoder* decoder) {
    return decoder == nullptr ? JpegDecCompleteness::kNotDecoded : decoder->completeness;
}

const char* JpegDecCompletenessText(JpegDecCompleteness completeness) {
    switch (completeness) {
        case JpegDecCompleteness::kWhole: return "whole";
        case JpegDecCompleteness::kNotDecoded: return "not decoded";
        case JpegDecCompleteness::kDataEndsEarly: return "the data ends before the last MCU";
        case JpegDecCompleteness::kNotAtEndMarker:
            return "the entropy-coded data does not end at the end-of-image marker after the "
                   "last MCU";
        case JpegDecCompleteness::kOutOfStep:
            return "it holds what no encoder writes (codes outside the tables, zero runs past a "
                   "block's end, terms beyond the range of any picture)";
    }
    return "unknown";
}

int JpegDecGetInfo(const JpegDecoder* decoder, JpegDecInfo* info) {
    if (decoder == nullptr || info == nullptr) return 1;
    const JpegDecoder& d = *decoder;
    JpegDecInfo i;
    i.outputType = d.outputType;
    i.width = d.width;
    i.height = d.height;
    i.componentCount = d.componentCount;
    for (std::size_t c = 0; c < jpeg::kComponents; ++c) {
        const jpeg::FrameComponent& fc = d.components[c];
        i.components[c] = {fc.id, fc.h, fc.v, fc.quantTable, d.huffmanSet[c]};
    }
    i.mcusPerRow = d.mcusPerRow;
    i.mcuRows = d.height / 8u;
    i.entropyOffset = d.entropyStart;
    i.outputBytes = d.outputBytes;
    i.stride = d.stride;
    i.workBytes = d.workBytes;
    i.scanReached = d.scanReached;
    i.quant = d.quant;
    i.segmentCount = d.segmentCount;
    i.segments = d.segments;
    i.refusal = d.refusal;
    i.refusalOffset = d.refusalOffset;
    i.completeness = d.completeness;
    i.outOfTableCodes = d.outOfTableCodes;
    i.runsPastBlockEnd = d.runsPastBlockEnd;
    i.termsBeyondRange = d.termsBeyondRange;
    i.entropyEnd = d.entropyEnd;
    *info = i;
    return 0;
}

const char* JpegDecRefusalText(JpegDecRefusal refusal) {
    switch (refusal) {
        case JpegDecRefusal::kNone: return "no refusal";
        case JpegDecRefusal::kNoInstance: return "no decoder instance";
        case JpegDecRefusal::kNoStartOfImage:
            return "does not begin with a start-of-image marker (FF D8)";
        case JpegDecRefusal::kNotAMarker:
            return "a byte other than FF stands where a marker belongs";
        case JpegDecRefusal::kHuffmanTables: return "carries its own Huffman tables (DHT)";
        case JpegDecRefusal::kRestartInterval: return "uses restart intervals (DRI)";
        case JpegDecRefusal::kEndOfImage: return "ends (EOI) before any scan header";
        case JpegDecRefusal::kOtherFrameType:
            return "is not a baseline frame (start-of-frame other than FF C0)";
        case JpegDecRefusal::kUnsupportedMarker:
            return "holds a marker the decoder does not accept";
        case JpegDecRefusal::kTruncated: return "ends before the scan header";
        case JpegDecRefusal::kQuantTableTruncated:
            return "a quantization table runs past the end of the data";
        case JpegDecRefusal::kNoMemory: return "no memory for the work buffer";
        case JpegDecRefusal::kNoHeaders: return "no headers were read";
        case JpegDecRefusal::kSampling:
            return "is not three components sampled 4:2:2 (H 2,1,1, V 1,1,1)";
        case JpegDecRefusal::kQuantTableNumber: return "names a quantization table other than 0-3";
        case JpegDecRefusal::kTooWide: return "is too wide for the work buffer";
        case JpegDecRefusal::kOutputTooSmall: return "needs a larger output buffer";
    }
    return "unknown refusal";
}

}  // namespace vistaro
