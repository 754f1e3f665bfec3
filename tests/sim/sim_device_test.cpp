// The simulated capture device: fault plans, the request log and its file, streaming.
#include "sim/sim_device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "camera/camera_link.h"
#include "testing/virtual_clock.h"

namespace vistaro::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(FaultPlan, ParsesNamesAndCounts) {
    std::string error;
    // An item written without a count, like shortread here, is stored with a count of 1.
    const auto plan = FaultPlan::Parse("readfail=3,shortread,unplug=10,corrupt=2", error);
    ASSERT_TRUE(plan) << error;
    EXPECT_EQ(plan->Every(Fault::ReadFail), 3u);
    EXPECT_EQ(plan->Every(Fault::ShortRead), 1u);
    EXPECT_EQ(plan->Every(Fault::Unplug), 10u);
    EXPECT_EQ(plan->Every(Fault::Corrupt), 2u);
    EXPECT_FALSE(plan->Has(Fault::NoDevice));
    // A count of 3 means every third event, so the sixth is a hit (6 is a multiple of 3) and the
    // seventh is not.
    EXPECT_TRUE(plan->Hits(Fault::ReadFail, 6));
    EXPECT_FALSE(plan->Hits(Fault::ReadFail, 7));
    ASSERT_TRUE(FaultPlan::Parse("", error));
}

TEST(FaultPlan, RefusesWhatItDoesNotKnow) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The case 2x shows that the whole text after the equals sign must be a number, not just its
    // start. A bare unplug is refused although a bare shortread is accepted, so each fault has its
    // own rule about a missing count.
    for (const Case c : {Case{"readfial=2", "unknown fault 'readfial'"},
                         Case{"readfail=0", "needs a positive count"},
                         Case{"readfail=x", "needs a positive count"},
                         Case{"readfail=2x", "needs a positive count"},
                         Case{"unplug", "needs a count: unplug=N"}}) {
        std::string error;
        EXPECT_FALSE(FaultPlan::Parse(c.text, error)) << c.text;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.text;
    }
    // The help text has to name these faults, so renaming one in the parser means changing the
    // help as well.
    for (const char* name :
         {"nodevice", "openfail", "readfail", "shortread", "emptyread", "unplug", "corrupt"})
        EXPECT_THAT(FaultPlan::Help(), HasSubstr(name));
}

TEST(SimDevice, WritesTheRequestLogToAFileLineByLine) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("vistaro-sim-log-" +
                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    VirtualClock clock;
    clock.Advance(Millis(5000));  // times count from the open, not from the clock's epoch
    {
        // The inner block destroys the file stream, the link and the device before the file is
        // removed at the end; Windows refuses to delete a file that is still open.
        SimOptions options;
        options.logPath = path.string();
        // This turns off only the log kept in memory, which is why Log() is empty below while the
        // file still receives its lines.
        options.keepLog = false;
        SimDevice device(clock, options);
        CameraLink link(device);
        ASSERT_EQ(link.CamOpen(), CAM_OK);
        // Requests made while opening are stamped 0 and those after this step 500, so the two
        // groups can be told apart in the file.
        clock.Advance(Millis(500));
        (void)link.CamSetProperty(CamPropHeadPower, 1, 4);
        (void)link.CamSetProperty(CamPropFrameWidth, 64, 4);
        (void)link.CamSetProperty(CamPropFrameHeight, 8, 4);
        (void)link.CamSetProperty(CamPropStream, 1, 4);
        // Packed 4:2:2 takes two bytes a pixel: 64 * 8 * 2 = 1024, the length in the log's last
        // line.
        std::vector<std::uint8_t> picture(64 * 8 * 2);
        std::uint32_t count = 0;
        (void)link.CamGrabFrame(picture.data(), picture.size(), &count);
        EXPECT_TRUE(device.Log().empty());

        // Flushed per line: readable while the device is still open.
        std::ifstream file(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[0], "0 info 0 0 1542");
        EXPECT_EQ(lines[1], "0 rd 33 720 2");
        // Counted from the end, so the number of requests made while opening does not matter. This
        // is the head power write, the first request after the clock moved.
        EXPECT_EQ(lines[lines.size() - 6], "500 wr 23 1 0");
        EXPECT_EQ(lines.back(), "500 frame 0 0 1024");
        for (const std::string& line : lines) {
            std::istringstream fields(line);
            std::int64_t time;
            std::string op;
            std::uint32_t reg, value, length;
            std::string rest;
            ASSERT_TRUE(fields >> time >> op >> reg >> value >> length) << line;
            // Reading a sixth field must fail: a line holds exactly time, operation, register,
            // value and length.
            EXPECT_FALSE(fields >> rest) << line;
        }
    }
    std::filesystem::remove(path);
}

TEST(SimDevice, DeliversFramesOnlyWhileStreaming) {
    VirtualClock clock;
    SimDevice device(clock);
    std::string path;
    ASSERT_TRUE(device.Find(path));
    const DeviceHandle handle = device.Open(path);
    ASSERT_NE(handle, kInvalidDevice);
    EXPECT_EQ(device.Open(path), kInvalidDevice);  // one user at a time

    std::vector<std::uint8_t> frame(64 * 8 * 2);
    std::uint32_t bytes = 0;
    // Registers 29 and 30 hold the frame's width and height, and register 6 switches the stream.
    // Poking them leaves no entry in the log, so the list checked at the end holds frame reads
    // only.
    device.PokeRegister(29, 64);
    device.PokeRegister(30, 8);
    EXPECT_FALSE(device.Read(handle, frame, bytes));
    device.PokeRegister(6, 1);
    EXPECT_TRUE(device.Read(handle, frame, bytes));
    EXPECT_EQ(bytes, frame.size());
    // The buffer takes 100 of the frame's 1024 bytes. The read still succeeds and counts as a
    // delivered frame.
    std::vector<std::uint8_t> half(100);
    EXPECT_TRUE(device.Read(handle, half, bytes));
    EXPECT_EQ(bytes, 100u);  // one frame per read, cut to the buffer
    EXPECT_EQ(device.FramesDelivered(), 2u);
    device.Close(handle);
    EXPECT_FALSE(device.Read(handle, frame, bytes));

    std::vector<std::string> ops;
    for (const SimRequest& r : device.Log()) ops.push_back(r.op);
    // A failed read is logged with an exclamation mark. The first entry is the read before
    // streaming and the last the one on the closed handle; neither adds to FramesDelivered().
    EXPECT_THAT(ops, ElementsAre("frame!", "frame", "frame", "frame!"));
}

TEST(SimDevice, CorruptFaultDamagesCompressedFrames) {
    VirtualClock clock;
    std::string error;
    SimOptions options;
    options.faults = *FaultPlan::Parse("corrupt=2", error);
    SimDevice device(clock, options);
    std::string path;
    ASSERT_TRUE(device.Find(path));
    const DeviceHandle handle = device.Open(path);
    device.PokeRegister(29, 64);
    device.PokeRegister(30, 16);
    device.PokeRegister(10, 16);
    device.PokeRegister(6, 1);
    // Composing a frame directly applies no fault and does not advance the fault's count: the
    // first Read below still matches this copy and the second is the damaged one.
    const std::vector<std::uint8_t> clean = device.ComposeFrame();
    // Three bytes a pixel leave room for the compressed frame, so Read does not cut it. The
    // comparisons below therefore run over the length of the clean frame, not of this buffer.
    std::vector<std::uint8_t> frame(64 * 16 * 3);
    std::uint32_t bytes = 0;
    ASSERT_TRUE(device.Read(handle, frame, bytes));
    EXPECT_TRUE(std::equal(clean.begin(), clean.end(), frame.begin()));
    ASSERT_TRUE(device.Read(handle, frame, bytes));
    // The damage changes bytes within the frame but not its length, so a size check alone cannot
    // detect it.
    EXPECT_EQ(bytes, clean.size());
    EXPECT_FALSE(std::equal(clean.begin(), clean.end(), frame.begin()));
    EXPECT_EQ(frame[0], 0xFF);  // the start-of-image marker survives
    EXPECT_EQ(frame[1], 0xD8);
}

// The cable pulled after two frames and put back 500 ms later: the old handle stays dead, the
// device is found and opened again and starts as one just plugged in.
TEST(SimDevice, ReplugPutsTheCableBackAfterItsTime) {
    VirtualClock clock;
    std::string error;
    SimOptions options;
    // The unplug count is in frames, the replug value in milliseconds after the pull.
    options.faults = *FaultPlan::Parse("unplug=2,replug=500", error);
    SimDevice device(clock, options);
    std::string path;
    ASSERT_TRUE(device.Find(path));
    const DeviceHandle handle = device.Open(path);
    device.PokeRegister(29, 64);
    device.PokeRegister(30, 8);
    device.PokeRegister(6, 1);
    std::vector<std::uint8_t> frame(64 * 8 * 2);
    std::uint32_t bytes = 0;
    EXPECT_TRUE(device.Read(handle, frame, bytes));
    EXPECT_TRUE(device.Read(handle, frame, bytes));  // the second frame, then the pull
    EXPECT_FALSE(device.Read(handle, frame, bytes));
    EXPECT_FALSE(device.Find(path));
    // Waiting 499 ms and then 1 ms pins the limit: the device is still gone at 499 and back at
    // exactly 500.
    clock.Wait(Millis(499));
    EXPECT_FALSE(device.Find(path));
    clock.Wait(Millis(1));
    ASSERT_TRUE(device.Find(path));
    EXPECT_FALSE(device.Read(handle, frame, bytes)) << "the old handle died with the pull";
    EXPECT_EQ(device.Open(path), kInvalidDevice) << "still held by its user";
    // The pull kills the handle but does not release the device. Only after this Close does Open
    // succeed again.
    device.Close(handle);
    const DeviceHandle again = device.Open(path);
    ASSERT_NE(again, kInvalidDevice);
    EXPECT_EQ(device.Register(6), 0) << "no stream: the registers start over";
    EXPECT_EQ(device.Register(33), 720) << "the sensor maximum is the device's own";
    EXPECT_FALSE(device.Head().Powered());
    // Size and stream have to be set again before a frame can be read, because the replug cleared
    // these registers.
    device.PokeRegister(29, 64);
    device.PokeRegister(30, 8);
    device.PokeRegister(6, 1);
    EXPECT_TRUE(device.Read(again, frame, bytes));
    EXPECT_TRUE(device.Read(again, frame, bytes)) << "pulled once only";
}

}  // namespace
}  // namespace vistaro::sim
