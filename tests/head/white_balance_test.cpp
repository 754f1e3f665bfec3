// The head's gains read back and the one-push white balance of "Auto White Adjust", through the
// harness on the simulated head, which settles the one-push gains from the middle of the scene.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resources/main_dialog.h"
#include "support/station_harness.h"

namespace vistaro::test {
namespace {

using ::testing::IsEmpty;

// A grey card held in the middle of a blue-green room: the automatic balance (the whole
// picture) and the one-push balance (its middle) come out different.
sim::SimOptions GreyCardScene(const char* plan) {
    sim::SimOptions options = StationHarness::WithPlan(plan);
    constexpr std::uint32_t kSize = 64;
    std::vector<std::uint8_t> rgb(3 * kSize * kSize);
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const bool card = x >= 16 && x < 48 && y >= 16 && y < 48;
            std::uint8_t* p = &rgb[3 * (y * kSize + x)];
            p[0] = card ? 160 : 40;
            p[1] = card ? 160 : 150;
            p[2] = card ? 160 : 200;
        }
    }
    options.scene = sim::Scene::FromPixels(kSize, kSize, rgb);
    return options;
}

std::string ReadGainsTraffic(int red, int blue) {
    const std::string r = std::to_string(red), b = std::to_string(blue);
    return "send ReadRedGain · +30 ms · read " + r +
           " · +30 ms · send ReadRedGain · +300 ms · read " + r +
           " · +30 ms · send ReadBlueGain · +30 ms · read2 " + b +
           " · +30 ms · send ReadBlueGain · +150 ms · read2 " + b + " · +30 ms";
}

TEST(AccurateWhiteBalance, BalancesOnTheCardAndLocksTheGainsRead) {
    const std::string textA =
        "1.Position white or gray object in front of camera \r\n"
        "2.Zoom in so white objects is atleast 1/4 of screen size.\r\n"
        "3.Click OK and wait for beep to remove white object";
    const std::string textB = textA + "\r\n4.Click OK and wait for beep to remove white object";
    struct Case {
        const char* plan;
        std::string text;
        // Variant A reads the gains and then holds them; variant B holds them, then reads.
        std::string before, after;
    };
    const Case cases[] = {
        {"", textA,
         "box Accurate White Balance · send OnePushWhiteMode · +700 ms · send OnePushWhiteTrigger "
         "· "
         "+700 ms · beep 1000 Hz 50 ms · +50 ms · ",
         " · send WhiteBalanceManual · +50 ms"},
        {"model=62", textB,
         "box Accurate White Balance · send OnePushWhiteMode · +700 ms · send OnePushWhiteTrigger "
         "· "
         "+1000 ms · beep 300 Hz 500 ms · +500 ms · send WhiteBalanceManual · +250 ms · ",
         ""},
    };
    for (const Case& c : cases) {
        StationHarness h(GreyCardScene(c.plan));
        h.StartHead();
        h.dlg.m_RedPreviewOffset = 7;
        h.dlg.m_BluePreviewOffset = -3;
        const std::uint16_t autoRed = h.device.Head().RedGain();
        h.MarkTimeline();
        h.Click(IDC_AUTO_WHITE);

        const int red = h.device.Head().RedGain(), blue = h.device.Head().BlueGain();
        EXPECT_NE(red, autoRed) << c.plan;  // the card, not the room
        EXPECT_EQ(h.Timeline(), c.before + ReadGainsTraffic(red, blue) + c.after) << c.plan;
        ASSERT_EQ(h.toolkit.MessageBoxes().size(), 1u);
        const auto& box = h.toolkit.MessageBoxes()[0];
        EXPECT_EQ(box.text, c.text) << c.plan;
        EXPECT_EQ(box.icon, MbIcon::Information);
        EXPECT_EQ(box.buttons, MbButtons::Ok);
        EXPECT_EQ(h.device.Head().WhiteBalanceMode(), sim::SimHead::WhiteBalance::Held);

        EXPECT_EQ(h.dlg.m_AutoWhite, 1) << c.plan;
        EXPECT_EQ(h.dlg.m_RedPreviewOffset, 0) << c.plan;
        EXPECT_EQ(h.dlg.m_BluePreviewOffset, 0) << c.plan;
        EXPECT_EQ(h.dlg.m_RedLockGain, red) << c.plan;
        EXPECT_EQ(h.dlg.m_BlueLockGain, blue) << c.plan;

        // The next live restore sends exactly the gains just read.
        h.MarkTimeline();
        h.dlg.RestoreLiveColor();
        EXPECT_THAT(h.Timeline(), ::testing::HasSubstr("param " + std::to_string(red) +
                                                       " · +100 ms · send SetRedGain"));
        EXPECT_THAT(h.Timeline(), ::testing::HasSubstr("param2 " + std::to_string(blue) +
                                                       " · +100 ms · send SetBlueGain"));
    }
}

TEST(AccurateWhiteBalance, DoesNothingOnAnUnknownCameraType) {
    StationHarness h;
    h.StartHead();
    h.dlg.m_CameraType = 2;
    h.Click(IDC_AUTO_WHITE);
    EXPECT_EQ(h.Timeline(), "");
    EXPECT_THAT(h.MessageTexts(), IsEmpty());
}

TEST(ReadGains, KeepsTheLowByteOfTheSecondAnswers) {
    StationHarness h;
    h.StartHead();
    h.dlg.SendHeadCommand(12);
    h.dlg.SendHeadCommandWith(142, 0x0123, Millis(0));
    h.dlg.SendHeadCommandWith(143, 0x0245, Millis(0));
    h.MarkTimeline();
    h.dlg.ReadGains();
    EXPECT_EQ(h.Timeline(), ReadGainsTraffic(0x0123, 0x0245));
    EXPECT_EQ(h.dlg.m_RedGainRead, 0x23);
    EXPECT_EQ(h.dlg.m_BlueGainRead, 0x45);
}

}  // namespace
}  // namespace vistaro::test
