// A camera that stops while the station runs: the live picture says so after about a second,
// the log says so once when it goes and once when it comes back, a device that is gone is
// looked for until it is back, and nothing ends the station meanwhile. Stops the station makes
// on purpose are no loss.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resources/main_dialog.h"
#include "support/station_harness.h"

namespace vistaro {
namespace {

using test::StationHarness;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

std::vector<std::string> LiveViewLines(const StationHarness& h) {
    std::vector<std::string> lines;
    for (const std::string& line : h.log.At(LogLevel::Warning))
        if (line.rfind("live view: ", 0) == 0) lines.push_back(line);
    return lines;
}

// The painted picture, dimmed to a quarter or not.
bool PictureDimmed(const StationHarness& h) {
    PaintedImage painted;
    h.dlg.m_Display.Paint(painted);
    return !painted.pixels.empty() &&
           std::all_of(painted.pixels.begin(), painted.pixels.end(),
                       [](std::uint32_t p) { return (p & 0x00C0C0C0u) == 0; });
}

class CameraWatch : public ::testing::Test {
protected:
    explicit CameraWatch(std::string_view plan) : h(StationHarness::WithPlan(plan)) {}
    void SetUp() override {
        ASSERT_TRUE(h.dlg.OnInitDialog());
        h.RunFor(Millis(100));
        ASSERT_GT(h.dlg.m_Display.m_FramesShown, 0u);
    }
    StationHarness h;
};

// 50 frames (about 1.3 s of live view) after start-up the cable is pulled, 3 s later it is put
// back.
class CameraUnpluggedAndBack : public CameraWatch {
protected:
    CameraUnpluggedAndBack() : CameraWatch("unplug=50,replug=3000") {}
};

TEST_F(CameraUnpluggedAndBack, ShowsTheLossComesBackByItselfAndTakesAGoodPictureAfter) {
    // Until the pull, and for most of a second after it, the picture is live.
    h.RunFor(Millis(1300));
    EXPECT_FALSE(h.dlg.m_Display.m_NoPicture);
    h.RunFor(Millis(1200));
    EXPECT_TRUE(h.dlg.m_Display.m_NoPicture) << h.log.Dump();
    EXPECT_TRUE(PictureDimmed(h));
    EXPECT_EQ(h.dlg.Caption(), "Vistaro") << "hosts find the window by its caption";
    // The loss, and the first look for the device at once: the cable is still out.
    EXPECT_THAT(LiveViewLines(h),
                ElementsAre(HasSubstr("live view: No picture from the camera for "),
                            "live view: the camera could not be brought back: The camera is not "
                            "connected."));

    // Still gone: looked for every two seconds, told once, the station runs on.
    h.RunFor(Millis(1500));
    EXPECT_TRUE(h.dlg.m_Display.m_NoPicture);
    EXPECT_EQ(h.dlg.m_Display.m_NoPictureReason, "The camera is not connected.");
    // The cable is back: the next look opens the device and brings the camera up again, as
    // the start-up does, and the first whole frame takes the indication away.
    h.ClearDeviceLog();
    h.RunFor(Millis(5000));
    EXPECT_FALSE(h.dlg.m_Display.m_NoPicture) << h.log.Dump();
    EXPECT_FALSE(PictureDimmed(h));
    EXPECT_TRUE(h.device.Head().Powered());
    const std::vector<std::string> traffic = h.DeviceLog();
    EXPECT_TRUE(std::any_of(traffic.begin(), traffic.end(), [](const std::string& l) {
        return l.find(" info ") != l.npos;
    })) << "the device was opened again";
    const std::vector<std::string> lines = LiveViewLines(h);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_THAT(lines.back(), HasSubstr("live view: pictures from the camera again after "));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("No picture from the camera for") != l.npos;
                            }),
              1)
        << "the loss is said once";

    // A good picture after.
    h.dlg.m_FlashCapture = 0;
    h.dlg.m_PreviewCapture = 0;
    h.dlg.m_CaptureType = 0;  // the clipboard
    h.dlg.UpdateData(false);
    h.Click(IDC_CAPTURE);
    EXPECT_THAT(h.MessageTexts(), IsEmpty());
    EXPECT_EQ(h.dlg.m_LastCapture, CKeldaDlg::CaptureOutcome::Delivered);
    EXPECT_FALSE(h.toolkit.Clipboard().empty());
}

class CameraGoneForGood : public CameraWatch {
protected:
    CameraGoneForGood() : CameraWatch("unplug=20") {}
};

TEST_F(CameraGoneForGood, KeepsTheIndicationAndTheStationRunning) {
    h.RunFor(Millis(30000));  // a ProcessExit thrown by the fake desktop would end the test
    EXPECT_TRUE(h.dlg.m_Display.m_NoPicture);
    EXPECT_EQ(h.dlg.m_Display.m_NoPictureReason, "The camera is not connected.");
    EXPECT_TRUE(h.toolkit.TimerArmed(h.dlg, 1)) << "the live view goes on";
    EXPECT_THAT(LiveViewLines(h), SizeIs(2)) << h.log.Dump();  // the loss, and its reason
    // A capture meanwhile is told there is no picture, as ever.
    h.dlg.m_FlashCapture = 0;
    h.dlg.m_PreviewCapture = 0;
    h.dlg.UpdateData(false);
    h.Click(IDC_CAPTURE);
    EXPECT_THAT(h.MessageTexts(), ElementsAre("No picture was received from the camera."));
}

// A device whose frames all fail while its registers answer: shown, but not opened again.
class FramesFailRegistersAnswer : public CameraWatch {
protected:
    FramesFailRegistersAnswer() : CameraWatch("readfail=1") {}
    void SetUp() override { ASSERT_TRUE(h.dlg.OnInitDialog()); }
};

TEST_F(FramesFailRegistersAnswer, ShowsTheLossWithoutOpeningTheDeviceAgain) {
    h.RunFor(Millis(900));
    EXPECT_FALSE(h.dlg.m_Display.m_NoPicture);
    h.RunFor(Millis(300));
    EXPECT_TRUE(h.dlg.m_Display.m_NoPicture);
    h.ClearDeviceLog();
    h.RunFor(Millis(6000));
    EXPECT_TRUE(h.dlg.m_Display.m_NoPicture);
    EXPECT_EQ(h.dlg.m_Display.m_NoPictureReason, "");
    for (const std::string& line : h.DeviceLog())
        EXPECT_EQ(line.find(" info "), std::string::npos) << "opened again: " << line;
}

class HiddenByAHost : public CameraWatch {
protected:
    HiddenByAHost() : CameraWatch("") {}
};

TEST_F(HiddenByAHost, ShowsNoIndicationWhileTheStreamIsOff) {
    const HostId host = h.host.Connect();
    h.host.Inject(host, WM_HOSTREGISTER, 7);
    h.host.Inject(host, WM_HOSTHIDE, 0);
    h.toolkit.RunPending();
    h.RunFor(Millis(5000));
    EXPECT_FALSE(h.dlg.m_Display.m_NoPicture);
    h.host.Inject(host, WM_HOSTSHOW, 0);
    h.toolkit.RunPending();
    h.RunFor(Millis(2000));
    EXPECT_FALSE(h.dlg.m_Display.m_NoPicture);
    EXPECT_THAT(LiveViewLines(h), IsEmpty()) << h.log.Dump();
}

}  // namespace
}  // namespace vistaro
