// What the camera link leaves in the diagnostic log when the device fails: one warning per failed
// request with the register, value and length it carried, and nothing while all goes well.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/link_rig.h"

namespace vistaro {
namespace {

using test::LinkRig;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

sim::SimOptions WithFaults(const std::string& plan) {
    std::string error;
    sim::SimOptions options;
    const auto parsed = sim::FaultPlan::Parse(plan, error);
    EXPECT_TRUE(parsed) << error;
    if (parsed) options.faults = *parsed;
    return options;
}

// 640 x 480 in packed 4:2:2, as the uncompressed transfer reads it.
constexpr std::uint32_t kFrameBytes = 2 * 640 * 480;

void Grab(LinkRig& rig, int times) {
    std::vector<std::uint8_t> picture(640 * 480 * 3);
    for (int i = 0; i < times; ++i) {
        std::uint32_t returned = 0;
        // Failures are what these tests are about; the log says which.
        (void)rig.link.CamGrabFrame(picture.data(), static_cast<std::uint32_t>(picture.size()),
                                    &returned);
    }
}

void OpenAndStream(LinkRig& rig) {
    rig.Open();
    rig.StartStream(640, 480, CAM_FORMAT_BGR24, /*compressed=*/false);
}

TEST(CameraLog, EachDeviceFaultLeavesItsWarnings) {
    const std::string frameRead =
        "CamGrabFrame: the read of a frame into " + std::to_string(kFrameBytes) + " bytes failed";
    struct Case {
        std::string plan;
        std::function<void(LinkRig&)> act;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"",
         [](LinkRig& rig) {
             OpenAndStream(rig);
             Grab(rig, 3);
             rig.link.CamClose();
         },
         {}},
        {"nodevice",
         [](LinkRig& rig) { EXPECT_EQ(rig.link.CamOpen(), CAM_ERROR); },
         {"CamOpen: no capture device found"}},
        {"openfail",
         [](LinkRig& rig) { EXPECT_EQ(rig.link.CamOpen(), CAM_ERROR); },
         {"CamOpen: cannot open the device sim:capture0"}},
        // Only the second of three reads fails.
        {"readfail=2",
         [](LinkRig& rig) {
             OpenAndStream(rig);
             Grab(rig, 3);
         },
         {frameRead}},
        {"shortread",
         [](LinkRig& rig) {
             OpenAndStream(rig);
             Grab(rig, 1);
         },
         {"CamGrabFrame: short read: " + std::to_string(kFrameBytes / 2) + " of " +
          std::to_string(kFrameBytes) + " bytes; the rest of the picture is the frame before"}},
        // The cable goes after the first frame: register writes, reads and frames all fail.
        {"unplug=1",
         [](LinkRig& rig) {
             OpenAndStream(rig);
             Grab(rig, 1);
             (void)rig.link.CamWriteRegister(9, 1);
             std::uint16_t width = 0;
             (void)rig.link.CamReadRegister(33, &width);
             EXPECT_EQ(rig.link.CamSetProperty(CamPropToneCurve, 80, 4), CAM_ERROR);
             Grab(rig, 1);
         },
         {"CamWriteRegister: register 9 value 1: the control request failed",
          "CamReadRegister: register 33, 2 bytes: the control request failed",
          "CamWriteBlock: register 13, 256 bytes: the control request failed", frameRead}},
        // A device that fails every frame, as a stopped stream does on every preview tick:
        // one line for the run, and its length once something else happens.
        {"readfail",
         [](LinkRig& rig) {
             OpenAndStream(rig);
             Grab(rig, 5);
             rig.link.CamClose();
         },
         {frameRead, "CamGrabFrame: the same failure 4 more times"}},
    };
    for (const Case& c : cases) {
        LinkRig rig(WithFaults(c.plan));
        c.act(rig);
        EXPECT_THAT(rig.log.At(LogLevel::Warning), ElementsAreArray(c.warnings)) << c.plan;
        EXPECT_EQ(rig.log.Lines().size(), c.warnings.size()) << "warnings only\n" << rig.log.Dump();
    }
}

TEST(CameraLog, OnlyARunOfTheSameFailureIsCounted) {
    // Failures with good frames between them are each written in full.
    LinkRig rig(WithFaults("readfail=4"));
    OpenAndStream(rig);
    Grab(rig, 3);  // reads 1-3 succeed
    Grab(rig, 1);  // read 4 fails
    Grab(rig, 4);  // 5-7 succeed, 8 fails
    EXPECT_THAT(rig.log.At(LogLevel::Warning),
                ElementsAre("CamGrabFrame: the read of a frame into 614400 bytes failed",
                            "CamGrabFrame: the read of a frame into 614400 bytes failed"));

    LinkRig stopped;
    stopped.Open();
    stopped.StartStream(640, 480, CAM_FORMAT_BGR24, false);
    ASSERT_EQ(stopped.link.CamSetProperty(CamPropStream, 0, 4), CAM_OK);
    Grab(stopped, 3);  // the device sends nothing while its stream is stopped
    // The restart's register writes succeed: the run ends there, with its count.
    ASSERT_EQ(stopped.link.CamSetProperty(CamPropStream, 1, 4), CAM_OK);
    Grab(stopped, 1);
    EXPECT_THAT(stopped.log.At(LogLevel::Warning),
                ElementsAre("CamGrabFrame: the read of a frame into 614400 bytes failed",
                            "CamGrabFrame: the same failure 2 more times"));
}

TEST(CameraLog, FailuresTheSimulatorCannotPlayAtOpen) {
    // An unreadable information block and a failing size register: the open goes on, and the
    // log says what it went on without.
    LinkRig rig;
    test::FlakyDevice flaky(
        rig.device, [](std::uint32_t code, std::uint16_t reg, std::uint16_t request) {
            return code == kControlDeviceInfo || (reg == 34 && request == kRequestRead);
        });
    MemoryLog log;
    CameraLink link(flaky);
    link.SetLog(log);
    ASSERT_EQ(link.CamOpen(), CAM_OK);
    EXPECT_THAT(log.At(LogLevel::Warning),
                ElementsAre("CamOpen: the information block request failed; its words and texts "
                            "read as zeros",
                            "CamReadRegister: register 34, 2 bytes: the control request failed"));
}

// A device whose compressed frames lose their first two bytes on the way.
class DamagingDevice final : public DeviceIo {
public:
    explicit DamagingDevice(DeviceIo& inner) : inner_(inner) {}
    bool Find(std::string& path) override { return inner_.Find(path); }
    DeviceHandle Open(const std::string& path) override { return inner_.Open(path); }
    bool Control(DeviceHandle device, std::uint32_t code, std::span<const std::uint8_t> in,
                 std::span<std::uint8_t> out, std::uint32_t& returned) override {
        return inner_.Control(device, code, in, out, returned);
    }
    bool Read(DeviceHandle device, std::span<std::uint8_t> out, std::uint32_t& bytesRead) override {
        const bool ok = inner_.Read(device, out, bytesRead);
        if (ok && bytesRead >= 2) out[0] = out[1] = 0;
        return ok;
    }
    void Close(DeviceHandle device) override { inner_.Close(device); }

private:
    DeviceIo& inner_;
};

TEST(CameraLog, AFrameTheDecoderRefusesIsAFailureEvenThoughTheReadWorked) {
    LinkRig rig;
    DamagingDevice damaging(rig.device);
    MemoryLog log;
    CameraLink link(damaging, log);
    ASSERT_EQ(link.CamOpen(), CAM_OK);
    for (auto [id, value] : {std::pair{CamPropFrameWidth, 640},
                             {CamPropFrameHeight, 480},
                             {CamPropWindowWidth, 640},
                             {CamPropWindowHeight, 480},
                             {CamPropFrameFormat, int{CAM_FORMAT_BGR24}},
                             {CamPropCompressedTransfer, 1},
                             {CamPropStream, 1}})
        ASSERT_EQ(link.CamSetProperty(id, value, 4), CAM_OK);
    std::vector<std::uint8_t> picture(640 * 480 * 3);
    std::uint32_t returned = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(link.CamGrabFrame(picture.data(), static_cast<std::uint32_t>(picture.size()),
                                    &returned),
                  CAM_ERROR);
    link.CamClose();
    const std::vector<std::string> warnings = log.At(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2u) << log.Dump();
    // Prefix and suffix, not a regular expression: gtest's own on Windows has no classes.
    EXPECT_THAT(warnings[0],
                ::testing::AllOf(::testing::StartsWith("CamGrabFrame: a compressed frame of "),
                                 ::testing::EndsWith(" bytes was refused: does not begin with a "
                                                     "start-of-image marker (FF D8)")));
    EXPECT_EQ(warnings[1], "CamGrabFrame: the same failure 2 more times");
}

TEST(CameraLog, AnOffLogHearsNothingFromAFailingDevice) {
    // MemoryLog keeps even the lines it did not ask for, so a write that skipped the level
    // check would show here.
    LinkRig rig(WithFaults("readfail=2,unplug=2"));
    MemoryLog off(MemoryLog::kOff);
    rig.link.SetLog(off);
    OpenAndStream(rig);
    Grab(rig, 6);
    (void)rig.link.CamWriteRegister(9, 1);
    rig.link.CamClose();
    EXPECT_THAT(off.Lines(), IsEmpty());
    EXPECT_THAT(rig.log.Lines(), IsEmpty());
}

}  // namespace
}  // namespace vistaro
