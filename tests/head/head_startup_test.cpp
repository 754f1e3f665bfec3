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

TEST(DetectHead, SettlesClassAndCameraTypeFromTheSecondAnswer) {
    struct Case {
        const char* plan;
        int answer;  // what both reads see
        int headClass;
        int cameraType;
    };
    const Case cases[] = {
        {"model=62", 62, 3, 1},    {"model=64", 64, 3, 0},  {"model=2", 2, -1, 0},
        {"model=8", 8, -1, 0},     {"model=13", 13, -1, 0}, {"model=14", 14, -1, 0},
        {"model=26", 26, -1, 0},   {"model=27", 27, -1, 0}, {"model=63", 63, -1, 0},
        {"model=0", 0, 0, 0},      {"model=65", 65, 0, 0},  {"model=318", 318, 0, 0},
        {"model=none", 125, 0, 0},
    };
    for (const Case& c : cases) {
        StationHarness h(StationHarness::WithPlan(c.plan));
        h.OpenAndPowerHead();
        h.dlg.m_CameraType = 1;  // detection starts from type 0 whatever it was
        h.dlg.DetectHead();
        EXPECT_EQ(h.Timeline(), Detection(c.answer)) << c.plan;
        EXPECT_EQ(h.dlg.m_HeadClass, c.headClass) << c.plan;
        EXPECT_EQ(h.dlg.m_CameraType, c.cameraType) << c.plan;
    }
}

TEST(DetectHead, OnlyTheSecondAnswerCounts) {
    // A head that answers from its second query on: the first read (125) is thrown away.
    StationHarness h(StationHarness::WithPlan("modelafter=2,model=62"));
    h.OpenAndPowerHead();
    h.dlg.DetectHead();
    EXPECT_EQ(h.Timeline(),
              "send ReadModel · +200 ms · read 125 · +50 ms · send ReadModel · "
              "+200 ms · read 62");
    EXPECT_EQ(h.dlg.m_HeadClass, 3);
    EXPECT_EQ(h.dlg.m_CameraType, 1);
}

TEST(DetectHead, SetsTheSubjectDistanceByTheFlashChoice) {
    StationHarness h;
    h.OpenAndPowerHead();
    h.dlg.m_FlashIrisLevel = 17;
    h.dlg.m_FlashCapture = 0;
    h.dlg.DetectHead();
    EXPECT_EQ(h.dlg.m_SubjectDistance, "NA");
    h.dlg.m_FlashCapture = 1;
    h.dlg.DetectHead();
    EXPECT_EQ(h.dlg.m_SubjectDistance, " 3.6 Feet ");
    EXPECT_EQ(h.Text(1033), " 3.6 Feet ");  // refreshed into the edit
}

// HeadStartup alone on a type 0 head with the default settings: the checks differ per case,
// the restores after them do not.
TEST(HeadStartupChecks, RepeatReadinessAndFocusThenWarnAndGoOn) {
    const std::string notReady = "send ReadyCheck · +100 ms · read2 0 · ";
    const std::string focusOff =
        "send FocusAuto · +100 ms · send ReadFocusMode · +100 ms · read 3 · +5 ms · ";
    const std::string firstNotReady = "send ReadyCheck · +100 ms · read2 0 · +100 ms · ";
    const std::string readyAtOnce = "send ReadyCheck · +100 ms · read2 175 · +100 ms · ";
    const std::string focusAtOnce = "send ReadFocusMode · +100 ms · read 2 · +100 ms · ";
    const std::string firstFocusManual = "send ReadFocusMode · +100 ms · read 3 · +100 ms · ";
    const std::string focusTurns =
        "send FocusAuto · +100 ms · send ReadFocusMode · +100 ms · read 2 · +5 ms · ";
    const std::string readinessWarning = "beep 200 Hz 500 ms · +500 ms · box Error 101 · ";
    const std::string focusWarning = "box OFF · beep 200 Hz 500 ms · +500 ms · ";
    struct Case {
        const char* plan;
        std::string checks;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"", readyAtOnce + focusAtOnce, {}},
        {"readyafter=2",
         firstNotReady + "send ReadyCheck · +100 ms · read2 175 · " + focusAtOnce,
         {}},
        // Ready on the ninth repeat: no warning.
        {"readyafter=10",
         firstNotReady + Repeat(notReady, 8) + "send ReadyCheck · +100 ms · read2 175 · " +
             focusAtOnce,
         {}},
        // Ten checks in all, then the beep before the box.
        {"readyafter=11",
         firstNotReady + Repeat(notReady, 9) + readinessWarning + focusAtOnce,
         {"Error 101 in Init_Camera"}},
        {"notready",
         firstNotReady + Repeat(notReady, 9) + readinessWarning + focusAtOnce,
         {"Error 101 in Init_Camera"}},
        {"focusafter=1", readyAtOnce + firstFocusManual + focusTurns, {}},
        // Automatic on the tenth FocusAuto: no warning.
        {"focusafter=10", readyAtOnce + firstFocusManual + Repeat(focusOff, 9) + focusTurns, {}},
        // Ten FocusAuto in all, then the box before the beep.
        {"nofocus",
         readyAtOnce + firstFocusManual + Repeat(focusOff, 10) + focusWarning,
         {"Auto Focus Off"}},
        {"notready,nofocus",
         firstNotReady + Repeat(notReady, 9) + readinessWarning + firstFocusManual +
             Repeat(focusOff, 10) + focusWarning,
         {"Error 101 in Init_Camera", "Auto Focus Off"}},
    };
    for (const Case& c : cases) {
        StationHarness h(StationHarness::WithPlan(c.plan));
        h.OpenAndPowerHead();
        h.dlg.DetectHead();
        h.dlg.LoadSettings();
        h.MarkTimeline();
        h.dlg.HeadStartup();
        EXPECT_EQ(h.Timeline(), "+50 ms · " + c.checks + kAutoWhite + kZoomToWide) << c.plan;
        EXPECT_EQ(h.MessageTexts(), c.boxes) << c.plan;
    }
}

// Lock gains 250 and 100 with live offsets +10 and -5: the red sum wraps to 8 bits, as the
// Flesh Tones page sends it.
TEST(RestoreLiveColor, FollowsTheWhiteBalanceModeAndCameraType) {
    const std::string gains =
        "send WhiteBalanceManual · +200 ms · param 4 · +100 ms · send SetRedGain · +50 ms · "
        "param 4 · +100 ms · send SetRedGain · +50 ms · param2 95 · +100 ms · send SetBlueGain · "
        "+50 ms · param2 95 · +100 ms · send SetBlueGain · +50 ms";
    struct Case {
        std::uint8_t cameraType;
        std::int32_t autoWhite;
        std::string traffic;
    };
    const Case cases[] = {
        {0, 0, kAutoWhite},
        {0, 1, gains},
        {0, 2, gains},
        {0, 3, "send WhiteBalanceManual · +200 ms"},
        {0, -1, "send WhiteBalanceManual · +200 ms"},
        {1, 0, kAutoWhite + kColorLevel72},
        {1, 1, gains + kColorLevel72},
        {1, 3, "send WhiteBalanceManual · +200 ms" + kColorLevel72},
    };
    for (const Case& c : cases) {
        StationHarness h;
        h.OpenAndPowerHead();
        h.dlg.m_CameraType = c.cameraType;
        h.dlg.m_AutoWhite = c.autoWhite;
        h.dlg.m_RedLockGain = 250;
        h.dlg.m_BlueLockGain = 100;
        h.dlg.m_RedPreviewOffset = 10;
        h.dlg.m_BluePreviewOffset = -5;
        h.dlg.m_ChromaLevel = 72;
        h.dlg.RestoreLiveColor();
        EXPECT_EQ(h.Timeline(), c.traffic) << int{c.cameraType} << "/" << c.autoWhite;
        if (c.autoWhite == 1 || c.autoWhite == 2) {
            // The head took each gain from its own register.
            EXPECT_EQ(h.device.Head().RedGain(), 4);
            EXPECT_EQ(h.device.Head().BlueGain(), 95);
        }
    }
}

TEST(RestoreLiveColor, WrapsANegativeSumToEightBitsAsThePageDoes) {
    StationHarness h;
    h.OpenAndPowerHead();
    h.dlg.m_AutoWhite = 1;
    h.dlg.m_RedLockGain = 2;
    h.dlg.m_RedPreviewOffset = -5;
    h.dlg.RestoreLiveColor();
    EXPECT_THAT(h.Timeline(),
                ::testing::StartsWith("send WhiteBalanceManual · +200 ms · param 253"));
}

TEST(RestorePicture, CodesTheSharpnessOnCameraType1Only) {
    struct Case {
        std::uint8_t cameraType;
        std::int32_t stored;
        int code;  // 0: nothing sent
        std::int32_t kept;
    };
    const Case cases[] = {
        {1, 0, 0x97, 1}, {1, 1, 0x97, 1}, {1, 2, 0x96, 2},  {1, 3, 0x95, 3},
        {1, 4, 0x93, 4}, {1, 5, 0x93, 4}, {1, -3, 0x97, 1}, {0, 9, 0, 9},
    };
    for (const Case& c : cases) {
        StationHarness h;
        h.OpenAndPowerHead();
        h.dlg.m_CameraType = c.cameraType;
        h.dlg.m_Brightness = 124;
        h.dlg.m_Contrast = 64;
        h.dlg.m_Aperature = c.stored;
        h.dlg.RestorePicture();
        const std::string expected =
            c.code == 0 ? ""
                        : "param 124 · +50 ms · send SetBrightness · param 64 · +50 ms · send "
                          "SetContrast · param " +
                              std::to_string(c.code) + " · +50 ms · send SetApertureCode";
        EXPECT_EQ(h.Timeline(), expected) << c.stored;
        EXPECT_EQ(h.dlg.m_Aperature, c.kept) << c.stored;
    }
}

TEST(SetupFlashColor, AddsTheFluorescentCorrectionForFullHeadsOnly) {
    struct Case {
        const char* what;
        std::uint8_t cameraType;
        int headClass;
        std::int32_t redOffset, blueOffset, correction;
        int flashClass;
        int red, blue;
    };
    const Case cases[] = {
        {"the worked example", 1, 3, 0, 3, 1, 6, 207, 171},
        {"no correction", 0, 3, -2, 4, 0, 6, 148, 139},
        {"class 1", 0, 3, 0, 0, 1, 1, 149, 136},
        {"class 8", 0, 3, 0, 0, 1, 8, 146, 152},
        {"basic head", 0, -1, 0, 0, 1, 6, 150, 135},
        {"class 0", 0, 3, 0, 0, 1, 0, 150, 135},
        {"class 9", 0, 3, 0, 0, 1, 9, 150, 135},
        {"other correction", 0, 3, 0, 0, 2, 6, 150, 135},
    };
    for (const Case& c : cases) {
        StationHarness h(StationHarness::WithPlan(c.cameraType == 1 ? "model=62" : ""));
        h.OpenAndPowerHead();
        h.dlg.m_CameraType = c.cameraType;
        h.dlg.m_HeadClass = c.headClass;
        h.dlg.m_RedFlashBase = c.cameraType == 1 ? 210 : 150;
        h.dlg.m_BlueFlashBase = c.cameraType == 1 ? 155 : 135;
        h.dlg.m_RedFlashOffset = c.redOffset;
        h.dlg.m_BlueFlashOffset = c.blueOffset;
        h.dlg.m_FlashColorCorrection = c.correction;
        h.dlg.m_FlashClass = c.flashClass;
        h.dlg.m_FlashChromaLevel = 80;
        h.dlg.SetupFlashColor();
        const std::string gains = "send WhiteBalanceManual · +50 ms · param " +
                                  std::to_string(c.red) +
                                  " · +50 ms · send SetRedGain · +50 ms · param2 " +
                                  std::to_string(c.blue) + " · +50 ms · send SetBlueGain · ";
        EXPECT_EQ(h.Timeline(),
                  gains + (c.cameraType == 1
                               ? "+100 ms · param 80 · +50 ms · send SetColorLevel · +100 ms"
                               : "+200 ms"))
            << c.what;
        EXPECT_EQ(h.device.Head().RedGain(), c.red) << c.what;
        EXPECT_EQ(h.device.Head().BlueGain(), c.blue) << c.what;
    }
}

TEST(ResumeLive, LeavesFlashModeAndRestoresTheLiveColourWhenNeeded) {
    const std::string stream = "stream 0 · blk 25 256 · wr 10 16 · stream 1";
    const std::string restore = " · +100 ms · " + kAutoWhite;
    const std::string leaveFlash = "send ReadyCheck · +100 ms · send FlashDisarm · ";
    struct Case {
        std::int32_t flash;
        bool force;
        std::string traffic;
    };
    const Case cases[] = {
        {0, false, stream},
        {0, true, stream + restore},
        {1, false, leaveFlash + stream + restore},
        {1, true, leaveFlash + stream + restore},
    };
    for (const Case& c : cases) {
        StationHarness h;
        h.StartHead();
        h.dlg.m_FlashCapture = c.flash;
        h.dlg.SendHeadCommand(140);  // armed for a flash picture that did not happen
        h.MarkTimeline();
        h.dlg.ResumeLive(c.force);
        EXPECT_EQ(h.Timeline(), c.traffic) << c.flash << c.force;
        EXPECT_EQ(h.device.Head().FlashArmed(), c.flash == 0) << c.flash << c.force;
    }
}

TEST(TransferPresets, ChangeOnlyWhatTheNextStreamStartUses) {
    StationHarness h;
    h.StartHead();
    h.dlg.PresetFineStill();
    EXPECT_EQ(h.Timeline(), "blk 25 256");  // quality 100 uploaded; compressed transfer is kept
    h.MarkTimeline();
    h.dlg.PresetRawStill();
    (void)h.link.CamSetProperty(CamPropStream, 0, 4);
    (void)h.link.CamSetProperty(CamPropStream, 1, 4);
    EXPECT_EQ(h.Timeline(), "stream 0 · wr 10 0 · stream 1");
}

TEST(ZoomPosition, IsReadIntoTheSettingsAndDrivenBackTo) {
    StationHarness h;
    h.StartHead();
    h.dlg.SendHeadCommand(23);  // zoom in fast for a second
    h.clock.Wait(Millis(1000));
    h.dlg.SendHeadCommand(3);
    h.MarkTimeline();
    h.dlg.ReadZoomPositionToSettings();
    EXPECT_EQ(h.Timeline(), "send ReadZoomPosition · +100 ms · read 8192 · +100 ms");
    EXPECT_EQ(h.dlg.m_ZoomPosition, 8192);

    h.dlg.m_ZoomPosition = 5000;
    h.MarkTimeline();
    h.dlg.RestoreZoomPosition();
    EXPECT_EQ(h.Timeline(), "param 5000 · +100 ms · send SetZoomPosition · +100 ms");
    EXPECT_EQ(h.device.Head().ZoomPosition(), 5000);
}

}  // namespace
}  // namespace vistaro::test
