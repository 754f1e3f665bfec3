// The imaging operations the station finishes and delivers its pictures with: one 24-bit
// bitmap addressed by row and column, and thirteen operations on it.
//
// Results follow one rule: 1 or more is success, below 1 is failure (a negative ImgStatus).
// A failed operation leaves the bitmap as it was. No call throws.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/dib.h"
#include "platform/geometry.h"

namespace vistaro {

class Toolkit;

// A colour value: red in the low byte, then green, then blue.
using ImgColor = std::uint32_t;

constexpr ImgColor ImgRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return ImgColor{red} | ImgColor{green} << 8 | ImgColor{blue} << 16;
}
constexpr std::uint8_t ImgRed(ImgColor c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t ImgGreen(ImgColor c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t ImgBlue(ImgColor c) { return static_cast<std::uint8_t>(c >> 16); }

enum ImgStatus : int {
    kImgSuccess = 1,
    kImgBadArgument = -1,  // a row, column, size, angle or format the bitmap cannot take
    kImgNoBitmap = -2,     // the bitmap is empty
    kImgFileError = -3,    // the file could not be created, written or put in place
    kImgEncodeError = -4,  // the encoder refused the picture
    kImgNoClipboard = -5,  // the clipboard did not take the picture
};

// What a failure status means, in a few words ("the file could not be created, written or put
// in place"); empty for success.
constexpr std::string_view ImgStatusText(int status) {
    switch (status) {
        case kImgBadArgument: return "an argument the bitmap cannot take";
        case kImgNoBitmap: return "no picture";
        case kImgFileError: return "the file could not be created, written or put in place";
        case kImgEncodeError: return "the encoder refused the picture";
        case kImgNoClipboard: return "the clipboard did not take the picture";
        default: return status >= 1 ? "" : "an unknown failure";
    }
}

// File formats of ImgSave.
inline constexpr int kImgFormatBmp = 6;
inline constexpr int kImgFormatJpeg = 23;

// Flags the station passes; the operations accept them as given.
inline constexpr unsigned kImgRotateResize = 1;    // ImgRotate: grow to hold the turned picture
inline constexpr unsigned kImgResizeResample = 4;  // ImgResize: a smooth filter
inline constexpr unsigned kImgClipboardEmpty = 2;  // ImgCopyToClipboard: replace what is there

// The bitmap: rows top-down, 3 bytes per pixel in the order B G R, no padding, with the
// resolution it carries into files and onto the clipboard.
struct ImgBitmap {
    int width = 0;
    int height = 0;
    int xPixelsPerMeter = 0;
    int yPixelsPerMeter = 0;
    std::vector<std::uint8_t> pixels;

    bool Allocated() const { return width > 0 && height > 0; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * 3; }
    std::uint8_t* Row(int row) { return pixels.data() + RowBytes() * row; }
    const std::uint8_t* Row(int row) const { return pixels.data() + RowBytes() * row; }
};

// A copy of `dib` (its size, pixels and resolution); whatever `bitmap` held is replaced.
int ImgConvertFromDib(ImgBitmap& bitmap, const Dib& dib);
// Releases the storage; the bitmap is empty afterwards.
void ImgFree(ImgBitmap& bitmap);

// The row's pixels, 3 bytes each (B G R), `bytes` of them from the row's start.
int ImgGetRow(const ImgBitmap& bitmap, std::span<std::uint8_t> buffer, int row, std::size_t bytes);
int ImgPutRow(ImgBitmap& bitmap, std::span<const std::uint8_t> buffer, int row, std::size_t bytes);

// Single pixels: called for every pixel of a picture on each colour correction, so inline.
// Outside the bitmap GetPixel answers 0 and PutPixel changes nothing.
inline ImgColor ImgGetPixel(const ImgBitmap& bitmap, int row, int column) {
    if (row < 0 || row >= bitmap.height || column < 0 || column >= bitmap.width) return 0;
    const std::uint8_t* p = bitmap.Row(row) + 3 * column;
    return ImgRgb(p[2], p[1], p[0]);
}
inline int ImgPutPixel(ImgBitmap& bitmap, int row, int column, ImgColor color) {
    if (row < 0 || row >= bitmap.height || column < 0 || column >= bitmap.width)
        return kImgBadArgument;
    std::uint8_t* p = bitmap.Row(row) + 3 * column;
    p[0] = ImgBlue(color);
    p[1] = ImgGreen(color);
    p[2] = ImgRed(color);
    return kImgSuccess;
}

// Turns the picture by `angle` hundredths of a degree, clockwise for a positive angle. With
// kImgRotateResize the bitmap grows to hold the whole turned picture (640 x 480 turned by 9000
// becomes 480 x 640); uncovered areas get `fill`. Only quarter turns (multiples of 9000) are
// taken, other angles answer kImgBadArgument; a quarter turn swaps the x and y resolution.
int ImgRotate(ImgBitmap& bitmap, int angle, unsigned flags, ImgColor fill);
// Exactly width x height afterwards; kImgResizeResample filters smoothly (Catmull-Rom),
// otherwise each pixel takes the source pixel under its centre.
int ImgResize(ImgBitmap& bitmap, int width, int height, unsigned flags);
// Only the rectangle is left; it must lie inside the bitmap and not be empty.
int ImgTrim(ImgBitmap& bitmap, int left, int top, int width, int height);
// Unsharp mask in place; a larger strength (200 to 900 in use) sharpens more: each value moves
// away from its blurred surroundings by strength / 1000 times the difference. 0 changes
// nothing; a negative strength answers kImgBadArgument.
int ImgSharpen(ImgBitmap& bitmap, int strength);

// Writes the picture to `fileName` as JPEG (kImgFormatJpeg; `qualityFactor` as the "Compression
// Factor" setting: larger compresses more) or BMP (kImgFormatBmp), 24 bits per pixel, with the
// bitmap's resolution. The file appears whole or not at all: a failed write leaves an existing
// file under that name untouched and no partial file behind. On failure `failure`, when given,
// receives why: the step that failed with the file it was working on and the system's reason
// ("cannot create /pictures/.Vistaro.JPG.k3x9q2: Permission denied"), or the status's text.
int ImgSave(std::string_view fileName, const ImgBitmap& bitmap, int format, int bitsPerPixel,
            int qualityFactor, unsigned flags, std::string* failure = nullptr);
// The JPEG quality (1 to 100) a "Compression Factor" stands for. The setting counts compression
// up from best quality: factor 10, the default, is quality 90. Factors of 99 and more give the
// lowest quality libjpeg takes, 1.
constexpr int ImgJpegQuality(int qualityFactor) { return 100 - std::clamp(qualityFactor, 0, 99); }
// The encoded file in memory, for ImgSave and its tests; empty on failure.
std::vector<std::uint8_t> ImgEncodeJpeg(const ImgBitmap& bitmap, int qualityFactor);
std::vector<std::uint8_t> ImgEncodeBmp(const ImgBitmap& bitmap);

// Puts the picture on the clipboard, with its resolution, through the toolkit.
int ImgCopyToClipboard(Toolkit& toolkit, const ImgBitmap& bitmap, unsigned flags);

// Draws the whole bitmap into `destination` of `target`, stretched to the rectangle's size;
// `target` is sized to hold the rectangle when it is smaller.
int ImgPaint(PaintedImage& target, const ImgBitmap& bitmap, Rect destination);

}  // namespace vistaro
