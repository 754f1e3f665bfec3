// The main dialog's LoadSettings and SaveSettings, and UpdateSubjectDistance: what the operator
// sees of the settings (brightness caption, subject distance, radio buttons) and what the
// window contributes (screen size, position).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "head/subject_distance.h"
#include "resources/main_dialog.h"
#include "settings/settings_test_util.h"
#include "support/station_harness.h"

namespace vistaro {
namespace {

using test::StationHarness;

// Drives the main dialog through StationHarness, which supplies the registry, the toolkit and the
// dialog itself. Most tests store values, call LoadSettings or SaveSettings, then compare three
// places: the dialog's fields, the texts of its controls and the registry. The camera type has to
// be set before the call, since it picks the key. The distance tests skip the registry and set the
// fields that UpdateSubjectDistance reads.
constexpr std::string_view kKey0 = "Software\\Vistaro";
constexpr std::string_view kKey1 = "Software\\VistaroC";

// Gives each test its own harness, so stored values and injected failures do not carry over from
// one test to the next.
class MainDialogSettings : public testing::Test {
protected:
    MainDialogSettings() { h.dlg.SetPicturesFolder(test::kPictures); }
    StationHarness h;
};

TEST_F(MainDialogSettings, FlashOnShowsTheDistanceForTheStoredLevel) {
    h.registry.PutDword(kKey0, "FlashCapture", 1);
    // Level 13 lies in the " 2.5 Feet " row of the table tested below, which also gives flash
    // class 3.
    h.registry.PutDword(kKey0, "FlashIrisLevel", 13);
    h.dlg.LoadSettings();
    EXPECT_EQ(h.Text(IDC_BRIGHTNESS_GROUP), "Flash Brightness");
    EXPECT_EQ(h.Text(IDC_SUBJECT_DISTANCE), " 2.5 Feet ");
    EXPECT_EQ(h.dlg.m_FlashClass, 3);
    EXPECT_EQ(h.dlg.Checked(IDC_FLASH_ON), 1);
    EXPECT_EQ(h.dlg.Checked(IDC_FLASH_OFF), 0);
}

TEST_F(MainDialogSettings, FlashStoredOutOfRangeMeansFlashOn) {
    // 2 is neither off nor on and loads as 1. No level is stored, so the default 17 decides the
    // distance and class 4.
    h.registry.PutDword(kKey1, "FlashCapture", 2);
    h.dlg.m_CameraType = 1;
    h.dlg.LoadSettings();
    EXPECT_EQ(h.dlg.m_FlashCapture, 1);
    EXPECT_EQ(h.Text(IDC_BRIGHTNESS_GROUP), "Flash Brightness");
    EXPECT_EQ(h.Text(IDC_SUBJECT_DISTANCE), " 3.6 Feet ");  // default level 17
    EXPECT_EQ(h.dlg.m_FlashClass, 4);
}

TEST_F(MainDialogSettings, AFreshStationIsInLiveModeWithoutADistance) {
    // A marker: without flash the load leaves the class alone, so the 6 must still be there
    // afterwards.
    h.dlg.m_FlashClass = 6;
    h.dlg.LoadSettings();
    // The load itself stored this 0, as nothing else has written to the registry yet.
    EXPECT_EQ(h.registry.Dword(kKey0, "FlashCapture"), 0u);
    EXPECT_EQ(h.Text(IDC_BRIGHTNESS_GROUP), "Live Brightness");
    EXPECT_EQ(h.dlg.m_SubjectDistance, "NA");
    EXPECT_EQ(h.Text(IDC_SUBJECT_DISTANCE), "NA");
    EXPECT_EQ(h.dlg.m_FlashClass, 6);
    // Both radio pairs show the loaded choices: flash off, preview yes.
    EXPECT_EQ(h.dlg.Checked(IDC_FLASH_OFF), 1);
    EXPECT_EQ(h.dlg.Checked(IDC_PREVIEW_YES), 1);
    EXPECT_EQ(h.dlg.Checked(IDC_PREVIEW_NO), 0);
    // Everything else is the fresh record.
    SettingsRecord loaded = h.dlg;
    // The copy keeps just the SettingsRecord part of the dialog, so the comparison covers the
    // settings and leaves out the window.
    EXPECT_EQ(loaded, test::FreshRecord(0));
}

TEST_F(MainDialogSettings, TopAndLeftStayOnTheWindowsScreen) {
    h.toolkit.SetScreenSize({1024, 768});
    h.registry.PutDword(kKey0, "Top", 900);
    h.registry.PutDword(kKey0, "Left", 1100);
    h.dlg.LoadSettings();
    // Positions beyond the screen are pulled back to just inside it: 900 becomes 768 - 2 = 766,
    // and 1100 becomes 1024 - 10 = 1014.
    EXPECT_EQ(h.dlg.m_Top, 766);
    EXPECT_EQ(h.dlg.m_Left, 1014);
}

TEST_F(MainDialogSettings, SaveStoresTheWindowsPositionNotTheLoadedOne) {
    h.registry.PutDword(kKey0, "Top", 40);
    h.registry.PutDword(kKey0, "Left", 50);
    h.dlg.LoadSettings();
    // The point is left, then top. SaveSettings reads it from the window into m_Left and m_Top
    // before storing, so the loaded 50 and 40 are gone.
    h.toolkit.MoveWindow(h.dlg, {321, 123});
    h.dlg.m_Brightness = 150;
    h.dlg.SaveSettings();
    EXPECT_EQ(h.dlg.m_Left, 321);
    EXPECT_EQ(h.dlg.m_Top, 123);
    EXPECT_EQ(h.registry.Dword(kKey0, "Left"), 321u);
    EXPECT_EQ(h.registry.Dword(kKey0, "Top"), 123u);
    EXPECT_EQ(h.registry.Dword(kKey0, "Brightness"), 150u);
}

TEST_F(MainDialogSettings, AnUnknownCameraTypeTouchesNeitherTheRegistryNorTheWindow) {
    h.dlg.m_CameraType = 2;
    h.dlg.m_Top = 7;
    h.toolkit.MoveWindow(h.dlg, {321, 123});
    h.dlg.LoadSettings();
    h.dlg.SaveSettings();
    // Not even a read is attempted, and the fields keep what they held: the 7 set above and the -1
    // that m_FlashCapture started with.
    EXPECT_TRUE(h.registry.Calls().empty());
    EXPECT_EQ(h.dlg.m_Top, 7);
    EXPECT_EQ(h.dlg.m_FlashCapture, -1);
    EXPECT_EQ(h.Text(IDC_BRIGHTNESS_GROUP), "Brightness");
}

TEST_F(MainDialogSettings, RegistryFailuresNeverReachTheOperator) {
    // First no key can be created, for the load and for a save; then keys work again but flushing
    // fails. The dialog must stay silent both times and still hold a usable brightness of 124.
    h.registry.FailCreateKey(true);
    h.dlg.LoadSettings();
    h.dlg.SaveSettings();
    h.registry.FailCreateKey(false);
    h.registry.FailFlush(true);
    h.dlg.SaveSettings();
    EXPECT_TRUE(h.toolkit.MessageBoxes().empty());
    EXPECT_EQ(h.dlg.m_Brightness, 124);
}

// --- the subject distance table ---

struct DistanceCase {
    std::int32_t level;
    std::optional<std::string> text;  // nothing: the previous text and class stay
    // Ignored where text is empty, because the class then stays as it was; the 0 in those rows is
    // a filler.
    int flashClass;
};

TEST_F(MainDialogSettings, ThePasswordIsWrittenOnlyWhenTheStationChangedIt) {
    // What the administrator sets with vistaro-settings while the station runs.
    SettingsRecord tool;
    // The tool's record serves to make a valid stored form of "later", which the test puts into
    // the registry behind the station's back.
    ASSERT_TRUE(tool.SetPassword("later"));
    SettingsRecord first;
    ASSERT_TRUE(first.SetPassword("first"));
    struct Case {
        std::optional<std::string> stored;  // nothing: missing
        std::string opens;                  // what the running station takes
    };
    const Case cases[] = {
        {first.m_PassWord, "first"},
        {"secret", "secret"},  // clear, from an older station: hashed at load, written at save
        {std::nullopt, ""},
        {"None", ""},
    };
    for (const Case& c : cases) {
        StationHarness station;
        if (c.stored) station.registry.PutString(kKey0, "PassWord", *c.stored);
        station.dlg.LoadSettings();
        station.dlg.SaveSettings();  // the host hides the station, say
        const std::optional<std::string> saved = station.registry.String(kKey0, "PassWord");
        ASSERT_TRUE(saved.has_value());
        EXPECT_NE(*saved, "secret") << "never in the clear";

        // The stored password now differs from the one the station loaded. The second save must
        // leave it, or closing the station would undo the administrator's change.
        station.registry.PutString(kKey0, "PassWord", tool.m_PassWord);
        station.dlg.SaveSettings();  // and closes
        EXPECT_EQ(station.registry.String(kKey0, "PassWord"), tool.m_PassWord)
            << c.stored.value_or("(missing)");
        // The running station keeps what it loaded.
        EXPECT_TRUE(station.dlg.CheckPassword(c.opens));
        // Without a password the second check says nothing about "later", so HasPassword exempts
        // the last two cases.
        EXPECT_FALSE(station.dlg.HasPassword() && station.dlg.CheckPassword("later"));
    }
}

TEST(SubjectDistance, TextAndClassPerLevel) {
    // Texts are compared exactly, including the leading blank and the trailing one that some rows
    // have. Rows without text lie just outside the table, at -1, 0 and 34.
    const DistanceCase cases[] = {
        {-1, std::nullopt, 0},     {0, std::nullopt, 0},   {1, "Under 1.2 Feet ", 1},
        {7, "Under 1.2 Feet ", 1}, {8, " 1.2 Feet", 1},    {9, " 1.5 Feet", 2},
        {11, " 2.2 Feet", 2},      {12, " 2.3 Feet", 1},   {13, " 2.5 Feet ", 3},
        {16, " 3.2 Feet ", 3},     {17, " 3.6 Feet ", 4},  {18, " 4 Feet ", 4},
        {20, " 5 Feet ", 5},       {22, " 6.8 Feet ", 5},  {23, " 7.8 Feet ", 6},
        {25, " 10.5 Feet ", 6},    {28, " 14.8 Feet ", 6}, {29, " 15.5 Feet ", 7},
        {30, " 16 Feet", 7},       {31, " 16.3 Feet", 7},  {32, " 16.8 Feet", 8},
        {33, " 17 Feet", 8},       {34, std::nullopt, 0},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.level);
        // Both camera types share the table, so each level runs once per type.
        for (std::uint8_t type : {0, 1}) {
            StationHarness h;
            h.dlg.m_CameraType = type;
            // "before" and 9 are results no row gives, so a level outside the table shows that
            // nothing was assigned.
            h.dlg.m_SubjectDistance = "before";
            h.dlg.m_FlashClass = 9;
            h.dlg.m_FlashIrisLevel = c.level;
            h.dlg.UpdateSubjectDistance();
            EXPECT_EQ(h.dlg.m_SubjectDistance, c.text.value_or("before"));
            EXPECT_EQ(h.dlg.m_FlashClass, c.text ? c.flashClass : 9);
            // The control is refreshed in either case: at level 34 it shows "before".
            EXPECT_EQ(h.Text(IDC_SUBJECT_DISTANCE), h.dlg.m_SubjectDistance);
        }
    }
}

TEST(SubjectDistance, WithoutAKnownCameraTypeOnlyTheControlsAreRefreshed) {
    StationHarness h;
    h.dlg.m_CameraType = 3;
    // For types 0 and 1 this level would give " 3.6 Feet " and class 4; with type 3 the earlier
    // text and class stay.
    h.dlg.m_FlashIrisLevel = 17;
    h.dlg.m_SubjectDistance = "NA";
    h.dlg.m_FlashClass = 2;
    h.dlg.UpdateSubjectDistance();
    EXPECT_EQ(h.dlg.m_FlashClass, 2);
    EXPECT_EQ(h.Text(IDC_SUBJECT_DISTANCE), "NA");
}

}  // namespace
}  // namespace vistaro
