// Row stores of the frame decoder: one decoded MCU row (samples in the work buffer) into the
// caller's picture, in the layout of the output type.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistaro::jpeg {

// Where a store finds one MCU row and where it puts it. MCU m of the row has its blocks Y0,
// Y1, Cb, Cr in the work buffer slots 4m..4m+3 (128 bytes each, 64 samples of 8 x 8 first).
struct McuRow {
    const std::uint8_t* work;
    std::uint32_t mcus;    // whole MCUs in the row (16 columns each)
    std::uint32_t row;     // MCU row index r: picture lines 8r..8r+7
    std::uint32_t height;  // picture lines
    std::size_t stride;    // output bytes per picture line
};

// Output types 1-4 (JpegDecOutput). Types 1 and 2 write line 8r + k at output row 8r + k,
// 32 bytes per MCU; types 3 and 4 write it at output row height - 1 - (8r + k), 48 bytes per
// MCU, converting with BT.601 studio-range equations.
void StoreMcuRow(int outputType, const McuRow& row, std::uint8_t* output);

// The colour conversion of types 3 and 4 for one pixel (10-bit fixed point, BT.601 studio
// range): y = 1192 (Y - 16), R = (y + 1634 cr) >> 10, G = (y - 832 cr - 400 cb) >> 10,
// B = (y + 2066 cb) >> 10, each clamped to 0..255.
struct Rgb {
    std::uint8_t r, g, b;
};
Rgb StudioYCbCrToRgb(std::uint8_t y, std::uint8_t cb, std::uint8_t cr);

}  // namespace vistaro::jpeg
