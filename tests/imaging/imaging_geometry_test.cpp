// The bitmap's storage and layout: conversion from the grabbed DIB, rows, quarter turns,
// trimming, the clipboard copy and painting into a window picture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "bitmap_fixtures.h"
#include "imaging/imaging.h"
#include "testing/fake_toolkit.h"
#include "testing/virtual_clock.h"

namespace vistaro {
namespace {

using test::FromLetters;
using test::LetterColour;
using test::MakeBitmap;
using test::ToLetters;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Letters = std::vector<std::string>;

// --- conversion from the DIB ---

// 5 pixels wide: 15 bytes of pixels and one byte of padding per row, which must not leak in.
TEST(ImgConvertFromDib, FlipsRowsAndDropsPadding) {
    // Fills a small DIB with recognisable bytes, converts it, then checks size, resolution and
    // each row against the place in DIB memory it must come from.
    Dib dib;
    dib.Create(5, 3, 2835, 3937);
    // 5 pixels take 15 bytes, rounded up to the next multiple of 4. The offsets below are written
    // for a stride of 16, so the test stops here if that does not hold.
    ASSERT_EQ(dib.Stride(), 16);
    // Each byte holds its own offset, 0 to 47, so an expected value below also names the source
    // byte.
    for (std::size_t i = 0; i < dib.bits.size(); ++i) dib.bits[i] = static_cast<std::uint8_t>(i);
    // 0xEE is 238, above any offset in the buffer, so a padding byte copied by mistake cannot pass
    // for a pixel byte.
    for (int row = 0; row < 3; ++row) dib.bits[row * 16 + 15] = 0xEE;  // the padding

    // The destination already holds a picture of another size and resolution, so the conversion
    // has to replace all of it.
    ImgBitmap bitmap = test::Flat(2, 2, 0);
    ASSERT_EQ(ImgConvertFromDib(bitmap, dib), kImgSuccess);

    EXPECT_EQ(bitmap.width, 5);
    EXPECT_EQ(bitmap.height, 3);
    EXPECT_EQ(bitmap.xPixelsPerMeter, 2835);
    EXPECT_EQ(bitmap.yPixelsPerMeter, 3937);
    // 5 x 3 pixels of 3 bytes: the bitmap's rows follow each other without padding.
    ASSERT_EQ(bitmap.pixels.size(), 45u);
    // The first row in the DIB's memory is the bottom of the picture.
    EXPECT_THAT(std::vector<std::uint8_t>(bitmap.Row(2), bitmap.Row(2) + 15),
                ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14));
    // The top row is the third in DIB memory and starts at 2 * 16 = 32. Its last pixel byte is 46,
    // and 47 is padding.
    EXPECT_THAT(std::vector<std::uint8_t>(bitmap.Row(0), bitmap.Row(0) + 15),
                ElementsAre(32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46));
    // The same y is used on both sides, so Dib::At has to count rows from the top, although memory
    // runs from the bottom. It points at B, G, R, hence the indexes 2, 1, 0 for ImgRgb.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(ImgGetPixel(bitmap, y, x),
                      ImgRgb(dib.At(x, y)[2], dib.At(x, y)[1], dib.At(x, y)[0]));
}

TEST(ImgConvertFromDib, RefusesDibWithoutPixelsAndKeepsBitmap) {
    const ImgBitmap before = FromLetters({"AB"});
    Dib empty;
    Dib truncated;
    truncated.Create(4, 4, 0, 0);
    // One byte short of 4 rows of 12 bytes: the dimensions look valid, and only a check of the
    // buffer's size can find the last row incomplete.
    truncated.bits.resize(truncated.bits.size() - 1);
    for (const Dib* dib : {&empty, &truncated}) {
        // A fresh copy for each DIB, so a change made by one refusal cannot hide behind the next.
        ImgBitmap bitmap = before;
        EXPECT_EQ(ImgConvertFromDib(bitmap, *dib), kImgNoBitmap);
        EXPECT_EQ(bitmap.pixels, before.pixels);
        EXPECT_EQ(bitmap.width, before.width);
    }
}

TEST(ImgFree, LeavesAnEmptyBitmapTheOperationsRefuse) {
    ImgBitmap bitmap = FromLetters({"AB"});
    ImgFree(bitmap);
    EXPECT_FALSE(bitmap.Allocated());
    EXPECT_TRUE(bitmap.pixels.empty());
    // The arguments here and below would suit the 2 x 1 picture that was freed, so kImgNoBitmap
    // can only come from the absence of pixels.
    EXPECT_EQ(ImgRotate(bitmap, 9000, kImgRotateResize, 0), kImgNoBitmap);
    EXPECT_EQ(ImgResize(bitmap, 4, 4, 0), kImgNoBitmap);
    EXPECT_EQ(ImgTrim(bitmap, 0, 0, 1, 1), kImgNoBitmap);
    EXPECT_EQ(ImgSharpen(bitmap, 600), kImgNoBitmap);
    // Left uninitialised: ImgPutRow has to refuse before it reads any of it.
    std::uint8_t row[6];
    EXPECT_EQ(ImgGetRow(bitmap, row, 0, 6), kImgNoBitmap);
    EXPECT_EQ(ImgPutRow(bitmap, row, 0, 6), kImgNoBitmap);
}

// --- rows ---

TEST(ImgRows, PutThenGetRoundTripsAndPartialRowsTouchOnlyTheirBytes) {
    ImgBitmap bitmap = FromLetters({"ABC", "DEF"});
    const std::vector<std::uint8_t> fresh = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(ImgPutRow(bitmap, fresh, 1, 9), kImgSuccess);
    std::vector<std::uint8_t> read(9);
    ASSERT_EQ(ImgGetRow(bitmap, read, 1, 9), kImgSuccess);
    EXPECT_EQ(read, fresh);
    // Writing row 1 must leave row 0 alone.
    EXPECT_EQ(ToLetters(bitmap)[0], "ABC");

    // Four bytes: the first pixel and the blue of the second.
    const std::vector<std::uint8_t> part = {9, 9, 9, 9};
    ASSERT_EQ(ImgPutRow(bitmap, part, 1, 4), kImgSuccess);
    // Reading the full row shows bytes 4 to 8 still holding 5 to 9 from the first write, so the
    // second pixel is now part new, part old.
    ASSERT_EQ(ImgGetRow(bitmap, read, 1, 9), kImgSuccess);
    EXPECT_THAT(read, ElementsAre(9, 9, 9, 9, 5, 6, 7, 8, 9));
}

TEST(ImgRows, RefuseRowsAndByteCountsOutsideWithoutChange) {
    struct Case {
        int row;
        std::size_t bytes;
        std::size_t buffer;
    };
    // The picture has rows 0 and 1 of 9 bytes each. Each case breaks one limit only: in the fourth
    // the 12-byte buffer could take 10 bytes but the row has 9, and in the last the row has 9 but
    // the buffer holds 8.
    for (const Case c : {Case{-1, 9, 9}, Case{2, 9, 9}, Case{INT_MIN, 3, 9},
                         Case{0, 10, 12},   // more than the row holds
                         Case{0, 9, 8}}) {  // more than the buffer holds
        ImgBitmap bitmap = FromLetters({"ABC", "DEF"});
        const auto before = bitmap.pixels;
        // The fill value shows whether a refused read wrote anything before it gave up.
        std::vector<std::uint8_t> buffer(c.buffer, 0x55);
        EXPECT_EQ(ImgGetRow(bitmap, buffer, c.row, c.bytes), kImgBadArgument) << c.row;
        EXPECT_EQ(buffer, std::vector<std::uint8_t>(c.buffer, 0x55));
        EXPECT_EQ(ImgPutRow(bitmap, buffer, c.row, c.bytes), kImgBadArgument) << c.row;
        EXPECT_EQ(bitmap.pixels, before);
    }
}

TEST(ImgPixels, OutsideReadsZeroAndWritesNothing) {
    ImgBitmap bitmap = FromLetters({"AB", "CD"});
    const auto before = bitmap.pixels;
    // One step outside the 2 x 2 picture on each of its four sides. A read has no status to return
    // and gives 0, while a write reports the bad argument.
    for (const auto& [row, column] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        EXPECT_EQ(ImgGetPixel(bitmap, row, column), 0u);
        EXPECT_EQ(ImgPutPixel(bitmap, row, column, ImgRgb(1, 2, 3)), kImgBadArgument);
    }
    EXPECT_EQ(bitmap.pixels, before);
    ASSERT_EQ(ImgPutPixel(bitmap, 1, 0, ImgRgb(10, 20, 30)), kImgSuccess);
    EXPECT_THAT(std::vector<std::uint8_t>(bitmap.Row(1), bitmap.Row(1) + 3),
                ElementsAre(30, 20, 10));  // stored B G R
}

// --- quarter turns ---

TEST(ImgRotate, QuarterTurnsGiveTheExactLayout) {
    struct Case {
        int angle;
        Letters expected;
        bool swapsResolution;
    };
    // A B C       clockwise: the top row becomes the right-hand column
    // D E F
    for (const Case& c :
         {Case{9000, {"DA", "EB", "FC"}, true}, Case{-27000, {"DA", "EB", "FC"}, true},
          Case{-9000, {"CF", "BE", "AD"}, true}, Case{27000, {"CF", "BE", "AD"}, true},
          Case{18000, {"FED", "CBA"}, false}, Case{-18000, {"FED", "CBA"}, false},
          Case{0, {"ABC", "DEF"}, false}, Case{36000, {"ABC", "DEF"}, false}}) {
        // Angles are in hundredths of a degree, positive clockwise, and equivalent turns such as
        // 9000 and -27000 must give the same layout.
        ImgBitmap bitmap = FromLetters({"ABC", "DEF"});
        // Unequal resolutions make the swap visible: after a quarter turn the old vertical axis is
        // the horizontal one, so 3000 x 4000 becomes 4000 x 3000. A half turn keeps them in place.
        bitmap.xPixelsPerMeter = 3000;
        bitmap.yPixelsPerMeter = 4000;
        ASSERT_EQ(ImgRotate(bitmap, c.angle, kImgRotateResize, 0), kImgSuccess) << c.angle;
        EXPECT_EQ(ToLetters(bitmap), c.expected) << c.angle;
        EXPECT_EQ(bitmap.xPixelsPerMeter, c.swapsResolution ? 4000 : 3000) << c.angle;
        EXPECT_EQ(bitmap.yPixelsPerMeter, c.swapsResolution ? 3000 : 4000) << c.angle;
    }
}

TEST(ImgRotate, FourClockwiseTurnsOfAStationSizedPictureRestoreIt) {
    const ImgBitmap original = MakeBitmap(640, 480, [](int x, int y) {
        return ImgRgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                      static_cast<std::uint8_t>(x ^ y));
    });
    ImgBitmap bitmap = original;
    ASSERT_EQ(ImgRotate(bitmap, 9000, kImgRotateResize, 0), kImgSuccess);
    EXPECT_EQ(bitmap.width, 480);
    EXPECT_EQ(bitmap.height, 640);
    // A clockwise turn moves column x, row y to column height - 1 - y, row x, so the corner at 0,
    // 0 lands in column 480 - 1 = 479.
    EXPECT_EQ(ImgGetPixel(bitmap, 0, 479), ImgGetPixel(original, 0, 0));  // top-left to top-right
    for (int turn = 0; turn < 3; ++turn) ASSERT_EQ(ImgRotate(bitmap, 9000, kImgRotateResize, 0), 1);
    EXPECT_EQ(bitmap.width, 640);
    EXPECT_EQ(bitmap.pixels, original.pixels);
}

// Without kImgRotateResize the frame keeps its size: the turned picture sits centred in it,
// cut where it sticks out and filled where it does not reach.
TEST(ImgRotate, WithoutResizeTheTurnedPictureIsCentredInTheSameFrame) {
    // Turned clockwise the picture is 2 x 4, with rows EA, FB, GC, HD. Centred in the 4 x 2 frame
    // it starts at column (4 - 2) / 2 = 1 and row (2 - 4) / 2 = -1, so EA and HD are cut off and
    // one column on either side is filled.
    ImgBitmap bitmap = FromLetters({"ABCD", "EFGH"});
    // The fill is itself a letter colour, so ToLetters reads it back as '.' and not as '?'.
    ASSERT_EQ(ImgRotate(bitmap, 9000, 0, LetterColour('.')), kImgSuccess);
    EXPECT_EQ(ToLetters(bitmap), (Letters{".FB.", ".GC."}));
}

TEST(ImgRotate, RefusesAnglesOtherThanQuarterTurnsWithoutChange) {
    // 8999 and 9001 show that a near miss is not rounded to the nearest quarter turn.
    for (const int angle : {1, 4500, 8999, 9001, -13500, INT_MAX}) {
        ImgBitmap bitmap = FromLetters({"ABC", "DEF"});
        EXPECT_EQ(ImgRotate(bitmap, angle, kImgRotateResize, 0), kImgBadArgument) << angle;
        EXPECT_EQ(ToLetters(bitmap), (Letters{"ABC", "DEF"}));
    }
}

// --- trimming ---

TEST(ImgTrim, KeepsExactlyTheRectangle) {
    ImgBitmap bitmap = FromLetters({"ABCDE", "FGHIJ", "KLMNO", "PQRST"});
    bitmap.xPixelsPerMeter = 1234;
    // The arguments are left, top, width, height: columns 1 to 3 of rows 2 and 3.
    ASSERT_EQ(ImgTrim(bitmap, 1, 2, 3, 2), kImgSuccess);
    EXPECT_EQ(ToLetters(bitmap), (Letters{"LMN", "QRS"}));
    EXPECT_EQ(bitmap.pixels.size(), 18u);
    EXPECT_EQ(bitmap.xPixelsPerMeter, 1234);

    // This trim and the next work on the result of the one before. A rectangle that ends exactly
    // at the right and bottom edges is still inside.
    ASSERT_EQ(ImgTrim(bitmap, 0, 0, 3, 2), kImgSuccess);  // the whole picture
    EXPECT_EQ(ToLetters(bitmap), (Letters{"LMN", "QRS"}));
    ASSERT_EQ(ImgTrim(bitmap, 2, 1, 1, 1), kImgSuccess);  // the bottom-right corner
    EXPECT_EQ(ToLetters(bitmap), (Letters{"S"}));
}

TEST(ImgTrim, RefusesEmptyNegativeOrOutsideRectanglesWithoutChange) {
    struct Case {
        int left, top, width, height;
    };
    // Cases such as 1 + 3 = 4 columns of 3 stick out by one. In the three with INT_MAX, left +
    // width or top + height does not fit an int, so the bounds check cannot rely on that plain
    // sum.
    for (const Case c :
         {Case{0, 0, 0, 2}, Case{0, 0, 3, 0}, Case{0, 0, -1, 2}, Case{-1, 0, 2, 2},
          Case{0, -1, 2, 2}, Case{1, 0, 3, 2}, Case{0, 1, 3, 2}, Case{3, 0, 1, 1}, Case{0, 0, 4, 2},
          Case{INT_MAX, 0, 1, 1}, Case{1, 0, INT_MAX, 1}, Case{0, 1, 1, INT_MAX}}) {
        ImgBitmap bitmap = FromLetters({"ABC", "DEF"});
        EXPECT_EQ(ImgTrim(bitmap, c.left, c.top, c.width, c.height), kImgBadArgument)
            << c.left << "," << c.top << " " << c.width << "x" << c.height;
        EXPECT_EQ(ToLetters(bitmap), (Letters{"ABC", "DEF"}));
    }
}

// --- clipboard ---

TEST(ImgCopyToClipboard, HandsOverBottomUpPaddedRowsWithResolution) {
    // Declared before the toolkit that is built on it, so it is destroyed after it.
    VirtualClock clock;
    FakeToolkit toolkit(clock);
    // Red is 10 * y + x, which makes each pixel unique: 0 to 4 in the top row, 10 to 14 in the
    // bottom one. The two resolutions differ so that an exchange of them would show.
    ImgBitmap bitmap = MakeBitmap(
        5, 2, [](int x, int y) { return ImgRgb(static_cast<std::uint8_t>(10 * y + x), 0, 0); },
        2835, 3780);
    ASSERT_EQ(ImgCopyToClipboard(toolkit, bitmap, kImgClipboardEmpty), kImgSuccess);

    ASSERT_EQ(toolkit.Clipboard().size(), 1u);
    const ClipboardImage& image = toolkit.Clipboard()[0];
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.xPixelsPerMeter, 2835);
    EXPECT_EQ(image.yPixelsPerMeter, 3780);
    // Bottom row (red 10..14) first, each row 15 bytes of B G R and one byte of padding.
    EXPECT_THAT(image.bgrBottomUp, ElementsAreArray<std::uint8_t>(
                                       {0, 0, 10, 0, 0, 11, 0, 0, 12, 0, 0, 13, 0, 0, 14, 0,
                                        0, 0, 0,  0, 0, 1,  0, 0, 2,  0, 0, 3,  0, 0, 4,  0}));
}

TEST(ImgCopyToClipboard, ReportsARefusingClipboardAndAnEmptyBitmap) {
    VirtualClock clock;
    FakeToolkit toolkit(clock);
    toolkit.SetClipboardFails(true);
    // The bitmap is valid here, so only the clipboard can be the cause. The next call reverses
    // this, with a working clipboard and no pixels.
    EXPECT_EQ(ImgCopyToClipboard(toolkit, FromLetters({"AB"}), 0), kImgNoClipboard);
    toolkit.SetClipboardFails(false);
    EXPECT_EQ(ImgCopyToClipboard(toolkit, ImgBitmap{}, 0), kImgNoBitmap);
    // Neither failure may leave an image behind.
    EXPECT_TRUE(toolkit.Clipboard().empty());
}

// --- painting ---

TEST(ImgPaint, GrowsTheTargetAndDrawsOneToOne) {
    PaintedImage target;
    const ImgBitmap bitmap = MakeBitmap(2, 2, [](int x, int y) {
        return ImgRgb(static_cast<std::uint8_t>(0x10 * (x + 1)), static_cast<std::uint8_t>(y),
                      0xAB);
    });
    // The rectangle is left, top, width, height. The empty target has to grow to its far edges, 1
    // + 2 = 3 columns and 2 + 2 = 4 rows.
    ASSERT_EQ(ImgPaint(target, bitmap, Rect{1, 2, 2, 2}), kImgSuccess);
    EXPECT_EQ(target.width, 3);
    EXPECT_EQ(target.height, 4);
    ASSERT_EQ(target.pixels.size(), 12u);
    // The index is row * width + column, so this is column 1, row 2, where the bitmap's top-left
    // pixel lands. Painted pixels are 0xAARRGGBB with full alpha.
    EXPECT_EQ(target.pixels[2 * 3 + 1], 0xFF1000ABu);
    EXPECT_EQ(target.pixels[2 * 3 + 2], 0xFF2000ABu);
    EXPECT_EQ(target.pixels[3 * 3 + 2], 0xFF2001ABu);
    EXPECT_EQ(target.pixels[0], 0xFF000000u);  // grown area: opaque black
}

TEST(ImgPaint, KeepsWhatTheTargetHoldsOutsideTheRectangle) {
    PaintedImage target{4, 3, std::vector<std::uint32_t>(12, 0xFF123456u)};
    // Columns 3 and 4 are painted, so the width grows to 3 + 2 = 5, while the height stays 3
    // because the rectangle ends above it. The single source pixel is stretched over both columns.
    ASSERT_EQ(ImgPaint(target, FromLetters({"A"}), Rect{3, 0, 2, 1}), kImgSuccess);
    EXPECT_EQ(target.width, 5);  // grown to the right only
    EXPECT_EQ(target.height, 3);
    // The shifts bind tighter than the ors. For 'A', 65, the channels are 65, 190 and 195, which
    // gives 0xFF41BEC3.
    const std::uint32_t a = 0xFF000000u | ImgRed(LetterColour('A')) << 16 |
                            ImgGreen(LetterColour('A')) << 8 | ImgBlue(LetterColour('A'));
    // With rows now 5 long, old pixels have to move: the first of row 1 goes from index 4 to 5.
    // The new column is opaque black wherever the rectangle does not cover it.
    EXPECT_THAT(target.pixels,
                ElementsAre(0xFF123456u, 0xFF123456u, 0xFF123456u, a, a,  //
                            0xFF123456u, 0xFF123456u, 0xFF123456u, 0xFF123456u, 0xFF000000u,
                            0xFF123456u, 0xFF123456u, 0xFF123456u, 0xFF123456u, 0xFF000000u));
}

TEST(ImgPaint, StretchesToTheRectangle) {
    PaintedImage target;
    ASSERT_EQ(ImgPaint(target, FromLetters({"AB", "CD"}), Rect{0, 0, 4, 4}), kImgSuccess);
    // ToLetters reads only an ImgBitmap, so the painted pixels are copied back into one first.
    ImgBitmap back = test::Flat(4, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The narrowing casts below keep the low 8 bits of each shifted value, which also
            // drops the alpha.
            const std::uint32_t p = target.pixels[y * 4 + x];
            ImgPutPixel(back, y, x,
                        ImgRgb(static_cast<std::uint8_t>(p >> 16),
                               static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)));
        }
    // Each source pixel becomes a 2 x 2 block. Painting repeats pixels and does not blend them, or
    // the letters at the seams would differ.
    EXPECT_EQ(ToLetters(back), (Letters{"AABB", "AABB", "CCDD", "CCDD"}));
}

TEST(ImgPaint, RefusesEmptyRectanglesAndBitmaps) {
    PaintedImage target;
    EXPECT_EQ(ImgPaint(target, ImgBitmap{}, Rect{0, 0, 2, 2}), kImgNoBitmap);
    EXPECT_EQ(ImgPaint(target, FromLetters({"A"}), Rect{0, 0, 0, 2}), kImgBadArgument);
    // A rectangle that starts left of the target is refused whole, not clipped to the column that
    // would fit.
    EXPECT_EQ(ImgPaint(target, FromLetters({"A"}), Rect{-1, 0, 2, 2}), kImgBadArgument);
    // The refusals have to come before the target is grown.
    EXPECT_EQ(target.width, 0);
    EXPECT_TRUE(target.pixels.empty());
}

}  // namespace
}  // namespace vistaro
