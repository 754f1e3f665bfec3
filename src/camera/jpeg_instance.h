// The decoder instance: everything the frame decoder keeps from one frame to the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "camera/jpeg_decoder.h"

namespace vistaro {
namespace jpeg {

inline constexpr int kComponents = 3;
inline constexpr int kQuantTables = 4;
inline constexpr int kBlockSize = 64;

// One 4:2:2 MCU is two luma blocks, one Cb and one Cr block; each gets a 128-byte slot in the
// MCU-row work buffer (room for 64 signed 16-bit coefficients, later 64 samples).
inline constexpr int kBlocksPerMcu = 4;
inline constexpr std::size_t kSlotBytes = 128;
inline constexpr std::size_t kMcuBytes = kBlocksPerMcu * kSlotBytes;
// The work buffer is sized width * 32 bytes, enough for every 16-column MCU of a row.
inline constexpr std::size_t kWorkBytesPerColumn = 32;

struct FrameComponent {
    std::uint8_t id = 0;
    std::uint8_t h = 0;  // horizontal sampling factor (high nibble)
    std::uint8_t v = 0;  // vertical sampling factor (low nibble), recorded only
    std::uint8_t quantTable = 0;
};

using QuantTable = std::array<std::uint16_t, kBlockSize>;  // natural (row-major) order

}  // namespace jpeg

struct JpegDecoder {
    // Output type and what it implies.
    int outputType = 0;
    std::uint32_t bitsPerPixel = 0;

    // The frame whose headers were read last. `entropyStart` is an offset, not a pointer: a
    // scan header of unexpected length keeps the previous frame's value, and as an offset it
    // can only ever point into (or past) the data currently held, never into a freed buffer.
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
    std::size_t entropyStart = 0;
    bool scanReached = false;

    // From the last frame header that had the accepted shape.
    std::uint16_t height = 0;
    std::uint16_t width = 0;
    std::uint8_t componentCount = 0;
    std::array<jpeg::FrameComponent, jpeg::kComponents> components{};
    std::uint32_t hSum = 0;
    std::uint32_t mcusPerRow = 0;
    std::size_t outputBytes = 0;
    std::size_t stride = 0;

    // Huffman table set per component chosen by the scan header: 0 luminance, 1 chrominance.
    std::array<std::uint8_t, jpeg::kComponents> huffmanSet{};

    std::array<jpeg::QuantTable, jpeg::kQuantTables> quant{};

    // MCU-row work buffer: width * 32 bytes, only ever grows.
    std::unique_ptr<std::uint8_t[]> work;
    std::size_t workBytes = 0;

    // Diagnostics of the last JpegDecReadHeaders / JpegDecDecode.
    JpegDecRefusal refusal = JpegDecRefusal::kNone;
    std::size_t refusalOffset = 0;
    std::uint32_t segmentCount = 0;
    std::array<JpegDecSegment, kJpegDecMaxSegments> segments{};
    // What the last JpegDecDecode found besides the picture.
    JpegDecCompleteness completeness = JpegDecCompleteness::kNotDecoded;
    std::uint32_t outOfTableCodes = 0;
    std::uint32_t runsPastBlockEnd = 0;
    std::uint32_t termsBeyondRange = 0;
    std::size_t entropyEnd = 0;
};

}  // namespace vistaro
