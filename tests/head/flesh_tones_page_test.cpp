// The "Flesh Tones" page on the headless station: what it shows when "Adjust" opens, its
// up-downs with the head traffic each click causes, the white balance buttons with their waits,
// "Page Defaults", and the flash values and choices that the next flash picture and zoom use.
#include "resources/flesh_tones_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "resources/main_dialog.h"
#include "station/pages/my_prop_sheet.h"
#include "station/pages/prop_adjust.h"
#include "station/white_balance.h"
#include "support/station_harness.h"

namespace vistaro::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Builds the expected timeline for reading both gains. Each gain is asked for and read twice, red
// through "read" and blue through "read2", and the pause before the second read is 300 ms for red
// but 150 ms for blue. The text starts and ends without a separator, so a caller adds " · " on
// either side, as in "click 1209 · " + ReadGainsTraffic(2, 200).
std::string ReadGainsTraffic(int red, int blue) {
    const std::string r = std::to_string(red), b = std::to_string(blue);
    return "send ReadRedGain · +30 ms · read " + r +
           " · +30 ms · send ReadRedGain · +300 ms · read " + r +
           " · +30 ms · send ReadBlueGain · +30 ms · read2 " + b +
           " · +30 ms · send ReadBlueGain · +150 ms · read2 " + b + " · +30 ms";
}

// A station with its head started and its settings loaded; `Open` clicks "&Adjust", and the
// sheet opens on "Flesh Tones".
class Station {
public:
    // Starts the head but leaves the sheet closed, so a test can still write settings into h.dlg
    // and have the page pick them up in Open. The plan text picks the simulated head, for example
    // "model=63" for a basic one; with an empty plan the tests get a full head.
    explicit Station(std::string_view plan = "") : h(StationHarness::WithPlan(plan)) {
        h.StartHead();
    }
    // Call this after the settings are in place, because opening the page reads them and may clear
    // the live offsets. The index check is not fatal, but the cast to a reference throws
    // std::bad_cast when the active page has another type, so a wrong page still ends the test.
    CPropAdjust& Open() {
        h.Click(IDC_ADJUST);
        EXPECT_EQ(h.Sheet().ActiveIndex(), 0);
        return dynamic_cast<CPropAdjust&>(*h.Sheet().ActivePage());
    }
    // The operator at the page.
    void Up(CPropAdjust& page, int spin) { h.ClickUpDown(page, spin, true); }
    void Down(CPropAdjust& page, int spin) { h.ClickUpDown(page, spin, false); }
    void Click(CPropAdjust& page, int id) { h.ClickOn(page, id); }

    StationHarness h;
};

// What a value row shows: its edit, which the up-down's position must agree with.
std::string Shown(const CPropAdjust& page, int edit, int spin) {
    // The position is compared as decimal text, so -2 must read "-2". A mismatch is recorded
    // without stopping, and the edit's text still goes back for the caller's own comparison.
    EXPECT_EQ(std::to_string(page.Control(spin).position), page.Text(edit)) << "spin " << spin;
    return page.Text(edit);
}

// Two independent rules meet here: the balance mode decides whether the live red and blue up-downs
// take clicks, and the kind of head decides it for the flash red and blue ones. The five cases
// cross the two, with model 62 behaving as the full head does.
TEST(FleshTonesPage, OpensOnTheSettingsWithTheHeadAndBalanceDecidingWhatTakesClicks) {
    struct Case {
        const char* what;
        const char* plan;
        int autoWhite;
        // Expected texts, not inputs. Each case is fed the same offsets, 3 and -2 live, 4 and 6
        // flash, so a "0" here means that the page did not show the stored value.
        const char *liveRed, *liveBlue, *flashRed, *flashBlue;
        bool liveEnabled, flashEnabled;
        int choice;  // the white balance radio
    };
    const Case cases[] = {
        {"full head, held", "", 1, "3", "-2", "4", "6", true, true, 1},
        {"full head of type 1, held", "model=62", 1, "3", "-2", "4", "6", true, true, 1},
        // An automatic balance takes no offsets: they are cleared for good.
        {"full head, automatic", "", 0, "0", "0", "4", "6", false, true, 0},
        // A basic head takes no flash gains; its live offsets follow the balance mode.
        {"basic head, held", "model=63", 1, "3", "-2", "0", "0", true, false, 1},
        {"basic head, automatic", "model=63", 0, "0", "0", "0", "0", false, false, 0},
    };
    // A new station for each case keeps the offsets cleared by an automatic balance from reaching
    // the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Station s(c.plan);
        CKeldaDlg& main = s.h.dlg;
        main.m_AutoWhite = c.autoWhite;
        // The six values shown on the page are all different (3, -2, 80, 4, 6, 90), so two rows
        // wired to each other's setting would fail the checks below.
        main.m_RedPreviewOffset = 3;
        main.m_BluePreviewOffset = -2;
        main.m_ChromaLevel = 80;
        main.m_RedFlashOffset = 4;
        main.m_BlueFlashOffset = 6;
        main.m_FlashChromaLevel = 90;
        main.m_PTZSpeed = 2;
        main.m_FlashColorCorrection = 1;
        main.m_FlashDelay = 300;
        s.h.MarkTimeline();
        CPropAdjust& page = s.Open();

        EXPECT_EQ(s.h.Timeline(), "window Adjust · raise Adjust") << "nothing goes to the head";
        EXPECT_EQ(page.Caption(), "Flesh Tones");
        EXPECT_EQ(Shown(page, IDC_FT_LIVE_RED, IDC_FT_LIVE_RED_SPIN), c.liveRed);
        EXPECT_EQ(Shown(page, IDC_FT_LIVE_BLUE, IDC_FT_LIVE_BLUE_SPIN), c.liveBlue);
        EXPECT_EQ(Shown(page, IDC_FT_LIVE_COLOR, IDC_FT_LIVE_COLOR_SPIN), "80");
        EXPECT_EQ(Shown(page, IDC_FT_FLASH_RED, IDC_FT_FLASH_RED_SPIN), c.flashRed);
        EXPECT_EQ(Shown(page, IDC_FT_FLASH_BLUE, IDC_FT_FLASH_BLUE_SPIN), c.flashBlue);
        EXPECT_EQ(Shown(page, IDC_FT_FLASH_COLOR, IDC_FT_FLASH_COLOR_SPIN), "90");
        // The colour level rows are left out of these two loops because they stay enabled in all
        // five cases, which the two checks after them confirm.
        for (int spin : {IDC_FT_LIVE_RED_SPIN, IDC_FT_LIVE_BLUE_SPIN})
            EXPECT_EQ(page.Control(spin).enabled, c.liveEnabled) << spin;
        for (int spin : {IDC_FT_FLASH_RED_SPIN, IDC_FT_FLASH_BLUE_SPIN})
            EXPECT_EQ(page.Control(spin).enabled, c.flashEnabled) << spin;
        EXPECT_TRUE(page.Control(IDC_FT_LIVE_COLOR_SPIN).enabled);
        EXPECT_TRUE(page.Control(IDC_FT_FLASH_COLOR_SPIN).enabled);

        // With an automatic balance the zeros are written back to the settings. The flash offsets
        // of a basic head differ: the page shows 0 while the setting keeps its 4, so the stored
        // value is not lost by opening the page.
        EXPECT_EQ(main.m_RedPreviewOffset, c.autoWhite == 0 ? 0 : 3);
        EXPECT_EQ(main.m_BluePreviewOffset, c.autoWhite == 0 ? 0 : -2);
        EXPECT_EQ(main.m_RedFlashOffset, 4) << "the setting stays whatever the page shows";
        EXPECT_EQ(page.Checked(c.choice == 0 ? IDC_FT_AUTO_WHITE : IDC_FT_MANUAL_WHITE), 1);
        EXPECT_EQ(page.Checked(IDC_FT_SPEED_FAST), 1);
        EXPECT_EQ(page.Checked(IDC_FT_CORRECTION_FLUORESCENT), 1);
        // The delay is checked through the page's member because its label is hidden and there is
        // no control to read it from.
        EXPECT_EQ(page.m_FlashDelayCopy, 300);
    }
}

// Typing must leave all six edits as they were. The text 55 lies within the 20 to 100 range of the
// two colour levels, so for those rows a range check could not be what turns it away; the edit
// being read-only has to.
TEST(FleshTonesPage, TheValuesAreShownNotTyped) {
    Station s;
    CPropAdjust& page = s.Open();
    for (int edit : {IDC_FT_LIVE_RED, IDC_FT_LIVE_BLUE, IDC_FT_LIVE_COLOR, IDC_FT_FLASH_RED,
                     IDC_FT_FLASH_BLUE, IDC_FT_FLASH_COLOR}) {
        EXPECT_TRUE(page.Control(edit).readOnly) << edit;
        const std::string before = page.Text(edit);
        s.h.Type(page, edit, "55");
        EXPECT_EQ(page.Text(edit), before) << edit;
    }
    // Every up-down writes into the edit before it.
    EXPECT_EQ(page.Buddy(IDC_FT_LIVE_RED_SPIN), IDC_FT_LIVE_RED);
    EXPECT_EQ(page.Buddy(IDC_FT_FLASH_COLOR_SPIN), IDC_FT_FLASH_COLOR);
    EXPECT_EQ(page.Text(IDC_FT_WHITE_GROUP), "Auto White Balance ");
    EXPECT_FALSE(page.Control(IDC_FT_FLASH_DELAY_LABEL).visible);
}

// The sheet goes directly left of the main window if there is room. From 600 the main window stays
// and the sheet starts at 600 - width, so their edges meet. From 100 the sheet does not fit: it is
// put at x = 2 and the main window is pushed to width + 2, again edge to edge. The top stays at 40
// in both cases.
TEST(FleshTonesPage, TheSheetStandsLeftOfTheMainWindowAndThePageInsideIt) {
    struct Case {
        int mainLeft;
        bool mainMoves;
    };
    for (const Case c : {Case{100, true}, Case{600, false}}) {
        Station s;
        // The main window has to be moved before Open, since the sheet is placed from where the
        // main window stands at that moment.
        s.h.toolkit.MoveWindow(s.h.dlg, {c.mainLeft, 40});
        CPropAdjust& page = s.Open();
        const int width = s.h.Sheet().OuterSize().width;
        const Rect main = s.h.toolkit.WindowRect(s.h.dlg);
        const Rect sheet = s.h.toolkit.WindowRect(s.h.Sheet());
        EXPECT_EQ(main.x, c.mainMoves ? width + 2 : c.mainLeft) << c.mainLeft;
        EXPECT_EQ(sheet.x, c.mainMoves ? 2 : c.mainLeft - width) << c.mainLeft;
        EXPECT_EQ(sheet.y, 40);
        EXPECT_EQ(main.y, 40);
        // The page's own request to stand left of the main window is not honoured.
        const Rect area = s.h.Sheet().PageRect();
        // The page's place follows from the sheet's: 3 pixels in from the outer left edge, plus
        // the left of the page area inside the sheet. Were the page's own request followed, it
        // would not line up with that area.
        EXPECT_EQ(s.h.toolkit.WindowRect(page).x, sheet.x + 3 + area.x) << c.mainLeft;
    }
}

// A live click sends the lock gain plus the new offset: red 128 + 4 gives param 132, and blue 100
// - 1 gives param2 99. Colour levels go out as they are. At a limit the value stays but is sent
// again, so red at 25 still produces 128 + 25 = 153. The flash rows change the setting and send
// nothing.
TEST(FleshTonesPage, EachClickMovesOneStepWithinTheRangeAndTheValueShownIsTheOneUsed) {
    using Member = std::int32_t SettingsRecord::*;
    // The cases pin the limits of each row: both live offsets and flash red run from -25 to 25,
    // flash blue from -25 to 50, and both colour levels from 20 to 100. A case at a limit has the
    // same number in from and to.
    struct Case {
        const char* what;
        int spin, edit;
        // A pointer to the settings field, so that one loop can fill and check a different field
        // for each row. It is applied to the dialog with .* below, which works because the dialog
        // derives from SettingsRecord.
        Member setting;
        int from;
        bool up;
        int to;
        const char* traffic;  // after the click itself
    };
    // Lock gains 128 (red) and 100 (blue): the live gains go to the head at once.
    const Case cases[] = {
        {"Live Red up from 3", IDC_FT_LIVE_RED_SPIN, IDC_FT_LIVE_RED,
         &SettingsRecord::m_RedPreviewOffset, 3, true, 4, " · param 132 · send SetRedGain"},
        {"Live Red up at 25", IDC_FT_LIVE_RED_SPIN, IDC_FT_LIVE_RED,
         &SettingsRecord::m_RedPreviewOffset, 25, true, 25, " · param 153 · send SetRedGain"},
        {"Live Red down at -25", IDC_FT_LIVE_RED_SPIN, IDC_FT_LIVE_RED,
         &SettingsRecord::m_RedPreviewOffset, -25, false, -25, " · param 103 · send SetRedGain"},
        {"Live Blue down from 0", IDC_FT_LIVE_BLUE_SPIN, IDC_FT_LIVE_BLUE,
         &SettingsRecord::m_BluePreviewOffset, 0, false, -1, " · param2 99 · send SetBlueGain"},
        {"Live Blue up at 25", IDC_FT_LIVE_BLUE_SPIN, IDC_FT_LIVE_BLUE,
         &SettingsRecord::m_BluePreviewOffset, 25, true, 25, " · param2 125 · send SetBlueGain"},
        {"Live Blue down at -25", IDC_FT_LIVE_BLUE_SPIN, IDC_FT_LIVE_BLUE,
         &SettingsRecord::m_BluePreviewOffset, -25, false, -25, " · param2 75 · send SetBlueGain"},
        {"Live Color up from 72", IDC_FT_LIVE_COLOR_SPIN, IDC_FT_LIVE_COLOR,
         &SettingsRecord::m_ChromaLevel, 72, true, 73, " · param 73 · send SetColorLevel"},
        {"Live Color up at 100", IDC_FT_LIVE_COLOR_SPIN, IDC_FT_LIVE_COLOR,
         &SettingsRecord::m_ChromaLevel, 100, true, 100, " · param 100 · send SetColorLevel"},
        {"Live Color down at 20", IDC_FT_LIVE_COLOR_SPIN, IDC_FT_LIVE_COLOR,
         &SettingsRecord::m_ChromaLevel, 20, false, 20, " · param 20 · send SetColorLevel"},
        // The flash values wait for the next flash picture.
        {"Flash Red up from 3", IDC_FT_FLASH_RED_SPIN, IDC_FT_FLASH_RED,
         &SettingsRecord::m_RedFlashOffset, 3, true, 4, ""},
        {"Flash Red up at 25", IDC_FT_FLASH_RED_SPIN, IDC_FT_FLASH_RED,
         &SettingsRecord::m_RedFlashOffset, 25, true, 25, ""},
        {"Flash Red down at -25", IDC_FT_FLASH_RED_SPIN, IDC_FT_FLASH_RED,
         &SettingsRecord::m_RedFlashOffset, -25, false, -25, ""},
        {"Flash Blue up from 25", IDC_FT_FLASH_BLUE_SPIN, IDC_FT_FLASH_BLUE,
         &SettingsRecord::m_BlueFlashOffset, 25, true, 26, ""},
        {"Flash Blue up at 50", IDC_FT_FLASH_BLUE_SPIN, IDC_FT_FLASH_BLUE,
         &SettingsRecord::m_BlueFlashOffset, 50, true, 50, ""},
        {"Flash Blue down at -25", IDC_FT_FLASH_BLUE_SPIN, IDC_FT_FLASH_BLUE,
         &SettingsRecord::m_BlueFlashOffset, -25, false, -25, ""},
        {"Flash Color down from 80", IDC_FT_FLASH_COLOR_SPIN, IDC_FT_FLASH_COLOR,
         &SettingsRecord::m_FlashChromaLevel, 80, false, 79, ""},
        {"Flash Color up at 100", IDC_FT_FLASH_COLOR_SPIN, IDC_FT_FLASH_COLOR,
         &SettingsRecord::m_FlashChromaLevel, 100, true, 100, ""},
        {"Flash Color down at 20", IDC_FT_FLASH_COLOR_SPIN, IDC_FT_FLASH_COLOR,
         &SettingsRecord::m_FlashChromaLevel, 20, false, 20, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Station s;
        CKeldaDlg& main = s.h.dlg;
        // The balance must be held before the page opens. Under an automatic one, opening would
        // reset the live offset under test to 0 and disable its up-down.
        main.m_AutoWhite = 1;
        main.m_RedLockGain = 128;
        main.m_BlueLockGain = 100;
        // Written before Open, so the up-down starts at this value and the single click is
        // measured from it.
        main.*c.setting = c.from;
        CPropAdjust& page = s.Open();
        // Marked after Open, so the entries for opening the sheet stay out of the comparison.
        s.h.MarkTimeline();
        if (c.up)
            s.Up(page, c.spin);
        else
            s.Down(page, c.spin);
        // The whole timeline is compared, not a part of it. For the flash rows the empty traffic
        // therefore proves that the click is the sole entry and nothing reached the head.
        EXPECT_EQ(s.h.Timeline(),
                  (c.up ? "up " : "down ") + std::to_string(c.spin) + std::string(c.traffic));
        EXPECT_EQ(Shown(page, c.edit, c.spin), std::to_string(c.to));
        EXPECT_EQ(main.*c.setting, c.to);
    }
}

// Checks that a row keeps its own running position between clicks. Three steps up from 72 reach
// 75, one down gives 74, and the marked click goes back to 75; a row that restarted from the value
// at opening would send 73 instead.
TEST(FleshTonesPage, TheNextClickStartsFromTheValueShown) {
    Station s;
    s.h.dlg.m_ChromaLevel = 72;
    s.h.dlg.m_RedFlashOffset = 3;
    CPropAdjust& page = s.Open();
    for (int i = 0; i < 3; ++i) s.Up(page, IDC_FT_LIVE_COLOR_SPIN);
    s.Down(page, IDC_FT_LIVE_COLOR_SPIN);
    s.h.MarkTimeline();
    s.Up(page, IDC_FT_LIVE_COLOR_SPIN);
    EXPECT_EQ(s.h.Timeline(), "up 1115 · param 75 · send SetColorLevel");
    EXPECT_EQ(s.h.dlg.m_ChromaLevel, 75);
    // Reading the level back from the simulated head shows that the parameter was written before
    // the command that applies it.
    EXPECT_EQ(s.h.device.Head().ColorLevel(), 75);
    s.Up(page, IDC_FT_FLASH_RED_SPIN);
    s.Up(page, IDC_FT_FLASH_RED_SPIN);
    // A flash row keeps count in the same way although it sends nothing: two steps up from 3 give
    // 5.
    EXPECT_EQ(s.h.dlg.m_RedFlashOffset, 5);
    EXPECT_EQ(page.Text(IDC_FT_FLASH_RED), "5");
}

TEST(FleshTonesPage, ManualLocksTheGainsReachedLessTheOffsetsShownIn8Bits) {
    // The head holds a red gain of 2 and a blue gain of 200; the page shows offsets +5 and -3.
    Station s;
    CKeldaDlg& main = s.h.dlg;
    // Command 12 puts the head under a held balance, and 142 and 143 then set its red and blue
    // gains. This goes straight to the head, so the dialog's lock gains know nothing of the 2 and
    // 200 until the click on "Manual" reads them.
    main.SendHeadCommand(12);
    main.SendHeadCommandWith(142, 2, Millis(0));
    main.SendHeadCommandWith(143, 200, Millis(0));
    // Held, so that the offsets 5 and -3 survive the opening of the page and are there to be
    // subtracted.
    main.m_AutoWhite = 1;
    main.m_RedPreviewOffset = 5;
    main.m_BluePreviewOffset = -3;
    CPropAdjust& page = s.Open();
    s.h.MarkTimeline();
    s.Click(page, IDC_FT_MANUAL_WHITE);
    EXPECT_EQ(s.h.Timeline(),
              "click 1209 · " + ReadGainsTraffic(2, 200) + " · send WhiteBalanceManual · +50 ms");
    EXPECT_EQ(main.m_AutoWhite, 1);
    // The lock gain is the gain read less the offset shown, kept in 8 bits: 2 - 5 = -3, which
    // becomes 253 after adding 256. Blue subtracts a negative offset, 200 - (-3) = 203, and needs
    // no wrap.
    EXPECT_EQ(main.m_RedLockGain, 253) << "2 - 5 wraps";
    EXPECT_EQ(main.m_BlueLockGain, 203);

    // The next live restore gives the head back the gains it had: 253 + 5 reaches its 8-bit
    // amplifier as 2.
    main.RestoreLiveColor();
    EXPECT_EQ(s.h.device.Head().RedGainApplied(), 2);
    // Blue comes back without wrapping: 203 + (-3) = 200.
    EXPECT_EQ(s.h.device.Head().BlueGainApplied(), 200);

    // A click goes out modulo 256: one step above the gain the head had.
    s.h.MarkTimeline();
    // The offset goes from 5 to 6, and 253 + 6 = 259 is reduced to 3 before it is written, which
    // is why the timeline shows param 3.
    s.Up(page, IDC_FT_LIVE_RED_SPIN);
    EXPECT_EQ(s.h.Timeline(), "up 1111 · param 3 · send SetRedGain");
    EXPECT_EQ(s.h.device.Head().RedGainApplied(), 3);
    // The offset goes from -3 to -4, so blue becomes 203 - 4 = 199, one below what the head held
    // before the lock.
    s.Down(page, IDC_FT_LIVE_BLUE_SPIN);
    EXPECT_EQ(s.h.device.Head().BlueGainApplied(), 199);
}

// The live picture's mean red less its mean green, as the preview paints it.
double PreviewRedness(StationHarness& h) {
    // Red is taken from bits 16 to 23 of a pixel and green from bits 8 to 15. Both are cast to int
    // before subtracting, because an unsigned difference would wrap to a huge number wherever
    // green is the stronger. A pixel 0x907060 adds 144 - 112 = 32. An empty picture gives 0 and
    // avoids dividing by zero.
    PaintedImage image;
    h.dlg.m_Display.Paint(image);
    double sum = 0;
    for (const std::uint32_t pixel : image.pixels)
        sum += static_cast<int>((pixel >> 16) & 0xFF) - static_cast<int>((pixel >> 8) & 0xFF);
    return image.pixels.empty() ? 0 : sum / static_cast<double>(image.pixels.size());
}

// Follows the offsets through to the painted picture, not just to the traffic. It runs the
// dialog's full initialisation in place of the Station helper, because the live preview has to be
// running to be measured.
TEST(FleshTonesPage, LiveRedUpMakesTheLivePictureRedderUntilAutoWhite) {
    StationHarness h;
    ASSERT_TRUE(h.dlg.OnInitDialog());
    // Time has to pass before a measurement, here and after each change below, so that the preview
    // paints frames taken with the current gains.
    h.RunFor(Millis(200));
    const double balanced = PreviewRedness(h);
    h.Click(IDC_ADJUST);
    auto& page = dynamic_cast<CPropAdjust&>(*h.Sheet().ActivePage());
    // A fresh station balances automatically: no offsets until the balance is held.
    ASSERT_FALSE(page.Control(IDC_FT_LIVE_RED_SPIN).enabled);
    // Switching to manual locks the gains the automatic balance had reached. The picture should
    // therefore stay within 1.0 of the balanced redness, and the red up-down becomes available.
    h.ClickOn(page, IDC_FT_MANUAL_WHITE);
    ASSERT_TRUE(page.Control(IDC_FT_LIVE_RED_SPIN).enabled);
    h.RunFor(Millis(200));
    EXPECT_NEAR(PreviewRedness(h), balanced, 1.0) << "held where the balance stood";

    // Ten single steps from 0 bring the offset to 10. The picture is then asked to be more than 8
    // levels redder, well clear of the 1.0 allowed for an unchanged one.
    for (int i = 0; i < 10; ++i) h.ClickUpDown(page, IDC_FT_LIVE_RED_SPIN, true);
    h.RunFor(Millis(200));
    EXPECT_EQ(page.Text(IDC_FT_LIVE_RED), "10");
    EXPECT_GT(PreviewRedness(h), balanced + 8);

    h.ClickOn(page, IDC_FT_AUTO_WHITE);
    h.RunFor(Millis(200));
    EXPECT_NEAR(PreviewRedness(h), balanced, 1.0);
    EXPECT_EQ(page.Text(IDC_FT_LIVE_RED), "0");
    EXPECT_FALSE(page.Control(IDC_FT_LIVE_RED_SPIN).enabled);
}

// The balance command is the sole thing sent. The colour level drops from 90 to 72 in the settings
// and on the page, yet no param or SetColorLevel entry appears, which the exact timeline proves.
TEST(FleshTonesPage, AutoWhiteClearsTheOffsetsAndSetsTheColourLevelWithoutSendingIt) {
    Station s;
    CKeldaDlg& main = s.h.dlg;
    main.m_AutoWhite = 1;
    main.m_RedPreviewOffset = 4;
    main.m_BluePreviewOffset = -4;
    main.m_ChromaLevel = 90;
    CPropAdjust& page = s.Open();
    s.h.MarkTimeline();
    s.Click(page, IDC_FT_AUTO_WHITE);
    EXPECT_EQ(s.h.Timeline(), "click 1208 · send WhiteBalanceAuto · +200 ms");
    EXPECT_EQ(main.m_AutoWhite, 0);
    EXPECT_EQ(main.m_RedPreviewOffset, 0);
    EXPECT_EQ(main.m_BluePreviewOffset, 0);
    EXPECT_EQ(main.m_ChromaLevel, 72);
    EXPECT_EQ(Shown(page, IDC_FT_LIVE_RED, IDC_FT_LIVE_RED_SPIN), "0");
    EXPECT_EQ(Shown(page, IDC_FT_LIVE_BLUE, IDC_FT_LIVE_BLUE_SPIN), "0");
    EXPECT_EQ(Shown(page, IDC_FT_LIVE_COLOR, IDC_FT_LIVE_COLOR_SPIN), "72");
    EXPECT_FALSE(page.Control(IDC_FT_LIVE_RED_SPIN).enabled);
    EXPECT_FALSE(page.Control(IDC_FT_LIVE_BLUE_SPIN).enabled);
    EXPECT_EQ(page.Checked(IDC_FT_AUTO_WHITE), 1);
    EXPECT_EQ(s.h.device.Head().WhiteBalanceMode(), sim::SimHead::WhiteBalance::Auto);
}

// The order matters here: the instructions box comes first, then the one-push balance with its two
// 700 ms waits and a beep, and last the same gain reading and lock as for "Manual".
TEST(FleshTonesPage, AccurateBalancesOnceThenHoldsAsManualDoesOnBothCameraTypes) {
    for (const char* plan : {"", "model=62"}) {
        SCOPED_TRACE(plan);
        Station s(plan);
        CKeldaDlg& main = s.h.dlg;
        main.m_AutoWhite = 1;
        main.m_RedPreviewOffset = 4;
        main.m_BluePreviewOffset = 6;
        CPropAdjust& page = s.Open();
        s.h.MarkTimeline();
        s.Click(page, IDC_FT_ACCURATE);
        // The gains the balance arrives at are the head's own result, so they are read from the
        // simulated head after the click and used to build the expected traffic.
        const int red = s.h.device.Head().RedGain(), blue = s.h.device.Head().BlueGain();
        EXPECT_EQ(s.h.Timeline(),
                  "click 1205 · box Accurate White Balance · send OnePushWhiteMode · +700 ms · "
                  "send OnePushWhiteTrigger · +700 ms · beep 1000 Hz 50 ms · +50 ms · " +
                      ReadGainsTraffic(red, blue) + " · send WhiteBalanceManual · +50 ms");
        // Fatal on purpose, since the next lines index the first message box.
        ASSERT_EQ(s.h.toolkit.MessageBoxes().size(), 1u);
        EXPECT_EQ(s.h.toolkit.MessageBoxes()[0].text, kOnePushInstructions) << "text A";
        EXPECT_EQ(s.h.toolkit.MessageBoxes()[0].icon, MbIcon::Information);
        EXPECT_EQ(main.m_AutoWhite, 1);
        EXPECT_EQ(main.m_RedPreviewOffset, 0);
        EXPECT_EQ(main.m_BluePreviewOffset, 0);
        // The offsets are cleared before the lock, so the lock gain equals the gain read. Had the
        // old red offset of 4 still been subtracted, this would be red - 4.
        EXPECT_EQ(main.m_RedLockGain, red);
        EXPECT_EQ(main.m_BlueLockGain, blue);
        EXPECT_EQ(Shown(page, IDC_FT_LIVE_RED, IDC_FT_LIVE_RED_SPIN), "0");
        EXPECT_TRUE(page.Control(IDC_FT_LIVE_RED_SPIN).enabled);
        EXPECT_TRUE(page.Control(IDC_FT_LIVE_BLUE_SPIN).enabled);
        EXPECT_EQ(page.Checked(IDC_FT_MANUAL_WHITE), 1);
        EXPECT_EQ(s.h.device.Head().WhiteBalanceMode(), sim::SimHead::WhiteBalance::Held);
    }
}

// The live side and the flash side are reset differently. Live goes back to an automatic balance
// with zero offsets and sends traffic; the flash values are copied from the stored defaults, with
// no flash traffic.
TEST(FleshTonesPage, PageDefaultsOnBothCameraTypes) {
    for (const char* plan : {"", "model=62"}) {
        SCOPED_TRACE(plan);
        Station s(plan);
        CKeldaDlg& main = s.h.dlg;
        main.m_AutoWhite = 1;
        main.m_RedPreviewOffset = 3;
        main.m_BluePreviewOffset = 3;
        main.m_ChromaLevel = 90;
        main.m_RedFlashOffset = 10;
        main.m_BlueFlashOffset = 10;
        main.m_DefaultChromaPreviewLevel = 80;
        // The stored defaults differ from the current values and from each other, so a value left
        // alone or copied from the wrong default shows up.
        main.m_DefaultRedFlashOffset = 2;
        main.m_DefaultBlueFlashOffset = -4;
        main.m_DefaultChromaFlashLevel = 85;
        main.m_FlashDelay = 300;
        main.m_PTZSpeed = 0;
        main.m_FlashColorCorrection = 1;
        CPropAdjust& page = s.Open();
        s.h.MarkTimeline();
        s.Click(page, IDC_FT_PAGE_DEFAULTS);
        // The stored default preview level goes to the head parameter with no command after it.
        EXPECT_EQ(s.h.Timeline(),
                  "click 1084 · send WhiteBalanceAuto · +200 ms · param 72 · +10 ms · "
                  "send SetColorLevel · +100 ms · param 80 · +150 ms");
        EXPECT_EQ(main.m_AutoWhite, 0);
        EXPECT_EQ(main.m_RedPreviewOffset, 0);
        EXPECT_EQ(main.m_BluePreviewOffset, 0);
        EXPECT_EQ(main.m_ChromaLevel, 72);
        EXPECT_EQ(s.h.device.Head().ColorLevel(), 72);
        EXPECT_EQ(Shown(page, IDC_FT_LIVE_COLOR, IDC_FT_LIVE_COLOR_SPIN), "80");
        EXPECT_EQ(Shown(page, IDC_FT_LIVE_RED, IDC_FT_LIVE_RED_SPIN), "0");
        EXPECT_FALSE(page.Control(IDC_FT_LIVE_RED_SPIN).enabled);
        EXPECT_EQ(main.m_RedFlashOffset, 2);
        EXPECT_EQ(main.m_BlueFlashOffset, -4);
        EXPECT_EQ(main.m_FlashChromaLevel, 85);
        EXPECT_EQ(Shown(page, IDC_FT_FLASH_RED, IDC_FT_FLASH_RED_SPIN), "2");
        EXPECT_EQ(Shown(page, IDC_FT_FLASH_BLUE, IDC_FT_FLASH_BLUE_SPIN), "-4");
        EXPECT_EQ(Shown(page, IDC_FT_FLASH_COLOR, IDC_FT_FLASH_COLOR_SPIN), "85");
        EXPECT_EQ(main.m_FlashDelay, 500) << "no control shows it";
        EXPECT_EQ(page.m_FlashDelayCopy, 500);
        // Speed and colour correction have no part in the defaults: both keep what was set before
        // the click, 0 and 1.
        EXPECT_EQ(main.m_PTZSpeed, 0);
        EXPECT_EQ(main.m_FlashColorCorrection, 1);
        EXPECT_EQ(page.Checked(IDC_FT_AUTO_WHITE), 1);
    }
}

// The speed is looked up when the zoom key goes down. "Fast" followed by the plus key gives
// ZoomInFast, and "Slow" followed by the minus key gives ZoomOutSlow. The keys work while the
// sheet is open, and the clicks 1095 and 1093 have no head traffic of their own.
TEST(FleshTonesPage, TheSpeedChoiceSendsNothingAndTheNextZoomTakesIt) {
    Station s;
    // Starts from the middle speed, so both choices are real changes.
    s.h.dlg.m_PTZSpeed = 1;
    CPropAdjust& page = s.Open();
    s.h.MarkTimeline();
    s.Click(page, IDC_FT_SPEED_FAST);
    s.h.KeyDown(VK_ADD);
    s.h.KeyUp(VK_ADD);
    s.Click(page, IDC_FT_SPEED_SLOW);
    s.h.KeyDown(VK_SUBTRACT);
    s.h.KeyUp(VK_SUBTRACT);
    EXPECT_EQ(s.h.Timeline(),
              "click 1095 · send ZoomInFast · +85 ms · send ZoomStop · click 1093 · "
              "send ZoomOutSlow · +85 ms · send ZoomStop");
    EXPECT_EQ(s.h.dlg.m_PTZSpeed, 0);
    EXPECT_EQ(page.Checked(IDC_FT_SPEED_SLOW), 1);
    EXPECT_EQ(page.Checked(IDC_FT_SPEED_FAST), 0);
}

// Each value sent is base plus offset plus correction. Red is 210 + 2 - 1 = 211, blue is 155 - 1 +
// 5 = 159, and the colour level is 80 - 1 = 79.
TEST(FleshTonesPage, AFlashPictureAfterAChangeUsesTheNewFlashValues) {
    // Camera type 1 at flash iris level 17: flash class 3 from the start, whose fluorescent
    // corrections are -1 red and +5 blue; base gains 210 and 155, flash colour level 80.
    StationHarness h(StationHarness::WithPlan("model=62"));
    ASSERT_TRUE(h.StartUp());
    h.dlg.m_FlashIrisLevel = 17;
    h.ChooseCapture(1, 0);
    // The sums above hold only from these starting values, so the test stops here if they differ.
    ASSERT_EQ(h.dlg.m_RedFlashOffset, 0);
    ASSERT_EQ(h.dlg.m_FlashChromaLevel, 80);
    h.Click(IDC_ADJUST);
    auto& page = dynamic_cast<CPropAdjust&>(*h.Sheet().ActivePage());
    h.ClickUpDown(page, IDC_FT_FLASH_RED_SPIN, true);
    h.ClickUpDown(page, IDC_FT_FLASH_RED_SPIN, true);
    h.ClickUpDown(page, IDC_FT_FLASH_BLUE_SPIN, false);
    h.ClickUpDown(page, IDC_FT_FLASH_COLOR_SPIN, false);
    h.ClickOn(page, IDC_FT_CORRECTION_FLUORESCENT);
    EXPECT_EQ(h.dlg.m_FlashColorCorrection, 1);

    // Marked after the page clicks, so the values found below were sent by the capture itself.
    h.MarkTimeline();
    h.Click(IDC_CAPTURE);
    // A part of the timeline is matched because the picture causes more traffic than this. The
    // manual balance has to come before the gains, and each parameter before the command that uses
    // it.
    EXPECT_THAT(h.Timeline(), HasSubstr("send WhiteBalanceManual · +50 ms · param 211 · +50 ms · "
                                        "send SetRedGain · +50 ms · param2 159 · +50 ms · "
                                        "send SetBlueGain · +100 ms · param 79 · +50 ms · "
                                        "send SetColorLevel"));
    EXPECT_THAT(h.Timeline(), StartsWith("send FlashIris 117"));
}

}  // namespace
}  // namespace vistaro::test
