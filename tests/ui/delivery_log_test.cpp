// What a failed delivery leaves in the diagnostic log: an error naming the file and the system's
// reason, or the clipboard's refusal, while the operator's messages stay as short as ever.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "resources/main_dialog.h"
#ifdef _WIN32
#include "platform/win32/system_error_text.h"
#endif
#include "support/ordinary_user.h"
#include "support/station_harness.h"
#include "support/temp_dir.h"

namespace vistaro {
namespace {

namespace fs = std::filesystem;
using test::StationHarness;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A whole-text match with std::regex: gtest's own regular expressions on Windows are a simple
// subset without classes or counts.
MATCHER_P(MatchesRegex, pattern, "matches " + std::string(pattern)) {
    return std::regex_match(arg, std::regex(pattern));
}

// `text` as a regular expression that matches it literally (a Windows folder has backslashes).
std::string Quoted(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// The system's words for a missing folder and for a folder in the file's place.
#ifdef _WIN32
const std::string kNoFolder = SystemErrorText(3);        // ERROR_PATH_NOT_FOUND
const std::string kFolderInTheWay = SystemErrorText(5);  // ERROR_ACCESS_DENIED
#else
const std::string kNoFolder = "No such file or directory";
const std::string kFolderInTheWay = "Is a directory";
#endif

class DeliveryLog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        folder = dir.path() + "/";
    }
    int Deliver(int captureType, const std::string& fileName) {
        h.dlg.m_CaptureType = captureType;
        h.dlg.m_SaveFileType = 0;
        h.dlg.m_JPGFileName = fileName;
        h.dlg.m_StillDib.Create(48, 32, 3782, 3782);
        EXPECT_GE(ImgConvertFromDib(h.dlg.m_Picture, h.dlg.m_StillDib), 1);
        return h.dlg.DeliverPicture();
    }

    StationHarness h;
    test::TempDir dir{"vistaro-delivery-log"};
    std::string folder;
};

// The temporary file beside the target: ".NAME.xxxxxx", joined to `folder` (a pattern, no
// final separator) with the system's own separator, as the message spells it.
std::string Temporary(const std::string& folder, const std::string& name) {
#ifdef _WIN32
    const std::string separator = "\\\\";
#else
    const std::string separator = "/";
#endif
    return folder + separator + "\\." + name + "\\.[a-z0-9]{6}";
}

TEST_F(DeliveryLog, AFailedSaveIsAnErrorWithThePathAndTheReason) {
    fs::create_directory(folder + "Taken.JPG");
    struct Case {
        int captureType;
        std::string fixed;    // under the folder
        std::string pattern;  // the error line, a regular expression with the folder quoted
        const char* message;
    };
    const std::string f = Quoted(folder);
    const Case cases[] = {
        {1, "missing/Vistaro.JPG",
         "picture save: JPG file " + f + "missing/Vistaro\\.JPG: cannot create " +
             Temporary(f + "missing", "Vistaro\\.JPG") + ": " + Quoted(kNoFolder),
         "Error in JPG file save"},
        // The BMP sibling of the fixed name is what failed, and what the line names.
        {2, "missing/Vistaro.JPG",
         "picture save: BMP file " + f + "missing/Vistaro\\.BMP: cannot create " +
             Temporary(f + "missing", "Vistaro\\.BMP") + ": " + Quoted(kNoFolder),
         "Error in BMP file save"},
        // A folder holds the name: the picture is written, then cannot take its place.
        {1, "Taken.JPG",
         "picture save: JPG file " + f + "Taken\\.JPG: cannot rename " +
             Temporary(Quoted(dir.path()), "Taken\\.JPG") + " to " + f +
             "Taken\\.JPG: " + Quoted(kFolderInTheWay),
         "Error in JPG file save"},
    };
    for (const Case& c : cases) {
        h.log.Clear();
        EXPECT_LT(Deliver(c.captureType, folder + c.fixed), 1) << c.fixed;
        const std::vector<std::string> errors = h.log.At(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << h.log.Dump();
        EXPECT_THAT(errors[0], MatchesRegex(c.pattern));
        EXPECT_EQ(h.MessageTexts().back(), c.message);
    }
    EXPECT_THAT(h.log.At(LogLevel::Warning), IsEmpty());
}

TEST_F(DeliveryLog, AnUnwritableFolderIsAPermissionError) {
    VISTARO_NEEDS_POSIX_PERMISSIONS();
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const std::string pattern =
        "picture save: JPG file " + Quoted(folder) + "Vistaro\\.JPG: cannot create " +
        Temporary(Quoted(dir.path()), "Vistaro\\.JPG") + ": Permission denied";
    // Under root the check runs in a child as an ordinary user; what it logs stays there.
    EXPECT_TRUE(test::AsOrdinaryUser([&] {
        return Deliver(1, folder + "Vistaro.JPG") < 1 && h.log.At(LogLevel::Error).size() == 1 &&
               ::testing::Matches(MatchesRegex(pattern))(h.log.At(LogLevel::Error)[0]) &&
               h.MessageTexts() == std::vector<std::string>{"Error in JPG file save"};
    }));
    fs::permissions(dir.path(), fs::perms::owner_all);
}

// The settings' own files are never a picture's, under whatever name reaches them: the save is
// refused as one that failed, and the hive keeps its bytes. A name merely next to them saves.
TEST_F(DeliveryLog, NoPictureIsWrittenOverTheSettingsFiles) {
    const std::string hive = folder + "registry.reg";
    const std::string settings = "the settings, as they were";
    std::ofstream(hive, std::ios::binary) << settings;
    h.dlg.SetSettingsFiles({hive, hive + ".lock", hive + ".tmp"});
    fs::create_directory(folder + "sub");
    struct Case {
        std::string file;
        std::string refusedAs;
    };
    std::vector<Case> cases{
        {hive, hive},
        {folder + "./registry.reg", hive},
        {folder + "sub/../registry.reg", hive},
        {hive + ".lock", hive + ".lock"},  // neither exists between saves
        {folder + "sub/../registry.reg.tmp", hive + ".tmp"},
    };
#ifndef _WIN32
    // The same file through a link to it, a link to its folder, a second hard link.
    fs::create_symlink(hive, folder + "link.jpg");
    fs::create_directory_symlink(dir.path(), folder + "sub/again");
    fs::create_hard_link(hive, folder + "hard.jpg");
    cases.push_back({folder + "link.jpg", hive});
    cases.push_back({folder + "sub/again/registry.reg", hive});
    cases.push_back({folder + "sub/again/registry.reg.lock", hive + ".lock"});
    cases.push_back({folder + "hard.jpg", hive});
#endif
    for (const Case& c : cases) {
        h.log.Clear();
        const std::size_t boxes = h.MessageTexts().size();
        EXPECT_LT(Deliver(1, c.file), 1) << c.file;
        EXPECT_THAT(h.log.At(LogLevel::Error),
                    ElementsAre("picture save: JPG file " + c.file +
                                ": refused: it is the settings' own file " + c.refusedAs));
        ASSERT_EQ(h.MessageTexts().size(), boxes + 1) << c.file;
        EXPECT_EQ(h.MessageTexts().back(), "Error in JPG file save");
        std::ifstream in(hive, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), settings) << c.file;
        EXPECT_FALSE(fs::exists(hive + ".lock")) << c.file;
        EXPECT_FALSE(fs::exists(hive + ".tmp")) << c.file;
    }

    h.log.Clear();
    EXPECT_GE(Deliver(1, folder + "registry.reg.jpg"), 1);
    EXPECT_THAT(h.log.At(LogLevel::Error), IsEmpty());
    EXPECT_TRUE(fs::is_regular_file(folder + "registry.reg.jpg"));
}

TEST_F(DeliveryLog, AClipboardThatRefusesThePictureIsAnError) {
    h.toolkit.SetClipboardFails(true);
    EXPECT_LT(Deliver(0, ""), 1);
    EXPECT_THAT(
        h.log.At(LogLevel::Error),
        ElementsAre("clipboard copy: 48x32 picture: the clipboard did not take the picture"));
    EXPECT_THAT(h.MessageTexts(), ElementsAre("The picture could not be put on the clipboard."));

    // A delivery that works is a line of its own, target and file named.
    h.log.Clear();
    h.toolkit.SetClipboardFails(false);
    EXPECT_GE(Deliver(0, ""), 1);
    EXPECT_GE(Deliver(1, folder + "ok.JPG"), 1);
    EXPECT_GE(Deliver(2, folder + "ok.JPG"), 1);
    EXPECT_THAT(h.log.At(LogLevel::Info),
                ElementsAre("picture delivered: clipboard, 48x32",
                            "picture delivered: JPG file " + folder + "ok.JPG, 48x32",
                            "picture delivered: BMP file " + folder + "ok.BMP, 48x32"));
    EXPECT_THAT(h.log.At(LogLevel::Warning), IsEmpty());
    EXPECT_THAT(h.log.At(LogLevel::Error), IsEmpty());
}

// The desktop's pictures folder, missing, is made by the first picture saved into it; a missing
// folder that the settings or a typed name give is never made.
TEST_F(DeliveryLog, OnlyThePicturesFolderIsMadeWhenMissingAndOnlyBySavingIntoIt) {
    const std::string pictures = folder + "Bilder/";
    h.dlg.SetPicturesFolder(pictures);
    EXPECT_LT(Deliver(1, folder + "Elsewhere/Vistaro.JPG"), 1);
    EXPECT_LT(Deliver(1, pictures + "deeper/Vistaro.JPG"), 1);
    EXPECT_FALSE(fs::exists(folder + "Elsewhere"));
    EXPECT_FALSE(fs::exists(pictures));
    EXPECT_THAT(h.MessageTexts(), ElementsAre("Error in JPG file save", "Error in JPG file save"));

    h.log.Clear();
    EXPECT_GE(Deliver(1, pictures + "Vistaro.JPG"), 1);
    EXPECT_TRUE(fs::is_regular_file(pictures + "Vistaro.JPG"));
    EXPECT_THAT(h.log.At(LogLevel::Info),
                ElementsAre("picture save: made the pictures folder " + pictures,
                            "picture delivered: JPG file " + pictures + "Vistaro.JPG, 48x32"));
    // Made once: the next picture finds it.
    h.log.Clear();
    EXPECT_GE(Deliver(2, pictures + "Vistaro.JPG"), 1);
    EXPECT_THAT(h.log.At(LogLevel::Info),
                ElementsAre("picture delivered: BMP file " + pictures + "Vistaro.BMP, 48x32"));
}

TEST_F(DeliveryLog, APicturesFolderThatCannotBeMadeIsAWarningBeforeTheSavesError) {
    std::ofstream(folder + "file") << "in the way";
    const std::string pictures = folder + "file/Bilder/";
    h.dlg.SetPicturesFolder(pictures);
    EXPECT_LT(Deliver(1, pictures + "Vistaro.JPG"), 1);
    const std::vector<std::string> warnings = h.log.At(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u) << h.log.Dump();
    EXPECT_THAT(
        warnings[0],
        ::testing::StartsWith("picture save: cannot make the pictures folder " + pictures + ": "));
    EXPECT_EQ(h.log.At(LogLevel::Error).size(), 1u);
    EXPECT_THAT(h.MessageTexts(), ElementsAre("Error in JPG file save"));
}

TEST(CaptureLog, ACaptureWithoutAFrameIsAnError) {
    StationHarness faulty(StationHarness::WithPlan("readfail"));
    ASSERT_TRUE(faulty.StartUp());
    faulty.ChooseCapture(0, 0);
    faulty.log.Clear();
    faulty.Click(IDC_CAPTURE);
    EXPECT_THAT(faulty.MessageTexts(), ElementsAre("No picture was received from the camera."));
    // Grabbed again three times, each attempt a line.
    std::vector<std::string> expected;
    for (int attempt = 1; attempt <= 4; ++attempt)
        expected.push_back("capture: no picture from the camera (grab " + std::to_string(attempt) +
                           " of 4): CamGrabFrame answered 1 with 0 bytes");
    EXPECT_EQ(faulty.log.At(LogLevel::Error), expected);
}

}  // namespace
}  // namespace vistaro
