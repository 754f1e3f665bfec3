// Delivering a finished picture: the fixed file and its BMP sibling, the operator-named file
// with its dialog, and every failure the operator can meet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "resources/file_name_dialog.h"
#include "resources/main_dialog.h"
#include "station/enter_file_name_dlg.h"
#include "support/ordinary_user.h"
#include "support/station_harness.h"
#include "support/temp_dir.h"

namespace vistaro {
namespace {

namespace fs = std::filesystem;
using test::FilesIn;
using test::Head;
using test::StationHarness;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A finished picture ready for delivery, and a folder to deliver it to.
class Delivery : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty path would turn folder into "/", and this fatal check in SetUp keeps the test
        // body from running and writing there.
        ASSERT_FALSE(dir.path().empty());
        folder = dir.path() + "/";
        host = h.host.Connect();
        h.dlg.m_HostWnd = host;
        h.dlg.m_CompressionFactor = 10;
    }
    // Returns void because the ASSERT macros can only be used in a function without a result; that
    // is why Deliver calls it as a separate step.
    void Finished() {
        h.dlg.m_StillDib.Create(48, 32, 3782, 3782);
        ASSERT_GE(ImgConvertFromDib(h.dlg.m_Picture, h.dlg.m_StillDib), 1);
    }
    // DeliverPicture releases the picture whatever the outcome, so a new one is converted before
    // each delivery. This lets a test call Deliver several times in a row.
    int Deliver() {
        Finished();
        const int result = h.dlg.DeliverPicture();
        EXPECT_FALSE(h.dlg.m_Picture.Allocated()) << "released in every case";
        return result;
    }
    // The next name dialog: each name is typed and OK pressed, then Cancel when `cancel`.
    void TypeNames(std::vector<std::string> names, bool cancel = false) {
        // The handler runs later, while DeliverPicture has the dialog open, so TypeNames must come
        // before Deliver. The names and the cancel flag are captured by value because the
        // parameters are gone by then.
        h.toolkit.HandleModal([this, names, cancel](Dialog& dialog) {
            EXPECT_EQ(dialog.Caption(), "Enter file Name");
            EXPECT_EQ(dialog.Text(IDC_FILE_PATH), h.dlg.m_Path);
            EXPECT_EQ(dialog.Text(IDC_FILE_NAME), "");
            shownType = dialog.Text(IDC_FILE_TYPE);
            for (const std::string& name : names) {
                dialog.UserEdit(IDC_FILE_NAME, name);
                dialog.Click(IDC_FILE_OK);
            }
            if (cancel) dialog.Click(IDC_FILE_CANCEL);
        });
    }

    StationHarness h;
    test::TempDir dir{"vistaro-delivery"};
    std::string folder;
    HostId host{};
    // Filled in by the handler from TypeNames, so it holds the type shown by the latest name
    // dialog and stays empty until one has opened.
    std::string shownType;
};

TEST_F(Delivery, FixedNameIsOverwrittenAndBmpTakesItsSiblingName) {
    h.dlg.m_SaveFileType = 0;
    h.dlg.m_JPGFileName = folder + "Vistaro.JPG";
    h.dlg.m_CaptureType = 1;
    EXPECT_GE(Deliver(), 1);
    // The second save meets the file of the first and has to replace it; the folder listing below
    // would show any extra file.
    EXPECT_GE(Deliver(), 1);
    EXPECT_EQ(Head(folder + "Vistaro.JPG", 3), "\xFF\xD8\xFF");
    h.dlg.m_CaptureType = 2;
    EXPECT_GE(Deliver(), 1);
    EXPECT_EQ(Head(folder + "Vistaro.BMP", 2), "BM");
    EXPECT_THAT(FilesIn(dir.path()), ElementsAre("Vistaro.BMP", "Vistaro.JPG"));
    EXPECT_THAT(h.MessageTexts(), IsEmpty());
}

TEST_F(Delivery, FixedNamesAreTakenAsTheyStand) {
    struct Case {
        int captureType;
        std::string fixed;    // under the folder
        std::string written;  // under the folder
        const char* magic;
    };
    // For a BMP the fixed name is cut at its last dot and gets ".BMP", wherever that dot is:
    // "sub.d/photo" becomes "sub" and then "sub.BMP", beside the folder. A JPG save uses the fixed
    // name unchanged.
    const Case cases[] = {
        {2, "NoDot", "NoDot.BMP", "BM"},
        {1, "Picture.BMP", "Picture.BMP", "\xFF\xD8\xFF"},  // a JPEG under that name
        {2, "sub.d/photo", "sub.BMP", "BM"},                // the last dot lies in the folder part
    };
    fs::create_directory(folder + "sub.d");
    for (const Case& c : cases) {
        h.dlg.m_CaptureType = c.captureType;
        h.dlg.m_JPGFileName = folder + c.fixed;
        EXPECT_GE(Deliver(), 1) << c.fixed;
        EXPECT_EQ(Head(folder + c.written, std::string(c.magic).size()), c.magic) << c.fixed;
    }
}

TEST_F(Delivery, TheOperatorNamesTheFileWithoutItsExtension) {
    struct Case {
        std::string typed;
        std::string written;
    };
    // What follows the last dot is dropped before the type's extension is added, so "a.b.c"
    // becomes "a.b" and then "a.b.JPG". A typed "jpg" ends up in the program's upper case.
    const Case cases[] = {{"Smith", "Smith.JPG"}, {"smith.jpg", "smith.JPG"}, {"a.b.c", "a.b.JPG"}};
    h.dlg.m_CaptureType = 1;
    h.dlg.m_SaveFileType = 1;
    h.dlg.m_Path = folder;
    for (const Case& c : cases) {
        TypeNames({c.typed});
        EXPECT_GE(Deliver(), 1) << c.typed;
        EXPECT_TRUE(fs::exists(folder + c.written)) << c.typed;
    }
    EXPECT_EQ(shownType, "JPG");

    h.dlg.m_CaptureType = 2;
    TypeNames({"Jones"});
    EXPECT_GE(Deliver(), 1);
    EXPECT_EQ(shownType, "BMP");
    EXPECT_EQ(Head(folder + "Jones.BMP", 2), "BM");
}

TEST_F(Delivery, AFolderWithoutItsFinalSeparatorIsJoinedAsItStands) {
    fs::create_directory(folder + "Photos");
    h.dlg.m_CaptureType = 1;
    h.dlg.m_SaveFileType = 1;
    // Path and name are put together without a separator, so "Photos" and "Smith" give
    // "PhotosSmith.JPG" next to the Photos folder, not inside it.
    h.dlg.m_Path = folder + "Photos";
    TypeNames({"Smith"});
    EXPECT_GE(Deliver(), 1);
    EXPECT_TRUE(fs::exists(folder + "PhotosSmith.JPG"));
}

TEST_F(Delivery, AnEmptyNameKeepsTheDialogOpenAndCancelWritesNothing) {
    h.dlg.m_CaptureType = 1;
    h.dlg.m_SaveFileType = 1;
    h.dlg.m_Path = folder;
    // Two OK clicks on an empty name must leave the dialog open for the Cancel that follows. A
    // cancelled delivery returns exactly 0 and shows no message.
    TypeNames({"", ""}, /*cancel=*/true);
    EXPECT_EQ(Deliver(), 0);
    EXPECT_THAT(FilesIn(dir.path()), IsEmpty());
    EXPECT_THAT(h.MessageTexts(), IsEmpty());
}

TEST_F(Delivery, ANameThatWouldLeaveTheFolderIsRefusedAndTheDialogStaysOpen) {
    h.dlg.m_CaptureType = 1;
    h.dlg.m_SaveFileType = 1;
    // Delivering to an inner folder keeps an escaped file within the temporary folder, where the
    // listing of the outer folder would reveal it.
    h.dlg.m_Path = folder + "inner/";
    fs::create_directory(folder + "inner");
    // The first three names each bring one message and leave the dialog open; "fine" is accepted
    // and ends it. The backslash is refused even where the system would allow it in a name.
    TypeNames({"../escaped", "..", "a\\b", "fine"});
    EXPECT_GE(Deliver(), 1);
    EXPECT_EQ(h.MessageTexts().size(), 3u);
    EXPECT_THAT(h.MessageTexts()[0], ::testing::HasSubstr("may not contain"));
    EXPECT_THAT(FilesIn(dir.path()), ElementsAre("inner"));
    EXPECT_THAT(FilesIn(folder + "inner"), ElementsAre("fine.JPG"));
}

TEST_F(Delivery, FailedSavesAreShownAndLeaveNothingBehind) {
    struct Case {
        int captureType;
        std::string fixed;
        const char* message;
    };
    const Case cases[] = {
        {1, "missing/Vistaro.JPG", "Error in JPG file save"},
        {2, "missing/Vistaro.JPG", "Error in BMP file save"},
        {1, "Taken.JPG", "Error in JPG file save"},  // a folder holds the name
    };
    fs::create_directory(folder + "Taken.JPG");
    for (const Case& c : cases) {
        h.dlg.m_CaptureType = c.captureType;
        h.dlg.m_JPGFileName = folder + c.fixed;
        EXPECT_LT(Deliver(), 1);
    }
    EXPECT_THAT(h.MessageTexts(), ElementsAre("Error in JPG file save", "Error in BMP file save",
                                              "Error in JPG file save"));
    EXPECT_EQ(h.toolkit.MessageBoxes()[0].caption, "");
    // Only the folder made above is left, so the temporary file of the failed third save has been
    // removed.
    EXPECT_THAT(FilesIn(dir.path()), ElementsAre("Taken.JPG"));
    EXPECT_TRUE(fs::is_directory(folder + "Taken.JPG"));
}

TEST_F(Delivery, AnUnwritableFolderFailsTheSaveAndKeepsTheOldPicture) {
    VISTARO_NEEDS_POSIX_PERMISSIONS();
    h.dlg.m_CaptureType = 1;
    h.dlg.m_JPGFileName = folder + "Vistaro.JPG";
    EXPECT_GE(Deliver(), 1);
    const auto before = fs::file_size(folder + "Vistaro.JPG");
    // Without the write permission no entry can be added or renamed in the folder. The save starts
    // with a temporary file beside the target, so it fails before it touches the old picture.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // The larger size makes a replaced file show up in the size comparison. Finished would build
    // the usual 48x32 picture, so the conversion is done here and DeliverPicture is called
    // directly.
    h.dlg.m_StillDib.Create(96, 64, 0, 0);  // a different picture
    ASSERT_GE(ImgConvertFromDib(h.dlg.m_Picture, h.dlg.m_StillDib), 1);

    // The messages are compared inside the lambda because it may run in a child process, whose
    // changes to the harness do not come back to this one.
    EXPECT_TRUE(test::AsOrdinaryUser([this] {
        return h.dlg.DeliverPicture() < 1 &&
               h.MessageTexts() == std::vector<std::string>{"Error in JPG file save"};
    }));
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(fs::file_size(folder + "Vistaro.JPG"), before);
    EXPECT_THAT(FilesIn(dir.path()), ElementsAre("Vistaro.JPG"));
}

TEST(CaptureDelivery, EveryOutcomeReachesTheHost) {
    // Saved, failed, cancelled: the host hears of each picture that reached the delivery.
    test::TempDir dir("vistaro-outcomes");
    StationHarness h;
    ASSERT_TRUE(h.StartUp());
    const HostId host = h.host.Connect();
    h.host.Inject(host, WM_HOSTREGISTER, 5);
    // Lets the host's registration be handled before the first capture, so that all three outcomes
    // find a registered host.
    h.toolkit.RunPending();
    h.ChooseCapture(0, 0);

    h.dlg.m_CaptureType = 1;
    h.dlg.m_SaveFileType = 0;
    h.dlg.m_JPGFileName = dir.path() + "/ok.JPG";
    h.Click(IDC_CAPTURE);
    h.dlg.m_JPGFileName = dir.path() + "/missing/no.JPG";
    h.Click(IDC_CAPTURE);
    h.dlg.m_SaveFileType = 1;
    // Only the third capture asks for a name; the first two use the fixed file name and open no
    // dialog.
    h.toolkit.HandleModal([](Dialog& d) { d.Click(IDC_FILE_CANCEL); });
    h.Click(IDC_CAPTURE);

    // One message for each of the three captures, the failed and the cancelled one included.
    EXPECT_EQ(h.host.SentTo(host).size(), 3u);
    EXPECT_THAT(h.MessageTexts(), ElementsAre("Error in JPG file save"));
    EXPECT_TRUE(fs::exists(dir.path() + "/ok.JPG"));
    EXPECT_EQ(h.dlg.m_LastCapture, CKeldaDlg::CaptureOutcome::Cancelled);
}

}  // namespace
}  // namespace vistaro
