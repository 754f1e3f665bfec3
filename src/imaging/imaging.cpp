// The bitmap's storage and the geometric operations: conversion from the grabbed DIB, rows,
// quarter turns, trimming, the clipboard and painting. The filters live in img_filter.cpp and
// the files in img_save.cpp.
#include "imaging/imaging.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "imaging/img_internal.h"
#include "platform/toolkit.h"

namespace vistaro {

using img_detail::BottomUpPaddedRows;
using img_detail::Guarded;
using img_detail::kMaxSide;
using img_detail::Usable;

int ImgConvertFromDib(ImgBitmap& bitmap, const Dib& dib) {
    if (dib.width <= 0 || dib.height <= 0 || dib.width > kMaxSide) return kImgNoBitmap;
    const auto stride = static_cast<std::size_t>(dib.Stride());
    if (dib.bits.size() < stride * static_cast<std::size_t>(dib.height)) return kImgNoBitmap;
    return Guarded(kImgBadArgument, [&] {
        ImgBitmap copy;
        copy.width = dib.width;
        copy.height = dib.height;
        copy.xPixelsPerMeter = dib.xPixelsPerMeter;
        copy.yPixelsPerMeter = dib.yPixelsPerMeter;
        copy.pixels.resize(copy.RowBytes() * static_cast<std::size_t>(dib.height));
        // The DIB's last row in memory is the picture's top row; the padding stays behind.
        for (int y = 0; y < dib.height; ++y) {
            const std::uint8_t* source =
                dib.bits.data() + static_cast<std::size_t>(dib.height - 1 - y) * stride;
            std::memcpy(copy.Row(y), source, copy.RowBytes());
        }
        bitmap = std::move(copy);
        return int{kImgSuccess};
    });
}

void ImgFree(ImgBitmap& bitmap) { bitmap = ImgBitmap{}; }

int ImgGetRow(const ImgBitmap& bitmap, std::span<std::uint8_t> buffer, int row, std::size_t bytes) {
    if (!Usable(bitmap)) return kImgNoBitmap;
    if (row < 0 || row >= bitmap.height || bytes > bitmap.RowBytes() || bytes > buffer.size())
        return kImgBadArgument;
    if (bytes > 0) std::memcpy(buffer.data(), bitmap.Row(row), bytes);
    return kImgSuccess;
}

int ImgPutRow(ImgBitmap& bitmap, std::span<const std::uint8_t> buffer, int row, std::size_t bytes) {
    if (!Usable(bitmap)) return kImgNoBitmap;
    if (row < 0 || row >= bitmap.height || bytes > bitmap.RowBytes() || bytes > buffer.size())
        return kImgBadArgument;
    if (bytes > 0) std::memmove(bitmap.Row(row), buffer.data(), bytes);
    return kImgSuccess;
}

namespace {

// Quarter turns of the whole picture, in hundredths of a degree modulo a full turn.
enum class Turn { kNone, kClockwise, kHalf, kCounterClockwise };

bool TurnOf(int angle, Turn& turn) {
    if (angle % 9000 != 0) return false;
    switch (((angle / 9000) % 4 + 4) % 4) {
        case 0: turn = Turn::kNone; break;
        case 1: turn = Turn::kClockwise; break;
        case 2: turn = Turn::kHalf; break;
        default: turn = Turn::kCounterClockwise; break;
    }
    return true;
}

// The picture turned by a quarter: `source` is width x height, the result height x width.
// Clockwise, the source's top row becomes the right-hand column. Walks the source in tiles so
// both the reads and the column-wise writes stay in the cache.
std::vector<std::uint8_t> QuarterTurn(const ImgBitmap& source, bool clockwise) {
    const int w = source.width;
    const int h = source.height;
    const std::size_t outRow = static_cast<std::size_t>(h) * 3;  // the turned picture is h wide
    std::vector<std::uint8_t> out(outRow * static_cast<std::size_t>(w));
    constexpr int kTile = 32;
    for (int y0 = 0; y0 < h; y0 += kTile) {
        const int y1 = std::min(h, y0 + kTile);
        for (int x0 = 0; x0 < w; x0 += kTile) {
            const int x1 = std::min(w, x0 + kTile);
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* in = source.Row(y) + 3 * static_cast<std::size_t>(x0);
                // Source (x, y) goes to (h-1-y, x) clockwise and to (y, w-1-x) the other way.
                const std::size_t column =
                    clockwise ? static_cast<std::size_t>(h - 1 - y) : static_cast<std::size_t>(y);
                for (int x = x0; x < x1; ++x, in += 3) {
                    const std::size_t outY = clockwise ? static_cast<std::size_t>(x)
                                                       : static_cast<std::size_t>(w - 1 - x);
                    std::uint8_t* p = out.data() + outY * outRow + column * 3;
                    p[0] = in[0];
                    p[1] = in[1];
                    p[2] = in[2];
                }
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> HalfTurn(const ImgBitmap& source) {
    std::vector<std::uint8_t> out(source.RowBytes() * static_cast<std::size_t>(source.height));
    const std::size_t rowBytes = source.RowBytes();
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* in = source.Row(y);
        std::uint8_t* p =
            out.data() + static_cast<std::size_t>(source.height - 1 - y) * rowBytes + rowBytes - 3;
        for (int x = 0; x < source.width; ++x, in += 3, p -= 3) {
            p[0] = in[0];
            p[1] = in[1];
            p[2] = in[2];
        }
    }
    return out;
}

void FillBgr(std::uint8_t* p, std::size_t pixels, ImgColor fill) {
    for (std::size_t i = 0; i < pixels; ++i, p += 3) {
        p[0] = ImgBlue(fill);
        p[1] = ImgGreen(fill);
        p[2] = ImgRed(fill);
    }
}

}  // namespace

// Only quarter turns are supported (0, ±9000, ±18000, ±27000 and their multiples); any other
// angle answers kImgBadArgument, since the station turns its pictures only by quarters.
// Without kImgRotateResize the bitmap keeps its size and a quarter-turned picture is centred in
// it: what sticks out is cut off and what it does not cover gets `fill`.
int ImgRotate(ImgBitmap& bitmap, int angle, unsigned flags, ImgColor fill) {
    if (!Usable(bitmap)) return kImgNoBitmap;
    Turn turn;
    if (!TurnOf(angle, turn)) return kImgBadArgument;
    if (turn == Turn::kNone) return kImgSuccess;
    return Guarded(kImgBadArgument, [&] {
        if (turn == Turn::kHalf) {
            bitmap.pixels = HalfTurn(bitmap);
            return int{kImgSuccess};
        }
        std::vector<std::uint8_t> turned = QuarterTurn(bitmap, turn == Turn::kClockwise);
        const int turnedWidth = bitmap.height;
        const int turnedHeight = bitmap.width;
        if (flags & kImgRotateResize || turnedWidth == turnedHeight) {
            bitmap.pixels = std::move(turned);
            bitmap.width = turnedWidth;
            bitmap.height = turnedHeight;
        } else {
            // Centre the turned picture in the unchanged frame.
            const int offsetX = (bitmap.width - turnedWidth) / 2;
            const int offsetY = (bitmap.height - turnedHeight) / 2;
            std::vector<std::uint8_t> framed(bitmap.RowBytes() *
                                             static_cast<std::size_t>(bitmap.height));
            FillBgr(framed.data(), framed.size() / 3, fill);
            const int x0 = std::max(0, offsetX);
            const int x1 = std::min(bitmap.width, offsetX + turnedWidth);
            const int y0 = std::max(0, offsetY);
            const int y1 = std::min(bitmap.height, offsetY + turnedHeight);
            const std::size_t turnedRow = static_cast<std::size_t>(turnedWidth) * 3;
            for (int y = y0; y < y1; ++y)
                std::memcpy(
                    framed.data() + bitmap.RowBytes() * y + static_cast<std::size_t>(x0) * 3,
                    turned.data() + turnedRow * (y - offsetY) +
                        static_cast<std::size_t>(x0 - offsetX) * 3,
                    static_cast<std::size_t>(x1 - x0) * 3);
            bitmap.pixels = std::move(framed);
        }
        // A pixel's horizontal spacing becomes its vertical one when it is turned.
        std::swap(bitmap.xPixelsPerMeter, bitmap.yPixelsPerMeter);
        return int{kImgSuccess};
    });
}

int ImgTrim(ImgBitmap& bitmap, int left, int top, int width, int height) {
    if (!Usable(bitmap)) return kImgNoBitmap;
    // Compared by subtraction so that huge arguments cannot overflow into "inside".
    if (left < 0 || top < 0 || width <= 0 || height <= 0 || left > bitmap.width - width ||
        top > bitmap.height - height)
        return kImgBadArgument;
    if (width == bitmap.width && height == bitmap.height) return kImgSuccess;
    return Guarded(kImgBadArgument, [&] {
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
        std::vector<std::uint8_t> kept(rowBytes * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(kept.data() + rowBytes * y,
                        bitmap.Row(top + y) + static_cast<std::size_t>(left) * 3, rowBytes);
        bitmap.pixels = std::move(kept);
        bitmap.width = width;
        bitmap.height = height;
        return int{kImgSuccess};
    });
}

std::vector<std::uint8_t> img_detail::BottomUpPaddedRows(const ImgBitmap& bitmap) {
    const std::size_t stride = (bitmap.RowBytes() + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(bitmap.height), 0);
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(rows.data() + static_cast<std::size_t>(bitmap.height - 1 - y) * stride,
                    bitmap.Row(y), bitmap.RowBytes());
    return rows;
}

// The clipboard always receives the whole picture and replaces what it held, so
// kImgClipboardEmpty changes nothing.
int ImgCopyToClipboard(Toolkit& toolkit, const ImgBitmap& bitmap, unsigned /*flags*/) {
    if (!Usable(bitmap)) return kImgNoBitmap;
    return Guarded(kImgNoClipboard, [&] {
        ClipboardImage image;
        image.width = bitmap.width;
        image.height = bitmap.height;
        image.xPixelsPerMeter = bitmap.xPixelsPerMeter;
        image.yPixelsPerMeter = bitmap.yPixelsPerMeter;
        image.bgrBottomUp = BottomUpPaddedRows(bitmap);
        return toolkit.SetClipboardImage(image) ? int{kImgSuccess} : int{kImgNoClipboard};
    });
}

// The rectangle must not be empty and must start inside the picture's coordinates (x, y >= 0).
// Area the target gains around what it held is opaque black.
int ImgPaint(PaintedImage& target, const ImgBitmap& bitmap, Rect destination) {
    if (!Usable(bitmap)) return kImgNoBitmap;
    const Rect& d = destination;
    if (d.x < 0 || d.y < 0 || d.width <= 0 || d.height <= 0 || d.width > kMaxSide - d.x ||
        d.height > kMaxSide - d.y)
        return kImgBadArgument;
    if (target.width < 0 || target.height < 0 ||
        target.pixels.size() !=
            static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height))
        return kImgBadArgument;
    return Guarded(kImgBadArgument, [&] {
        const int needWidth = std::max(target.width, d.x + d.width);
        const int needHeight = std::max(target.height, d.y + d.height);
        if (needWidth != target.width || needHeight != target.height) {
            std::vector<std::uint32_t> grown(
                static_cast<std::size_t>(needWidth) * static_cast<std::size_t>(needHeight),
                0xFF000000u);
            for (int y = 0; y < target.height; ++y)
                std::copy_n(target.pixels.begin() + static_cast<std::ptrdiff_t>(y) * target.width,
                            target.width,
                            grown.begin() + static_cast<std::ptrdiff_t>(y) * needWidth);
            target.pixels = std::move(grown);
            target.width = needWidth;
            target.height = needHeight;
        }
        // Nearest neighbour: the source column of each destination column, worked out once.
        std::vector<int> sourceX(static_cast<std::size_t>(d.width));
        for (int x = 0; x < d.width; ++x)
            sourceX[x] = static_cast<int>((2 * std::int64_t{x} + 1) * bitmap.width /
                                          (2 * std::int64_t{d.width}));
        for (int y = 0; y < d.height; ++y) {
            const int sy = static_cast<int>((2 * std::int64_t{y} + 1) * bitmap.height /
                                            (2 * std::int64_t{d.height}));
            const std::uint8_t* in = bitmap.Row(sy);
            std::uint32_t* out =
                target.pixels.data() + static_cast<std::size_t>(d.y + y) * target.width + d.x;
            for (int x = 0; x < d.width; ++x) {
                const std::uint8_t* p = in + 3 * static_cast<std::size_t>(sourceX[x]);
                out[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
            }
        }
        return int{kImgSuccess};
    });
}

}  // namespace vistaro
