// The clipboard's CF_DIB form: what the Windows station puts there, and what a host reads back.
#include "frontend/win32/clipboard_dib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace vistaro::win32 {
namespace {

// A picture whose every byte tells where it is, with an odd width so that each row carries a
// byte of padding (3 x 3 = 9 bytes, stride 12); padding stays 0, as ClipboardImage holds it.
ClipboardImage Numbered(int width, int height, int xPpm = 3782, int yPpm = 3782) {
    ClipboardImage image;
    image.width = width;
    image.height = height;
    image.xPixelsPerMeter = xPpm;
    image.yPixelsPerMeter = yPpm;
    const int stride = (3 * width + 3) & ~3;
    image.bgrBottomUp.assign(static_cast<std::size_t>(stride) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 3 * width; ++x)
            image.bgrBottomUp[static_cast<std::size_t>(y) * stride + x] =
                static_cast<std::uint8_t>(1 + 16 * y + x);
    return image;
}

void ExpectSamePicture(const ClipboardImage& got, const ClipboardImage& want) {
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.xPixelsPerMeter, want.xPixelsPerMeter);
    EXPECT_EQ(got.yPixelsPerMeter, want.yPixelsPerMeter);
    EXPECT_EQ(got.bgrBottomUp, want.bgrBottomUp);
}

void PutLe32(std::vector<std::uint8_t>& dib, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) dib[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(ClipboardDib, TheHeaderIsBitmapInfoHeaderFieldByField) {
    // 2 x 2 at 96 x 120 DPI as the station states them (96 x 39.4 and 120 x 39.4, truncated).
    ClipboardImage image = Numbered(2, 2, 3782, 4728);
    const std::vector<std::uint8_t> dib = PackedDibOf(image);
    const std::vector<std::uint8_t> header = {
        0x28, 0x00, 0x00, 0x00,  // biSize 40
        0x02, 0x00, 0x00, 0x00,  // biWidth 2
        0x02, 0x00, 0x00, 0x00,  // biHeight 2: positive, rows bottom-up
        0x01, 0x00,              // biPlanes 1
        0x18, 0x00,              // biBitCount 24
        0x00, 0x00, 0x00, 0x00,  // biCompression BI_RGB
        0x10, 0x00, 0x00, 0x00,  // biSizeImage 16: two rows of 6 bytes padded to 8
        0xC6, 0x0E, 0x00, 0x00,  // biXPelsPerMeter 3782
        0x78, 0x12, 0x00, 0x00,  // biYPelsPerMeter 4728
        0x00, 0x00, 0x00, 0x00,  // biClrUsed
        0x00, 0x00, 0x00, 0x00,  // biClrImportant
    };
    ASSERT_EQ(dib.size(), header.size() + 16);
    EXPECT_EQ(std::vector<std::uint8_t>(dib.begin(), dib.begin() + 40), header);
    // The rows follow as they are, padding and all.
    EXPECT_EQ(std::vector<std::uint8_t>(dib.begin() + 40, dib.end()), image.bgrBottomUp);
}

TEST(ClipboardDib, RoundTripsWhateverTheClipboardAddsOrTheWriterOrdersRowsBy) {
    const ClipboardImage image = Numbered(3, 4);
    const std::vector<std::uint8_t> dib = PackedDibOf(image);
    ASSERT_EQ(dib.size(), 40u + 4 * 12);

    const std::optional<ClipboardImage> back = ImageOfPackedDib(dib);
    ASSERT_TRUE(back.has_value());
    ExpectSamePicture(*back, image);

    // The clipboard rounds its blocks up: bytes after the last row are not the picture's.
    std::vector<std::uint8_t> rounded = dib;
    rounded.resize(rounded.size() + 13, 0xEE);
    ASSERT_TRUE(ImageOfPackedDib(rounded).has_value());
    ExpectSamePicture(*ImageOfPackedDib(rounded), image);

    // A top-down DIB, as other programs write them: the same picture with its rows the other
    // way round, the padding filled with junk that must not come through, and biSizeImage 0
    // (allowed for BI_RGB).
    std::vector<std::uint8_t> topDown(dib.begin(), dib.begin() + 40);
    PutLe32(topDown, 8, static_cast<std::uint32_t>(-4));
    PutLe32(topDown, 20, 0);
    for (int row = 3; row >= 0; --row) {
        const auto begin = dib.begin() + 40 + 12 * row;
        topDown.insert(topDown.end(), begin, begin + 9);
        topDown.insert(topDown.end(), 3, 0xAB);
    }
    ASSERT_TRUE(ImageOfPackedDib(topDown).has_value());
    ExpectSamePicture(*ImageOfPackedDib(topDown), image);

    // A 24-bit DIB may carry a colour table (biClrUsed entries of 4 bytes) before its rows.
    std::vector<std::uint8_t> withTable(dib.begin(), dib.begin() + 40);
    PutLe32(withTable, 32, 2);
    withTable.insert(withTable.end(), 8, 0x55);
    withTable.insert(withTable.end(), dib.begin() + 40, dib.end());
    ASSERT_TRUE(ImageOfPackedDib(withTable).has_value());
    ExpectSamePicture(*ImageOfPackedDib(withTable), image);

    // A later header (BITMAPV5HEADER, 124 bytes) extends this one: the rows come after it.
    std::vector<std::uint8_t> v5(dib.begin(), dib.begin() + 40);
    PutLe32(v5, 0, 124);
    v5.insert(v5.end(), 124 - 40, 0);
    v5.insert(v5.end(), dib.begin() + 40, dib.end());
    ASSERT_TRUE(ImageOfPackedDib(v5).has_value());
    ExpectSamePicture(*ImageOfPackedDib(v5), image);
}

TEST(ClipboardDib, APictureThatIsNotWholeGivesNoDib) {
    struct Case {
        const char* what;
        std::function<void(ClipboardImage&)> change;
    };
    const Case cases[] = {
        {"no width", [](ClipboardImage& i) { i.width = 0; }},
        {"negative width", [](ClipboardImage& i) { i.width = -3; }},
        {"no height", [](ClipboardImage& i) { i.height = 0; }},
        {"negative height", [](ClipboardImage& i) { i.height = -4; }},
        {"the last row a byte short", [](ClipboardImage& i) { i.bgrBottomUp.pop_back(); }},
        {"no rows at all", [](ClipboardImage& i) { i.bgrBottomUp.clear(); }},
        {"a byte more than its rows", [](ClipboardImage& i) { i.bgrBottomUp.push_back(0); }},
        {"rows left unpadded", [](ClipboardImage& i) { i.bgrBottomUp.resize(9 * 4); }},
        {"more than a DWORD counts",
         [](ClipboardImage& i) {
             i.width = std::numeric_limits<int>::max();
             i.height = std::numeric_limits<int>::max();
         }},
    };
    for (const Case& c : cases) {
        ClipboardImage image = Numbered(3, 4);
        c.change(image);
        EXPECT_TRUE(PackedDibOf(image).empty()) << c.what;
    }
}

TEST(ClipboardDib, WhatIsNotAWholeUncompressed24BitDibIsRefused) {
    const std::vector<std::uint8_t> good = PackedDibOf(Numbered(3, 4));
    ASSERT_TRUE(ImageOfPackedDib(good).has_value());
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> change;
    };
    const auto field = [](std::size_t at, std::uint32_t value) {
        return [at, value](std::vector<std::uint8_t>& dib) { PutLe32(dib, at, value); };
    };
    const auto word = [](std::size_t at, std::uint16_t value) {
        return [at, value](std::vector<std::uint8_t>& dib) {
            dib[at] = static_cast<std::uint8_t>(value);
            dib[at + 1] = static_cast<std::uint8_t>(value >> 8);
        };
    };
    const Case cases[] = {
        {"nothing at all", [](std::vector<std::uint8_t>& d) { d.clear(); }},
        {"the header cut short", [](std::vector<std::uint8_t>& d) { d.resize(39); }},
        {"a BITMAPCOREHEADER", field(0, 12)},
        {"a header larger than the block", field(0, 1000)},
        {"no width", field(4, 0)},
        {"a negative width", field(4, static_cast<std::uint32_t>(-3))},
        {"no height", field(8, 0)},
        {"the lowest height, which has no positive twin", field(8, 0x80000000u)},
        {"two planes", word(12, 2)},
        {"32 bits per pixel", word(14, 32)},
        {"8 bits per pixel", word(14, 8)},
        {"run-length coded (BI_RLE8)", field(16, 1)},
        {"bit fields (BI_BITFIELDS)", field(16, 3)},
        {"JPEG inside (BI_JPEG)", field(16, 4)},
        {"the last row a byte short", [](std::vector<std::uint8_t>& d) { d.pop_back(); }},
        {"only the header", [](std::vector<std::uint8_t>& d) { d.resize(40); }},
        {"a top-down DIB a row short",
         [](std::vector<std::uint8_t>& d) { PutLe32(d, 8, static_cast<std::uint32_t>(-5)); }},
        {"a taller picture than its rows", field(8, 5)},
        {"a colour table that pushes the rows past the end", field(32, 1)},
        {"a colour table beyond any block", field(32, 0xFFFFFFFFu)},
        {"the widest picture", field(4, 0x7FFFFFFFu)},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> dib = good;
        c.change(dib);
        EXPECT_FALSE(ImageOfPackedDib(dib).has_value()) << c.what;
    }
}

}  // namespace
}  // namespace vistaro::win32
