// The station on a live picture source: frames that a source publishes as they come show in the
// live picture and in a delivered picture, cut by the simulated zoom; a source that stalls, or
// stops for good, shows as a camera without a picture, is said in the log, and the station runs
// on. The source here is the test, publishing frames on virtual time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resources/main_dialog.h"
#include "sim/live_scene.h"
#include "support/station_harness.h"

namespace vistaro {
namespace {

using test::StationHarness;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A 640 x 480 frame: a bright square over the middle 40 % of each side on a dark ground, so that
// the wide picture shows the ground at its corners and the 4x zoom (the middle quarter) none.
void PublishFrame(sim::LiveScene& scene) {
    constexpr std::uint32_t kWidth = 640, kHeight = 480;
    std::shared_ptr<sim::LiveFrame> frame = scene.Blank(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const bool inside = x >= kWidth * 3 / 10 && x < kWidth * 7 / 10 &&
                                y >= kHeight * 3 / 10 && y < kHeight * 7 / 10;
            frame->y[std::size_t{y} * kWidth + x] = inside ? 220 : 30;
        }
    std::fill(frame->cb.begin(), frame->cb.end(), std::uint8_t{128});
    std::fill(frame->cr.begin(), frame->cr.end(), std::uint8_t{128});
    scene.Publish(std::move(frame));
}

// The mean of a clipboard picture's B, G and R over a square of `size` pixels at (x, y), rows
// counted from the top.
int MeanAt(const ClipboardImage& picture, int x, int y, int size) {
    int sum = 0;
    for (int row = y; row < y + size; ++row) {
        const std::size_t bottomUp = static_cast<std::size_t>(picture.height - 1 - row);
        const std::size_t stride = (static_cast<std::size_t>(picture.width) * 3 + 3) & ~3u;
        for (int col = x; col < x + size; ++col)
            for (int c = 0; c < 3; ++c)
                sum += picture.bgrBottomUp[bottomUp * stride + static_cast<std::size_t>(col) * 3 +
                                           static_cast<std::size_t>(c)];
    }
    return sum / (size * size * 3);
}

class LiveSource : public ::testing::Test {
protected:
    LiveSource() : h(Options(scene)) {
        h.device.SetLiveObserver([this](LogLevel level, const std::string& text) {
            lines.push_back(std::string(ToString(level)) + ": " + text);
        });
    }
    static sim::SimOptions Options(const std::shared_ptr<sim::LiveScene>& live) {
        sim::SimOptions options;
        options.scene = live;
        return options;
    }
    // The source sends 25 frames a second for `duration` while the station runs.
    void Stream(Millis duration) {
        for (Millis t{0}; t < duration; t += Millis(40)) {
            PublishFrame(*scene);
            h.RunFor(Millis(40));
        }
    }
    // A picture straight to the clipboard, no flash, no review.
    void Capture() {
        h.ChooseCapture(0, 0);
        h.dlg.m_CaptureType = 0;
        h.dlg.UpdateData(false);
        h.Click(IDC_CAPTURE);
    }

    std::shared_ptr<sim::LiveScene> scene = std::make_shared<sim::LiveScene>();
    StationHarness h;
    std::vector<std::string> lines;
};

TEST_F(LiveSource, FramesShowLiveAndInTheDeliveredPictureCutByTheZoom) {
    PublishFrame(*scene);
    ASSERT_TRUE(h.dlg.OnInitDialog());
    Stream(Millis(500));
    EXPECT_GT(h.dlg.m_Display.m_FramesShown, 0u);
    EXPECT_FALSE(h.dlg.m_Display.m_NoPicture);
    EXPECT_THAT(lines, ElementsAre(HasSubstr("info: the live picture source's first frame")));

    Capture();
    ASSERT_EQ(h.toolkit.Clipboard().size(), 1u);
    const ClipboardImage wide = h.toolkit.Clipboard()[0];
    EXPECT_EQ(wide.width, 476);
    EXPECT_EQ(wide.height, 635);
    EXPECT_LT(MeanAt(wide, 0, 0, 20), 80) << "the ground at the corner";
    EXPECT_GT(MeanAt(wide, 228, 307, 20), 150) << "the square in the middle";

    h.dlg.m_ZoomPosition = sim::SimHead::kZoomMax;
    h.dlg.RestoreZoomPosition();
    Stream(Millis(200));
    Capture();
    ASSERT_EQ(h.toolkit.Clipboard().size(), 2u);
    const ClipboardImage zoomed = h.toolkit.Clipboard()[1];
    EXPECT_EQ(zoomed.width, 476);
    EXPECT_EQ(zoomed.height, 635);
    EXPECT_GT(MeanAt(zoomed, 0, 0, 20), 150) << "at 4x the corner is inside the square";
    EXPECT_GT(MeanAt(zoomed, 456, 615, 20), 150);
}

TEST_F(LiveSource, AStallShowsNoPictureUntilFramesComeBack) {
    PublishFrame(*scene);
    ASSERT_TRUE(h.dlg.OnInitDialog());
    Stream(Millis(1000));
    ASSERT_FALSE(h.dlg.m_Display.m_NoPicture);

    // The device sends empty frames from half a second on; a second later the station says so.
    h.RunFor(Millis(1300));
    EXPECT_FALSE(h.dlg.m_Display.m_NoPicture) << "a stutter is no loss";
    h.RunFor(Millis(500));
    EXPECT_TRUE(h.dlg.m_Display.m_NoPicture);
    EXPECT_THAT(lines.back(),
                HasSubstr("warning: the live picture source stalled: no new frame for 5"));

    Stream(Millis(200));
    EXPECT_FALSE(h.dlg.m_Display.m_NoPicture);
    EXPECT_THAT(lines.back(), HasSubstr("warning: the live picture source sends frames again"));
    Capture();
    EXPECT_EQ(h.dlg.m_LastCapture, CKeldaDlg::CaptureOutcome::Delivered);
}

TEST_F(LiveSource, ASourceThatStopsKeepsTheIndicationAndTheStationRuns) {
    PublishFrame(*scene);
    ASSERT_TRUE(h.dlg.OnInitDialog());
    Stream(Millis(500));
    scene->End("the stream came to its end");
    PublishFrame(*scene);  // nothing after the end counts
    h.RunFor(Millis(1500));
    EXPECT_TRUE(h.dlg.m_Display.m_NoPicture);
    EXPECT_EQ(lines.back(), "warning: the live picture source stopped: the stream came to its end");

    Capture();
    EXPECT_EQ(h.dlg.m_LastCapture, CKeldaDlg::CaptureOutcome::NoFrame);
    EXPECT_THAT(h.MessageTexts(), ElementsAre("No picture was received from the camera."));
    h.RunFor(Millis(3000));
    EXPECT_TRUE(h.dlg.m_Display.m_NoPicture);
    EXPECT_EQ(lines.size(), 2u) << "said once";
}

TEST_F(LiveSource, ASourceWithoutASingleFrameIsACameraWithoutAPicture) {
    ASSERT_TRUE(h.dlg.OnInitDialog());
    h.RunFor(Millis(2000));
    EXPECT_TRUE(h.dlg.m_Display.m_NoPicture);
    EXPECT_EQ(h.dlg.m_Display.m_FramesShown, 0u);
    EXPECT_THAT(lines, ElementsAre(HasSubstr("warning: the live picture source has sent no "
                                             "frame in ")));
    Stream(Millis(200));
    EXPECT_FALSE(h.dlg.m_Display.m_NoPicture);
}

}  // namespace
}  // namespace vistaro
