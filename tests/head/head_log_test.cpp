// What the head operations leave in the diagnostic log: a warning for every answer the head
// should not have given, and nothing at all for a head that behaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "head/head_commands.h"
#include "support/station_harness.h"

namespace vistaro {
namespace {

using test::StationHarness;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

TEST(HeadLog, UnexpectedAnswersAtStartUpAreWarnedAbout) {
    struct Case {
        const char* plan;
        std::vector<std::string> warnings;
        std::vector<std::string> debug;  // the head lines among them
    };
    const Case cases[] = {
        {"", {}, {}},
        {"model=62", {}, {}},
        // Detection runs twice before the station gives up; each run is recorded.
        {"model=65",
         {"DetectHead: the model answer 65 is no head the station knows (first answer 65)",
          "DetectHead: the model answer 65 is no head the station knows (first answer 65)"},
         {}},
        // A head that never answers leaves the register at the link's initial 125.
        {"model=none",
         {"DetectHead: the model answer 125 is no head the station knows (first answer 125)",
          "DetectHead: the model answer 125 is no head the station knows (first answer 125)"},
         {}},
        // A slow head is found by the second detection: one warning, then start-up as usual.
        {"modelafter=3",
         {"DetectHead: the model answer 125 is no head the station knows (first answer 125)"},
         {}},
        {"notready",
         {"HeadStartup: not ready after 10 ReadyChecks: the last answer 0, not 175"},
         {}},
        {"readyafter=4", {}, {"HeadStartup: ready at ReadyCheck 4"}},
        {"nofocus",
         {"HeadStartup: focus not automatic after 10 FocusAuto commands: the last mode answer 3, "
          "not 2"},
         {}},
        {"focusafter=3", {}, {"HeadStartup: focus automatic after 3 FocusAuto commands"}},
    };
    for (const Case& c : cases) {
        StationHarness h(StationHarness::WithPlan(c.plan));
        h.StartHead();
        EXPECT_THAT(h.log.At(LogLevel::Warning), ElementsAreArray(c.warnings)) << c.plan;
        std::vector<std::string> headDebug;
        for (const std::string& line : h.log.At(LogLevel::Debug))
            if (line.starts_with("HeadStartup") || line.starts_with("DetectHead"))
                headDebug.push_back(line);
        EXPECT_THAT(headDebug, ElementsAreArray(c.debug)) << c.plan;
        EXPECT_THAT(h.log.At(LogLevel::Error), IsEmpty()) << c.plan;
    }
}

TEST(HeadLog, AGainAnswerBeyondEightBitsIsWarnedAboutAndItsLowByteKept) {
    // A red gain of 300 sent as it is (a host's direct command does not wrap it); read back,
    // only 44 survives into the lock gain.
    StationHarness h;
    h.StartHead();
    h.dlg.SendHeadCommand(HeadCmd::WhiteBalanceManual);
    h.dlg.SendHeadCommandWith(HeadCmd::SetRedGain, 300, Millis(100));
    h.dlg.SendHeadCommandWith(HeadCmd::SetBlueGain, 100, Millis(100));
    h.dlg.ReadGains();
    EXPECT_EQ(h.dlg.m_RedGainRead, 44);
    EXPECT_EQ(h.dlg.m_BlueGainRead, 100);
    EXPECT_THAT(h.log.At(LogLevel::Warning),
                ElementsAre("ReadGains: ReadRedGain answered 300, more than 8 bits: its low byte "
                            "44 is kept"));
}

TEST(HeadLog, AnUnpluggedHeadLeavesTheLinksWarningsWithTheHeadCommandsInThem) {
    // After the cable goes, every head command is a register write that fails; the head's own
    // lines follow from the zeros the failed reads leave.
    StationHarness h(StationHarness::WithPlan("unplug=1"));
    h.StartHead();
    std::vector<std::uint8_t> frame(720 * 480 * 3);
    std::uint32_t returned = 0;
    ASSERT_EQ(
        h.link.CamGrabFrame(frame.data(), static_cast<std::uint32_t>(frame.size()), &returned),
        CAM_OK);
    h.log.Clear();
    h.dlg.ReadZoomPositionToSettings();
    EXPECT_THAT(h.log.At(LogLevel::Warning),
                ElementsAre("CamWriteRegister: register 7 value 155: the control request failed",
                            "CamReadRegister: register 26, 2 bytes: the control request failed"));
}

TEST(HeadLog, AStationWhoseLogIsOffWritesNothingHoweverTheHeadFails) {
    // The harness's MemoryLog keeps even lines it did not ask for: a write that skipped the
    // level check would show.
    StationHarness h(StationHarness::WithPlan("model=none,notready,nofocus,readfail"),
                     MemoryLog::kOff);
    h.StartHead();
    EXPECT_THAT(h.log.Lines(), IsEmpty());
}

}  // namespace
}  // namespace vistaro
