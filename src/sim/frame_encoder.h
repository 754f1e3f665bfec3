// The simulated device's compressed frames: baseline JPEG as the capture device sends them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vistaro::sim {

// Encodes a packed 4:2:2 frame (Y0 U Y1 V, top-down, 2 * width * height bytes) as baseline JPEG
// with 4:2:2 sampling and the standard's typical Huffman tables, then removes the DHT segments,
// as the device does. `quant` is the block uploaded to register 25: 64 luminance then 64
// chrominance values in zigzag order (0 is taken as 1, values above 255 as 255). `tone` is the
// block uploaded to register 13, applied to every luma sample before encoding.
std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> packed422, std::uint32_t width,
                                      std::uint32_t height,
                                      std::span<const std::uint16_t, 128> quant,
                                      std::span<const std::uint8_t, 256> tone);

}  // namespace vistaro::sim
