// Small pictures for the imaging tests, built pixel by pixel so an expected layout can be
// written down as a grid of colours.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "imaging/imaging.h"

namespace vistaro::test {

// A width x height bitmap whose pixel at column x, row y is colour(x, y).
inline ImgBitmap MakeBitmap(int width, int height,
                            const std::function<ImgColor(int x, int y)>& colour, int xPpm = 3782,
                            int yPpm = 3782) {
    ImgBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.xPixelsPerMeter = xPpm;
    bitmap.yPixelsPerMeter = yPpm;
    bitmap.pixels.resize(bitmap.RowBytes() * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ImgPutPixel(bitmap, y, x, colour(x, y));
    return bitmap;
}

inline ImgBitmap Flat(int width, int height, ImgColor colour) {
    return MakeBitmap(width, height, [colour](int, int) { return colour; });
}

// A picture made of letters, one per pixel and row by row, each letter a distinct colour, so
// a turned or cut picture reads back as letters: {"ABC", "DEF"} is 3 x 2.
inline ImgColor LetterColour(char letter) {
    const auto n = static_cast<std::uint8_t>(letter);
    return ImgRgb(n, static_cast<std::uint8_t>(255 - n), static_cast<std::uint8_t>(n * 3));
}

inline ImgBitmap FromLetters(const std::vector<std::string>& rows) {
    return MakeBitmap(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
                      [&](int x, int y) { return LetterColour(rows[y][x]); });
}

// The picture as letters again; a pixel no letter stands for reads as '?'.
inline std::vector<std::string> ToLetters(const ImgBitmap& bitmap) {
    std::vector<std::string> rows;
    for (int y = 0; y < bitmap.height; ++y) {
        std::string row;
        for (int x = 0; x < bitmap.width; ++x) {
            char found = '?';
            for (char c = '!'; c <= '~'; ++c)
                if (ImgGetPixel(bitmap, y, x) == LetterColour(c)) found = c;
            row.push_back(found);
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace vistaro::test
