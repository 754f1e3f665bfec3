// The main window: layout for the crop size, the control sets, the display window's painting
// and the preview ticks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "resources/main_dialog.h"
#include "support/station_harness.h"

namespace vistaro {
namespace {

using test::StationHarness;
using ::testing::ElementsAre;

// The station is not started here: LayoutWindow works from the crop size and rotation set on the
// dialog, so a layout can be repeated with other numbers in the same test.
class MainWindowLayout : public ::testing::Test {
protected:
    void Layout(int width, int height, int rotation = 1) {
        h.dlg.m_CropWidth = width;
        h.dlg.m_CropHeight = height;
        h.dlg.m_RotationAngle = rotation;
        h.dlg.LayoutWindow();
    }
    Rect At(int id) const { return h.dlg.Control(id).rect; }

    StationHarness h;
};

TEST_F(MainWindowLayout, FreshTypeZeroStation) {
    Layout(476, 635);
    const auto& window = h.toolkit.Window(h.dlg);
    // The window is 130 wider and 60 higher than the picture: 476 + 130 = 606 and 635 + 60 = 695.
    EXPECT_EQ(window.rect.Extent(), (Size{606, 695}));
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(window.topmost);
    EXPECT_EQ(At(IDC_CAPTURE), (Rect{0, 636, 476, 25}));
    EXPECT_EQ(At(IDC_BRIGHTNESS_GROUP), (Rect{481, 137, 115, 100}));
    EXPECT_EQ(At(IDC_FLASH_GROUP), (Rect{490, 304, 93, 55}));
    EXPECT_EQ(At(IDC_PREVIEW_GROUP), (Rect{490, 416, 96, 55}));
    EXPECT_EQ(At(IDC_AUTO_WHITE), (Rect{487, 538, 95, 22}));
    EXPECT_EQ(At(IDC_ADJUST), (Rect{487, 636, 95, 22}));
    EXPECT_EQ(At(IDC_ZOOMIN), (Rect{498, 33, 25, 25}));
    EXPECT_EQ(At(IDC_ZOOMOUT), (Rect{537, 33, 25, 25}));
    EXPECT_EQ(At(IDC_SUBJECT_DISTANCE), (Rect{501, 207, 65, 20}));
    EXPECT_EQ(At(IDC_FLASH_ON), (Rect{496, 339, 75, 16}));
    EXPECT_EQ(At(IDC_PREVIEW_YES), (Rect{496, 451, 44, 16}));
    // Controls laid out by position only keep their size.
    EXPECT_EQ(At(IDC_IRIS).TopLeft(), (Point{496, 157}));
    EXPECT_EQ(At(IDC_SUBJECT_DISTANCE_LABEL).TopLeft(), (Point{488, 187}));

    const CDisplayWindow& d = h.dlg.m_Display;
    EXPECT_EQ(d.m_Rotated, 1);
    EXPECT_EQ(d.m_WidthMargin, 2);
    EXPECT_EQ(d.m_HeightMargin, 2);
    // The targets of the source's top-left, top-right and bottom-left corners, in that order.
    // Top-left goes to the right edge and bottom-left to the left edge, which turns the picture
    // clockwise by a quarter.
    EXPECT_THAT(d.m_Points, ElementsAre(Point{476, 0}, Point{476, 635}, Point{0, 0}));
}

TEST_F(MainWindowLayout, WindowHeightNeverBelow483) {
    struct Case {
        int width, height;
        Size outer;
    };
    // From a crop height of 423 on the window is 60 higher than the crop, so 423 gives 483. Below
    // that the height is fixed at 493, so 422 gives a higher window than 423 does.
    for (const Case c : {Case{476, 422, {606, 493}}, Case{476, 423, {606, 483}},
                         Case{480, 640, {610, 700}}, Case{100, 100, {230, 493}}}) {
        Layout(c.width, c.height);
        EXPECT_EQ(h.toolkit.Window(h.dlg).rect.Extent(), c.outer) << c.width << " x " << c.height;
    }
    // The narrowest crop: the controls span 5 to 120 pixels right of the picture.
    EXPECT_EQ(At(IDC_BRIGHTNESS_GROUP).x, 105);
    EXPECT_EQ(At(IDC_BRIGHTNESS_GROUP).x + At(IDC_BRIGHTNESS_GROUP).width, 220);
}

TEST_F(MainWindowLayout, MarginsFollowTheRotation) {
    struct Case {
        int width, height, rotation;
        int rotated, widthMargin, heightMargin;
    };
    // A margin is half of what the crop leaves of the 640 x 480 frame, with the sides exchanged
    // when turned: 475 x 633 gives (480 - 475) / 2 = 2 and (640 - 633) / 2 = 3. Rotation 3 counts
    // as unturned, so 468 x 624 gives 86 and, being taller than the frame, -72.
    for (const Case c :
         {Case{635, 476, 0, 0, 2, 2}, Case{476, 635, 1, 1, 2, 2}, Case{476, 635, 2, 2, 2, 2},
          Case{475, 633, 1, 1, 2, 3}, Case{640, 480, 0, 0, 0, 0}, Case{468, 624, 3, 0, 86, -72}}) {
        Layout(c.width, c.height, c.rotation);
        const CDisplayWindow& d = h.dlg.m_Display;
        EXPECT_EQ(d.m_Rotated, c.rotated) << c.rotation;
        EXPECT_EQ(d.m_WidthMargin, c.widthMargin) << c.width;
        EXPECT_EQ(d.m_HeightMargin, c.heightMargin) << c.height;
    }
}

TEST_F(MainWindowLayout, ControlSets) {
    Layout(476, 635);
    // False exchanges the capture controls for the colour controls, which take the same strip to
    // the right of the picture; true below exchanges them back.
    h.dlg.ShowCaptureControls(false);
    for (int id :
         {IDC_ZOOMIN, IDC_CAPTURE, IDC_FLASH_ON, IDC_PREVIEW_NO, IDC_AUTO_WHITE, IDC_ADJUST})
        EXPECT_FALSE(h.Visible(id)) << id;
    for (int id :
         {IDC_COLOR_GROUP, IDC_RED_SLIDER, IDC_BLUE_SLIDER, IDC_RED_EDIT, IDC_COLOR_DEFAULT})
        EXPECT_TRUE(h.Visible(id)) << id;
    EXPECT_TRUE(h.Enabled(IDC_RED_SLIDER));
    EXPECT_EQ(At(IDC_COLOR_GROUP), (Rect{498, 10, 85, 470}));
    EXPECT_EQ(At(IDC_BLUE_SLIDER), (Rect{521, 256, 40, 145}));
    EXPECT_EQ(At(IDC_COLOR_DEFAULT), (Rect{503, 450, 75, 22}));

    h.dlg.ShowConfirmButtons();
    EXPECT_FALSE(h.Enabled(IDC_FLASH_OFF));
    EXPECT_FALSE(h.Visible(IDC_CAPTURE));
    // The two buttons share the picture's width, 476 / 2 = 238 each, directly below it.
    EXPECT_EQ(At(IDC_SAVE), (Rect{0, 635, 238, 25}));
    EXPECT_EQ(At(IDC_DONT_SAVE), (Rect{238, 635, 238, 25}));
    EXPECT_TRUE(h.Visible(IDC_SAVE) && h.Visible(IDC_DONT_SAVE));

    h.dlg.ShowCaptureControls(true);
    EXPECT_TRUE(h.Visible(IDC_CAPTURE) && h.Visible(IDC_AUTO_WHITE));
    EXPECT_FALSE(h.Visible(IDC_RED_SLIDER) || h.Visible(IDC_COLOR_GROUP));

    // A locked colour correction shows the values but not the means to change them.
    h.dlg.m_ColorCorrectionLock = 1;
    h.dlg.ShowCaptureControls(false);
    EXPECT_FALSE(h.Enabled(IDC_RED_SLIDER) || h.Enabled(IDC_BLUE_SLIDER) ||
                 h.Enabled(IDC_COLOR_DEFAULT));
    EXPECT_TRUE(h.Visible(IDC_RED_EDIT));
}

TEST_F(MainWindowLayout, PreviewChoiceCollectsAndDropsTheFocus) {
    h.dlg.UpdateData(false);
    // Puts the focus on a button first, so that kNoControl below proves that the click handler
    // dropped it.
    h.toolkit.SetFocus(h.dlg, IDC_PREVIEW_NO);
    h.Click(IDC_PREVIEW_YES);
    EXPECT_EQ(h.dlg.m_PreviewCapture, 1);
    EXPECT_EQ(h.toolkit.Window(h.dlg).focus, kNoControl);
    h.Click(IDC_PREVIEW_NO);
    EXPECT_EQ(h.dlg.m_PreviewCapture, 0);
}

// A frame whose every pixel tells where it came from: blue and green carry x and y, red the
// high bits of both.
void FillPattern(CDisplayWindow& d) {
    for (int y = 0; y < d.m_Dib.height; ++y)
        for (int x = 0; x < d.m_Dib.width; ++x) {
            // The bitmap is stored bottom row first, so row y from the top lies at height - 1 - y;
            // each pixel takes three bytes, blue, green, red.
            std::uint8_t* p =
                d.m_Dib.bits.data() + (d.m_Dib.height - 1 - y) * d.m_Dib.Stride() + 3 * x;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            // One byte cannot hold a coordinate above 255, so red adds x / 256 in its low four
            // bits and y / 256 above them. Pixel (700, 300) becomes blue 188, green 44, red 2 + 16
            // = 18, and no two pixels of a frame are alike.
            p[2] = static_cast<std::uint8_t>((x >> 8) | (y >> 8) << 4);
        }
}

// The same pattern as an opaque 32-bit pixel of a painted image, so (700, 300) gives 0xFF122CBC.
// It must change together with FillPattern.
std::uint32_t PatternAt(int x, int y) {
    return 0xFF000000u | std::uint32_t((x >> 8) | (y >> 8) << 4) << 16 |
           std::uint32_t(y & 0xFF) << 8 | std::uint32_t(x & 0xFF);
}

struct PaintCase {
    int cameraType, rotation, width, height;
};

class DisplayPainting : public ::testing::TestWithParam<PaintCase> {};

// Works out for each painted pixel which frame pixel belongs there, apart from the code under
// test, and compares the two. A shift by a single row or column therefore fails.
TEST_P(DisplayPainting, EveryPaintedPixelComesFromItsPlaceInTheFrame) {
    const PaintCase c = GetParam();
    StationHarness h;
    h.dlg.m_CameraType = static_cast<std::uint8_t>(c.cameraType);
    h.dlg.m_CropWidth = c.width;
    h.dlg.m_CropHeight = c.height;
    h.dlg.m_RotationAngle = c.rotation;
    h.dlg.LayoutWindow();
    CDisplayWindow& d = h.dlg.m_Display;
    ASSERT_TRUE(d.BuildDisplayBitmap(h.dlg.m_CameraType));
    FillPattern(d);
    PaintedImage painted;
    d.Paint(painted);
    ASSERT_EQ(painted.width, c.width);
    ASSERT_EQ(painted.height, c.height);

    // Camera type 0 has a frame 720 wide of which the middle 640 are used, so (720 - 640) / 2 = 40
    // columns are skipped on the left.
    const int offset = c.cameraType == 0 ? 40 : 0;
    const int frameWidth = c.cameraType == 0 ? 720 : 640;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            int sx, sy;
            if (c.rotation == 1) {
                // Parallelogram copy: the source rectangle's top-left corner lands on (W, 0),
                // its top-right on (W, H), its bottom-left on (0, 0).
                sx = offset + (640 - c.height) / 2 + y;
                sy = (480 - c.width) / 2 + (c.width - 1 - x);
            } else if (c.rotation == 2) {
                // As the still of rotation 2: the whole frame turned counter-clockwise into
                // 480 x frameWidth, then cut at ((480 - W) / 2, (640 - H) / 2 + offset).
                const int rx = (480 - c.width) / 2 + x;
                const int ry = (640 - c.height) / 2 + offset + y;
                // For 476 x 635 on camera type 0, ry is 42 + y, so the painted top-left pixel
                // comes from (719 - 42, 2) = (677, 2).
                sx = frameWidth - 1 - ry;
                sy = rx;
            } else {
                sx = offset + (640 - c.width) / 2 + x;
                sy = (480 - c.height) / 2 + y;
            }
            // A crop larger than the frame asks for places outside it, and those must be opaque
            // black. With 300 x 600 unturned, sy is y - 60, so rows 0 to 59 and 540 to 599 are
            // black.
            const bool inside = sx >= 0 && sx < frameWidth && sy >= 0 && sy < 480;
            // ASSERT stops at the first wrong pixel; a shifted picture would otherwise report
            // hundreds of thousands of failures.
            ASSERT_EQ(painted.pixels[y * c.width + x], inside ? PatternAt(sx, sy) : 0xFF000000u)
                << "painted (" << x << ", " << y << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    CropsAndRotations, DisplayPainting,
    ::testing::Values(PaintCase{0, 0, 635, 476}, PaintCase{0, 1, 476, 635},
                      PaintCase{0, 2, 476, 635}, PaintCase{1, 0, 624, 468},
                      PaintCase{1, 1, 468, 624}, PaintCase{1, 2, 468, 624},
                      PaintCase{0, 1, 475, 633}, PaintCase{1, 2, 101, 101},
                      PaintCase{0, 0, 640, 480},
                      // The whole frame: the top row's last pixel ends the bitmap's memory.
                      PaintCase{1, 0, 640, 480},
                      // Unturned but taller than the frame: the rows outside it stay black.
                      PaintCase{0, 0, 300, 600},
                      // Turned and wider than the frame is high: the columns outside it.
                      PaintCase{0, 1, 600, 300}, PaintCase{1, 2, 600, 300}));

TEST(PreviewTicks, FirstTickBuildsThenOneGrabPerTick) {
    StationHarness h;
    h.dlg.m_CropWidth = 476;
    h.dlg.m_CropHeight = 635;
    h.dlg.m_RotationAngle = 1;
    // Opens the camera and sets up the stream by hand, then clears the log, so that the log
    // checked below holds only what the ticks do.
    ASSERT_EQ(h.link.CamOpen(), CAM_OK);
    h.dlg.ConfigureStream();
    h.ClearDeviceLog();
    // Asks the next tick to build the preview instead of grabbing a frame.
    h.dlg.m_BuildPreview = true;
    h.toolkit.SetTimer(h.dlg, 1, Millis(20));

    h.RunFor(Millis(20));
    EXPECT_TRUE(h.device.Log().empty());  // the first tick builds and grabs nothing
    EXPECT_TRUE(h.dlg.Has(IDC_PREVIEW_WINDOW));
    EXPECT_EQ(h.dlg.Control(IDC_PREVIEW_WINDOW).rect, (Rect{0, 0, 480, 640}));
    EXPECT_EQ(h.dlg.m_StillDib.width, 720);
    EXPECT_EQ(h.dlg.m_StillDib.xPixelsPerMeter, 0);  // no settings loaded: 0 DPI
    EXPECT_TRUE(h.toolkit.TimerArmed(h.dlg, 1));

    // Runs from 20 to 75 ms. The grabs at 45 and 70 are 25 ms apart, counted from the building
    // tick at 20 and not by the 20 ms the timer was first set to; the next one, at 95, falls
    // outside.
    h.RunFor(Millis(55));
    std::vector<std::string> grabs;
    for (const auto& r : h.device.Log()) grabs.push_back(std::to_string(r.timeMs) + " " + r.op);
    EXPECT_THAT(grabs, ElementsAre("45 frame", "70 frame"));
}

}  // namespace
}  // namespace vistaro
