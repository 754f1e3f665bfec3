// Placeholder until the frame encoder lands.
#include "sim/frame_encoder.h"

namespace vistaro::sim {
std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t>, std::uint32_t, std::uint32_t,
                                      std::span<const std::uint16_t, 128>,
                                      std::span<const std::uint8_t, 256>) {
    return {};
}
}  // namespace vistaro::sim
