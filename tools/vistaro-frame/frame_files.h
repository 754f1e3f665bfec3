// File input and output of vistaro-frame: whole-file reads, atomic writes, PPM and BMP images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistaro::frametool {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& data, std::string& error);

// Writes `data` to a temporary file in the same folder, flushes it and renames it over `path`,
// so that `path` is either absent, the old file, or the complete new one.
bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& data,
                         std::string& error);

// Images from the link's BGR24 picture (rows bottom-up, 3 bytes per pixel, blue first).
std::vector<std::uint8_t> PpmFromBottomUpBgr(const std::vector<std::uint8_t>& bgr,
                                             std::uint32_t width, std::uint32_t height);
std::vector<std::uint8_t> BmpFromBottomUpBgr(const std::vector<std::uint8_t>& bgr,
                                             std::uint32_t width, std::uint32_t height);

}  // namespace vistaro::frametool
