// The simulated device's compressed frames: baseline JPEG as the capture device sends them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vistaro::sim {

// Encodes a packed 4:2:2 frame (Y0 U Y1 V, top-down, 2 * width * height bytes) as baseline JPEG
// with 4:2:2 sampling and the standard's typical Huffman tables, which, as on the device, are
// not sent: the receiving decoder has them built in. `quant` is the block uploaded to register
// 25: 64 luminance then 64 chrominance values in zigzag order (0 is taken as 1, values above
// 255 as 255). `tone` is the block uploaded to register 13, applied to every luma sample
// before encoding.
//
// The frame carries SOI, a JFIF APP0, one DQT per table (8-bit), SOF0 (components 1, 2, 3
// sampled 2x1, 1x1, 1x1 with tables 0, 1, 1), SOS (Huffman tables 0/0, 1/1, 1/1), the
// entropy-coded data and EOI; no DHT, no DRI, no restart markers. A height that is not a
// multiple of 8 is padded by repeating the last line, a width that is not a multiple of 16 by
// repeating the last column.
//
// Empty when the frame cannot be encoded: width odd or zero, height zero, either above 65500
// (the JPEG library's limit), or `packed422` shorter than 2 * width * height.
std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> packed422, std::uint32_t width,
                                      std::uint32_t height,
                                      std::span<const std::uint16_t, 128> quant,
                                      std::span<const std::uint8_t, 256> tone);

struct FrameEncoderState;  // the compressor and its buffers, private to the encoder

// The same encoder, kept between frames: the compressor, its line buffers and the output
// buffer are allocated once and reused, so a stream of frames costs no allocations of its own
// beyond libjpeg's per-image working memory. EncodeFrame uses one per thread.
class FrameEncoder {
public:
    FrameEncoder();
    ~FrameEncoder();
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;

    // As EncodeFrame. The bytes stay valid until the next Encode on this object.
    std::span<const std::uint8_t> Encode(std::span<const std::uint8_t> packed422,
                                         std::uint32_t width, std::uint32_t height,
                                         std::span<const std::uint16_t, 128> quant,
                                         std::span<const std::uint8_t, 256> tone);

private:
    std::unique_ptr<FrameEncoderState> state_;
};

}  // namespace vistaro::sim
