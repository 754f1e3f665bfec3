// The head's part of the station's start-up and the restores around a flash picture, through
// the harness on the simulated head: the traffic of every step with its waits, for heads that
// answer at once, late or never.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "settings/settings_store.h"
#include "support/station_harness.h"

namespace vistaro::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string Repeat(const std::string& items, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += items;
    return out;
}

// The main window's start-up, as far as the head is concerned, in the main window's order:
// link open, head power and 500 ms, detection (once more when it found nothing), stream
// configuration, settings load, the head's start-up, the live resume with its colour restore,
// the start-up flash class. False where the station gives up (no head after two detections).
bool RunStartUp(StationHarness& h) {
    EXPECT_EQ(h.link.CamOpen(), CAM_OK);
    h.MarkTimeline();
    (void)h.link.CamSetProperty(CamPropHeadPower, 1, 4);
    h.clock.Wait(Millis(500));
    h.dlg.DetectHead();
    if (h.dlg.m_HeadClass == 0) h.dlg.DetectHead();
    if (h.dlg.m_HeadClass == 0) return false;
    h.dlg.ConfigureStream();
    h.dlg.LoadSettings();
    h.dlg.HeadStartup();
    h.dlg.ResumeLive(true);
    h.dlg.SetStartupFlashClass();
    return true;
}

std::string Detection(int answer) {
    const std::string read = "read " + std::to_string(answer);
    return "send ReadModel · +200 ms · " + read + " · +50 ms · send ReadModel · +200 ms · " + read;
}

std::string Stream(int width) {
    const std::string w = std::to_string(width);
    return "wr 29 " + w + " · wr 30 480 · wr 27 " + w +
           " · wr 28 480 · wr 31 0 · wr 32 0 · blk 25 256 · wr 10 16 · stream 1";
}

const std::string kChecksPass =
    "+50 ms · send ReadyCheck · +100 ms · read2 175 · +100 ms · "
    "send ReadFocusMode · +100 ms · read 2 · +100 ms · ";
const std::string kAutoWhite =
    "send WhiteBalanceManual · +200 ms · send WhiteBalanceAuto · +150 ms";
const std::string kColorLevel72 = " · param 72 · +50 ms · send SetColorLevel · +100 ms";
const std::string kZoomToWide = " · param 0 · +100 ms · send SetZoomPosition · +100 ms";
const std::string kResumeStream = " · stream 0 · blk 25 256 · wr 10 16 · stream 1 · +100 ms · ";

TEST(HeadStartUp, SendsTheHeadTrafficOfEveryStepInOrder) {
    struct Case {
        const char* plan;
        std::string traffic;
        int headClass;
        int cameraType;
    };
    const Case cases[] = {
        // A full head on camera type 0: no picture settings, no colour level.
        {"",
         "power 1 · +500 ms · " + Detection(64) + " · " + Stream(720) + " · " + kChecksPass +
             kAutoWhite + kZoomToWide + kResumeStream + kAutoWhite,
         3, 0},
        // Camera type 1 gets its colour level with every live restore, and brightness, contrast
        // and the coded sharpness (stored 3 by default: 0x95) once.
        {"model=62",
         "power 1 · +500 ms · " + Detection(62) + " · " + Stream(640) + " · " + kChecksPass +
             kAutoWhite + kColorLevel72 +
             " · param 124 · +50 ms · send SetBrightness · param 64 · +50 ms · send SetContrast"
             " · param 149 · +50 ms · send SetApertureCode" +
             kZoomToWide + kResumeStream + kAutoWhite + kColorLevel72,
         3, 1},
        // A head slow to wake answers the second detection only; the register still holds the
        // link's 125 before that.
        {"modelafter=3",
         "power 1 · +500 ms · " + Detection(125) + " · " + Detection(64) + " · " + Stream(720) +
             " · " + kChecksPass + kAutoWhite + kZoomToWide + kResumeStream + kAutoWhite,
         3, 0},
        {"model=63",
         "power 1 · +500 ms · " + Detection(63) + " · " + Stream(720) + " · " + kChecksPass +
             kAutoWhite + kZoomToWide + kResumeStream + kAutoWhite,
         -1, 0},
        // No head: two detections, then nothing more reaches the device.
        {"model=none", "power 1 · +500 ms · " + Detection(125) + " · " + Detection(125), 0, 0},
    };
    for (const Case& c : cases) {
        StationHarness h(StationHarness::WithPlan(c.plan));
        const bool started = RunStartUp(h);
        EXPECT_EQ(started, c.headClass != 0) << c.plan;
        EXPECT_EQ(h.Timeline(), c.traffic) << c.plan;
        EXPECT_EQ(h.dlg.m_HeadClass, c.headClass) << c.plan;
        EXPECT_EQ(h.dlg.m_CameraType, c.cameraType) << c.plan;
        EXPECT_THAT(h.MessageTexts(), IsEmpty()) << c.plan;
    }
}

TEST(HeadStartUp, LeavesTheFlashStateForTheCameraType) {
    struct Case {
        const char* plan;
        int redBase, blueBase, flashClass;
    };
    // The stored flash iris level is 17 by default: start-up class 3 on a full head; a basic
    // head keeps what the settings load left (class 4 from the distance table).
    for (const Case c :
         {Case{"", 150, 135, 3}, {"model=62", 210, 155, 3}, {"model=63", 150, 135, 4}}) {
        StationHarness h(StationHarness::WithPlan(c.plan));
        h.registry.PutDword(SettingsKeyPath(std::string_view(c.plan) == "model=62" ? 1 : 0),
                            "FlashCapture", 1);
        ASSERT_TRUE(RunStartUp(h));
        EXPECT_EQ(h.dlg.m_RedFlashBase, c.redBase) << c.plan;
        EXPECT_EQ(h.dlg.m_BlueFlashBase, c.blueBase) << c.plan;
        EXPECT_EQ(h.dlg.m_FlashClass, c.flashClass) << c.plan;
        EXPECT_EQ(h.dlg.m_FlashDelay, h.dlg.m_DefaultFlashDelay) << c.plan;
    }
}

}  // namespace
}  // namespace vistaro::test
