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

// The MCU rows of the frame whose headers were read, into `output`: each block
// entropy-decoded, inverse-transformed into the work buffer, then the row stored. Inlined into
// both callers below, so that the BMI2 one compiles all of it (block decoding included) with
// BMI2's shifts.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
DecodeMcuRows(const JpegDecoder& d, std::uint8_t* output, std::uint32_t mcuRows) {
    jpeg::BitReader reader(d.data, d.entropyStart, d.length);
    std::array<std::int32_t, jpeg::kComponents> predictor{};
    McuCoefficients coef;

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

    // A width that is not a whole number of MCUs leaves a partial MCU at the end of every row
    // of the stream. It is decoded to keep the entropy data and the DC predictors in step, and
    // not stored: the picture keeps the whole MCUs only.
    const bool partialMcu = d.width % 16u != 0;
    for (std::uint32_t r = 0; r < mcuRows; ++r) {
        std::uint8_t* slot = d.work.get();
        for (std::uint32_t m = 0; m < d.mcusPerRow; ++m, slot += jpeg::kMcuBytes) {
            for (std::size_t b = 0; b < jpeg::kBlocksPerMcu; ++b) {
                std::int16_t* c = coef.block[b].data();
                const int reached =
                    jpeg::DecodeBlock(reader, plan[b].set, predictor[plan[b].component], c);
                std::uint8_t* const blockSlot = slot + b * jpeg::kSlotBytes;
                if (reached == 1) {
                    // No AC term: one sample value throughout, and only the DC to clear.
                    std::memset(blockSlot, jpeg::DcOnlySample(c[0], plan[b].quant[0]), 64);
                    c[0] = 0;
                } else {
                    jpeg::InverseDct(c, plan[b].quant, blockSlot);
                    coef.block[b] = {};
                }
            }
        }
        if (partialMcu) {
            for (std::size_t b = 0; b < jpeg::kBlocksPerMcu; ++b) {
                // Where the block ended does not matter: it is dropped.
                (void)jpeg::DecodeBlock(reader, plan[b].set, predictor[plan[b].component],
                                        coef.block[b].data());
                coef.block[b] = {};
            }
        }
        jpeg::StoreMcuRow(d.outputType, {d.work.get(), d.mcusPerRow, r, d.height, d.stride},
                          output);
    }
}

#if defined(VISTARO_CAMERA_AVX2)
__attribute__((target("bmi2"))) void DecodeMcuRowsBmi2(const JpegDecoder& d, std::uint8_t* output,
                                                       std::uint32_t mcuRows) {
    DecodeMcuRows(d, output, mcuRows);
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
    if (const JpegDecRefusal why = Check(d, output, outputSize); why != JpegDecRefusal::kNone)
        return Refuse(d, why);
    d.refusal = JpegDecRefusal::kNone;
    // No whole MCU (width below 16 or height below 8): nothing to write, and with a width of 0
    // no work buffer was ever needed.
    const std::uint32_t mcuRows = d.height / 8u;
    if (d.mcusPerRow == 0 || mcuRows == 0) return 0;

#if defined(VISTARO_CAMERA_AVX2)
    // The AVX2 form's CPUs all have BMI2 (checked with it), whose flag-free variable shifts
    // shorten the bit reader's chain from one code to the next.
    if (ActiveSimdForm() == SimdForm::kAvx2) {
        DecodeMcuRowsBmi2(d, output, mcuRows);
        return 0;
    }
#endif
    DecodeMcuRows(d, output, mcuRows);
    return 0;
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
