// Taking a picture through the station harness: the traffic and waits of a live and a flash
// picture, direct delivery and review, the colour sliders, a grab that brings nothing, and the
// host's picture-ready notification.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "resources/main_dialog.h"
#include "support/station_harness.h"
#include "support/temp_dir.h"

namespace vistaro {
namespace {

using test::StationHarness;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A started station showing live frames, set to deliver to the clipboard.
class Capture : public ::testing::Test {
protected:
    explicit Capture(sim::SimOptions options = {}) : h(std::move(options)) {}

    void SetUp() override {
        ASSERT_TRUE(h.StartUp());
        ASSERT_GT(h.dlg.m_Display.m_FramesShown, 0u);
        host = h.host.Connect();
    }
    // The operator's choices, as the radio buttons show them.
    void Choose(int flash, int review) { h.ChooseCapture(flash, review); }
    void Register() {
        h.host.Inject(host, WM_HOSTREGISTER, 77);
        h.toolkit.RunPending();
    }
    std::vector<std::uint32_t> SentToHost() const {
        std::vector<std::uint32_t> numbers;
        for (const auto& m : h.host.SentTo(host)) numbers.push_back(m.message);
        return numbers;
    }

    StationHarness h;
    HostId host{};
};

TEST_F(Capture, LivePictureTrafficAndWaitsForEachTransfer) {
    // The transfer ("wr 10": 16 compressed, 0 uncompressed; "blk 25": the quantization table
    // of a new quality) takes effect when the stream starts again; the delivery restarts the
    // stream, and the finer transfers are put back to the live one afterwards.
    struct Case {
        int liveCapture;
        const char* traffic;
    };
    const Case cases[] = {
        {0, "stream 0 · wr 10 16 · stream 1 · +200 ms · frame · +225 ms · wr 10 16 · stream 1"},
        {1,
         "blk 25 256 · +150 ms · stream 0 · wr 10 16 · stream 1 · +200 ms · frame · +225 ms · "
         "wr 10 16 · stream 1 · stream 0 · blk 25 256 · wr 10 16 · stream 1"},
        {2,
         "+100 ms · stream 0 · wr 10 0 · stream 1 · +200 ms · frame · +225 ms · "
         "wr 10 0 · stream 1 · stream 0 · blk 25 256 · wr 10 16 · stream 1"},
    };
    for (const Case& c : cases) {
        h.dlg.m_LiveCapture = c.liveCapture;
        Choose(0, 0);
        h.MarkTimeline();
        h.Click(IDC_CAPTURE);
        EXPECT_EQ(h.Timeline(), c.traffic) << c.liveCapture;
    }
}

TEST_F(Capture, FlashPictureOnTypeZeroArmsTheHeadWithTheIrisCode) {
    h.dlg.m_FlashIrisLevel = 17;
    Choose(1, 0);
    h.MarkTimeline();
    h.dlg.OnCapture();
    const std::string timeline = h.Timeline();
    // Iris code 99 + 17, then the colour set-up between two waits (its own last 200 ms and
    // the 600 ms after it), the arm, and the uncompressed transfer on the restart.
    EXPECT_THAT(timeline, ::testing::StartsWith("send FlashIris 116 · +600 ms · "
                                                "send WhiteBalanceManual · "));
    EXPECT_THAT(timeline, HasSubstr("send SetBlueGain · +800 ms · send FlashArm · +300 ms · "
                                    "wr 10 0 · stream 1 · +200 ms · frame"));
    // Delivered at once, then the live restore with its ready check and disarm.
    EXPECT_THAT(timeline, HasSubstr("send ReadyCheck · +100 ms · send FlashDisarm"));
    EXPECT_TRUE(h.Enabled(IDC_CAPTURE));
    EXPECT_EQ(h.dlg.m_IrisManualSent, 0);
}

TEST(CaptureTypeOne, FlashIrisCodeStartsAtOneHundred) {
    StationHarness h(StationHarness::WithPlan("model=62"));
    ASSERT_TRUE(h.StartUp());
    h.dlg.m_FlashIrisLevel = 17;
    h.ChooseCapture(1, 0);
    h.MarkTimeline();
    h.dlg.OnCapture();
    EXPECT_THAT(h.Timeline(), ::testing::StartsWith("send FlashIris 117 · "));
    ASSERT_EQ(h.toolkit.Clipboard().size(), 1u);
    EXPECT_EQ(h.toolkit.Clipboard()[0].width, 468);
    EXPECT_EQ(h.toolkit.Clipboard()[0].height, 624);
}

TEST_F(Capture, DirectDeliveryPutsTheCropOnTheClipboardAndTellsTheHost) {
    Register();
    Choose(0, 0);
    h.Click(IDC_CAPTURE);

    ASSERT_EQ(h.toolkit.Clipboard().size(), 1u);
    const ClipboardImage& picture = h.toolkit.Clipboard()[0];
    EXPECT_EQ(picture.width, 476);
    EXPECT_EQ(picture.height, 635);
    EXPECT_EQ(picture.xPixelsPerMeter, 3782);  // 96 DPI
    EXPECT_EQ(picture.yPixelsPerMeter, 3782);
    EXPECT_THAT(SentToHost(), ElementsAre(WM_PICTUREREADY));
    EXPECT_EQ(h.host.SentTo(host)[0].wParam, 0);
    EXPECT_EQ(h.dlg.m_LastCapture, CKeldaDlg::CaptureOutcome::Delivered);
    // Live again at once, with nothing left of the picture.
    EXPECT_TRUE(h.toolkit.TimerArmed(h.dlg, 1));
    EXPECT_FALSE(h.dlg.m_PixelCopy.has_value());
    EXPECT_FALSE(h.dlg.m_Picture.Allocated());
    EXPECT_TRUE(h.Visible(IDC_CAPTURE));
    EXPECT_FALSE(h.Visible(IDC_SAVE));
}

TEST_F(Capture, ReviewShowsThePictureAndSaveDeliversIt) {
    Register();
    h.dlg.m_RedLiveCorrection = 5;
    h.dlg.m_BlueLiveCorrection = -7;
    Choose(0, 1);
    h.Click(IDC_CAPTURE);

    // Under review: the still in the window, the sliders showing the live pair, the
    // confirmation pair in place of "&CAPTURE"; nothing delivered, the host not told.
    EXPECT_TRUE(h.dlg.UnderReview());
    EXPECT_TRUE(h.dlg.m_Display.m_ShowingReview);
    EXPECT_EQ(h.dlg.m_Display.m_Review.width, 476);
    EXPECT_FALSE(h.toolkit.TimerArmed(h.dlg, 1));
    EXPECT_TRUE(h.Visible(IDC_SAVE));
    EXPECT_TRUE(h.Visible(IDC_DONT_SAVE));
    EXPECT_FALSE(h.Visible(IDC_CAPTURE));
    EXPECT_FALSE(h.Enabled(IDC_FLASH_ON));
    EXPECT_TRUE(h.Visible(IDC_RED_SLIDER));
    EXPECT_EQ(h.dlg.Control(IDC_RED_SLIDER).position, -5);
    EXPECT_EQ(h.dlg.Control(IDC_BLUE_SLIDER).position, 7);
    EXPECT_EQ(h.Text(IDC_RED_EDIT), "5");
    EXPECT_EQ(h.Text(IDC_BLUE_EDIT), "-7");
    EXPECT_TRUE(h.toolkit.Clipboard().empty());
    EXPECT_THAT(SentToHost(), IsEmpty());
    // Ticks do not replace the still while it is reviewed.
    h.RunFor(Millis(500));
    EXPECT_TRUE(h.dlg.m_Display.m_ShowingReview);

    h.Click(IDC_SAVE);
    ASSERT_EQ(h.toolkit.Clipboard().size(), 1u);
    EXPECT_THAT(SentToHost(), ElementsAre(WM_PICTUREREADY));
    EXPECT_FALSE(h.dlg.UnderReview());
    EXPECT_FALSE(h.dlg.m_Display.m_ShowingReview);
    EXPECT_TRUE(h.toolkit.TimerArmed(h.dlg, 1));
    EXPECT_TRUE(h.Visible(IDC_CAPTURE));
    EXPECT_FALSE(h.Visible(IDC_SAVE));
    EXPECT_FALSE(h.Visible(IDC_RED_SLIDER));
    EXPECT_TRUE(h.Enabled(IDC_FLASH_ON));

    // A second "Save" has nothing to save.
    h.Click(IDC_SAVE);
    EXPECT_EQ(h.toolkit.Clipboard().size(), 1u);
    EXPECT_EQ(SentToHost().size(), 1u);
}

TEST_F(Capture, DontSaveOfAFlashPictureResumesLiveAndDeliversNothing) {
    Register();
    Choose(1, 1);
    h.Click(IDC_CAPTURE);
    ASSERT_TRUE(h.dlg.UnderReview());
    EXPECT_FALSE(h.Enabled(IDC_CAPTURE)) << "disabled from the flash preparation on";

    h.MarkTimeline();
    h.Click(IDC_DONT_SAVE);
    EXPECT_THAT(h.Timeline(),
                ::testing::StartsWith("send ReadyCheck · +100 ms · send FlashDisarm"));
    EXPECT_TRUE(h.toolkit.Clipboard().empty());
    EXPECT_THAT(SentToHost(), IsEmpty());
    EXPECT_FALSE(h.dlg.m_Picture.Allocated());
    EXPECT_FALSE(h.dlg.m_PixelCopy.has_value());
    EXPECT_TRUE(h.Enabled(IDC_CAPTURE));
    EXPECT_TRUE(h.Visible(IDC_CAPTURE));
    EXPECT_EQ(h.dlg.m_LastCapture, CKeldaDlg::CaptureOutcome::Dropped);
}

TEST_F(Capture, ACaptureCommandDuringReviewReplacesThePicture) {
    Register();
    Choose(0, 1);
    h.Click(IDC_CAPTURE);
    ASSERT_TRUE(h.dlg.UnderReview());
    h.host.Inject(host, WM_COMMAND, IDC_CAPTURE);
    h.toolkit.RunPending();
    EXPECT_TRUE(h.dlg.UnderReview());
    EXPECT_TRUE(h.dlg.m_PixelCopy.has_value());
    h.Click(IDC_SAVE);
    EXPECT_EQ(h.toolkit.Clipboard().size(), 1u);
    EXPECT_THAT(SentToHost(), ElementsAre(WM_PICTUREREADY));
}

TEST_F(Capture, BusyClipboardBeepsAndTheFlowGoesOn) {
    h.toolkit.SetClipboardBusy(true);
    Choose(0, 0);
    h.Click(IDC_CAPTURE);
    ASSERT_EQ(h.toolkit.Beeps().size(), 1u);
    EXPECT_EQ(h.toolkit.Beeps()[0].frequencyHz, 100);
    EXPECT_EQ(h.toolkit.Beeps()[0].duration, Millis(500));
    EXPECT_EQ(h.toolkit.Clipboard().size(), 1u);
}

TEST_F(Capture, FailedClipboardCopyIsShownAndTheHostStillHears) {
    Register();
    h.toolkit.SetClipboardFails(true);
    Choose(0, 0);
    h.Click(IDC_CAPTURE);
    EXPECT_THAT(h.MessageTexts(), ElementsAre("The picture could not be put on the clipboard."));
    EXPECT_THAT(SentToHost(), ElementsAre(WM_PICTUREREADY));
    EXPECT_EQ(h.dlg.m_LastCapture, CKeldaDlg::CaptureOutcome::DeliveryFailed);
    EXPECT_TRUE(h.toolkit.TimerArmed(h.dlg, 1));
}

class CaptureUnplugged : public Capture {
protected:
    // The preview of SetUp grabs a few frames; then the camera goes.
    CaptureUnplugged() : Capture(StationHarness::WithPlan("unplug=3")) {}
};

TEST_F(CaptureUnplugged, AGrabThatBringsNothingIsToldAndDeliversNothing) {
    Register();
    h.RunFor(Millis(200));
    Choose(1, 0);
    h.Click(IDC_CAPTURE);
    EXPECT_THAT(h.MessageTexts(), ElementsAre("No picture was received from the camera."));
    EXPECT_TRUE(h.toolkit.Clipboard().empty());
    EXPECT_THAT(SentToHost(), IsEmpty());
    EXPECT_EQ(h.dlg.m_LastCapture, CKeldaDlg::CaptureOutcome::NoFrame);
    EXPECT_TRUE(h.Enabled(IDC_CAPTURE));
    EXPECT_FALSE(h.dlg.UnderReview());
}

TEST_F(CaptureUnplugged, AHostsCaptureIsAnsweredOnlyOnceTheOperatorClosesTheBox) {
    Register();
    h.RunFor(Millis(200));
    Choose(1, 0);
    h.toolkit.AnswerMessageBox(IDOK, Millis(3000));
    const Millis before = h.clock.Now();
    h.host.Inject(host, WM_COMMAND, IDC_CAPTURE);
    h.toolkit.RunPending();
    EXPECT_THAT(h.MessageTexts(), ElementsAre("No picture was received from the camera."));
    ASSERT_TRUE(h.host.ReceivedMessages().back().result.has_value());
    EXPECT_GE((h.clock.Now() - before).count(), 3000) << "answered after the box, not before";
    EXPECT_THAT(SentToHost(), IsEmpty());
}

// Grabs whose reads bring no whole frame: the link converts an uncompressed frame whatever the
// read brought and decodes a damaged compressed one into a picture, so only its verdict on the
// frame can tell. Every read is faulty here, so every grab of the capture comes to nothing.
TEST(CaptureWithoutAWholeFrame, IsToldAndDeliversNothing) {
    struct Case {
        const char* plan;
        int flash;
        int liveCapture;  // "Best" is the uncompressed live transfer
    };
    const Case cases[] = {
        {"emptyread", 0, 2},
        {"emptyread", 1, 0},
        {"shortread", 0, 2},
        {"shortread", 1, 0},
        {"emptyread", 0, 0},  // compressed: the decoder refuses the empty
                              // frame
        {"shortread", 0, 0},
        {"corrupt", 0, 0},
        {"corrupt", 0, 1},  // compressed, not whole
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.plan) + (c.flash != 0 ? " flash" : " live") +
                                 std::to_string(c.liveCapture);
        StationHarness h(StationHarness::WithPlan(c.plan));
        test::TempDir dir;
        ASSERT_TRUE(h.StartUp());
        const HostId host = h.host.Connect();
        h.host.Inject(host, WM_HOSTREGISTER, 77);
        h.toolkit.RunPending();
        h.dlg.m_CaptureType = 1;  // a JPG file of the fixed name
        h.dlg.m_SaveFileType = 0;
        h.dlg.m_JPGFileName = dir.path() + "/Vistaro.JPG";
        h.dlg.m_LiveCapture = c.liveCapture;
        h.ChooseCapture(c.flash, 0);

        h.Click(IDC_CAPTURE);
        EXPECT_THAT(h.MessageTexts(), ElementsAre("No picture was received from the camera."))
            << what;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << what;
        EXPECT_THAT(h.host.SentTo(host), IsEmpty()) << what;
        EXPECT_EQ(h.dlg.m_LastCapture, CKeldaDlg::CaptureOutcome::NoFrame) << what;
        EXPECT_TRUE(h.Enabled(IDC_CAPTURE)) << what;
        EXPECT_TRUE(h.toolkit.TimerArmed(h.dlg, 1)) << what << ": the live picture goes on";
    }
}

// --- the colour sliders of the review ---

class ReviewSliders : public Capture {
protected:
    void Review(int flash) {
        Choose(flash, 1);
        h.Click(IDC_CAPTURE);
        ASSERT_TRUE(h.dlg.UnderReview());
    }
    // The thumb dragged to `position`, as a front end reports it.
    void Track(int slider, int position) { h.dlg.TrackBarScroll(slider, TB_THUMBTRACK, position); }
};

TEST_F(ReviewSliders, TheTopIsPlusFiftyAndOnlyTheCurrentModesPairChanges) {
    h.dlg.m_RedFlashCorrection = 9;
    Review(0);
    Track(IDC_RED_SLIDER, -50);
    EXPECT_EQ(h.dlg.m_RedLiveCorrection, 50);
    EXPECT_EQ(h.Text(IDC_RED_EDIT), "50");
    Track(IDC_BLUE_SLIDER, 50);
    EXPECT_EQ(h.dlg.m_BlueLiveCorrection, -50);
    EXPECT_EQ(h.Text(IDC_BLUE_EDIT), "-50");
    EXPECT_EQ(h.dlg.m_RedFlashCorrection, 9) << "the flash pair is left alone";

    // "Default" zeroes the live pair only.
    h.Click(IDC_COLOR_DEFAULT);
    EXPECT_EQ(h.dlg.m_RedLiveCorrection, 0);
    EXPECT_EQ(h.dlg.m_BlueLiveCorrection, 0);
    EXPECT_EQ(h.dlg.m_RedFlashCorrection, 9);
    EXPECT_EQ(h.Text(IDC_RED_EDIT), "0");
    EXPECT_EQ(h.dlg.Control(IDC_BLUE_SLIDER).position, 0);
}

TEST_F(ReviewSliders, WithTheFlashOnTheyChangeTheFlashPair) {
    Review(1);
    Track(IDC_RED_SLIDER, -20);
    EXPECT_EQ(h.dlg.m_RedFlashCorrection, 20);
    EXPECT_EQ(h.dlg.m_RedLiveCorrection, 0);
}

TEST_F(ReviewSliders, SaveDeliversTheLastCorrection) {
    Review(0);
    const ImgColor before = h.dlg.m_PixelCopy->values[1000];
    Track(IDC_RED_SLIDER, -30);  // +30 red
    Track(IDC_RED_SLIDER, -10);  // then +10: starts again from the copy
    const ImgColor shown = ImgGetPixel(h.dlg.m_Picture, 1000 / 476, 1000 % 476);
    EXPECT_EQ(ImgRed(shown), std::min(255, ImgRed(before) + 10));
    EXPECT_EQ(ImgGreen(shown), ImgGreen(before));
    h.Click(IDC_SAVE);
    ASSERT_EQ(h.toolkit.Clipboard().size(), 1u);
    const ClipboardImage& clip = h.toolkit.Clipboard()[0];
    const int stride = (3 * clip.width + 3) & ~3;
    const std::uint8_t* p = clip.bgrBottomUp.data() +
                            static_cast<std::size_t>(clip.height - 1 - 1000 / 476) * stride +
                            3 * (1000 % 476);
    EXPECT_EQ(p[2], ImgRed(shown));
}

TEST_F(ReviewSliders, LockedCorrectionsDisableTheSliders) {
    h.dlg.m_ColorCorrectionLock = 1;
    Review(0);
    EXPECT_TRUE(h.Visible(IDC_RED_SLIDER));
    EXPECT_FALSE(h.Enabled(IDC_RED_SLIDER));
    EXPECT_FALSE(h.Enabled(IDC_BLUE_SLIDER));
    EXPECT_FALSE(h.Enabled(IDC_COLOR_DEFAULT));
    // A disabled slider takes no moves, whatever a front end lets through.
    Track(IDC_RED_SLIDER, -30);
    EXPECT_EQ(h.dlg.m_RedLiveCorrection, 0);
    EXPECT_EQ(h.Text(IDC_RED_EDIT), "0");
}

}  // namespace
}  // namespace vistaro
