// Opening and closing the camera link against the simulated device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "camera/cam_tables.h"
#include "support/link_rig.h"

namespace vistaro {
namespace {

using test::LinkRig;
using ::testing::ElementsAre;

// Log entries read as kind, register, value and byte count, with 0 as the count of a register
// write: "rd 33 720 2" is a two-byte read of register 33 that returned 720. The list is compared
// whole, so an added, dropped or moved request in CamOpen fails here. The two reads fetch the
// sensor size.
TEST(CameraOpen, SendsTheInitialSequenceInOrder) {
    LinkRig rig;
    ASSERT_EQ(rig.link.CamOpen(), CAM_OK);
    EXPECT_THAT(rig.Requests(),
                ElementsAre("info 0 0 1542", "rd 33 720 2", "rd 34 480 2", "wr 1 1 0", "wr 5 125 0",
                            "wr 48 0 0", "wr 4 125 0", "blk 25 0 256", "wr 7 125 0", "wr 9 1 0",
                            "wr 15 0 0", "blk 13 0 256", "wr 17 0 0", "wr 18 0 0", "wr 19 0 0",
                            "wr 20 0 0", "wr 26 125 0", "wr 35 125 0", "wr 36 125 0", "wr 2 1 0",
                            "wr 21 0 0", "wr 46 0 0"));
    // The uploads carry the tables for quality 75 and for lift 0 / curve 70.
    const std::vector<std::uint8_t> quant = rig.device.Block(25);
    ASSERT_EQ(quant.size(), 256u);
    // The block holds 16-bit words, low byte first. The first base entry is 32 and quality 75
    // keeps a quarter of it, so this word must be 8.
    EXPECT_EQ(quant[0] | quant[1] << 8, 32 / 4);
    const auto tone = ToneCurveBlock(0, 70);
    EXPECT_EQ(rig.device.Block(13), std::vector<std::uint8_t>(tone.begin(), tone.end()));
}

TEST(CameraOpen, OpeningAnOpenDeviceSendsNothing) {
    LinkRig rig;
    rig.Open();
    EXPECT_EQ(rig.link.CamOpen(), CAM_OK);
    // This also relies on rig.Open() dropping the requests of its own opening, or the initial
    // sequence would still be in the log.
    EXPECT_TRUE(rig.device.Log().empty());
}

// The answer is the last entry before the first one that does not fit in both directions. Entry 6
// is 640 x 480 and entry 7 is 800 x 600, so a 720 x 480 sensor gives 6, one line less than 480
// drops the answer to 5, and 0 means that no entry fits.
TEST(CameraOpen, MaximumResolutionWalksTheTableUntilAnEntryDoesNotFit) {
    struct Case {
        std::uint16_t width, height, mode;
    };
    for (const Case c : {Case{720, 480, 6}, Case{1280, 1024, 10}, Case{100, 100, 0},
                         Case{2560, 1920, 13}, Case{640, 479, 5},
                         // Wide enough for every entry but too short for 800 x 600.
                         Case{4000, 599, 6}}) {
        sim::SimOptions options;
        options.maxWidth = c.width;
        options.maxHeight = c.height;
        LinkRig rig(options);
        ASSERT_EQ(rig.link.CamOpen(), CAM_OK);
        std::uint16_t mode = 0xFFFF;
        ASSERT_EQ(rig.link.CamGetProperty(CamPropMaxResolution, &mode, 2, nullptr), CAM_OK);
        EXPECT_EQ(mode, c.mode) << c.width << " x " << c.height;
    }
}

TEST(CameraOpen, FailureLeavesNothingOpenAndEveryCallRefused) {
    for (const char* fault : {"nodevice", "openfail"}) {
        std::string error;
        sim::SimOptions options;
        options.faults = *sim::FaultPlan::Parse(fault, error);
        LinkRig rig(options);
        EXPECT_EQ(rig.link.CamOpen(), CAM_ERROR) << fault;
        EXPECT_FALSE(rig.link.IsOpen());
        EXPECT_FALSE(rig.device.IsOpen());
        EXPECT_TRUE(rig.device.Log().empty());

        // Nonzero contents and a count of 99 show that a link that is not open refuses before
        // touching the caller's memory. On an open link a refused read can still zero the buffer.
        std::uint8_t buffer[4] = {1, 2, 3, 4};
        std::uint32_t count = 99;
        EXPECT_EQ(rig.link.CamGetProperty(CamPropReg1, buffer, 4, &count), CAM_ERROR);
        EXPECT_EQ(rig.link.CamSetProperty(CamPropReg1, 0, 4), CAM_ERROR);
        EXPECT_EQ(rig.link.CamGrabFrame(buffer, 4, &count), CAM_ERROR);
        EXPECT_EQ(buffer[0], 1);
        EXPECT_EQ(count, 99u);
    }
}

TEST(CameraOpen, UnreadableInformationBlockAndSensorSizeAreTolerated) {
    LinkRig rig;
    // The request fails where the predicate returns true. Register writes and block uploads still
    // reach the device, so only the answers CamOpen asks for are lost.
    test::FlakyDevice flaky(rig.device, [](std::uint32_t code, std::uint16_t reg,
                                           std::uint16_t request) {
        return code == kControlDeviceInfo || (request == kRequestRead && (reg == 33 || reg == 34));
    });
    CameraLink link(flaky);
    ASSERT_EQ(link.CamOpen(), CAM_OK);

    std::uint16_t word = 0xFFFF;
    for (CamProp id : {CamPropInfoWord0, CamPropMaxWidth, CamPropMaxHeight, CamPropMaxResolution}) {
        ASSERT_EQ(link.CamGetProperty(id, &word, 2, nullptr), CAM_OK);
        EXPECT_EQ(word, 0) << id;
    }
    // With a sensor of 0 x 0 every nonzero size is refused.
    EXPECT_EQ(link.CamSetProperty(CamPropFrameWidth, 2, 4), CAM_OUT_OF_RANGE);

    // The wide text of an empty block: two bytes for the terminator alone.
    std::uint32_t count = 0;
    EXPECT_EQ(link.CamGetProperty(CamPropInfoText1W, nullptr, 0, &count), CAM_OK);
    EXPECT_EQ(count, 2u);
    std::uint8_t text[4] = {9, 9, 9, 9};
    EXPECT_EQ(link.CamGetProperty(CamPropInfoText1W, text, 4, &count), CAM_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_THAT(text, ElementsAre(0, 0, 0, 0));
}

TEST(CameraOpen, CloseStopsTheStreamBeforeSwitchingTheHeadOff) {
    LinkRig rig;
    rig.Open();
    rig.StartStream(640, 480, CAM_FORMAT_BGR24, false);
    std::vector<std::uint8_t> picture(640 * 480 * 3);
    std::uint32_t count = 0;
    ASSERT_EQ(rig.link.CamGrabFrame(picture.data(), picture.size(), &count), CAM_OK);
    rig.device.ClearLog();

    EXPECT_EQ(rig.link.CamClose(), CAM_OK);
    // Register 6 goes to 0 first; register 23, the one behind CamPropHeadPower, follows. The match
    // is ordered, so swapping the two writes fails.
    EXPECT_THAT(rig.Requests(), ElementsAre("wr 6 0 0", "wr 23 0 0"));
    EXPECT_FALSE(rig.device.IsOpen());

    // Closing again sends nothing; a new open starts over from the initial values.
    rig.device.ClearLog();
    EXPECT_EQ(rig.link.CamClose(), CAM_OK);
    EXPECT_TRUE(rig.device.Log().empty());
    ASSERT_EQ(rig.link.CamOpen(), CAM_OK);
    // Starting at 1 makes sure the 0 comes from the link: the 640 set for the stream must not
    // survive closing and reopening.
    std::uint16_t width = 1;
    ASSERT_EQ(rig.link.CamGetProperty(CamPropFrameWidth, &width, 2, nullptr), CAM_OK);
    EXPECT_EQ(width, 0);
}

}  // namespace
}  // namespace vistaro
