// The clipboard's picture form on Windows, CF_DIB: a packed device-independent bitmap, that is
// a BITMAPINFOHEADER and the rows right after it in one block. Written with no system header,
// field by field, so that both halves (what the station puts on the clipboard and what a host
// or a test reads back) are built and checked on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/toolkit.h"

namespace vistaro::win32 {

// BITMAPINFOHEADER's size, which is also the first field of every packed DIB.
inline constexpr std::size_t kDibHeaderBytes = 40;

// The clipboard's CF_DIB form of a picture: a 40-byte BITMAPINFOHEADER (little-endian, 24 bits,
// BI_RGB, biSizeImage set, biXPelsPerMeter/biYPelsPerMeter from the picture's resolution,
// positive height: rows bottom-up) followed by the rows exactly as ClipboardImage holds them.
// Empty when the image is not a whole picture: a side that is not positive, or rows that do
// not fill exactly height x the padded stride.
[[nodiscard]] std::vector<std::uint8_t> PackedDibOf(const ClipboardImage& image);

// What a host reads back: the picture of a packed DIB, rows bottom-up with zero padding as
// ClipboardImage holds them; nothing for what is not an uncompressed 24-bit DIB whose rows are
// all there. Top-down DIBs (negative height) are read too, a colour table that a 24-bit DIB
// may carry (biClrUsed) is skipped, and bytes after the last row are ignored: the clipboard
// hands out its memory blocks rounded up.
[[nodiscard]] std::optional<ClipboardImage> ImageOfPackedDib(std::span<const std::uint8_t> dib);

}  // namespace vistaro::win32
