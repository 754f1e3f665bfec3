// CF_DIB by hand: the header's fields at their offsets, little-endian, whatever the system
// building it.
#include "frontend/win32/clipboard_dib.h"

#include <cstring>
#include <limits>

namespace vistaro::win32 {
namespace {

// BITMAPINFOHEADER: each field's byte offset.
constexpr std::size_t kSizeField = 0;          // DWORD biSize
constexpr std::size_t kWidthField = 4;         // LONG biWidth
constexpr std::size_t kHeightField = 8;        // LONG biHeight: negative for top-down rows
constexpr std::size_t kPlanesField = 12;       // WORD biPlanes, always 1
constexpr std::size_t kBitCountField = 14;     // WORD biBitCount
constexpr std::size_t kCompressionField = 16;  // DWORD biCompression
constexpr std::size_t kSizeImageField = 20;    // DWORD biSizeImage
constexpr std::size_t kXPelsField = 24;        // LONG biXPelsPerMeter
constexpr std::size_t kYPelsField = 28;        // LONG biYPelsPerMeter
constexpr std::size_t kClrUsedField = 32;      // DWORD biClrUsed
constexpr std::size_t kClrImportantField = 36;  // DWORD biClrImportant
static_assert(kClrImportantField + 4 == kDibHeaderBytes, "the fields fill the header");

constexpr std::uint16_t kBitsPerPixel = 24;
constexpr std::uint32_t kBiRgb = 0;  // uncompressed
constexpr std::size_t kColourEntryBytes = 4;  // RGBQUAD

void PutLe16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
void PutLe32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint16_t Le16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}
// LONG fields: two's complement in the same four bytes.
std::int32_t LeSigned32(const std::uint8_t* at) { return static_cast<std::int32_t>(Le32(at)); }

// Bytes of one row of a 24-bit DIB: three per pixel, padded to a multiple of four.
std::uint64_t StrideOf(std::uint64_t width) { return (3 * width + 3) & ~std::uint64_t{3}; }

}  // namespace

std::vector<std::uint8_t> PackedDibOf(const ClipboardImage& image) {
    if (image.width <= 0 || image.height <= 0) return {};
    const std::uint64_t rowBytes =
        StrideOf(static_cast<std::uint64_t>(image.width)) * static_cast<std::uint64_t>(image.height);
    // biSizeImage is a DWORD, and the whole block must be addressable.
    if (rowBytes > std::numeric_limits<std::uint32_t>::max() - kDibHeaderBytes) return {};
    if (image.bgrBottomUp.size() != rowBytes) return {};

    std::vector<std::uint8_t> dib(kDibHeaderBytes + rowBytes, 0);
    std::uint8_t* header = dib.data();
    PutLe32(header + kSizeField, static_cast<std::uint32_t>(kDibHeaderBytes));
    PutLe32(header + kWidthField, static_cast<std::uint32_t>(image.width));
    PutLe32(header + kHeightField, static_cast<std::uint32_t>(image.height));  // bottom-up
    PutLe16(header + kPlanesField, 1);
    PutLe16(header + kBitCountField, kBitsPerPixel);
    PutLe32(header + kCompressionField, kBiRgb);
    PutLe32(header + kSizeImageField, static_cast<std::uint32_t>(rowBytes));
    PutLe32(header + kXPelsField, static_cast<std::uint32_t>(image.xPixelsPerMeter));
    PutLe32(header + kYPelsField, static_cast<std::uint32_t>(image.yPixelsPerMeter));
    // biClrUsed and biClrImportant stay 0: a 24-bit picture has no colour table.
    std::memcpy(dib.data() + kDibHeaderBytes, image.bgrBottomUp.data(), rowBytes);
    return dib;
}

std::optional<ClipboardImage> ImageOfPackedDib(std::span<const std::uint8_t> dib) {
    if (dib.size() < kDibHeaderBytes) return std::nullopt;
    const std::uint8_t* header = dib.data();
    // Later headers (BITMAPV4HEADER, BITMAPV5HEADER) extend this one at its end; the older
    // BITMAPCOREHEADER, 12 bytes, lays its fields out differently.
    const std::uint32_t headerBytes = Le32(header + kSizeField);
    const std::int32_t width = LeSigned32(header + kWidthField);
    const std::int32_t height = LeSigned32(header + kHeightField);
    if (headerBytes < kDibHeaderBytes || width <= 0 || height == 0 ||
        height == std::numeric_limits<std::int32_t>::min() || Le16(header + kPlanesField) != 1 ||
        Le16(header + kBitCountField) != kBitsPerPixel ||
        Le32(header + kCompressionField) != kBiRgb)
        return std::nullopt;

    const bool topDown = height < 0;
    const std::uint64_t rows = topDown ? -static_cast<std::int64_t>(height) : height;
    const std::uint64_t stride = StrideOf(static_cast<std::uint64_t>(width));
    const std::uint64_t first =
        std::uint64_t{headerBytes} + std::uint64_t{Le32(header + kClrUsedField)} * kColourEntryBytes;
    if (first > dib.size() || (dib.size() - first) / stride < rows) return std::nullopt;

    ClipboardImage image;
    image.width = width;
    image.height = static_cast<int>(rows);
    image.xPixelsPerMeter = LeSigned32(header + kXPelsField);
    image.yPixelsPerMeter = LeSigned32(header + kYPelsField);
    image.bgrBottomUp.assign(stride * rows, 0);
    const std::size_t pixelBytes = 3 * static_cast<std::size_t>(width);
    for (std::uint64_t row = 0; row < rows; ++row) {
        // Row `row` counted from the bottom, wherever the DIB keeps it; its padding is
        // whatever the writer left and is not copied.
        const std::uint64_t from = topDown ? rows - 1 - row : row;
        std::memcpy(image.bgrBottomUp.data() + row * stride, dib.data() + first + from * stride,
                    pixelBytes);
    }
    return image;
}

}  // namespace vistaro::win32
