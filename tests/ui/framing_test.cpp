// Framing by the zoom and the cut, on the simulated camera. The painted subject stands at a known
// place in the scene, so a finder that reads the simulated head's magnification and the station's
// cut knows where its eyes, chin and crown lie in the live picture: with it the sequence's
// traffic, steps and result are exact. What the real finder sees is tested with the finder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "framing/face_search.h"
#include "head/head_commands.h"
#include "imaging/picture_geometry.h"
#include "resources/main_dialog.h"
#include "support/station_harness.h"
#include "support/subject_truth.h"

namespace vistaro {
namespace {

using test::Mount;
using test::StationHarness;
using test::SubjectTruthFinder;
using ::testing::HasSubstr;

constexpr std::string_view kKey = "Software\\Vistaro";

class Framing : public ::testing::TestWithParam<Mount> {
protected:
    explicit Framing(Mount mount)
        : finder(mount), search(finder), h(test::OptionsFor(mount), LogLevel::Debug, &search) {
        finder.Watch(h);
    }
    Framing() : Framing(GetParam()) {}

    // A station of the mount's rotation, framing switched on as stored.
    void Start(bool autoFraming = true) {
        if (mount() == Mount::Upright) h.registry.PutDword(kKey, "RotationAngle", 0);
        if (autoFraming) h.registry.PutDword(kKey, "AutoFraming", 1);
        ASSERT_TRUE(h.StartUp());
    }
    Mount mount() const { return GetParam(); }
    void ZoomTo(int position) {
        h.dlg.SendHeadCommandWith(HeadCmd::SetZoomPosition, position, Millis{100});
        h.RunFor(Millis{100});
    }
    // The geometry of the live picture now, by the truth.
    FramingAssessment Now() {
        PaintedImage picture;
        EXPECT_TRUE(h.dlg.m_Display.PaintFrame(picture));
        return AssessFraming(finder.Find(AsFacePicture(picture)), {picture.width, picture.height});
    }

    SubjectTruthFinder finder;
    InlineFaceSearch search;
    StationHarness h;
};

TEST_P(Framing, FromAcrossTheZoomRangeIntoEveryBandInFiveStepsAtMost) {
    Start();
    for (const int start : {0, 2048, 4096, 8192, 12288, 16384}) {
        SCOPED_TRACE("from zoom position " + std::to_string(start));
        ZoomTo(start);
        const std::size_t logged = h.log.Lines().size();
        const CKeldaDlg::FramingOutcome outcome = h.dlg.FrameSubject();
        EXPECT_TRUE(outcome.framed) << outcome.why << FramingTrace(h, logged);
        EXPECT_LE(outcome.zoomSteps, CKeldaDlg::kFramingZoomSteps);
        EXPECT_LE(outcome.took, CKeldaDlg::kFramingTime);
        const FramingAssessment now = Now();
        EXPECT_EQ(now.fault, FramingFault::None);
        ASSERT_TRUE(outcome.measure);
        EXPECT_TRUE(kHeadHeightBand.Holds(outcome.measure->headHeight));
        EXPECT_TRUE(kEyeLineBand.Holds(outcome.measure->eyeLine));
        EXPECT_TRUE(kFaceCentreBand.Holds(outcome.measure->centre));
        // A framing that finds everything in place again moves nothing.
        const int x = h.dlg.m_XCenterOffset, y = h.dlg.m_YCenterOffset;
        const std::size_t loggedAgain = h.log.Lines().size();
        const CKeldaDlg::FramingOutcome again = h.dlg.FrameSubject();
        EXPECT_TRUE(again.framed) << again.why << FramingTrace(h, loggedAgain);
        EXPECT_EQ(again.zoomSteps, 0);
        // (A crown the first framing had to place by the head's size is seen now.)
        EXPECT_NEAR(h.dlg.m_XCenterOffset, x, 0.01 * h.dlg.m_CropWidth);
        EXPECT_NEAR(h.dlg.m_YCenterOffset, y, 0.01 * h.dlg.m_CropHeight);
    }
}

TEST_P(Framing, WithLockZoomOnlyTheCutMoves) {
    h.registry.PutDword(kKey, "Lock Zoom", 1);
    Start();
    ZoomTo(2048);
    h.MarkTimeline();
    const CKeldaDlg::FramingOutcome outcome = h.dlg.FrameSubject();
    EXPECT_EQ(outcome.zoomSteps, 0);
    EXPECT_THAT(h.Timeline(), ::testing::Not(HasSubstr("SetZoomPosition")));
    EXPECT_EQ(h.device.Head().ZoomPosition(), 2048);
    // The cut moved as far as the frame lets it to bring the face to the middle.
    const bool turned = mount() == Mount::Side;
    const CutRange range =
        CutOffsetRange(kFrameType0, h.dlg.m_CropWidth, h.dlg.m_CropHeight, turned);
    EXPECT_EQ(h.dlg.CutOffset(), range.Clamp({h.dlg.m_XCenterOffset, h.dlg.m_YCenterOffset}));
}

TEST_P(Framing, AnEmptySceneTakesThePictureUnchangedAndSaysWhy) {
    finder.present = false;
    Start();
    ZoomTo(4096);
    h.ChooseCapture(0, 0);
    h.Click(IDC_CAPTURE);
    ASSERT_EQ(h.toolkit.Clipboard().size(), 1u);  // taken anyway
    ASSERT_TRUE(h.dlg.m_LastFraming);
    EXPECT_FALSE(h.dlg.m_LastFraming->framed);
    EXPECT_EQ(h.dlg.m_LastFraming->why, "no face found");
    EXPECT_EQ(h.dlg.CutOffset(), (Point{0, 0}));
    EXPECT_EQ(h.dlg.m_Display.GuideText(), "Not framed: no face found");
    bool logged = false;
    for (const std::string& line : h.log.At(LogLevel::Warning))
        logged = logged || line.find("not framed: no face found") != std::string::npos;
    EXPECT_TRUE(logged);
    // The note goes after a while.
    h.RunFor(Millis{5000});
    EXPECT_TRUE(h.dlg.m_Display.GuideText().empty());
}

TEST_P(Framing, TheDeliveredPictureIsCutWhereTheLivePictureIs) {
    Start();
    ZoomTo(1024);
    const CKeldaDlg::FramingOutcome framed = h.dlg.FrameSubject();
    ASSERT_TRUE(framed.framed) << framed.why;
    ASSERT_NE(h.dlg.CutOffset(), (Point{0, 0}));
    PaintedImage live;
    ASSERT_TRUE(h.dlg.m_Display.PaintFrame(live));
    h.ChooseCapture(0, 0);
    const int framingsBefore = finder.calls;
    h.Click(IDC_CAPTURE);
    EXPECT_GT(finder.calls, framingsBefore);  // framed before the picture
    ASSERT_EQ(h.toolkit.Clipboard().size(), 1u);
    const ClipboardImage& still = h.toolkit.Clipboard()[0];
    ASSERT_EQ(still.width, live.width);
    ASSERT_EQ(still.height, live.height);
    // Rows of the still are bottom-up BGR; the live picture's are top-down 0xRRGGBB. Both come
    // from the same scene through different frames and transfers: they agree closely, and a cut
    // one row or column apart would not.
    const auto difference = [&](int shiftX, int shiftY) {
        double total = 0;
        int n = 0;
        for (int y = 20; y < live.height - 20; y += 7)
            for (int x = 20; x < live.width - 20; x += 7) {
                const std::uint32_t p =
                    live.pixels[static_cast<std::size_t>(y + shiftY) * live.width + x + shiftX];
                const std::size_t row = static_cast<std::size_t>(still.height - 1 - y);
                const std::size_t stride = (static_cast<std::size_t>(still.width) * 3 + 3) & ~3u;
                const std::uint8_t* q = still.bgrBottomUp.data() + row * stride + 3 * x;
                total += std::abs(int(q[1]) - int((p >> 8) & 0xFF));
                ++n;
            }
        return total / n;
    };
    const double same = difference(0, 0);
    EXPECT_LT(same, difference(0, 3));
    EXPECT_LT(same, difference(3, 0));
}

INSTANTIATE_TEST_SUITE_P(BothMounts, Framing, ::testing::Values(Mount::Upright, Mount::Side),
                         [](const ::testing::TestParamInfo<Mount>& param) {
                             return param.param == Mount::Side ? "OnItsSide" : "Upright";
                         });

// The defaults: no framing, no new head traffic, and what a station holds from before moves
// nothing.
class FramingOff : public Framing {
protected:
    FramingOff() : Framing(Mount::Side) {}
};

TEST_F(FramingOff, OffsetsAndAutoPositionFromBeforeChangeNothing) {
    h.registry.PutDword(kKey, "AutoPositionEnabled", 1);
    h.registry.PutDword(kKey, "XCenterOffset", 30);
    h.registry.PutDword(kKey, "YCenterOffset", -30);
    ASSERT_TRUE(h.StartUp());
    EXPECT_EQ(h.dlg.CutOffset(), (Point{0, 0}));
    EXPECT_EQ(h.dlg.m_Display.m_WidthMargin, 2);
    EXPECT_EQ(h.dlg.m_Display.m_HeightMargin, 2);
    h.ChooseCapture(0, 0);
    h.MarkTimeline();
    h.Click(IDC_CAPTURE);
    EXPECT_EQ(finder.calls, 0);
    EXPECT_THAT(h.Timeline(), ::testing::Not(HasSubstr("SetZoomPosition")));
    EXPECT_FALSE(h.dlg.m_LastFraming);
    h.dlg.OnClose();
    EXPECT_EQ(h.registry.Dword(kKey, "XCenterOffset"), 30u);  // kept as they were
    EXPECT_FALSE(h.registry.Dword(kKey, "AutoFraming"));
}

TEST_F(FramingOff, OnDemandTheZoomFramesAndTheCutStaysCentred) {
    ASSERT_TRUE(h.StartUp());
    ZoomTo(0);
    const CKeldaDlg::FramingOutcome outcome = h.dlg.FrameSubject();
    EXPECT_GT(outcome.zoomSteps, 0);
    ASSERT_TRUE(outcome.measure);
    EXPECT_TRUE(kHeadHeightBand.Holds(outcome.measure->headHeight));
    EXPECT_EQ(h.dlg.CutOffset(), (Point{0, 0}));
    // The offsets it worked out are kept, for when framing is switched on.
    h.dlg.OnClose();
    EXPECT_TRUE(h.registry.Dword(kKey, "YCenterOffset"));
}

TEST_F(FramingOff, AHostAsksWithCommand1100AndTheMenuToo) {
    ASSERT_TRUE(h.StartUp());
    ZoomTo(0);
    h.Command(ID_FRAME_SUBJECT);
    h.toolkit.RunPending();
    ASSERT_TRUE(h.dlg.m_LastFraming);
    h.dlg.m_LastFraming.reset();
    h.dlg.OnSysCommand(IDM_FRAMESUBJECT);
    EXPECT_TRUE(h.dlg.m_LastFraming);
}

}  // namespace
}  // namespace vistaro
