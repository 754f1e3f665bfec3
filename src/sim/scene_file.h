// Picture files the simulated camera can look at: JPEG, or binary PPM (P6) with maxval 255.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sim/scene_picture.h"

namespace vistaro::sim {

// Reads `path` into `image`. False with "<path>: <reason>" in `error` when the file cannot be
// read or is not a picture of a supported kind.
bool LoadPictureFile(const std::string& path, RgbImage& image, std::string& error);

// The two decoders on bytes in memory; false with the reason (no file name) in `reason`.
bool DecodePpm(std::span<const std::uint8_t> data, RgbImage& image, std::string& reason);
// Large photographs are reduced while decoding (by 1/2, 1/4 or 1/8) as long as their short
// side stays at least kJpegMinShortSide: frames are small and zoom needs only that much.
inline constexpr std::uint32_t kJpegMinShortSide = 1080;
bool DecodeJpeg(std::span<const std::uint8_t> data, RgbImage& image, std::string& reason);
// A file's bytes: JPEG by its start-of-image marker, PPM by its 'P', anything else refused.
bool DecodePicture(std::span<const std::uint8_t> data, RgbImage& image, std::string& reason);

}  // namespace vistaro::sim
