// Finishing a still: the cut shows exactly what the live preview showed, the field extraction
// of flash pictures on camera type 1, sharpening by setting, and colour correction from the
// pristine copy.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/station_harness.h"

namespace vistaro {
namespace {

using test::StationHarness;

// A frame whose every pixel names its own place: blue and green the column, red the row
// (with the row's high bit in green's top bits).
void FillWithPlaces(Dib& dib) {
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x) {
            auto* p = const_cast<std::uint8_t*>(dib.At(x, y));
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 7));
            p[2] = static_cast<std::uint8_t>(y);
        }
}

std::uint32_t AsPainted(ImgColor c) {
    return 0xFF000000u | std::uint32_t{ImgRed(c)} << 16 | std::uint32_t{ImgGreen(c)} << 8 |
           ImgBlue(c);
}

struct StillCase {
    std::uint8_t cameraType;
    int rotation;
    int cropWidth, cropHeight;
};
// Test names and failures show the fields; printed as raw bytes, the padding after
// `cameraType` would be read uninitialised (valgrind says so).
void PrintTo(const StillCase& c, std::ostream* os) {
    *os << "camera type " << int{c.cameraType} << " rotation " << c.rotation << " crop "
        << c.cropWidth << "x" << c.cropHeight;
}

class StillMatchesPreview : public ::testing::TestWithParam<StillCase> {};

TEST_P(StillMatchesPreview, EveryPixelIsThePreviewsPixel) {
    const StillCase c = GetParam();
    StationHarness h;
    CKeldaDlg& dlg = h.dlg;
    dlg.m_CameraType = c.cameraType;
    dlg.m_RotationAngle = c.rotation;
    dlg.m_CropWidth = c.cropWidth;
    dlg.m_CropHeight = c.cropHeight;
    dlg.m_Sharpness = -1;  // the pattern must survive untouched
    dlg.m_FlashCapture = 0;
    dlg.LayoutWindow();
    ASSERT_TRUE(dlg.m_Display.BuildDisplayBitmap(c.cameraType));
    FillWithPlaces(dlg.m_Display.m_Dib);
    PaintedImage preview;
    dlg.m_Display.Paint(preview);

    dlg.m_StillDib = dlg.m_Display.m_Dib;
    ASSERT_GE(ImgConvertFromDib(dlg.m_Picture, dlg.m_StillDib), 1);
    dlg.FinishPicture();

    ASSERT_EQ(dlg.m_Picture.width, c.cropWidth);
    ASSERT_EQ(dlg.m_Picture.height, c.cropHeight);
    ASSERT_EQ(preview.width, c.cropWidth);
    int wrong = 0;
    for (int y = 0; y < c.cropHeight; ++y)
        for (int x = 0; x < c.cropWidth; ++x)
            if (AsPainted(ImgGetPixel(dlg.m_Picture, y, x)) !=
                preview.pixels[static_cast<std::size_t>(y) * c.cropWidth + x])
                ++wrong;
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(RotationsAndCameraTypes, StillMatchesPreview,
                         ::testing::Values(StillCase{0, 1, 476, 635}, StillCase{0, 2, 476, 635},
                                           StillCase{0, 0, 635, 476}, StillCase{1, 1, 468, 624},
                                           StillCase{1, 2, 468, 624}, StillCase{1, 0, 624, 468},
                                           StillCase{0, 0, 640, 480}, StillCase{1, 0, 640, 480},
                                           StillCase{0, 1, 480, 640}, StillCase{0, 2, 300, 400}),
                         [](const ::testing::TestParamInfo<StillCase>& param) {
                             const StillCase& c = param.param;
                             return "Type" + std::to_string(c.cameraType) + "Rotation" +
                                    std::to_string(c.rotation) + "Crop" +
                                    std::to_string(c.cropWidth) + "x" +
                                    std::to_string(c.cropHeight);
                         });

// A still of the camera type's frame size, unsharpened so that its pattern survives, to be
// filled by the test and finished.
class Finishing : public ::testing::Test {
protected:
    Dib& Still(std::uint8_t cameraType, int flash, int rotation, int cropWidth, int cropHeight) {
        dlg.m_CameraType = cameraType;
        dlg.m_FlashCapture = flash;
        dlg.m_RotationAngle = rotation;
        dlg.m_CropWidth = cropWidth;
        dlg.m_CropHeight = cropHeight;
        dlg.m_Sharpness = -1;
        dlg.m_StillDib.Create(cameraType == 0 ? 720 : 640, 480, 0, 0);
        return dlg.m_StillDib;
    }
    void Finish() {
        ASSERT_GE(ImgConvertFromDib(dlg.m_Picture, dlg.m_StillDib), 1);
        dlg.FinishPicture();
    }
    std::uint8_t RedAt(int row, int column) const {
        return ImgRed(ImgGetPixel(dlg.m_Picture, row, column));
    }

    StationHarness h;
    CKeldaDlg& dlg = h.dlg;
};

TEST_F(Finishing, TypeZeroCutsAtTheFrameOffsetAlongTheTurnedHeight) {
    FillWithPlaces(Still(0, 0, 0, 640, 480));
    Finish();
    // Columns 40 to 679 of the frame.
    EXPECT_EQ(ImgBlue(ImgGetPixel(dlg.m_Picture, 0, 0)), 40);
    EXPECT_EQ(ImgBlue(ImgGetPixel(dlg.m_Picture, 0, 639)), 679 & 0xFF);
}

TEST_F(Finishing, AnUnknownRotationCountsAsNoneAndIsSavedSo) {
    Still(1, 0, 3, 624, 468);
    Finish();
    EXPECT_EQ(dlg.m_RotationAngle, 0);
    EXPECT_EQ(dlg.m_Picture.width, 624);
    EXPECT_EQ(dlg.m_Picture.height, 468);
}

// A flash frame of camera type 1: the flash lit one field. Rows of `brightParity` are at 250,
// the others at `other`.
void FillFields(Dib& dib, int brightParity, std::uint8_t other) {
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x) {
            auto* p = const_cast<std::uint8_t*>(dib.At(x, y));
            const std::uint8_t v = y % 2 == brightParity ? 250 : other;
            p[0] = p[1] = p[2] = v;
        }
}

TEST_F(Finishing, FlashOnTypeOneKeepsTheBrighterFieldStretched) {
    for (const int brightParity : {1, 0}) {
        FillFields(Still(1, 1, 0, 640, 480), brightParity, 20);
        Finish();
        ASSERT_EQ(dlg.m_Picture.width, 640) << brightParity;
        ASSERT_EQ(dlg.m_Picture.height, 480) << brightParity;
        int off = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; x += 7)
                if (RedAt(y, x) != 250) ++off;
        EXPECT_EQ(off, 0) << "bright rows of parity " << brightParity;
    }
}

TEST_F(Finishing, EqualSamplesKeepTheEvenRows) {
    // Even rows 60, odd rows 250, except that the two samples at column 320 read the same.
    Dib& still = Still(1, 1, 0, 640, 480);
    FillFields(still, 1, 60);
    for (auto* p : {const_cast<std::uint8_t*>(still.At(320, 100)),
                    const_cast<std::uint8_t*>(still.At(320, 101))})
        p[0] = p[1] = p[2] = 100;
    Finish();
    EXPECT_EQ(RedAt(300, 10), 60);
}

TEST_F(Finishing, FlashOnTypeZeroHasNoFieldExtraction) {
    FillFields(Still(0, 1, 0, 640, 480), 1, 20);
    Finish();
    EXPECT_EQ(RedAt(100, 10), 20);
    EXPECT_EQ(RedAt(101, 10), 250);
}

TEST_F(Finishing, SharpnessOutsideItsRangeLeavesThePictureAlone) {
    for (const int sharpness : {-1, 4, 0, 3}) {
        FillFields(Still(1, 0, 0, 640, 480), 0, 30);  // stripes: edges everywhere
        dlg.m_Sharpness = sharpness;
        ASSERT_GE(ImgConvertFromDib(dlg.m_Picture, dlg.m_StillDib), 1);
        const ImgBitmap before = dlg.m_Picture;
        dlg.SharpenPicture();
        const bool unchanged = dlg.m_Picture.pixels == before.pixels;
        EXPECT_EQ(unchanged, sharpness < 0 || sharpness > 3) << sharpness;
    }
}

// --- colour correction ---

class ColorCorrection : public ::testing::Test {
protected:
    void SetUp() override {
        CKeldaDlg::PixelCopy copy;
        copy.width = 3;
        copy.height = 1;
        copy.values = {ImgRgb(250, 40, 3), ImgRgb(3, 200, 250), ImgRgb(100, 0, 100)};
        h.dlg.m_PixelCopy = copy;
        h.dlg.m_Picture.width = 3;
        h.dlg.m_Picture.height = 1;
        h.dlg.m_Picture.pixels.assign(9, 0);
        h.dlg.m_PreviewCapture = 0;
        h.dlg.m_FlashCapture = 0;
    }
    ImgColor At(int x) const { return ImgGetPixel(h.dlg.m_Picture, 0, x); }

    StationHarness h;
};

TEST_F(ColorCorrection, AddsToRedAndBlueClampedAndNeverTouchesGreen) {
    h.dlg.m_FlashCapture = 0;
    h.dlg.m_RedLiveCorrection = 10;
    h.dlg.m_BlueLiveCorrection = -10;
    h.dlg.m_RedFlashCorrection = -100;  // not this mode's
    h.dlg.ApplyColorCorrection();
    EXPECT_EQ(At(0), ImgRgb(255, 40, 0));
    EXPECT_EQ(At(1), ImgRgb(13, 200, 240));
    EXPECT_EQ(At(2), ImgRgb(110, 0, 90));

    h.dlg.m_FlashCapture = 1;
    h.dlg.m_RedFlashCorrection = -10;
    h.dlg.m_BlueFlashCorrection = 10;
    h.dlg.ApplyColorCorrection();
    EXPECT_EQ(At(0), ImgRgb(240, 40, 13));
    EXPECT_EQ(At(1), ImgRgb(0, 200, 255));
}

TEST_F(ColorCorrection, CorrectionsNeverAccumulate) {
    h.dlg.m_RedLiveCorrection = 5;
    h.dlg.ApplyColorCorrection();
    h.dlg.m_RedLiveCorrection = 2;
    h.dlg.ApplyColorCorrection();
    const ImgBitmap twice = h.dlg.m_Picture;
    h.dlg.ApplyColorCorrection();
    EXPECT_EQ(h.dlg.m_Picture.pixels, twice.pixels);
    EXPECT_EQ(At(2), ImgRgb(102, 0, 100));
}

TEST_F(ColorCorrection, WithoutACopyNothingHappens) {
    h.dlg.m_PixelCopy.reset();
    h.dlg.m_RedLiveCorrection = 50;
    h.dlg.ApplyColorCorrection();
    EXPECT_EQ(At(0), 0u);
}

}  // namespace
}  // namespace vistaro

namespace vistaro {
namespace {
// The live picture of a turned camera is cut from the frame's rows with the margin
// (480 − width) / 2; the still is turned first and then cut with the same margin along its
// width, which runs the other way through the frame. With an odd difference the two halves
// differ by one, so the preview shows the still's picture one column to the side: the still
// holds one column at its left that the preview does not, and the preview one at its right.
TEST(StillAndPreview, AnOddWidthMarginLeavesTheTurnedPreviewOneColumnBesideTheStill) {
    for (const StillCase c : {StillCase{0, 1, 475, 635}, StillCase{1, 1, 467, 623}}) {
        StationHarness h;
        CKeldaDlg& dlg = h.dlg;
        dlg.m_CameraType = c.cameraType;
        dlg.m_RotationAngle = c.rotation;
        dlg.m_CropWidth = c.cropWidth;
        dlg.m_CropHeight = c.cropHeight;
        dlg.m_Sharpness = -1;
        dlg.m_FlashCapture = 0;
        dlg.LayoutWindow();
        ASSERT_TRUE(dlg.m_Display.BuildDisplayBitmap(c.cameraType));
        FillWithPlaces(dlg.m_Display.m_Dib);
        PaintedImage preview;
        dlg.m_Display.Paint(preview);
        dlg.m_StillDib = dlg.m_Display.m_Dib;
        ASSERT_GE(ImgConvertFromDib(dlg.m_Picture, dlg.m_StillDib), 1);
        dlg.FinishPicture();
        // The preview's column x is the still's column x + 1.
        int wrong = 0;
        for (int y = 0; y < c.cropHeight; ++y)
            for (int x = 0; x + 1 < c.cropWidth; ++x)
                if (AsPainted(ImgGetPixel(dlg.m_Picture, y, x + 1)) !=
                    preview.pixels[static_cast<std::size_t>(y) * c.cropWidth + x])
                    ++wrong;
        EXPECT_EQ(wrong, 0) << c.cropWidth << " x " << c.cropHeight;
    }
}
}  // namespace
}  // namespace vistaro
