// The camera head object on a link and the simulated device, without a station: which
// register each primitive writes or reads, in what order, and with which pauses.
#include "head/camera_head.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/cam_types.h"
#include "support/link_rig.h"

namespace vistaro::test {
namespace {

// The head's three registers on the device.
constexpr std::uint32_t kParam2 = reg::kHeadParam2;
constexpr std::uint32_t kParam = reg::kHeadParam;
constexpr std::uint32_t kCommand = reg::kHeadCommand;

class CameraHeadOnALink : public ::testing::Test {
protected:
    // The link opened and the head switched on, as the station's start-up does first.
    void PowerUp() {
        rig.Open();
        (void)rig.link.CamSetProperty(CamPropHeadPower, 1, 4);
        rig.clock.Wait(Millis(500));
        rig.device.ClearLog();
        since = rig.clock.Now();
    }
    // The head's register traffic since PowerUp, one "+TIME op register value" a request, the
    // time in milliseconds since the previous one.
    std::vector<std::string> Traffic() const {
        std::vector<std::string> lines;
        std::int64_t at = -1;
        for (const sim::SimRequest& r : rig.device.Log()) {
            if (at < 0) at = r.timeMs;
            lines.push_back("+" + std::to_string(r.timeMs - at) + " " + r.op + " " +
                            std::to_string(r.reg) + " " + std::to_string(r.value));
            at = r.timeMs;
        }
        return lines;
    }

    LinkRig rig;
    CameraHead head{rig.link, rig.clock};
    Millis since{0};
};

TEST_F(CameraHeadOnALink, EachPrimitiveIsOneRequestToItsRegister) {
    PowerUp();
    head.SendCommand(137);
    head.SetParam(5);
    head.SetParam2(6);
    (void)head.ReadReply();  // the answers are the device's; their registers are the point here
    (void)head.ReadReply2();
    EXPECT_EQ(Traffic(), (std::vector<std::string>{
                             "+0 wr " + std::to_string(kCommand) + " 137",
                             "+0 wr " + std::to_string(kParam) + " 5",
                             "+0 wr " + std::to_string(kParam2) + " 6",
                             "+0 rd " + std::to_string(kParam) + " 5",
                             "+0 rd " + std::to_string(kParam2) + " 6",
                         }));
    EXPECT_EQ(rig.clock.Now(), since);  // no primitive waits
}

TEST_F(CameraHeadOnALink, AnArgumentGoesFirstToItsRegisterAndTheCodeFollowsAfterTheSettle) {
    struct Case {
        std::uint16_t code;
        std::uint32_t argumentRegister;
    };
    for (const Case& c : {Case{142, kParam}, Case{143, kParam2}, Case{157, kParam},
                          Case{12, kParam}}) {  // a code without a table entry: the first
        PowerUp();
        head.SendCommandWith(c.code, 42, Millis(10));
        EXPECT_EQ(Traffic(),
                  (std::vector<std::string>{
                      "+0 wr " + std::to_string(c.argumentRegister) + " 42",
                      "+10 wr " + std::to_string(kCommand) + " " + std::to_string(c.code),
                  }))
            << c.code;
        EXPECT_EQ(rig.clock.Now() - since, Millis(10)) << c.code;
        rig.link.CamClose();
    }
}

TEST_F(CameraHeadOnALink, AQueryReadsTheRegisterItsCommandAnswersInAfterTheSettle) {
    struct Case {
        std::uint16_t code;
        std::uint32_t answerRegister;
        std::uint16_t answer;
    };
    // The simulated head's answers with red gain 60 and blue gain 50 set, model 64.
    for (const Case& c : {Case{144, kParam, 60}, Case{145, kParam2, 50}, Case{152, kParam, 64},
                          Case{137, kParam2, 175}}) {
        PowerUp();
        head.SendCommand(12);
        head.SendCommandWith(142, 60, Millis(0));
        head.SendCommandWith(143, 50, Millis(0));
        rig.device.ClearLog();
        const std::uint16_t answer = head.Query(c.code, Millis(5));
        EXPECT_EQ(answer, c.answer) << c.code;
        const std::vector<std::string> traffic = Traffic();
        ASSERT_EQ(traffic.size(), 2u) << c.code;
        EXPECT_EQ(traffic[0], "+0 wr " + std::to_string(kCommand) + " " + std::to_string(c.code));
        EXPECT_EQ(traffic[1].rfind("+5 rd " + std::to_string(c.answerRegister) + " ", 0), 0u)
            << traffic[1];
        rig.link.CamClose();
    }
}

TEST_F(CameraHeadOnALink, ASumBeyondSixteenBitsReachesTheHeadAsTheLinkKeepsIt) {
    PowerUp();
    head.SetParam(250 + 10);
    EXPECT_EQ(head.ReadReply(), 260);
}

TEST(CameraHead, WithoutADeviceNothingIsSentAndAnswersAreZero) {
    LinkRig rig;  // never opened
    CameraHead head(rig.link, rig.clock);
    head.SendCommand(137);
    head.SetParam(5);
    head.SetParam2(5);
    EXPECT_EQ(head.ReadReply(), 0);
    EXPECT_EQ(head.ReadReply2(), 0);
    EXPECT_EQ(head.Query(152, Millis(5)), 0);
    EXPECT_TRUE(rig.device.Log().empty());
}

}  // namespace
}  // namespace vistaro::test
