// The head protocol's primitives and compound forms, and the code tables other parts of the
// station use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "head/head_commands.h"
#include "support/station_harness.h"

namespace vistaro::test {
namespace {

TEST(HeadProtocol, ArgumentsGoToTheRegisterTheCommandReadsFirst) {
    struct Case {
        std::uint16_t code;
        std::string traffic;
    };
    const Case cases[] = {
        {142, "param 42 · +10 ms · send SetRedGain"},
        {143, "param2 42 · +10 ms · send SetBlueGain"},  // the blue gain rides in the second
        {146, "param 42 · +10 ms · send SetColorLevel"},
        {147, "param 42 · +10 ms · send SetBrightness"},
        {148, "param 42 · +10 ms · send SetContrast"},
        {151, "param 42 · +10 ms · send SetApertureCode"},
        {157, "param 42 · +10 ms · send SetZoomPosition"},
        {178, "param 42 · +10 ms · send SetApertureLevel"},
    };
    for (const Case& c : cases) {
        StationHarness h;
        h.OpenAndPowerHead();
        h.dlg.SendHeadCommandWith(c.code, 42, Millis(10));
        EXPECT_EQ(h.Timeline(), c.traffic) << c.code;
    }
}

TEST(HeadProtocol, AnswersAreReadFromTheRegisterTheCommandAnswersIn) {
    struct Case {
        std::uint16_t code;
        std::string traffic;
    };
    const Case cases[] = {
        {137, "send ReadyCheck · +5 ms · read2 175"},
        {145, "send ReadBlueGain · +5 ms · read2 50"},
        {144, "send ReadRedGain · +5 ms · read 60"},
        {152, "send ReadModel · +5 ms · read 64"},
        {155, "send ReadZoomPosition · +5 ms · read 0"},
        {170, "send ReadFocusMode · +5 ms · read 2"},
    };
    for (const Case& c : cases) {
        StationHarness h;
        h.OpenAndPowerHead();
        h.dlg.SendHeadCommand(12);
        h.dlg.SendHeadCommandWith(142, 60, Millis(0));
        h.dlg.SendHeadCommandWith(143, 50, Millis(0));
        h.MarkTimeline();
        const std::uint16_t answer = h.dlg.QueryHead(c.code, Millis(5));
        EXPECT_EQ(h.Timeline(), c.traffic) << c.code;
        EXPECT_EQ(std::to_string(answer), c.traffic.substr(c.traffic.rfind(' ') + 1)) << c.code;
    }
}

TEST(HeadProtocol, WithoutADeviceNothingIsSentAndAnswersAreZero) {
    StationHarness h;
    h.dlg.SendHeadCommand(137);
    h.dlg.SetHeadParam(5);
    h.dlg.SetHeadParam2(5);
    EXPECT_EQ(h.dlg.ReadHeadReply(), 0);
    EXPECT_EQ(h.dlg.ReadHeadReply2(), 0);
    EXPECT_TRUE(h.device.Log().empty());
}

TEST(HeadTables, CodesThatOtherPartsSend) {
    // The flash iris level goes out on a base that differs by camera type.
    EXPECT_EQ(FlashIrisCode(0, 0), 99);
    EXPECT_EQ(FlashIrisCode(0, 32), 131);
    EXPECT_EQ(FlashIrisCode(1, 0), 100);
    EXPECT_EQ(FlashIrisCode(1, 32), 132);
    EXPECT_EQ(FlashIrisCode(0, 17), 116);
    EXPECT_EQ(FlashIrisCode(1, 17), 117);
    // The restore and "Page Defaults" code 5 as 0x91; the spin button's table is shorter.
    EXPECT_EQ(kApertureCodesRestore[5], 0x91);
    EXPECT_THAT(kApertureCodesSpin, ::testing::ElementsAre(0x90, 0x97, 0x95, 0x93, 0x91));
    // Every code the station may send is in the table once; FlashIris covers its family.
    for (std::uint16_t code = 0; code < 256; ++code) {
        int entries = 0;
        for (const HeadCommandInfo& info : kHeadCommands)
            if (code >= info.code && code - info.code < info.count) ++entries;
        EXPECT_LE(entries, 1) << code;
    }
    ASSERT_NE(FindHeadCommand(132), nullptr);
    EXPECT_EQ(FindHeadCommand(132)->name, "FlashIris");
    EXPECT_EQ(FindHeadCommand(133), nullptr);
    EXPECT_EQ(FindHeadCommand(4), nullptr);
}

}  // namespace
}  // namespace vistaro::test
