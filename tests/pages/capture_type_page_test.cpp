// The "Capture Type" page on the headless station, opened through "&Adjust": the factor brought
// into range at opening, typed factors with the framework's messages, the target and file-name
// radios, "Select Path" with the file-save dialog, the write-back as the sheet goes, and the
// next picture going where the page says.
#include "station/pages/capture_type_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "resources/capture_type_page.h"
#include "resources/file_name_dialog.h"
#include "resources/main_dialog.h"
#include "station/pages/my_prop_sheet.h"
#include "station/pages/prop_page_crop.h"
#include "support/station_harness.h"
#include "support/temp_dir.h"

namespace vistaro {
namespace {

namespace fs = std::filesystem;
using test::Head;
using test::StationHarness;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The registry key the tests read back after SaveSettings, to compare the stored values with what
// the page showed.
constexpr std::string_view kKey0 = "Software\\Vistaro";
constexpr const char* kNotANumber = "Please enter an integer.";
// The edit reports against 0 to 255, while the setting takes 4 to 255. The narrower range has no
// message of its own: a typed 3 raises no box and is simply not stored.
constexpr const char* kOutOfRange = "Please enter an integer between 0 and 255.";

// "&Adjust", then the page's tab: the page as the station's own sheet holds it.
CCaptureType& OpenPage(StationHarness& station) {
    // The tab is found by its caption, so the tests do not depend on the order of the sheet's
    // pages. The result refers to a page the sheet holds; after closing the sheet, call this again
    // instead of using the old reference.
    station.Click(IDC_ADJUST);
    CMyPropSheet& sheet = station.Sheet();
    for (int i = 0; i < sheet.PageCount(); ++i) {
        if (sheet.Page(i).Caption() != "Capture Type") continue;
        station.SelectTab(i);
        // A cast to a reference throws std::bad_cast if the page with this caption has another
        // type, so the test ends here and does not go on with a wrong page.
        return dynamic_cast<CCaptureType&>(sheet.Page(i));
    }
    // ADD_FAILURE records the failure but does not leave the function, and there is no page to
    // return a reference to, so the throw is what ends the test.
    ADD_FAILURE() << "no Capture Type page on the sheet";
    throw std::logic_error("no Capture Type page");
}

// A station with the page's settings as an operator finds them, the page open.
class CaptureTypePage : public ::testing::Test {
protected:
    // The settings go in before the sheet exists because the page takes them over as it opens.
    // Opening is left to the test, which can still change a setting first.
    void SetUp() override {
        h.dlg.m_CaptureType = 1;
        h.dlg.m_CompressionFactor = 10;
        h.dlg.m_SaveFileType = 0;
        h.dlg.m_Path = "/pictures/";
        h.dlg.m_JPGFileName = "/pictures/Vistaro.JPG";
    }
    // Marking the timeline after the opening means that a later Timeline() holds just what the
    // test itself did.
    void Open() {
        page = &OpenPage(h);
        h.MarkTimeline();
    }
    void Type(const std::string& text) { h.Type(*page, IDC_COMPRESSION_FACTOR, text); }
    void Click(int id) { h.ClickOn(*page, id); }
    void CloseSheet() { h.CloseBox(h.Sheet()); }
    const FakeToolkit::FileSaveShown& LastFileDialog() const {
        return h.toolkit.FileSaveDialogs().back();
    }

    StationHarness h;
    // Null until Open() has run. Type and Click dereference it, so a test must call Open() before
    // either of them.
    CCaptureType* page = nullptr;
};

TEST_F(CaptureTypePage, OpensOnTheStationsSettings) {
    struct Case {
        int captureType, saveFileType;
        int target;  // the radio button checked
        int mode;    // the radio button checked; 0 for none
        bool selectPath;
    };
    for (const Case c : {
             Case{0, 0, IDC_CAPTURE_CLIPBOARD, IDC_FIXED_FILE_NAME, false},
             Case{1, 1, IDC_CAPTURE_JPG, IDC_USER_FILE_NAME, true},
             Case{2, 0, IDC_CAPTURE_BMP, IDC_FIXED_FILE_NAME, false},
             // A mode the radios do not know: neither is checked, and as it is not the fixed
             // name, the folder can be chosen.
             Case{2, 5, IDC_CAPTURE_BMP, 0, true},
         }) {
        SCOPED_TRACE("capture type " + std::to_string(c.captureType) + ", save file type " +
                     std::to_string(c.saveFileType));
        // A station of its own for the case, with the settings put in before OpenPage: once the
        // page is open it would not show these changes by itself.
        StationHarness station;
        station.dlg.m_CaptureType = c.captureType;
        station.dlg.m_SaveFileType = c.saveFileType;
        station.dlg.m_CompressionFactor = 75;
        station.dlg.m_JPGFileName = "/pictures/Vistaro.JPG";
        CCaptureType& shown = OpenPage(station);

        // All five buttons are checked, so a second button left on in either group fails too. A
        // mode of 0 matches no button, which makes the expectation 0 for both file-name radios.
        for (const int id : {IDC_CAPTURE_CLIPBOARD, IDC_CAPTURE_JPG, IDC_CAPTURE_BMP,
                             IDC_FIXED_FILE_NAME, IDC_USER_FILE_NAME})
            EXPECT_EQ(shown.Checked(id), id == c.target || id == c.mode ? 1 : 0) << id;
        EXPECT_EQ(shown.Control(IDC_SELECT_PATH).enabled, c.selectPath);
        EXPECT_EQ(shown.Text(IDC_COMPRESSION_FACTOR), "75");
        EXPECT_EQ(shown.Text(IDC_FIXED_NAME_PATH), "/pictures/Vistaro.JPG");
        // The fixed name is shown, not edited here.
        EXPECT_TRUE(shown.Control(IDC_FIXED_NAME_PATH).readOnly);
        // Typing into the read-only field must leave the text as it was, and without a message
        // box.
        station.Type(shown, IDC_FIXED_NAME_PATH, "/elsewhere.JPG");
        EXPECT_EQ(shown.Text(IDC_FIXED_NAME_PATH), "/pictures/Vistaro.JPG");
        EXPECT_THAT(station.MessageTexts(), IsEmpty());
    }
}

// Values below 4 rise to 4 and values above 255 fall to 255: -7 becomes 4, 256 becomes 255, and 4
// and 255 themselves stay. The opening alone must change the setting, as no click or typing
// follows it here.
TEST_F(CaptureTypePage, OpeningBringsTheStoredFactorIntoFourTo255AndStoresIt) {
    struct Case {
        int stored, shown;
    };
    for (const Case c : {Case{2, 4}, Case{300, 255}, Case{-7, 4}, Case{3, 4}, Case{4, 4},
                         Case{255, 255}, Case{256, 255}, Case{10, 10}}) {
        SCOPED_TRACE(c.stored);
        StationHarness station;
        station.dlg.m_CompressionFactor = c.stored;
        CCaptureType& shown = OpenPage(station);
        EXPECT_EQ(shown.Text(IDC_COMPRESSION_FACTOR), std::to_string(c.shown));
        EXPECT_EQ(station.dlg.m_CompressionFactor, c.shown);
        // Saving after the opening shows that the corrected factor, not the stored one, is what
        // reaches the registry.
        station.dlg.SaveSettings();
        EXPECT_EQ(station.registry.Dword(kKey0, "Compression Factor"),
                  static_cast<std::uint32_t>(c.shown));
    }
}

// Every keystroke is checked at once; only factors within 4..255 reach the setting.
TEST_F(CaptureTypePage, TypedFactorsWithTheFrameworksMessages) {
    // One state of the field. The typed text is the whole content after the keystroke, not the key
    // alone, so "3", "30", "300" stands for three keys pressed in a row.
    struct Step {
        std::string typed;
        const char* message;  // nullptr: none
        int stored;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // A refused text leaves the last accepted factor, not the one from the opening. With 300 typed
    // digit by digit, 3 is below 4 and leaves 10, 30 is stored, and 300 is refused with 30 still
    // in force. The eleven-digit entry does not fit a 32-bit integer, and so gets the message for
    // text that is no number, not the one for the range.
    const Case cases[] = {
        {"300 digit by digit", {{"3", nullptr, 10}, {"30", nullptr, 30}, {"300", kOutOfRange, 30}}},
        {"letters", {{"a", kNotANumber, 10}, {"ab", kNotANumber, 10}, {"abc", kNotANumber, 10}}},
        {"a number, then letters after it", {{"77", nullptr, 77}, {"77x", kNotANumber, 77}}},
        {"emptied", {{"", kNotANumber, 10}}},
        {"the bounds", {{"4", nullptr, 4}, {"255", nullptr, 255}}},
        {"beyond the bounds", {{"256", kOutOfRange, 10}, {"-5", kOutOfRange, 10}}},
        {"in the edit's range, below the setting's", {{"0", nullptr, 10}, {"3", nullptr, 10}}},
        {"with blanks", {{" 42 ", nullptr, 42}}},
        {"too large for a number", {{"99999999999", kNotANumber, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StationHarness station;
        station.dlg.m_CompressionFactor = 10;
        CCaptureType& shown = OpenPage(station);
        for (const Step& step : c.steps) {
            SCOPED_TRACE('"' + step.typed + '"');
            // The boxes add up over the steps of a case, so the count is taken before typing. One
            // step may add one box at most.
            const std::size_t before = station.toolkit.MessageBoxes().size();
            station.Type(shown, IDC_COMPRESSION_FACTOR, step.typed);
            const auto& boxes = station.toolkit.MessageBoxes();
            if (step.message == nullptr) {
                EXPECT_EQ(boxes.size(), before);
            } else {
                // This must be an ASSERT: with no box in the list, back() on the next line would
                // be undefined.
                ASSERT_EQ(boxes.size(), before + 1);
                EXPECT_EQ(boxes.back().text, step.message);
                // The field keeps the focus for the correction.
                EXPECT_EQ(station.toolkit.Window(shown).focus, IDC_COMPRESSION_FACTOR);
            }
            EXPECT_EQ(station.dlg.m_CompressionFactor, step.stored);
            EXPECT_EQ(shown.Text(IDC_COMPRESSION_FACTOR), step.typed) << "the text stays";
        }
    }
}

TEST_F(CaptureTypePage, AFactorOutsideTheRangeNeverReachesTheSetting) {
    // Not through "Select Path", not as the sheet goes, and the next opening shows the factor
    // in force.
    h.dlg.m_SaveFileType = 1;
    // The user-named mode was set before this call because "Select Path" is disabled in the
    // fixed-name mode, and a click on it would then open no file dialog.
    Open();
    Type("30");
    Type("300");
    ASSERT_THAT(h.MessageTexts(), ElementsAre(kOutOfRange));
    // The answer is laid ready before the click, since the file dialog opens and returns within
    // it.
    h.toolkit.AnswerFileSave("/photos/x.JPG");
    Click(IDC_SELECT_PATH);
    EXPECT_EQ(h.dlg.m_CompressionFactor, 30);
    // Two messages by now: one from typing 300, one from the read that the button click makes. The
    // failed read does not keep the file dialog's answer from being taken.
    EXPECT_THAT(h.MessageTexts(), ElementsAre(kOutOfRange, kOutOfRange)) << "the read's message";
    // 300 is a number, though out of range, so it is still what the field shows after the dialog.
    // Text such as "abc" is replaced by the last number instead, as a later test shows.
    EXPECT_EQ(page->Text(IDC_COMPRESSION_FACTOR), "300");

    CloseSheet();
    EXPECT_EQ(h.dlg.m_CompressionFactor, 30);
    EXPECT_THAT(h.MessageTexts(), ElementsAre(kOutOfRange, kOutOfRange)) << "none as it goes";

    // A second opening takes the factor from the setting again, so the rejected 300 left in the
    // old field is gone.
    EXPECT_EQ(OpenPage(h).Text(IDC_COMPRESSION_FACTOR), "30");
}

TEST_F(CaptureTypePage, TheSheetGoesWithoutAWordWhateverTheFieldHolds) {
    struct Case {
        std::string typed;
        int stored;
    };
    // "3" passes the edit's own range without a message, yet is below 4, so 10 stays. "120" was
    // already stored by the typing, and closing must keep it.
    for (const Case& c :
         {Case{"abc", 10}, Case{"300", 10}, Case{"3", 10}, Case{"", 10}, Case{"120", 120}}) {
        SCOPED_TRACE('"' + c.typed + '"');
        StationHarness station;
        station.dlg.m_CompressionFactor = 10;
        station.dlg.m_JPGFileName = "/pictures/Vistaro.JPG";
        CCaptureType& shown = OpenPage(station);
        station.Type(shown, IDC_COMPRESSION_FACTOR, c.typed);
        // Counted after the typing, which raises a box of its own for "abc", "300" and the empty
        // text. What is tested is that closing adds none.
        const std::size_t boxes = station.toolkit.MessageBoxes().size();
        station.MarkTimeline();

        station.CloseBox(station.Sheet());
        EXPECT_EQ(station.Timeline(), "close Adjust · gone Adjust");
        EXPECT_EQ(station.toolkit.MessageBoxes().size(), boxes);
        EXPECT_EQ(station.dlg.m_CompressionFactor, c.stored);
        // The fixed name goes back as it was shown.
        EXPECT_EQ(station.dlg.m_JPGFileName, "/pictures/Vistaro.JPG");
    }
}

TEST_F(CaptureTypePage, APageNeverShownWritesNothingBack) {
    // Its write-back would empty the fixed name: it runs only for a page that was shown.
    CPropPageCrop crop(h.toolkit);
    // The crop page is added first so that the sheet opens on it and this page is never shown.
    // Both pages are declared before the sheet and so are destroyed after it.
    CCaptureType captureType(h.toolkit);
    crop.SetMainDialog(&h.dlg);
    captureType.SetMainDialog(&h.dlg);
    PropertySheet sheet("Adjust", h.toolkit);
    sheet.AddPage(crop);
    sheet.AddPage(captureType);
    ASSERT_TRUE(sheet.Create());
    // Set after the sheet is created, and outside the 4 to 255 that the page stores. Finding 300
    // unchanged after DestroyWindow shows that the page wrote no factor back.
    h.dlg.m_CompressionFactor = 300;
    sheet.DestroyWindow();
    EXPECT_EQ(h.dlg.m_JPGFileName, "/pictures/Vistaro.JPG");
    EXPECT_EQ(h.dlg.m_CompressionFactor, 300);
}

TEST_F(CaptureTypePage, TheTargetRadiosSetTheCaptureType) {
    struct Case {
        int radio;
        // Empty means that the field is left alone, not that it is emptied; an emptied field would
        // raise a message of its own.
        std::string factor;  // left in the field before the click
        std::vector<std::string> messages;
        int captureType;
    };
    // Where a bad factor is typed, two equal messages are expected: the first from the typing, the
    // second from the read on the radio click.
    for (const Case& c : {
             Case{IDC_CAPTURE_CLIPBOARD, "", {}, 0},
             Case{IDC_CAPTURE_JPG, "", {}, 1},
             Case{IDC_CAPTURE_BMP, "", {}, 2},
             // The click's read stops at the factor, after the target: the target counts.
             Case{IDC_CAPTURE_BMP, "abc", {kNotANumber, kNotANumber}, 2},
             Case{IDC_CAPTURE_CLIPBOARD, "300", {kOutOfRange, kOutOfRange}, 0},
         }) {
        SCOPED_TRACE(std::to_string(c.radio) + " after \"" + c.factor + '"');
        StationHarness station;
        // Starting from 1 makes the clipboard and BMP cases real changes, while the JPG case
        // checks that clicking the target already set keeps it.
        station.dlg.m_CaptureType = 1;
        CCaptureType& shown = OpenPage(station);
        if (!c.factor.empty()) station.Type(shown, IDC_COMPRESSION_FACTOR, c.factor);
        station.ClickOn(shown, c.radio);
        EXPECT_EQ(station.dlg.m_CaptureType, c.captureType);
        EXPECT_EQ(shown.Checked(c.radio), 1);
        EXPECT_EQ(station.MessageTexts(), c.messages);
    }
}

TEST_F(CaptureTypePage, TheFileNameModeEnablesSelectPath) {
    Open();
    ASSERT_FALSE(page->Control(IDC_SELECT_PATH).enabled);
    Click(IDC_USER_FILE_NAME);
    EXPECT_EQ(h.dlg.m_SaveFileType, 1);
    EXPECT_TRUE(page->Control(IDC_SELECT_PATH).enabled);
    Click(IDC_FIXED_FILE_NAME);
    EXPECT_EQ(h.dlg.m_SaveFileType, 0);
    EXPECT_FALSE(page->Control(IDC_SELECT_PATH).enabled);
    // A disabled button takes no click: no file dialog.
    Click(IDC_SELECT_PATH);
    EXPECT_THAT(h.toolkit.FileSaveDialogs(), IsEmpty());
    // The harness notes the click on the disabled button as well, so 1213 appears here. The proof
    // that nothing happened is that no save dialog entry follows it.
    EXPECT_EQ(h.Timeline(), "click 1219 · click 1218 · click 1213");
}

TEST_F(CaptureTypePage, SelectPathAsksForANameByTheTargetShown) {
    struct Case {
        int radio;
        const char* name;
        const char* extension;
    };
    // The clipboard has no file type, so its dialog opens with neither a suggested name nor a
    // default extension.
    for (const Case c :
         {Case{IDC_CAPTURE_CLIPBOARD, "", ""}, Case{IDC_CAPTURE_JPG, "TRW Default.JPG", "JPG"},
          Case{IDC_CAPTURE_BMP, "TRW Default.BMP", "BMP"}}) {
        SCOPED_TRACE(c.radio);
        StationHarness station;
        station.dlg.m_SaveFileType = 1;
        station.dlg.m_Path = "/pictures/ID cards/";
        CCaptureType& shown = OpenPage(station);
        station.ClickOn(shown, c.radio);
        station.MarkTimeline();
        station.ClickOn(shown, IDC_SELECT_PATH);

        // No answer was laid ready with AnswerFileSave, and the toolkit then counts the dialog as
        // cancelled.
        EXPECT_EQ(station.Timeline(), "click 1213 · save dialog cancelled");
        ASSERT_EQ(station.toolkit.FileSaveDialogs().size(), 1u);
        const FakeToolkit::FileSaveShown& asked = station.toolkit.FileSaveDialogs()[0];
        EXPECT_EQ(asked.owner, &shown) << "in front of the sheet, which waits for it";
        EXPECT_EQ(asked.request.title, "");
        EXPECT_EQ(asked.request.folder, "/pictures/ID cards/") << "starts in the folder set";
        EXPECT_EQ(asked.request.suggestedName, c.name);
        EXPECT_EQ(asked.request.defaultExtension, c.extension);
        EXPECT_TRUE(asked.request.confirmOverwrite);
        EXPECT_EQ(station.dlg.m_Path, "/pictures/ID cards/") << "cancelled: nothing changes";
    }
}

TEST_F(CaptureTypePage, SelectPathKeepsTheFolderOfTheChosenFile) {
    struct Case {
        std::optional<std::string> chosen;
        std::string folder;
    };
    // The folder runs up to and including the last separator. A dot in a folder name plays no
    // part, and a path that ends in a separator is kept whole. A bare file name has no folder and
    // leaves the setting as a cancelled dialog does.
    for (const Case& c : {
             Case{"/photos/x.JPG", "/photos/"},
             Case{"/photos/sub.d/TRW Default.BMP", "/photos/sub.d/"},
             Case{"/x.JPG", "/"},
             Case{"/photos/", "/photos/"},
             Case{"x.JPG", "/pictures/"},  // no folder: nothing changes
             Case{std::nullopt, "/pictures/"},
         }) {
        SCOPED_TRACE(c.chosen.value_or("(cancelled)"));
        StationHarness station;
        station.dlg.m_SaveFileType = 1;
        station.dlg.m_Path = "/pictures/";
        CCaptureType& shown = OpenPage(station);
        station.toolkit.AnswerFileSave(c.chosen);
        station.ClickOn(shown, IDC_SELECT_PATH);
        EXPECT_EQ(station.dlg.m_Path, c.folder);
        // The page's own copy of the folder has to move together with the setting.
        EXPECT_EQ(shown.m_strPath, c.folder);
    }
}

TEST_F(CaptureTypePage, ChoosingAFileWritesNothing) {
    test::TempDir dir("vistaro-select-path");
    ASSERT_FALSE(dir.path().empty());
    h.dlg.m_SaveFileType = 1;
    Open();
    // Cleared after the opening, so the check below sees just the registry calls made by the
    // click.
    h.registry.ClearCalls();
    h.toolkit.AnswerFileSave(dir.path() + "/x.JPG");
    Click(IDC_SELECT_PATH);
    EXPECT_EQ(h.dlg.m_Path, dir.path() + "/");
    // The folder really exists on disk, so a file created under the chosen name would be found
    // here.
    EXPECT_TRUE(fs::is_empty(dir.path())) << "no file";
    EXPECT_THAT(h.registry.Calls(), IsEmpty()) << "no settings written";
}

TEST_F(CaptureTypePage, ARefreshAfterAFailedReadShowsTheModeInForce) {
    // The read stops at the factor, before the mode; the refresh after the file dialog must
    // not put back the mode the page opened with.
    Open();
    // This click is read without trouble and puts mode 1 in force, while the page opened with 0.
    // The "abc" that follows makes the next read stop early. A refresh from an outdated mode would
    // check the fixed name again and disable "Select Path".
    Click(IDC_USER_FILE_NAME);
    Type("abc");
    h.toolkit.AnswerFileSave("/photos/x.JPG");
    Click(IDC_SELECT_PATH);
    EXPECT_EQ(page->Checked(IDC_USER_FILE_NAME), 1);
    EXPECT_EQ(page->Checked(IDC_FIXED_FILE_NAME), 0);
    EXPECT_EQ(h.dlg.m_SaveFileType, 1);
    EXPECT_TRUE(page->Control(IDC_SELECT_PATH).enabled);
    // The chosen folder is taken although the read before the dialog failed.
    EXPECT_EQ(h.dlg.m_Path, "/photos/");
    // The field shows the last number it held, which is the factor in force.
    EXPECT_EQ(page->Text(IDC_COMPRESSION_FACTOR), "10");
    EXPECT_EQ(h.dlg.m_CompressionFactor, 10);
}

TEST(FolderOf, CutsAfterThePlatformsLastSeparator) {
    // The separators are an argument, so the rules of both platforms can be tested on either one.
    constexpr std::string_view kWindows = "\\/";
    constexpr std::string_view kPosix = "/";
    struct Case {
        std::string_view path, separators;
        // No value means that the path holds no separator, which differs from the root folder "/".
        std::optional<std::string> folder;
    };
    // Of mixed separators the last one of either kind counts: in the third case that is the
    // backslash before the file name, and the slash further left stays in the folder. The same
    // drive path that has a folder under the Windows set has none under the POSIX set.
    for (const Case& c : {
             Case{"C:\\Photos\\x.JPG", kWindows, "C:\\Photos\\"},
             Case{"C:/Photos/x.JPG", kWindows, "C:/Photos/"},
             Case{"C:\\Photos/sub\\x.JPG", kWindows, "C:\\Photos/sub\\"},
             Case{"\\\\server\\share\\x.BMP", kWindows, "\\\\server\\share\\"},
             Case{"x.JPG", kWindows, std::nullopt},
             // On POSIX a backslash is part of the name.
             Case{"C:\\Photos\\x.JPG", kPosix, std::nullopt},
             Case{"/home/a\\b/x.JPG", kPosix, "/home/a\\b/"},
             Case{"/x.JPG", kPosix, "/"},
             Case{"", kPosix, std::nullopt},
         }) {
        EXPECT_EQ(FolderOf(c.path, c.separators), c.folder) << c.path;
    }
}

// Through the started station: what the page chooses is what the next capture delivers.
TEST(CaptureTypeOnStation, TheNextCaptureGoesWhereThePageSays) {
    test::TempDir dir("vistaro-capture-type");
    ASSERT_FALSE(dir.path().empty());
    const std::string folder = dir.path() + "/";
    StationHarness h;
    ASSERT_TRUE(h.StartUp());
    h.dlg.m_PreviewCapture = 0;
    // As in MFC, false carries the members to the controls. Without it, a later read of the window
    // could bring back the old preview choice.
    h.dlg.UpdateData(false);
    // Starting with the clipboard means that the files below come from the clicks on the page, not
    // from the settings at the start.
    h.dlg.m_CaptureType = 0;
    h.dlg.m_SaveFileType = 0;
    h.dlg.m_JPGFileName = folder + "Vistaro.JPG";
    CCaptureType& page = OpenPage(h);

    h.ClickOn(page, IDC_CAPTURE_BMP);
    h.Click(IDC_CAPTURE);
    // The fixed name was set with the extension JPG, yet the picture lands in a BMP file: the
    // target decides the extension. "BM" is the signature a BMP file starts with, and the bytes FF
    // D8 FF checked further down start a JPEG.
    EXPECT_EQ(Head(folder + "Vistaro.BMP", 2), "BM");

    h.ClickOn(page, IDC_CAPTURE_JPG);
    h.Type(page, IDC_COMPRESSION_FACTOR, "90");
    h.Click(IDC_CAPTURE);
    EXPECT_EQ(Head(folder + "Vistaro.JPG", 3), "\xFF\xD8\xFF");

    // The operator names the file, in the folder chosen with "Select Path".
    fs::create_directory(folder + "sub");
    h.ClickOn(page, IDC_USER_FILE_NAME);
    // Of this answer only the folder is kept. The name for the picture is asked for at the
    // capture.
    h.toolkit.AnswerFileSave(folder + "sub/TRW Default.JPG");
    h.ClickOn(page, IDC_SELECT_PATH);
    std::string shownFolder;
    // The handler has to be in place before the capture click, because the naming dialog runs
    // inside that click. It notes the folder shown, types a name without an extension and
    // confirms; the extension comes from the JPG target.
    h.toolkit.HandleModal([&](Dialog& dialog) {
        shownFolder = dialog.Text(IDC_FILE_PATH);
        h.Type(dialog, IDC_FILE_NAME, "Smith");
        h.ClickOn(dialog, IDC_FILE_OK);
    });
    h.Click(IDC_CAPTURE);
    EXPECT_EQ(shownFolder, folder + "sub/");
    EXPECT_EQ(Head(folder + "sub/Smith.JPG", 3), "\xFF\xD8\xFF");
    EXPECT_FALSE(fs::exists(folder + "sub/TRW Default.JPG")) << "the dialog's name is not used";
    EXPECT_THAT(h.MessageTexts(), IsEmpty());

    // The settings reach the registry with the station's next save.
    h.dlg.SaveSettings();
    // The values are those of the last clicks: 1 for the JPG target, 90 as typed, 1 for the
    // user-named mode, and the folder taken from the file dialog.
    EXPECT_EQ(h.registry.Dword(kKey0, "Capture Type"), 1u);
    EXPECT_EQ(h.registry.Dword(kKey0, "Compression Factor"), 90u);
    EXPECT_EQ(h.registry.Dword(kKey0, "Save File Type"), 1u);
    EXPECT_EQ(h.registry.String(kKey0, "Path"), folder + "sub/");
}

}  // namespace
}  // namespace vistaro
