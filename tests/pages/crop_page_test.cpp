// The "Crop" page on the headless station: the crop table by camera type and rotation, the
// rotation buttons with their waits, typed sizes and their bounds, and the main window following.
#include "resources/crop_page.h"

#include <gtest/gtest.h>

#include <string>

#include "station/pages/prop_page_crop.h"
#include "support/station_harness.h"

namespace vistaro {
namespace {

using test::StationHarness;

// One station with the page open on a sheet of its own, for a row of a table: the settings
// as the page finds them are set before it opens.
struct OpenCropPage {
    // Builds a whole station and an open page for one table row. The fields go into the station
    // first, because the page takes its state from them while the sheet creates it; set after
    // Create() they would come too late.
    OpenCropPage(int cameraType, int rotation, int cropSelect = 1, int headClass = 3) {
        station.dlg.m_CameraType = static_cast<std::uint8_t>(cameraType);
        station.dlg.m_RotationAngle = rotation;
        station.dlg.m_CropSelect = cropSelect;
        station.dlg.m_HeadClass = headClass;
        crop.SetMainDialog(&station.dlg);
        adjust.AddPage(crop);
        // Google Test's ASSERT macros return from the enclosing function and cannot be used in a
        // constructor, so a failed opening is recorded here and the row still runs on.
        EXPECT_TRUE(adjust.Create());
    }
    void Click(int id) { station.toolkit.ClickControl(crop, id); }
    Size Stored() const { return {station.dlg.m_CropWidth, station.dlg.m_CropHeight}; }
    // The extent of the station's main window, not of the page or its sheet.
    Size Window() { return station.toolkit.Window(station.dlg).rect.Extent(); }

    // The order of these three fields matters: the page and the sheet are built from
    // station.toolkit, so the station has to exist before them, and destruction runs the other way
    // round.
    StationHarness station;
    CPropPageCrop crop{station.toolkit};
    PropertySheet adjust{"Adjust", station.toolkit};
};

// The station's settings as the page finds them, then the page opened on a sheet of its own.
class CropPage : public ::testing::Test {
protected:
    // Gives every test the same start: choice 2 and 400 x 300, a size that appears in no row of
    // the tables below, so finding it again means that nothing was recalculated. The ASSERT leaves
    // only this function; the test body would still go on after a failed opening.
    void Open(int cameraType, int rotation, int headClass = 3) {
        h.dlg.m_CameraType = static_cast<std::uint8_t>(cameraType);
        h.dlg.m_RotationAngle = rotation;
        h.dlg.m_HeadClass = headClass;
        h.dlg.m_CropSelect = 2;
        h.dlg.m_CropWidth = 400;
        h.dlg.m_CropHeight = 300;
        page.SetMainDialog(&h.dlg);
        sheet.AddPage(page);
        ASSERT_TRUE(sheet.Create());
        h.MarkTimeline();
    }
    void Click(int id) { h.toolkit.ClickControl(page, id); }
    void Type(int id, std::string text) { h.toolkit.Type(page, id, std::move(text)); }
    // std::stoi throws on text without a leading number, so this is for moments when both edits
    // are known to hold sizes.
    Size Shown() const {
        return {std::stoi(page.Text(IDC_CROP_WIDTH)), std::stoi(page.Text(IDC_CROP_HEIGHT))};
    }
    Size Stored() const { return {h.dlg.m_CropWidth, h.dlg.m_CropHeight}; }
    Size Window() { return h.toolkit.Window(h.dlg).rect.Extent(); }
    bool ReadOnly(int id) const { return page.Control(id).readOnly; }

    StationHarness h;
    CPropPageCrop page{h.toolkit};
    PropertySheet sheet{"Adjust", h.toolkit};
};

TEST_F(CropPage, OpensOnTheStoredSizesWithBothEditsReadOnly) {
    Open(0, 1);
    EXPECT_EQ(Shown(), (Size{400, 300}));
    // Both marks come from the settings that Open() stored: m_CropSelect 2 is the 3:4 button and
    // m_RotationAngle 1 is the 90 degree button.
    EXPECT_EQ(page.Checked(IDC_CROP_3_4), 1);
    EXPECT_EQ(page.Checked(IDC_ROTATION_90), 1);
    EXPECT_TRUE(ReadOnly(IDC_CROP_WIDTH));
    EXPECT_TRUE(ReadOnly(IDC_CROP_HEIGHT));
    // Read-only means no typing.
    Type(IDC_CROP_WIDTH, "500");
    EXPECT_EQ(page.Text(IDC_CROP_WIDTH), "400");
}

TEST_F(CropPage, TheHeadsKindIsShown) {
    struct Case {
        int headClass;
        const char* shown;
    };
    for (const Case c : {Case{3, "Corvel"}, Case{-1, "Other"}, Case{0, "Other"}}) {
        // Each table row gets its own station, so nothing carries over between rows. The fixture's
        // own page stays unopened in such tests.
        OpenCropPage p(0, 1, 1, c.headClass);
        EXPECT_EQ(p.crop.Text(IDC_CROP_CAMERA_TYPE), c.shown) << c.headClass;
    }
}

TEST_F(CropPage, ACropChoiceTakesTheTablesSizeAndTheWindowFollows) {
    struct Case {
        int cameraType, rotation, choiceId, choice;
        Size size, window;
    };
    // In each row the window is the crop plus 130 across and 60 down: 472 + 130 = 602 and 590 + 60
    // = 650. The sizes cannot be worked out from the ratio alone: 472 / 590 is exactly 0.8, but
    // 376 / 468 is about 0.803. At rotation 0 the 3:4 choice lies on its side, 624 x 468.
    for (const Case c : {
             Case{0, 1, IDC_CROP_4_5, 1, {472, 590}, {602, 650}},
             Case{0, 1, IDC_CROP_NONE, 0, {476, 635}, {606, 695}},
             Case{0, 0, IDC_CROP_2_3, 3, {312, 468}, {442, 528}},
             Case{0, 0, IDC_CROP_3_4, 2, {624, 468}, {754, 528}},
             Case{1, 0, IDC_CROP_2_3, 3, {312, 468}, {442, 528}},
             Case{1, 0, IDC_CROP_4_5, 1, {376, 468}, {506, 528}},
             Case{1, 1, IDC_CROP_4_5, 1, {468, 585}, {598, 645}},
             Case{1, 2, IDC_CROP_NONE, 0, {468, 624}, {598, 684}},
             Case{1, 1, IDC_CROP_2_3, 3, {416, 624}, {546, 684}},
         }) {
        SCOPED_TRACE("camera type " + std::to_string(c.cameraType) + ", rotation " +
                     std::to_string(c.rotation) + ", choice " + std::to_string(c.choice));
        OpenCropPage p(c.cameraType, c.rotation);
        p.Click(c.choiceId);
        EXPECT_EQ(p.crop.Text(IDC_CROP_WIDTH), std::to_string(c.size.width));
        EXPECT_EQ(p.crop.Text(IDC_CROP_HEIGHT), std::to_string(c.size.height));
        EXPECT_EQ(p.Stored(), c.size);
        // OpenCropPage starts with choice 1, so in the 4:5 rows this check would hold even without
        // the click; there the size carries the proof.
        EXPECT_EQ(p.station.dlg.m_CropSelect, c.choice);
        EXPECT_EQ(p.crop.Checked(c.choiceId), 1);
        // A crop choice leaves the rotation as it was; the row with rotation 2 must not fall back
        // to 1.
        EXPECT_EQ(p.station.dlg.m_RotationAngle, c.rotation);
        EXPECT_EQ(p.Window(), c.window);
        EXPECT_TRUE(p.crop.Control(IDC_CROP_WIDTH).readOnly);
        EXPECT_TRUE(p.crop.Control(IDC_CROP_HEIGHT).readOnly);
    }
}

TEST_F(CropPage, ACameraTypeTheTableDoesNotKnowIgnoresTheChoice) {
    Open(2, 0);
    Click(IDC_CROP_4_5);
    EXPECT_EQ(Stored(), (Size{400, 300}));
    // Still the 2 from Open(). Had the click been taken, the value would be 1, as in the table
    // above.
    EXPECT_EQ(h.dlg.m_CropSelect, 2);
}

TEST_F(CropPage, RotationButtonsChooseNoCroppingAndSettleForThirtyMilliseconds) {
    struct Case {
        int cameraType, fromRotation, buttonId, rotation;
        Size size, window;
    };
    for (const Case c : {
             Case{0, 0, IDC_ROTATION_90, 1, {476, 635}, {606, 695}},
             Case{1, 0, IDC_ROTATION_90, 1, {468, 624}, {598, 684}},
             Case{0, 1, IDC_ROTATION_0, 0, {624, 468}, {754, 528}},
             Case{1, 1, IDC_ROTATION_0, 0, {624, 468}, {754, 528}},
         }) {
        SCOPED_TRACE("camera type " + std::to_string(c.cameraType) + ", button " +
                     std::to_string(c.buttonId));
        OpenCropPage p(c.cameraType, c.fromRotation);
        // "Custom" unlocks both edits, which gives the rotation button something to put back. The
        // timeline is marked after it, so that only the rotation click and its wait are compared.
        p.Click(IDC_CROP_CUSTOM);
        p.station.MarkTimeline();

        p.Click(c.buttonId);
        EXPECT_EQ(p.station.Timeline(), "click " + std::to_string(c.buttonId) + " · +30 ms");
        EXPECT_EQ(p.station.dlg.m_RotationAngle, c.rotation);
        // The display keeps a rotation of its own, which has to change together with the
        // station's, or the picture and the crop would disagree.
        EXPECT_EQ(p.station.dlg.m_Display.m_Rotated, c.rotation);
        // The station started with choice 1, so the 0 is the work of the rotation button.
        EXPECT_EQ(p.station.dlg.m_CropSelect, 0);
        EXPECT_EQ(p.crop.Checked(IDC_CROP_NONE), 1);
        EXPECT_EQ(p.Stored(), c.size);
        EXPECT_EQ(p.Window(), c.window);
        // Only the width goes back to read-only: the height stays as "Custom" left it.
        EXPECT_TRUE(p.crop.Control(IDC_CROP_WIDTH).readOnly);
        EXPECT_FALSE(p.crop.Control(IDC_CROP_HEIGHT).readOnly);
    }
}

TEST_F(CropPage, TypedSizesAreHeldToTheBoundsOfThePagesRotation) {
    struct Case {
        int rotationId;  // 0: keep the station's rotation 0
        std::string width, height;
        Size stored;
    };
    // At rotation 0 the width is held to 100..640 and the height to 1..480, so 700 x 500 becomes
    // 640 x 480. After "270" the upper bounds swap: 600 x 600 becomes 480 x 600. Text that is no
    // number counts as the lower bound, so "abc" gives 100.
    for (const Case& c : {
             Case{0, "700", "500", {640, 480}},
             Case{0, "300", "200", {300, 200}},
             Case{0, "50", "0", {100, 1}},
             Case{0, "abc", "-4", {100, 1}},
             Case{0, "99999999999999999999", "480", {640, 480}},
             Case{IDC_ROTATION_270, "600", "600", {480, 600}},
             Case{IDC_ROTATION_270, "300", "700", {300, 640}},
         }) {
        SCOPED_TRACE(c.width + " x " + c.height);
        OpenCropPage p(0, 0);
        if (c.rotationId != 0) p.Click(c.rotationId);
        // The edits take typing only after "Custom"; without this click the typed text would be
        // dropped and the old sizes applied.
        p.Click(IDC_CROP_CUSTOM);
        p.station.toolkit.Type(p.crop, IDC_CROP_WIDTH, c.width);
        p.station.toolkit.Type(p.crop, IDC_CROP_HEIGHT, c.height);
        p.Click(IDC_CROP_RESIZE);

        EXPECT_EQ(p.Stored(), c.stored);
        // The edits show the size in force.
        EXPECT_EQ(p.crop.Text(IDC_CROP_WIDTH), std::to_string(c.stored.width));
        EXPECT_EQ(p.crop.Text(IDC_CROP_HEIGHT), std::to_string(c.stored.height));
        // "Custom" is no stored choice, and "270" turns nothing by itself.
        EXPECT_EQ(p.station.dlg.m_CropSelect, 1);
        // The bounds therefore follow the rotation chosen on the page, while the station's own
        // angle is still 0.
        EXPECT_EQ(p.station.dlg.m_RotationAngle, 0);
        EXPECT_EQ(p.Window().width, c.stored.width + 130);
    }
}

TEST_F(CropPage, AChosenCropIsSavedWithTheSettings) {
    Open(0, 1);
    Click(IDC_CROP_4_5);
    // The click only changes the station's fields; this call carries them to the registry, where
    // 472 x 590 is the table's size for camera type 0, rotation 1 and 4:5.
    h.dlg.SaveSettings();
    EXPECT_EQ(h.registry.Dword("Software\\Vistaro", "CropWidth"), 472u);
    EXPECT_EQ(h.registry.Dword("Software\\Vistaro", "CropHeight"), 590u);
    EXPECT_EQ(h.registry.Dword("Software\\Vistaro", "CropSelect"), 1u);
    EXPECT_EQ(h.registry.Dword("Software\\Vistaro", "RotationAngle"), 1u);
}

}  // namespace
}  // namespace vistaro
