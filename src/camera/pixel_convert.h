// Packed 4:2:2 (Y0 U Y1 V, rows top-down) to the link's pixel formats (rows bottom-up).
#pragma once

#include <cstddef>
#include <cstdint>

#include "camera/cam_types.h"

namespace vistaro {

// Bytes a frame of width x height occupies in `format` (0 for CAM_FORMAT_JPEG).
std::size_t FrameOutputBytes(CamFormat format, std::uint32_t width, std::uint32_t height);

// Converts one packed 4:2:2 frame (2 * width * height bytes) into `dst`, which must hold
// FrameOutputBytes(format, width, height). Width is taken in whole pixel pairs.
void ConvertPacked422(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width,
                      std::uint32_t height, CamFormat format);

}  // namespace vistaro
