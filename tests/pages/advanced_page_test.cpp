// The "Advanced" page on the headless station: what it reads and sends when its tab first
// shows, the two sharpness up-downs by camera type, the fine zoom, focus, the live capture
// choice, the locks as the main window then behaves, and "Page Defaults".
#include "resources/advanced_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "framing/face_search.h"
#include "resources/button_bitmaps.h"
#include "resources/main_dialog.h"
#include "station/pages/my_prop_sheet.h"
#include "station/pages/prop_advanced.h"
#include "support/station_harness.h"

namespace vistaro::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kAdvancedTab = 1;

// The zoom read the page makes when it opens and before every fine zoom step.
std::string ZoomRead(int position) {
    return "param 0 · +100 ms · send ReadZoomPosition · +250 ms · read " + std::to_string(position);
}

// A station with its head started and its settings loaded; `Open` clicks "&Adjust" and then
// the "Advanced" tab.
class Station {
public:
    explicit Station(std::string_view plan = "") : h(StationHarness::WithPlan(plan)) {
        h.StartHead();
    }
    CPropAdvanced& Open() {
        h.Click(IDC_ADJUST);
        h.SelectTab(kAdvancedTab);
        return dynamic_cast<CPropAdvanced&>(*h.Sheet().ActivePage());
    }
    // The head's zoom driven to `position`, as if the operator had zoomed there.
    void ZoomTo(int position) {
        h.dlg.SendHeadCommandWith(157, position, Millis(0));
        ASSERT_EQ(h.device.Head().ZoomPosition(), position);
    }

    StationHarness h;
};

// What a value shows: its edit, which the up-down's position must agree with.
std::string Shown(const CPropAdvanced& page, int edit, int spin) {
    EXPECT_EQ(std::to_string(page.Control(spin).position), page.Text(edit)) << "spin " << spin;
    return page.Text(edit);
}

TEST(AdvancedPage, OpensOnTheSettingsTellsTheHeadItsFocusAndReadsTheZoom) {
    struct Case {
        const char* what;
        const char* plan;
        int autoFocus, sharpness, aperture;
        int shownSharpness, shownAperture, apertureMax;
        const char* focusCommand;
    };
    const Case cases[] = {
        {"type 0 in range", "", 1, 2, 9, 2, 9, 15, "FocusAuto"},
        {"type 0 out of range", "", 0, 7, 3, 1, 7, 15, "FocusManual"},
        // A stored 0 opens as 3 on a coded head, though the up-down reaches 0.
        {"type 1 at 0", "model=62", 1, -1, 0, 1, 3, 4, "FocusAuto"},
        {"type 1 at 4", "model=62", 0, 3, 4, 3, 4, 4, "FocusManual"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Station s(c.plan);
        CKeldaDlg& main = s.h.dlg;
        s.ZoomTo(5000);
        main.m_AutoFocus = c.autoFocus;
        main.m_Sharpness = c.sharpness;
        main.m_Aperature = c.aperture;
        main.m_LiveCapture = 2;
        main.m_LockZoom = 1;
        main.m_LockIris = 0;
        main.m_ColorCorrectionLock = 1;
        s.h.Click(IDC_ADJUST);
        s.h.MarkTimeline();
        s.h.SelectTab(kAdvancedTab);
        auto& page = dynamic_cast<CPropAdvanced&>(*s.h.Sheet().ActivePage());

        EXPECT_EQ(s.h.Timeline(),
                  "tab Advanced · send " + std::string(c.focusCommand) + " · " + ZoomRead(5000));
        EXPECT_EQ(page.m_nZoomPosition, 5000);
        EXPECT_EQ(s.h.device.Head().AutoFocus(), c.autoFocus == 1);
        EXPECT_EQ(page.Checked(c.autoFocus == 1 ? IDC_ADV_AUTO_FOCUS : IDC_ADV_MANUAL_FOCUS), 1);
        EXPECT_EQ(Shown(page, IDC_ADV_IMAGE_SHARPNESS, IDC_ADV_IMAGE_SHARPNESS_SPIN),
                  std::to_string(c.shownSharpness));
        EXPECT_EQ(Shown(page, IDC_ADV_CAMERA_SHARPNESS, IDC_ADV_CAMERA_SHARPNESS_SPIN),
                  std::to_string(c.shownAperture));
        EXPECT_EQ(main.m_Sharpness, c.shownSharpness) << "the page stores what it shows";
        EXPECT_EQ(main.m_Aperature, c.shownAperture);
        EXPECT_EQ(page.Control(IDC_ADV_CAMERA_SHARPNESS_SPIN).rangeMax, c.apertureMax);
        EXPECT_EQ(page.Control(IDC_ADV_IMAGE_SHARPNESS_SPIN).rangeMax, 3);
        EXPECT_EQ(page.Checked(IDC_ADV_LIVE_BEST), 1);
        EXPECT_EQ(page.Checked(IDC_ADV_LOCK_ZOOM), 1);
        EXPECT_EQ(page.Checked(IDC_ADV_LOCK_IRIS), 0);
        EXPECT_EQ(page.Checked(IDC_ADV_LOCK_COLOR), 1);
        EXPECT_EQ(page.Control(IDC_ADV_ZOOM_IN).image, IDB_ZOOM_IN);
        EXPECT_EQ(page.Control(IDC_ADV_ZOOM_OUT).image, IDB_ZOOM_OUT);
        EXPECT_TRUE(page.Control(IDC_ADV_CAMERA_SHARPNESS).readOnly);
        EXPECT_TRUE(page.Control(IDC_ADV_IMAGE_SHARPNESS).readOnly);
    }
}

TEST(AdvancedPage, TheSharpnessUpDownsHoldTheirValuesAndSendTheCameraSharpnessByCameraType) {
    struct Case {
        const char* what;
        const char* plan;
        int spin, edit;
        int from;
        bool up;
        int to;
        const char* traffic;  // after the click itself
        int detail;           // the head's aperture circuit afterwards
    };
    const Case cases[] = {
        // The image sharpness is the finishing's: nothing goes to the head.
        {"image 1 up", "", IDC_ADV_IMAGE_SHARPNESS_SPIN, IDC_ADV_IMAGE_SHARPNESS, 1, true, 2, "",
         0},
        {"image 0 down", "", IDC_ADV_IMAGE_SHARPNESS_SPIN, IDC_ADV_IMAGE_SHARPNESS, 0, false, 0, "",
         0},
        {"image 3 up", "", IDC_ADV_IMAGE_SHARPNESS_SPIN, IDC_ADV_IMAGE_SHARPNESS, 3, true, 3, "",
         0},
        // Type 0: the level itself, held at 7 to 15, and shown as held.
        {"type 0 at 9 up", "", IDC_ADV_CAMERA_SHARPNESS_SPIN, IDC_ADV_CAMERA_SHARPNESS, 9, true, 10,
         " · param 10 · +20 ms · send SetApertureLevel · +20 ms", 3},
        {"type 0 at 7 down", "", IDC_ADV_CAMERA_SHARPNESS_SPIN, IDC_ADV_CAMERA_SHARPNESS, 7, false,
         7, " · param 7 · +20 ms · send SetApertureLevel · +20 ms", 0},
        {"type 0 at 15 up", "", IDC_ADV_CAMERA_SHARPNESS_SPIN, IDC_ADV_CAMERA_SHARPNESS, 15, true,
         15, " · param 15 · +20 ms · send SetApertureLevel · +20 ms", 8},
        // Type 1: the up-down's codes, levels 0 to 4.
        {"type 1 at 1 down", "model=62", IDC_ADV_CAMERA_SHARPNESS_SPIN, IDC_ADV_CAMERA_SHARPNESS, 1,
         false, 0, " · param 144 · +50 ms · send SetApertureCode", -3},
        {"type 1 at 2 up", "model=62", IDC_ADV_CAMERA_SHARPNESS_SPIN, IDC_ADV_CAMERA_SHARPNESS, 2,
         true, 3, " · param 147 · +50 ms · send SetApertureCode", 2},
        {"type 1 at 4 up", "model=62", IDC_ADV_CAMERA_SHARPNESS_SPIN, IDC_ADV_CAMERA_SHARPNESS, 4,
         true, 4, " · param 145 · +50 ms · send SetApertureCode", 4},
        {"type 1 at 3 down", "model=62", IDC_ADV_CAMERA_SHARPNESS_SPIN, IDC_ADV_CAMERA_SHARPNESS, 3,
         false, 2, " · param 149 · +50 ms · send SetApertureCode", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Station s(c.plan);
        CKeldaDlg& main = s.h.dlg;
        auto& setting =
            c.spin == IDC_ADV_IMAGE_SHARPNESS_SPIN ? main.m_Sharpness : main.m_Aperature;
        setting = c.from;
        CPropAdvanced& page = s.Open();
        ASSERT_EQ(Shown(page, c.edit, c.spin), std::to_string(c.from));
        const int detailBefore = s.h.device.Head().ApertureDetail();
        s.h.MarkTimeline();
        s.h.ClickUpDown(page, c.spin, c.up);
        EXPECT_EQ(s.h.Timeline(),
                  (c.up ? "up " : "down ") + std::to_string(c.spin) + std::string(c.traffic));
        EXPECT_EQ(Shown(page, c.edit, c.spin), std::to_string(c.to));
        EXPECT_EQ(setting, c.to);
        EXPECT_EQ(s.h.device.Head().ApertureDetail(), *c.traffic != '\0' ? c.detail : detailBefore);
    }
}

TEST(AdvancedPage, FineZoomStepsFromWhereTheHeadSaysTheZoomIsAndStaysInItsRange) {
    struct Case {
        const char* what;
        int head;  // where the zoom is when the button is clicked
        int button;
        int sent;
        int after;  // where the head's zoom then stands
    };
    const Case cases[] = {
        {"in", 5000, IDC_ADV_ZOOM_IN, 5200, 5200},
        {"out", 5000, IDC_ADV_ZOOM_OUT, 4800, 4800},
        // Below wide angle the step stops at 0 rather than wrapping round to full tele.
        {"out near wide", 150, IDC_ADV_ZOOM_OUT, 0, 0},
        {"out at wide", 0, IDC_ADV_ZOOM_OUT, 0, 0},
        // This head's own limit is 16384: it goes no further.
        {"in at tele", 16384, IDC_ADV_ZOOM_IN, 16584, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Station s;
        CPropAdvanced& page = s.Open();
        s.ZoomTo(c.head);
        s.h.MarkTimeline();
        s.h.ClickOn(page, c.button);
        EXPECT_EQ(s.h.Timeline(), "click " + std::to_string(c.button) + " · " + ZoomRead(c.head) +
                                      " · param " + std::to_string(c.sent) +
                                      " · send SetZoomPosition");
        EXPECT_EQ(page.m_nZoomPosition, c.sent);
        EXPECT_EQ(s.h.dlg.m_ZoomAutoPosition, c.sent);
        EXPECT_EQ(s.h.device.Head().ZoomPosition(), c.after);
    }
    // The step counts from the position read at the click, not from the last one sent.
    Station s;
    CPropAdvanced& page = s.Open();
    s.ZoomTo(1000);
    s.h.ClickOn(page, IDC_ADV_ZOOM_IN);
    s.h.KeyDown(VK_ADD);
    s.h.RunFor(Millis(500));
    s.h.KeyUp(VK_ADD);
    const int zoomed = s.h.device.Head().ZoomPosition();
    ASSERT_GT(zoomed, 1200);
    s.h.ClickOn(page, IDC_ADV_ZOOM_OUT);
    EXPECT_EQ(s.h.device.Head().ZoomPosition(), zoomed - 200);
}

TEST(AdvancedPage, FocusAndLiveCaptureTakeEffectAtOnce) {
    Station s;
    s.h.dlg.m_AutoFocus = 1;
    s.h.dlg.m_LiveCapture = 1;
    CPropAdvanced& page = s.Open();
    s.h.MarkTimeline();
    s.h.ClickOn(page, IDC_ADV_MANUAL_FOCUS);
    EXPECT_EQ(s.h.dlg.m_AutoFocus, 0);
    EXPECT_FALSE(s.h.device.Head().AutoFocus());
    s.h.ClickOn(page, IDC_ADV_AUTO_FOCUS);
    EXPECT_EQ(s.h.dlg.m_AutoFocus, 1);
    EXPECT_TRUE(s.h.device.Head().AutoFocus());
    s.h.ClickOn(page, IDC_ADV_LIVE_FASTEST);
    EXPECT_EQ(s.h.dlg.m_LiveCapture, 0);
    s.h.ClickOn(page, IDC_ADV_LIVE_BEST);
    EXPECT_EQ(s.h.dlg.m_LiveCapture, 2);
    EXPECT_EQ(page.m_nLiveCapture, 2);
    EXPECT_EQ(s.h.Timeline(),
              "click 1092 · send FocusManual · click 1091 · send FocusAuto · click 1095 · "
              "click 1126");
}

TEST(AdvancedPage, TheLocksReachTheMainWindowsZoomIrisAndColourHandling) {
    StationHarness h;
    ASSERT_TRUE(h.StartUp());
    h.Click(IDC_ADJUST);
    h.SelectTab(kAdvancedTab);
    auto& page = dynamic_cast<CPropAdvanced&>(*h.Sheet().ActivePage());
    h.ClickOn(page, IDC_ADV_LOCK_ZOOM);
    h.ClickOn(page, IDC_ADV_LOCK_IRIS);
    h.ClickOn(page, IDC_ADV_LOCK_COLOR);
    EXPECT_EQ(h.dlg.m_LockZoom, 1);
    EXPECT_EQ(h.dlg.m_LockIris, 1);
    EXPECT_EQ(h.dlg.m_ColorCorrectionLock, 1);

    h.MarkTimeline();
    h.KeyDown(VK_ADD);
    h.Click(IDC_IRIS);
    EXPECT_THAT(h.MessageTexts(), ElementsAre("Zoom is locked, See administrator",
                                              "Iris is Locked, see Administrator"));
    EXPECT_EQ(h.Timeline(), "box Zoom Locked · box Notice") << "no zoom, no iris step";
    h.KeyUp(VK_ADD);
    // A picture under review: its colour sliders are locked.
    h.ChooseCapture(0, 1);
    h.Click(IDC_CAPTURE);
    ASSERT_TRUE(h.dlg.UnderReview());
    EXPECT_FALSE(h.Enabled(IDC_RED_SLIDER));
    h.Click(IDC_DONT_SAVE);

    // Unticked, each works again.
    h.ClickOn(page, IDC_ADV_LOCK_ZOOM);
    h.ClickOn(page, IDC_ADV_LOCK_IRIS);
    h.ClickOn(page, IDC_ADV_LOCK_COLOR);
    EXPECT_EQ(h.dlg.m_LockZoom, 0);
    EXPECT_EQ(h.dlg.m_LockIris, 0);
    EXPECT_EQ(h.dlg.m_ColorCorrectionLock, 0);
    h.MarkTimeline();
    h.KeyDown(VK_ADD);
    h.KeyUp(VK_ADD);
    h.Click(IDC_IRIS);
    EXPECT_EQ(h.Timeline(), "send ZoomInMedium · +85 ms · send ZoomStop · send IrisOpen");
    h.Click(IDC_CAPTURE);
    ASSERT_TRUE(h.dlg.UnderReview());
    EXPECT_TRUE(h.Enabled(IDC_RED_SLIDER));
}

TEST(AdvancedPage, PageDefaultsByCameraType) {
    struct Case {
        const char* what;
        const char* plan;
        int storedDefault;  // "DefaultAperature"
        int aperture;       // the camera sharpness afterwards
        int detail;         // the head's aperture circuit afterwards
        const char* traffic;
    };
    constexpr const char* kPicture =
        "param 124 · +20 ms · send SetBrightness · +50 ms · param 64 · +20 ms · "
        "send SetContrast · +50 ms · ";
    const Case cases[] = {
        // Type 0 always goes back to level 7, whatever the stored default.
        {"type 0", "", 9, 7, 0, "param 7 · +20 ms · send SetApertureLevel · +50 ms"},
        // Type 1: brightness and contrast, then the restore's code for the stored default.
        {"type 1, default 3", "model=62", 3, 3, 0,
         "+ param 149 · +20 ms · send SetApertureCode · +50 ms"},
        {"type 1, default 0", "model=62", 0, 0, -3,
         "+ param 144 · +20 ms · send SetApertureCode · +50 ms"},
        // Beyond what the up-down reaches: taken as 3.
        {"type 1, default 5", "model=62", 5, 3, 0,
         "+ param 149 · +20 ms · send SetApertureCode · +50 ms"},
        {"type 1, default -2", "model=62", -2, 3, 0,
         "+ param 149 · +20 ms · send SetApertureCode · +50 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Station s(c.plan);
        CKeldaDlg& main = s.h.dlg;
        main.m_DefaultAperature = c.storedDefault;
        main.m_DefaultSharpness = 3;
        main.m_Sharpness = 0;
        main.m_Brightness = 100;
        main.m_Contrast = 50;
        CPropAdvanced& page = s.Open();
        s.h.MarkTimeline();
        s.h.ClickOn(page, IDC_ADV_PAGE_DEFAULTS);
        std::string traffic = c.traffic;
        if (traffic.starts_with("+ ")) traffic = kPicture + traffic.substr(2);
        EXPECT_EQ(s.h.Timeline(), "click 1084 · " + traffic);
        EXPECT_EQ(main.m_Aperature, c.aperture);
        EXPECT_EQ(main.m_Sharpness, 3);
        EXPECT_EQ(Shown(page, IDC_ADV_CAMERA_SHARPNESS, IDC_ADV_CAMERA_SHARPNESS_SPIN),
                  std::to_string(c.aperture));
        EXPECT_EQ(Shown(page, IDC_ADV_IMAGE_SHARPNESS, IDC_ADV_IMAGE_SHARPNESS_SPIN), "3");
        const bool typeOne = std::string_view(c.plan) == "model=62";
        EXPECT_EQ(main.m_Brightness, typeOne ? 124 : 100);
        EXPECT_EQ(main.m_Contrast, typeOne ? 64 : 50);
        if (!typeOne) {
            EXPECT_EQ(main.m_DefaultAperature, 7);
        }
        EXPECT_EQ(s.h.device.Head().ApertureDetail(), c.detail);
        EXPECT_THAT(s.h.MessageTexts(), IsEmpty());
    }
    // The up-downs went with the values: the next click starts from what is shown.
    Station s("model=62");
    s.h.dlg.m_DefaultAperature = 3;
    s.h.dlg.m_Aperature = 1;
    CPropAdvanced& page = s.Open();
    s.h.ClickOn(page, IDC_ADV_PAGE_DEFAULTS);
    s.h.MarkTimeline();
    s.h.ClickUpDown(page, IDC_ADV_CAMERA_SHARPNESS_SPIN, true);
    EXPECT_EQ(s.h.Timeline(), "up 1203 · param 145 · +50 ms · send SetApertureCode");
    EXPECT_EQ(s.h.dlg.m_Aperature, 4);
}

// A stored default sharpness outside the four levels would finish pictures unsharpened and make
// the next click jump to 3: it counts as 1, shown and stored so.
TEST(AdvancedPage, PageDefaultsTakeAStoredSharpnessOutsideTheLevelsAsOne) {
    struct Case {
        int storedDefault;
        int taken;
        const char* upThen;  // the level after one click up
    };
    const Case cases[] = {{9, 1, "2"}, {-1, 1, "2"}, {4, 1, "2"}, {0, 0, "1"}, {3, 3, "3"}};
    for (const char* plan : {"", "model=62"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(plan) + " default " + std::to_string(c.storedDefault));
            Station s(plan);
            s.h.dlg.m_DefaultSharpness = c.storedDefault;
            CPropAdvanced& page = s.Open();
            s.h.ClickOn(page, IDC_ADV_PAGE_DEFAULTS);
            EXPECT_EQ(s.h.dlg.m_Sharpness, c.taken);
            EXPECT_EQ(Shown(page, IDC_ADV_IMAGE_SHARPNESS, IDC_ADV_IMAGE_SHARPNESS_SPIN),
                      std::to_string(c.taken));
            s.h.ClickUpDown(page, IDC_ADV_IMAGE_SHARPNESS_SPIN, true);
            EXPECT_EQ(Shown(page, IDC_ADV_IMAGE_SHARPNESS, IDC_ADV_IMAGE_SHARPNESS_SPIN), c.upThen);
        }
    }
}

TEST(AdvancedPage, ATabShownAgainDoesNotOpenThePageAgain) {
    Station s;
    s.Open();
    s.h.SelectTab(0);
    s.h.MarkTimeline();
    s.h.SelectTab(kAdvancedTab);
    EXPECT_EQ(s.h.Timeline(), "tab Advanced");
}

}  // namespace
}  // namespace vistaro::test

namespace vistaro::test {
namespace {

// A finder for the page's sake: what it finds does not matter here.
class AnyFinder final : public FaceFinder {
public:
    std::string_view Name() const override { return "any"; }
    bool Available() const override { return true; }
    std::optional<FaceMarks> Find(const FacePicture&) override { return std::nullopt; }
};

TEST(AdvancedPage, AutoFramingIsOfferedWithAFaceFinderAndSavedAtOnce) {
    AnyFinder finder;
    InlineFaceSearch search(finder);
    StationHarness h({}, LogLevel::Warning, &search);
    h.registry.PutDword("Software\\Vistaro", "XCenterOffset", 2);
    ASSERT_TRUE(h.StartUp());
    h.Click(IDC_ADJUST);
    h.SelectTab(kAdvancedTab);
    auto& page = dynamic_cast<CPropAdvanced&>(*h.Sheet().ActivePage());
    ASSERT_TRUE(page.Control(IDC_ADV_AUTO_FRAMING).visible);
    EXPECT_EQ(page.Checked(IDC_ADV_AUTO_FRAMING), 0);
    const int margin = h.dlg.m_Display.m_WidthMargin;

    h.ClickOn(page, IDC_ADV_AUTO_FRAMING);
    EXPECT_EQ(h.dlg.m_AutoFraming, 1);
    EXPECT_EQ(h.registry.Dword("Software\\Vistaro", "AutoFraming"), 1u);
    // The stored offset moves the cut now (turned clockwise: fewer columns on the right).
    EXPECT_EQ(h.dlg.CutOffset(), (Point{2, 0}));
    EXPECT_EQ(h.dlg.m_Display.m_WidthMargin, margin - 2);

    h.ClickOn(page, IDC_ADV_AUTO_FRAMING);
    EXPECT_EQ(h.dlg.m_AutoFraming, 0);
    EXPECT_EQ(h.registry.Dword("Software\\Vistaro", "AutoFraming"), 0u);
    EXPECT_EQ(h.dlg.m_Display.m_WidthMargin, margin);
}

TEST(AdvancedPage, NoAutoFramingWithoutAFaceFinder) {
    StationHarness h;
    ASSERT_TRUE(h.StartUp());
    h.Click(IDC_ADJUST);
    h.SelectTab(kAdvancedTab);
    auto& page = dynamic_cast<CPropAdvanced&>(*h.Sheet().ActivePage());
    EXPECT_FALSE(page.Control(IDC_ADV_AUTO_FRAMING).visible);
}

}  // namespace
}  // namespace vistaro::test
