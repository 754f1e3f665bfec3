// Finishing a still as plain work on a bitmap: the cut (turned or not, at the frame offset,
// kept inside the bitmap), the field extraction of a flash frame, sharpening by setting, the
// whole finishing by camera type, and colour correction from the pristine copy.
#include "imaging/still_finishing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/bitmap_fixtures.h"

namespace vistaro {
namespace {

using test::FromLetters;
using test::MakeBitmap;
using test::ToLetters;
using Letters = std::vector<std::string>;

// A frame whose every pixel names its own place: the colour is y * width + x.
ImgBitmap Places(int width, int height) {
    return MakeBitmap(width, height, [width](int x, int y) {
        const int n = y * width + x;
        return ImgRgb(static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                      static_cast<std::uint8_t>(n));
    });
}

// The frame place a pixel of a cut came from.
Point PlaceOf(const ImgBitmap& picture, int row, int column, int frameWidth) {
    const ImgColor c = ImgGetPixel(picture, row, column);
    const int n = ImgRed(c) << 16 | ImgGreen(c) << 8 | ImgBlue(c);
    return {n % frameWidth, n / frameWidth};
}

TEST(CutStill, TheCropComesFromItsPlaceInTheFrame) {
    struct Case {
        int frameWidth, offset, rotation, cropWidth, cropHeight;
        Point topLeft, bottomRight;  // the frame places of the cut's corners
    };
    // Clockwise, the turned picture's (x, y) is the frame's (y, 479 - x); counter-clockwise
    // it is the frame's (719 - y, x).
    // clang-format off
    const Case cases[] = {
        {720, 40, 0, 640, 480, { 40,   0}, {679, 479}},
        {720, 40, 0, 635, 476, { 42,   2}, {676, 477}},
        {640,  0, 0, 624, 468, {  8,   6}, {631, 473}},
        {720, 40, 1, 476, 635, { 42, 477}, {676,   2}},
        {720, 40, 2, 476, 635, {677,   2}, { 43, 477}},
    };
    // clang-format on
    for (const Case& c : cases) {
        ImgBitmap picture = Places(c.frameWidth, 480);
        EXPECT_EQ(CutStill(picture, c.cropWidth, c.cropHeight, c.rotation, c.offset), c.rotation);
        ASSERT_EQ(picture.width, c.cropWidth) << c.rotation;
        ASSERT_EQ(picture.height, c.cropHeight) << c.rotation;
        EXPECT_EQ(PlaceOf(picture, 0, 0, c.frameWidth), c.topLeft) << c.rotation;
        EXPECT_EQ(PlaceOf(picture, c.cropHeight - 1, c.cropWidth - 1, c.frameWidth), c.bottomRight)
            << c.rotation;
    }
}

TEST(CutStill, TheResolutionStaysAsTheSettingsNameItWhateverTheTurn) {
    // 300 x 200 dpi: a turned picture keeps 11820 across and 7880 down, as a file's reader
    // expects of "Horizontal_DPI" and "Vertical_DPI".
    for (const int rotation : {0, 1, 2}) {
        ImgBitmap picture = Places(720, 480);
        picture.xPixelsPerMeter = 11820;
        picture.yPixelsPerMeter = 7880;
        CutStill(picture, 476, 635, rotation, 40);
        EXPECT_EQ(picture.xPixelsPerMeter, 11820) << rotation;
        EXPECT_EQ(picture.yPixelsPerMeter, 7880) << rotation;
    }
}

TEST(CutStill, AnUnknownRotationCountsAsNone) {
    ImgBitmap picture = Places(640, 480);
    EXPECT_EQ(CutStill(picture, 624, 468, 3, 0), 0);
    EXPECT_EQ(picture.width, 624);
    EXPECT_EQ(PlaceOf(picture, 0, 0, 640), (Point{8, 6}));
}

TEST(CutStill, ACropThatDoesNotFitIsCutToTheBitmap) {
    struct Case {
        int rotation, cropWidth, cropHeight;
        Letters expected;
    };
    // A B C    centred in the 640 x 480 area, a crop of a small bitmap lands past its far
    // D E F    corner and is kept inside it; a crop larger than the bitmap is the whole of it.
    for (const Case& c :
         {Case{0, 5, 5, {"ABC", "DEF"}}, Case{0, 2, 1, {"EF"}}, Case{1, 2, 3, {"DA", "EB", "FC"}},
          Case{2, 2, 3, {"CF", "BE", "AD"}}, Case{1, 1, 2, {"B", "C"}}}) {
        ImgBitmap picture = FromLetters({"ABC", "DEF"});
        EXPECT_EQ(CutStill(picture, c.cropWidth, c.cropHeight, c.rotation, 0), c.rotation);
        EXPECT_EQ(ToLetters(picture), c.expected) << c.rotation << " " << c.cropWidth;
    }
}

// A flash frame of camera type 1: the rows of `brightParity` at 250, the others at `other`.
ImgBitmap Fields(int brightParity, std::uint8_t other) {
    return MakeBitmap(640, 480, [=](int, int y) {
        const std::uint8_t v = y % 2 == brightParity ? 250 : other;
        return ImgRgb(v, v, v);
    });
}

TEST(ExtractFlashField, TheBrighterFieldIsKeptAndStretchedToFullHeight) {
    for (const int brightParity : {1, 0}) {
        ImgBitmap picture = Fields(brightParity, 20);
        ExtractFlashField(picture);
        ASSERT_EQ(picture.width, 640);
        ASSERT_EQ(picture.height, 480);
        int off = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; x += 7)
                if (ImgRed(ImgGetPixel(picture, y, x)) != 250) ++off;
        EXPECT_EQ(off, 0) << "bright rows of parity " << brightParity;
    }
}

TEST(ExtractFlashField, EqualSamplesKeepTheEvenRows) {
    ImgBitmap picture = Fields(1, 60);
    (void)ImgPutPixel(picture, 100, 320, ImgRgb(100, 100, 100));  // in range: cannot fail
    (void)ImgPutPixel(picture, 101, 320, ImgRgb(100, 100, 100));
    ExtractFlashField(picture);
    EXPECT_EQ(ImgRed(ImgGetPixel(picture, 300, 10)), 60);
}

TEST(SharpenStill, OnlyTheFourSettingsSharpen) {
    for (const int sharpness : {-1, 4, 0, 3}) {
        ImgBitmap picture = MakeBitmap(8, 8, [](int x, int) {
            return x % 2 == 0 ? ImgRgb(30, 30, 30) : ImgRgb(250, 250, 250);
        });
        const ImgBitmap before = picture;
        SharpenStill(picture, sharpness);
        EXPECT_EQ(picture.pixels == before.pixels, sharpness < 0 || sharpness > 3) << sharpness;
    }
}

TEST(FinishStill, TheCameraTypeAndTheFlashChooseTheSteps) {
    struct Case {
        int cameraType;
        bool flash;
        int frameWidth;
        Point topLeft;  // where the cut's first pixel came from
    };
    // Type 0 is cut at its offset, flash or not (it has no field extraction); type 1 at the
    // frame's edge; a type 1 flash frame first loses its odd rows (all equal here).
    for (const Case& c :
         {Case{0, false, 720, {42, 2}}, Case{0, true, 720, {42, 2}}, Case{1, false, 640, {2, 2}}}) {
        ImgBitmap picture = Places(c.frameWidth, 480);
        const StillFinish finish{c.cameraType, c.flash, -1, 635, 476, 0};
        EXPECT_EQ(FinishStill(picture, finish), 0);
        ASSERT_EQ(picture.width, 635);
        ASSERT_EQ(picture.height, 476);
        EXPECT_EQ(PlaceOf(picture, 0, 0, c.frameWidth), c.topLeft) << c.cameraType << c.flash;
    }
    ImgBitmap flash = Fields(1, 20);
    EXPECT_EQ(FinishStill(flash, StillFinish{1, true, -1, 476, 635, 9}), 0);
    EXPECT_EQ(flash.width, 476);
    EXPECT_EQ(ImgRed(ImgGetPixel(flash, 300, 10)), 250);
}

TEST(CorrectColors, TheCopyComesBackWithRedAndBlueMovedAndClamped) {
    ImgBitmap picture = MakeBitmap(3, 1, [](int x, int) {
        const ImgColor row[] = {ImgRgb(250, 40, 3), ImgRgb(3, 200, 250), ImgRgb(100, 0, 100)};
        return row[x];
    });
    const PixelCopy copy = CopyPixels(picture);
    EXPECT_EQ(copy.width, 3);
    EXPECT_EQ(copy.height, 1);
    ASSERT_EQ(copy.values.size(), 3u);
    EXPECT_EQ(copy.values[1], ImgRgb(3, 200, 250));

    CorrectColors(picture, copy, 10, -10);
    EXPECT_EQ(ImgGetPixel(picture, 0, 0), ImgRgb(255, 40, 0));
    EXPECT_EQ(ImgGetPixel(picture, 0, 1), ImgRgb(13, 200, 240));
    EXPECT_EQ(ImgGetPixel(picture, 0, 2), ImgRgb(110, 0, 90));
    // From the copy each time: corrections never accumulate.
    CorrectColors(picture, copy, 2, 0);
    EXPECT_EQ(ImgGetPixel(picture, 0, 2), ImgRgb(102, 0, 100));
}

TEST(CorrectColors, TheCopyIsRowAfterRow) {
    const ImgBitmap picture = FromLetters({"AB", "CD"});
    const PixelCopy copy = CopyPixels(picture);
    ASSERT_EQ(copy.values.size(), 4u);
    EXPECT_EQ(copy.values[1], test::LetterColour('B'));
    EXPECT_EQ(copy.values[2], test::LetterColour('C'));
}

}  // namespace
}  // namespace vistaro
