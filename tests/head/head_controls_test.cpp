// "IRIS", "DARKER", the flash radio pair, the start-up flash class and the command identifiers
// that no control carries, through the harness on the simulated head.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "resources/main_dialog.h"
#include "settings/settings_store.h"
#include "support/station_harness.h"

namespace vistaro::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The steps are counted from 8. On the full head two up and one down give 9. The basic head
// ignores "DARKER" as a step, so the same clicks give 10. With the flash on, the buttons move the
// flash level, leaving the head's iris at 8 and the timeline empty.
TEST(IrisButtons, StepTheIrisByHeadClassOrTheFlashLevel) {
    struct Case {
        const char* what;
        const char* plan;
        bool flash;
        std::vector<int> clicks;
        std::string traffic;
        int irisStep;  // the head's iris afterwards; it starts at 8
    };
    const Case cases[] = {
        {"full head",
         "",
         false,
         {IDC_IRIS, IDC_IRIS, IDC_DARKER},
         "send IrisOpen · send IrisOpen · send IrisClose",
         9},
        // A basic head is put under manual iris control once, before its first step; it has
        // no darker step.
        {"basic head",
         "model=63",
         false,
         {IDC_IRIS, IDC_IRIS, IDC_DARKER},
         "send IrisManualBasic · +75 ms · send IrisOpenBasic · send IrisOpenBasic",
         10},
        {"basic head, darker first",
         "model=63",
         false,
         {IDC_DARKER, IDC_DARKER, IDC_IRIS},
         "send IrisManualBasic · +75 ms · send IrisOpenBasic",
         9},
        {"full head, flash on", "", true, {IDC_IRIS, IDC_DARKER, IDC_DARKER}, "", 8},
        {"basic head, flash on", "model=63", true, {IDC_IRIS, IDC_DARKER}, "", 8},
    };
    // Each case needs a new station because the basic head's switch to manual iris happens once;
    // in a shared one, a later case would not show it.
    for (const Case& c : cases) {
        StationHarness h(StationHarness::WithPlan(c.plan));
        h.StartHead();
        // The flash is switched on before the mark, so just the button clicks are compared.
        if (c.flash) h.Click(IDC_FLASH_ON);
        h.MarkTimeline();
        for (int id : c.clicks) h.Click(id);
        EXPECT_EQ(h.Timeline(), c.traffic) << c.what;
        EXPECT_EQ(h.device.Head().IrisStep(), c.irisStep) << c.what;
        EXPECT_THAT(h.MessageTexts(), IsEmpty()) << c.what;
    }
}

// Level 0 has no entry in the distance table, so it keeps the " 3.6 Feet " that Flash On showed.
// The last two cases sit on a border of the table: 8 reads " 1.2 Feet" and 7 reads "Under 1.2 Feet
// ".
TEST(IrisButtons, WithTheFlashOnStepTheLevelWithin0To32) {
    // Flash On first shows level 17's distance; a level outside the table leaves it.
    struct Case {
        std::int32_t stored;
        int button;
        std::int32_t level;
        const char* text;
    };
    const Case cases[] = {
        {0, IDC_DARKER, 0, " 3.6 Feet "},     {32, IDC_IRIS, 32, " 16.8 Feet"},
        {-5, IDC_IRIS, 1, "Under 1.2 Feet "}, {-5, IDC_DARKER, 0, " 3.6 Feet "},
        {40, IDC_DARKER, 39, " 3.6 Feet "},   {40, IDC_IRIS, 32, " 16.8 Feet"},
        {7, IDC_IRIS, 8, " 1.2 Feet"},        {8, IDC_DARKER, 7, "Under 1.2 Feet "},
    };
    for (const Case& c : cases) {
        StationHarness h;
        h.StartHead();
        h.Click(IDC_FLASH_ON);
        // Set after Flash On, which must still see level 17 and put its distance on display.
        // Otherwise a level without an entry would have some other text to keep.
        h.dlg.m_FlashIrisLevel = c.stored;
        h.Click(c.button);
        EXPECT_EQ(h.dlg.m_FlashIrisLevel, c.level) << c.stored;
        EXPECT_EQ(h.dlg.m_SubjectDistance, c.text) << c.stored;
        EXPECT_EQ(h.Text(IDC_SUBJECT_DISTANCE), c.text) << c.stored;
    }
}

// The lock is tested before the flash mode is looked at: each of the two buttons brings one
// notice, nothing goes to the head, and the flash level stays at 17.
TEST(IrisButtons, TheIrisLockShowsItsNoticeInBothFlashModes) {
    for (const int flashRadio : {IDC_FLASH_OFF, IDC_FLASH_ON}) {
        StationHarness h;
        h.StartHead();
        h.Click(flashRadio);
        h.dlg.m_LockIris = 1;
        h.MarkTimeline();
        h.Click(IDC_IRIS);
        h.Click(IDC_DARKER);
        EXPECT_EQ(h.Timeline(), "box Notice · box Notice") << flashRadio;
        EXPECT_THAT(h.MessageTexts(), ElementsAre("Iris is Locked, see Administrator",
                                                  "Iris is Locked, see Administrator"));
        EXPECT_EQ(h.dlg.m_FlashIrisLevel, 17);
    }
}

// The focus is put on the radio before each click so that its loss can be seen: after the choice,
// no control in the dialog has it.
TEST(FlashRadios, SwitchTheBrightnessGroupAndTheDistanceText) {
    StationHarness h;
    h.StartHead();
    h.toolkit.SetFocus(h.dlg, IDC_FLASH_OFF);
    h.Click(IDC_FLASH_ON);
    EXPECT_EQ(h.dlg.m_FlashCapture, 1);
    EXPECT_EQ(h.Text(IDC_BRIGHTNESS_GROUP), "Flash Brightness");
    EXPECT_EQ(h.Text(IDC_SUBJECT_DISTANCE), " 3.6 Feet ");
    EXPECT_EQ(h.toolkit.Window(h.dlg).focus, kNoControl);

    h.toolkit.SetFocus(h.dlg, IDC_FLASH_ON);
    h.Click(IDC_FLASH_OFF);
    EXPECT_EQ(h.dlg.m_FlashCapture, 0);
    EXPECT_EQ(h.Text(IDC_BRIGHTNESS_GROUP), "Live Brightness");
    EXPECT_EQ(h.Text(IDC_SUBJECT_DISTANCE), "NA");
    EXPECT_EQ(h.toolkit.Window(h.dlg).focus, kNoControl);
    EXPECT_EQ(h.Timeline(), "");  // the flash is set up only when a flash picture is taken
}

// The levels are taken in pairs at the ends of each band, so 11 still gives class 1 and 12 already
// gives 2. Outside 0 to 32 the class is not touched.
TEST(StartupFlashClass, FollowsTheStoredLevelOnAFullHeadOnly) {
    struct Case {
        std::int32_t level;
        int fullHead;  // the class a full head starts with; 99: left as it was
    };
    const Case cases[] = {{0, 1},  {11, 1}, {12, 2}, {15, 2}, {16, 3},  {18, 3},
                          {19, 4}, {21, 4}, {22, 5}, {24, 5}, {25, 6},  {27, 6},
                          {28, 7}, {29, 7}, {30, 8}, {32, 8}, {33, 99}, {-1, 99}};
    for (const Case& c : cases) {
        for (const int headClass : {3, -1}) {
            StationHarness h;
            // The head class is set by hand and the method called directly, without starting the
            // head. Class 3 stands for a full head and -1 for one that must be passed over.
            h.dlg.m_HeadClass = headClass;
            h.dlg.m_FlashIrisLevel = c.level;
            // 99 is no class that the method assigns, so finding it afterwards means that nothing
            // was written.
            h.dlg.m_FlashClass = 99;
            h.dlg.SetStartupFlashClass();
            EXPECT_EQ(h.dlg.m_FlashClass, headClass == 3 ? c.fullHead : 99)
                << c.level << " on class " << headClass;
        }
    }
}

// The same level ends in two classes. At start-up 17 falls in the band 16 to 18 and gives 3; one
// step up and one down return to 17, but the steps take the class from the distance table, which
// gives 4.
TEST(StartupFlashClass, GivesWayToTheDistanceTableAtTheFirstStep) {
    StationHarness h;
    // Stored before StartHead so that the settings load with the flash on. With it off, the two
    // clicks would step the head's iris and leave the flash level and class alone.
    h.registry.PutDword(SettingsKeyPath(0), "FlashCapture", 1);
    h.StartHead();
    EXPECT_EQ(h.dlg.m_FlashIrisLevel, 17);
    EXPECT_EQ(h.dlg.m_FlashClass, 3);
    h.Click(IDC_IRIS);
    h.Click(IDC_DARKER);
    EXPECT_EQ(h.dlg.m_FlashIrisLevel, 17);
    EXPECT_EQ(h.dlg.m_FlashClass, 4);
}

// These identifiers are sent as bare commands, with no control clicked. An empty traffic, as for
// 1011, means that the command is accepted and nothing reaches the head.
TEST(DirectCommands, EachSendsItsFixedTraffic) {
    struct Case {
        int id;
        bool flash;
        std::string traffic;
        const char* distance;  // nullptr: not looked at
    };
    const Case cases[] = {
        {1009, false, "send WhiteBalanceAuto · +250 ms · send WhiteBalanceManual · +20 ms",
         nullptr},
        {1010, false, "send Aux8", nullptr},
        {1012, false, "read 100", nullptr},
        {1013, false, "send FocusAuto", nullptr},
        {1014, false, "send FocusManual", nullptr},
        {1018, false, "send FlashArm", nullptr},
        {1019, false, "send FlashDisarm", nullptr},
        {1022, false, "send ReadyCheck", nullptr},
        {1032, false, "send IrisOpen", "NA"},
        {1034, false, "send IrisClose", "NA"},
        // With the flash on, 1032 shows the bare level, 1034 the distance.
        {1032, true, "send IrisOpen", "18"},
        {1034, true, "send IrisClose", " 3.2 Feet "},
        {1041, false, "send SetRedGain", nullptr},
        {1043, false, "send ReadRedGain · read 100", nullptr},
        {1079, false, "send AutoFlashAdjust", nullptr},
        {1011, false, "", nullptr},
    };
    for (const Case& c : cases) {
        StationHarness h;
        h.StartHead();
        // The head holds red 100 and blue 90, and the head parameter still carries the 100.
        h.dlg.m_AutoWhite = 1;
        h.dlg.m_RedLockGain = 100;
        h.dlg.m_BlueLockGain = 90;
        // Sends the lock gains to the head, which makes the 100 in the "read 100" entries known in
        // advance. It has to come before the mark to stay out of the expected traffic.
        h.dlg.RestoreLiveColor();
        h.dlg.m_FlashCapture = c.flash ? 1 : 0;
        // With the flash on, 1032 steps this up to 18 and shows that number, while 1034 steps it
        // down to 16 and shows its distance, " 3.2 Feet ".
        h.dlg.m_FlashIrisLevel = 17;
        h.MarkTimeline();
        h.Command(c.id);
        EXPECT_EQ(h.Timeline(), c.traffic) << c.id;
        if (c.distance != nullptr) {
            EXPECT_EQ(h.Text(IDC_SUBJECT_DISTANCE), c.distance) << c.id;
        }
    }
}

// Command 1041 sends SetRedGain without writing the parameter first, so the head takes the 77 left
// there. The balance is held beforehand so that the gain is one that is set, not one the head
// works out.
TEST(DirectCommands, RedGainWithoutArgumentUsesWhatTheParameterHolds) {
    StationHarness h;
    h.StartHead();
    h.dlg.SendHeadCommand(12);  // held balance
    h.dlg.SetHeadParam(77);
    h.Command(1041);
    EXPECT_EQ(h.device.Head().RedGain(), 77);
}

}  // namespace
}  // namespace vistaro::test
