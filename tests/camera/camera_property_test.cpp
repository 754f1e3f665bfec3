// Camera properties: stored and live values, refusals, geometry, uploads, texts, raw registers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "camera/cam_tables.h"
#include "support/link_rig.h"

namespace vistaro {
namespace {

using test::LinkRig;
using ::testing::ElementsAre;

// Gives each test its own freshly opened link. Get reads two bytes and expects CAM_OK, so tests of
// refused reads call CamGetProperty themselves; Set hands the status back and passes no data
// pointer. Several tests compare the request log without clearing it, so SetUp has to leave it
// empty.
class CameraProperty : public ::testing::Test {
protected:
    void SetUp() override { rig.Open(); }

    std::uint16_t Get(std::uint32_t id) {
        // If the link reported success without filling the word, 0xDEAD would show up in the
        // caller's comparison.
        std::uint16_t word = 0xDEAD;
        EXPECT_EQ(rig.link.CamGetProperty(id, &word, 2, nullptr), CAM_OK) << id;
        return word;
    }
    CamStatus Set(std::uint32_t id, std::int32_t value) {
        return rig.link.CamSetProperty(id, value, 4);
    }

    LinkRig rig;
};

TEST_F(CameraProperty, StoredSettingsWriteTheirRegisterAndReadBack) {
    struct Case {
        CamProp id;
        std::uint16_t reg;
    };
    for (const Case c : {Case{CamPropReg1, 1},
                         {CamPropWindowLeft, 31},
                         {CamPropWindowTop, 32},
                         {CamPropReg48, 48},
                         {CamPropReg5, 5},
                         {CamPropHeadCommand, 7},
                         {CamPropReg9, 9},
                         {CamPropReg15, 15},
                         {CamPropReg17, 17},
                         {CamPropReg18, 18},
                         {CamPropReg19, 19},
                         {CamPropReg20, 20},
                         {CamPropHeadPower, 23},
                         {CamPropReg35, 35},
                         {CamPropReg36, 36},
                         {CamPropReg2, 2}}) {
        rig.device.ClearLog();
        // Only the low 16 bits of the value count.
        EXPECT_EQ(Set(c.id, 0x7'1234), CAM_OK);
        // 0x71234 is cut to 0x1234, which the log shows in decimal as 4660.
        EXPECT_THAT(rig.Requests(), ElementsAre("wr " + std::to_string(c.reg) + " 4660 0")) << c.id;
        rig.device.ClearLog();
        EXPECT_EQ(Get(c.id), 0x1234) << c.id;
        EXPECT_TRUE(rig.device.Log().empty()) << c.id << " must read the stored value";
    }
}

TEST_F(CameraProperty, LiveReadsAskTheDeviceAndIgnoreItsFailure) {
    struct Case {
        CamProp id;
        std::uint16_t reg;
    };
    for (const Case c : {Case{CamPropHeadParam2, 4},
                         {CamPropReg42, 42},
                         {CamPropReg14, 14},
                         {CamPropHeadParam, 26},
                         {CamPropReg37, 37},
                         {CamPropReg8, 8},
                         {CamPropReg16, 16}}) {
        // Poking changes the device without going through the link, so 321 can only come from a
        // real request and not from a value the link has stored.
        rig.device.PokeRegister(c.reg, 321);
        rig.device.ClearLog();
        EXPECT_EQ(Get(c.id), 321) << c.id;
        EXPECT_THAT(rig.Requests(), ElementsAre("rd " + std::to_string(c.reg) + " 321 2"));
    }
    // Fails every read, including those of the sensor size during opening, which CamOpen
    // tolerates. The fixture's link is closed before the second link opens the same device.
    test::FlakyDevice flaky(rig.device, [](std::uint32_t, std::uint16_t, std::uint16_t request) {
        return request == kRequestRead;
    });
    rig.link.CamClose();
    CameraLink link(flaky);
    ASSERT_EQ(link.CamOpen(), CAM_OK);
    std::uint16_t word = 0xDEAD;
    EXPECT_EQ(link.CamGetProperty(CamPropHeadParam, &word, 2, nullptr), CAM_OK);
    // A failed live read still answers CAM_OK and delivers 0, so callers cannot tell it from a
    // register that holds 0.
    EXPECT_EQ(word, 0);
}

// Named properties lie in 0 to 127 and raw registers in 256 to 511. The identifiers 128, 255 and
// 512 probe the edges of those ranges; where an identifier falls decides whether a refused read
// touches the caller's buffer and count.
TEST_F(CameraProperty, UnsupportedIdentifiersAndDirections) {
    std::uint8_t buffer[4] = {7, 7, 7, 7};
    std::uint32_t count = 99;
    // Outside both ranges: nothing touched.
    for (std::uint32_t id : {128u, 255u, 512u, 70000u}) {
        EXPECT_EQ(rig.link.CamGetProperty(id, buffer, 4, &count), CAM_UNSUPPORTED) << id;
        EXPECT_EQ(Set(id, 1), CAM_UNSUPPORTED) << id;
    }
    EXPECT_THAT(buffer, ElementsAre(7, 7, 7, 7));
    EXPECT_EQ(count, 99u);
    // Named identifiers without a read: the buffer is zeroed and the count set.
    for (std::uint32_t id : {0u, 49u, 100u, 127u}) {
        count = 99;
        // The preceding call zeroed the buffer, so a byte is set again to show that this one
        // clears it too.
        buffer[0] = 7;
        EXPECT_EQ(rig.link.CamGetProperty(id, buffer, 4, &count), CAM_UNSUPPORTED) << id;
        EXPECT_THAT(buffer, ElementsAre(0, 0, 0, 0));
        EXPECT_EQ(count, 4u);
    }
    // Read-only properties refuse writes.
    for (CamProp id : {CamPropReg14, CamPropInfoWord1, CamPropInfoText1, CamPropInfoText1W,
                       CamPropInfoWord2, CamPropInfoText2, CamPropInfoText2W, CamPropMaxResolution,
                       CamPropMaxWidth, CamPropMaxHeight, CamPropInfoText3, CamPropInfoText3W,
                       CamPropInfoWord0, CamPropReg8, CamPropReg16, CamPropFrameBytes})
        EXPECT_EQ(Set(id, 1), CAM_UNSUPPORTED) << id;
    EXPECT_EQ(Set(0, 1), CAM_UNSUPPORTED);
    EXPECT_TRUE(rig.device.Log().empty());
}

TEST_F(CameraProperty, SmallOrMissingBuffersAreRefusedNotOverrun) {
    std::uint8_t small[2] = {5, 5};
    std::uint32_t count = 99;
    EXPECT_EQ(rig.link.CamGetProperty(CamPropFrameBytes, small, 2, &count), CAM_BUFFER_TOO_SMALL);
    // This refusal clears the two bytes but leaves the count at 99, whereas an unsupported named
    // identifier sets the count to the buffer size.
    EXPECT_THAT(small, ElementsAre(0, 0));
    EXPECT_EQ(count, 99u);
    EXPECT_EQ(rig.link.CamGetProperty(CamPropReg1, small, 1, &count), CAM_BUFFER_TOO_SMALL);
    // A null pointer with a nonzero size is an error of its own, neither a size query nor a short
    // buffer.
    EXPECT_EQ(rig.link.CamGetProperty(CamPropReg1, nullptr, 2, &count), CAM_ERROR);
}

TEST_F(CameraProperty, FrameFormatAcceptsOnlyTheFourFormats) {
    for (int format : {2, 4, 6, 11}) {
        EXPECT_EQ(Set(CamPropFrameFormat, format), CAM_OK);
        EXPECT_EQ(Get(CamPropFrameFormat), format);
    }
    // The loop above ended by storing 11, so a refused format must leave exactly that value
    // behind.
    for (int format : {0, 3, 5, 12, 0x10003}) {
        EXPECT_EQ(Set(CamPropFrameFormat, format), CAM_OUT_OF_RANGE) << format;
        EXPECT_EQ(Get(CamPropFrameFormat), 11);
    }
    // Stored only; the device hears of it at the next stream start.
    EXPECT_TRUE(rig.device.Log().empty());
}

TEST_F(CameraProperty, Register37IsLockedWhileRegister1IsSet) {
    // Opening writes 1 to register 1, so the lock is already on when the test starts. The refusal
    // comes before any request is sent, and storing 0 in register 1 lifts it.
    EXPECT_EQ(Set(CamPropReg37, 5), CAM_BUSY);
    EXPECT_TRUE(rig.device.Log().empty());
    ASSERT_EQ(Set(CamPropReg1, 0), CAM_OK);
    rig.device.ClearLog();
    EXPECT_EQ(Set(CamPropReg37, 5), CAM_OK);
    EXPECT_THAT(rig.Requests(), ElementsAre("wr 37 5 0"));
}

TEST_F(CameraProperty, Register42IsWrittenButNotStored) {
    EXPECT_EQ(Set(CamPropReg42, 9), CAM_OK);
    // The poked 3 replaces the 9 on the device. Reading 3 back proves that the link kept no copy
    // of what it wrote.
    rig.device.PokeRegister(42, 3);
    EXPECT_EQ(Get(CamPropReg42), 3);
}

TEST_F(CameraProperty, QualityUploadsTheScaledQuantizationTable) {
    // Rebuilds the 256 uploaded bytes into 128 words, low byte first: two tables of 64 entries,
    // the second starting at word 64.
    auto uploaded = [&] {
        const std::vector<std::uint8_t> block = rig.device.Block(25);
        std::vector<std::uint16_t> words;
        for (std::size_t i = 0; i + 1 < block.size(); i += 2)
            words.push_back(block[i] | block[i + 1] << 8);
        return words;
    };
    // 150 is clamped to 100, where the scaling would reach zero and the floor of 1 takes over in
    // all 128 entries. Quality 0 is the other end and uploads the base table unchanged.
    EXPECT_EQ(Set(CamPropJpegQuality, 150), CAM_OK);
    EXPECT_EQ(Get(CamPropJpegQuality), 100);
    EXPECT_EQ(uploaded(), std::vector<std::uint16_t>(128, 1));

    EXPECT_EQ(Set(CamPropJpegQuality, 0), CAM_OK);
    EXPECT_EQ(uploaded(), std::vector<std::uint16_t>(kQuantBase.begin(), kQuantBase.end()));
    EXPECT_THAT(std::vector<std::uint16_t>(kQuantBase.begin(), kQuantBase.begin() + 8),
                ElementsAre(32, 22, 24, 28, 24, 20, 32, 28));
    EXPECT_THAT(std::vector<std::uint16_t>(kQuantBase.begin() + 64, kQuantBase.begin() + 72),
                ElementsAre(34, 36, 36, 48, 42, 48, 94, 52));

    EXPECT_EQ(Set(CamPropJpegQuality, 75), CAM_OK);
    const std::vector<std::uint16_t> q75 = uploaded();
    // Integer division drops the fraction: 32 becomes 8, 22 becomes 5 and 94 becomes 23.
    for (std::size_t i = 0; i < 128; ++i) EXPECT_EQ(q75[i], std::max(1, kQuantBase[i] / 4)) << i;

    EXPECT_THAT(rig.Requests(), ElementsAre("blk 25 0 256", "blk 25 0 256", "blk 25 0 256"));
}

// Both uploads also fail while the link opens, and CamOpen still succeeds. Later the same failure
// is reported, yet the new value is stored, already clamped (300 becomes 255). CAM_ERROR from
// these two properties therefore does not mean that the old setting is still in place.
TEST_F(CameraProperty, FailedUploadReportsAnErrorButKeepsTheValue) {
    rig.link.CamClose();
    test::FlakyDevice flaky(rig.device, [](std::uint32_t, std::uint16_t reg, std::uint16_t) {
        return reg == 25 || reg == 13;
    });
    CameraLink link(flaky);
    ASSERT_EQ(link.CamOpen(), CAM_OK);
    EXPECT_EQ(link.CamSetProperty(CamPropJpegQuality, 50, 4), CAM_ERROR);
    EXPECT_EQ(link.CamSetProperty(CamPropToneCurve, 300, 4), CAM_ERROR);
    std::uint16_t word = 0;
    ASSERT_EQ(link.CamGetProperty(CamPropJpegQuality, &word, 2, nullptr), CAM_OK);
    EXPECT_EQ(word, 50);
    ASSERT_EQ(link.CamGetProperty(CamPropToneCurve, &word, 2, nullptr), CAM_OK);
    EXPECT_EQ(word, 255);
}

TEST_F(CameraProperty, ToneWritesUploadTheCurveForTheStoredLiftAndCurve) {
    EXPECT_EQ(Set(CamPropToneLift, 300), CAM_OK);
    EXPECT_EQ(Get(CamPropToneLift), 255);
    // Either property uploads the whole curve built from both values. The first upload pairs the
    // new lift, clamped to 255, with the opening curve of 70; the second pairs the stored lift
    // with the new curve of 0.
    const auto lifted = ToneCurveBlock(255, 70);
    EXPECT_EQ(rig.device.Block(13), std::vector<std::uint8_t>(lifted.begin(), lifted.end()));
    EXPECT_EQ(Set(CamPropToneCurve, 0), CAM_OK);
    const auto flat = ToneCurveBlock(255, 0);
    EXPECT_EQ(rig.device.Block(13), std::vector<std::uint8_t>(flat.begin(), flat.end()));
    EXPECT_THAT(rig.Requests(), ElementsAre("blk 13 0 256", "blk 13 0 256"));
}

TEST_F(CameraProperty, ResolutionSelectionFitsTheSensor) {
    EXPECT_EQ(Get(CamPropResolution), 1);
    // Entry 6 is 640 x 480. Registers 29 and 30 take the frame size, then 27 and 28 the window
    // size, which equals the frame because a selection also sets the scale to 1.
    EXPECT_EQ(Set(CamPropResolution, 6), CAM_OK);
    EXPECT_THAT(rig.Requests(),
                ElementsAre("wr 29 640 0", "wr 30 480 0", "wr 27 640 0", "wr 28 480 0"));
    EXPECT_EQ(Get(CamPropFrameWidth), 640);
    EXPECT_EQ(Get(CamPropFrameHeight), 480);
    EXPECT_EQ(Get(CamPropWindowWidth), 640);
    EXPECT_EQ(Get(CamPropWindowHeight), 480);
    EXPECT_EQ(Get(CamPropWindowScale), 1);
    EXPECT_EQ(Get(CamPropResolution), 1);  // a selection leaves the code alone

    rig.device.ClearLog();
    // Entry 7 is 800 x 600, too large for the 720 x 480 sensor. A refusal sends nothing and keeps
    // the 640 x 480 selected before.
    for (int mode : {7, 0, 14, 99})
        EXPECT_EQ(Set(CamPropResolution, mode), CAM_OUT_OF_RANGE) << mode;
    EXPECT_TRUE(rig.device.Log().empty());
    EXPECT_EQ(Get(CamPropFrameWidth), 640);
}

TEST_F(CameraProperty, WindowScaleMultipliesTheFrame) {
    ASSERT_EQ(Set(CamPropFrameWidth, 320), CAM_OK);
    ASSERT_EQ(Set(CamPropFrameHeight, 240), CAM_OK);
    // Setting the frame size directly turns the resolution code from 1 into 255, and changing the
    // scale leaves it there.
    EXPECT_EQ(Get(CamPropResolution), 255);
    rig.device.ClearLog();
    // The window becomes scale times frame: 2 x 320 by 2 x 240 gives 640 x 480, which still fits
    // the sensor. The unchanged frame size is sent again ahead of it.
    EXPECT_EQ(Set(CamPropWindowScale, 2), CAM_OK);
    EXPECT_THAT(rig.Requests(),
                ElementsAre("wr 29 320 0", "wr 30 240 0", "wr 27 640 0", "wr 28 480 0"));
    EXPECT_EQ(Get(CamPropWindowWidth), 640);
    EXPECT_EQ(Get(CamPropWindowHeight), 480);
    EXPECT_EQ(Get(CamPropResolution), 255);
    for (int scale : {0, 3}) EXPECT_EQ(Set(CamPropWindowScale, scale), CAM_OUT_OF_RANGE) << scale;
    EXPECT_EQ(Get(CamPropWindowScale), 2);
}

TEST_F(CameraProperty, SizesAboveTheSensorAreRefused) {
    struct Case {
        CamProp id;
        std::uint16_t largest;
    };
    for (const Case c : {Case{CamPropFrameWidth, 720},
                         {CamPropFrameHeight, 480},
                         {CamPropWindowWidth, 720},
                         {CamPropWindowHeight, 480}}) {
        EXPECT_EQ(Set(c.id, c.largest + 1), CAM_OUT_OF_RANGE) << c.id;
        // The limit is inclusive: 721 is refused and 720 accepted. The window sizes still read 0
        // here although the frame sizes were set in earlier rounds, so setting a frame size does
        // not carry over to the window.
        EXPECT_EQ(Get(c.id), 0) << c.id;
        EXPECT_EQ(Set(c.id, c.largest), CAM_OK) << c.id;
        EXPECT_EQ(Get(c.id), c.largest) << c.id;
    }
}

TEST_F(CameraProperty, GeometryWhileStreaming) {
    rig.StartStream(320, 240, CAM_FORMAT_BGR24, false);
    rig.device.ClearLog();
    EXPECT_EQ(Set(CamPropFrameWidth, 640), CAM_BUSY);
    EXPECT_TRUE(rig.device.Log().empty());
    EXPECT_EQ(Get(CamPropFrameWidth), 320);

    // Unlike the width, the height is written to the device and stored even though the answer is
    // CAM_BUSY. The range check comes ahead of the busy answer, so 481 gives CAM_OUT_OF_RANGE
    // during a stream as well.
    EXPECT_EQ(Set(CamPropFrameHeight, 480), CAM_BUSY);
    EXPECT_THAT(rig.Requests(), ElementsAre("wr 30 480 0"));
    EXPECT_EQ(Get(CamPropFrameHeight), 480);
    EXPECT_EQ(Set(CamPropFrameHeight, 481), CAM_OUT_OF_RANGE);
    EXPECT_EQ(Set(CamPropWindowWidth, 640), CAM_BUSY);
    EXPECT_EQ(Set(CamPropWindowHeight, 480), CAM_BUSY);
    EXPECT_EQ(Set(CamPropResolution, 4), CAM_BUSY);
    EXPECT_EQ(Set(CamPropWindowScale, 1), CAM_BUSY);
}

TEST_F(CameraProperty, InformationTextsInBothForms) {
    const std::string expected = "Vistaro simulated capture device";
    const auto n = static_cast<std::uint32_t>(expected.size());
    std::uint32_t count = 0;
    // Size queries.
    EXPECT_EQ(rig.link.CamGetProperty(CamPropInfoText1, nullptr, 0, &count), CAM_OK);
    EXPECT_EQ(count, n + 1);
    EXPECT_EQ(rig.link.CamGetProperty(CamPropInfoText1W, nullptr, 0, &count), CAM_OK);
    // Counts are in bytes with the terminator included: 32 characters need 33 bytes narrow and 66
    // wide.
    EXPECT_EQ(count, 2 * (n + 1));
    // Narrow.
    std::vector<char> narrow(100, 'x');
    EXPECT_EQ(rig.link.CamGetProperty(CamPropInfoText1, narrow.data(), 100, &count), CAM_OK);
    EXPECT_EQ(std::string(narrow.data()), expected);
    EXPECT_EQ(count, n + 1);
    // A narrow text that does not fit is an error; the wide form below is cut short instead and
    // still succeeds.
    EXPECT_EQ(rig.link.CamGetProperty(CamPropInfoText1, narrow.data(), 10, &count), CAM_ERROR);
    // Wide, whole and cut short with a terminator kept.
    std::vector<std::uint16_t> wide(100, 0xFFFF);
    EXPECT_EQ(rig.link.CamGetProperty(CamPropInfoText1W, wide.data(), 200, &count), CAM_OK);
    EXPECT_EQ(count, 2 * (n + 1));
    EXPECT_EQ(std::string(wide.begin(), wide.begin() + n), expected);
    EXPECT_EQ(wide[n], 0);
    std::vector<std::uint16_t> cut(4, 0xFFFF);
    EXPECT_EQ(rig.link.CamGetProperty(CamPropInfoText1W, cut.data(), 8, &count), CAM_OK);
    // Eight bytes hold four units, so three characters and the terminator fit, and the count gives
    // the bytes written rather than the 66 needed.
    EXPECT_EQ(count, 8u);
    EXPECT_THAT(cut, ElementsAre('V', 'i', 's', 0));
    std::uint8_t one = 7;
    EXPECT_EQ(rig.link.CamGetProperty(CamPropInfoText1W, &one, 1, &count), CAM_BUFFER_TOO_SMALL);
    EXPECT_EQ(one, 0);
    // A buffer size without a buffer.
    count = 0;
    EXPECT_EQ(rig.link.CamGetProperty(CamPropInfoText2, nullptr, 50, &count), CAM_ERROR);
    // The count is set to the buffer size although the call fails, so it says nothing about the
    // length of the text.
    EXPECT_EQ(count, 50u);
    // The other two texts and the words come from the same block.
    EXPECT_EQ(rig.link.CamGetProperty(CamPropInfoText3, narrow.data(), 100, &count), CAM_OK);
    EXPECT_EQ(std::string(narrow.data()), "vistaro-sim 1.0");
    EXPECT_EQ(Get(CamPropInfoWord1), 0x0100);
    // None of these reads sent a request: the information block was fetched once, when the link
    // opened.
    EXPECT_TRUE(rig.device.Log().empty());
}

TEST_F(CameraProperty, RawRegistersGoStraightToTheDevice) {
    rig.device.PokeRegister(300, 0xBEEF);
    std::uint8_t buffer[6] = {1, 1, 1, 1, 1, 1};
    std::uint32_t count = 0;
    EXPECT_EQ(rig.link.CamGetProperty(300, buffer, 6, &count), CAM_OK);
    // The register arrives low byte first. The request asks for the full six bytes, but the count
    // reports the two the device delivered, and the rest of the buffer is zero.
    EXPECT_THAT(buffer, ElementsAre(0xEF, 0xBE, 0, 0, 0, 0));
    EXPECT_EQ(count, 2u);

    // Without a data pointer the low 16 bits go out as a register write: 0x12345 becomes 0x2345,
    // or 9029. With one, as in the next call, the given number of bytes goes out as a block.
    EXPECT_EQ(rig.link.CamSetProperty(511, 0x12345, 2), CAM_OK);
    const std::uint8_t data[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(rig.link.CamSetProperty(256, 0, 5, data), CAM_OK);
    EXPECT_EQ(rig.device.Block(256), std::vector<std::uint8_t>({1, 2, 3, 4, 5}));
    EXPECT_THAT(rig.Requests(), ElementsAre("rd 300 48879 6", "wr 511 9029 0", "blk 256 0 5"));

    rig.link.CamClose();
    test::FlakyDevice flaky(
        rig.device, [](std::uint32_t, std::uint16_t reg, std::uint16_t) { return reg == 300; });
    CameraLink link(flaky);
    ASSERT_EQ(link.CamOpen(), CAM_OK);
    count = 77;
    // A raw read passes the device's failure on and leaves the count at 77, whereas a live named
    // property would answer CAM_OK with 0.
    EXPECT_EQ(link.CamGetProperty(300, buffer, 6, &count), CAM_ERROR);
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(link.CamSetProperty(300, 1, 4), CAM_ERROR);
}

}  // namespace
}  // namespace vistaro
