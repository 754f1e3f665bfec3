// The live scene on real GStreamer pipelines of GStreamer's own test sources: the SMPTE bars and
// a sequence of JPEG pictures arrive as frames on GStreamer's threads and render, wide and
// zoomed, as any scene does; pipelines that cannot start, or come to their end, stop the scene
// with their reason; and a pipeline that stalls makes the simulated device send empty frames
// and say so, until its next frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "camera/cam_types.h"
#include "sim/live/live_source.h"
#include "sim/sim_device.h"
#include "support/temp_dir.h"
#include "testing/virtual_clock.h"

namespace vistaro::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Waits (really: the frames come on GStreamer's threads) until `done` holds of the scene's
// signal, for at most 10 s; whether it did.
bool WaitFor(const Scene& scene, const std::function<bool(const SceneSignal&)>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done(scene.Signal())) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The colour of a rendered pixel by which of its channels are bright: "red", "cyan", "white".
std::string ColourAt(const std::vector<std::uint8_t>& packed, std::uint32_t width, std::uint32_t x,
                     std::uint32_t y) {
    const std::uint8_t* pair = &packed[(std::size_t{y} * width + (x & ~1u)) * 2];
    const double luma = pair[(x & 1u) * 2], u = pair[1] - 128.0, v = pair[3] - 128.0;
    const bool r = luma + 1.402 * v > 128, g = luma - 0.344136 * u - 0.714136 * v > 128,
               b = luma + 1.772 * u > 128;
    static const char* const kNames[] = {"black", "blue",    "green",  "cyan",
                                         "red",   "magenta", "yellow", "white"};
    return kNames[(r ? 4 : 0) + (g ? 2 : 0) + (b ? 1 : 0)];
}

std::vector<std::uint8_t> Render(const Scene& scene, double magnification) {
    std::vector<std::uint8_t> packed(2 * 720 * 480);
    SceneView view;
    view.magnification = magnification;
    scene.Render(720, 480, view, packed);
    return packed;
}

TEST(GstScene, TheSmpteBarsRenderWideAndZoomed) {
    const std::unique_ptr<Scene> scene = OpenPipelineScene("videotestsrc pattern=smpte");
    ASSERT_TRUE(WaitFor(*scene, [](const SceneSignal& s) { return s.frames >= 2; }))
        << scene->Signal().ended;
    EXPECT_TRUE(scene->Signal().live);
    EXPECT_EQ(scene->Signal().ended, "");

    // Wide: the seven bars across the top two thirds, each a seventh of the width.
    const std::vector<std::uint8_t> wide = Render(*scene, 1.0);
    std::vector<std::string> bars;
    for (std::uint32_t k = 0; k < 7; ++k)
        bars.push_back(ColourAt(wide, 720, (2 * k + 1) * 720 / 14, 100));
    EXPECT_THAT(bars, ElementsAre("white", "yellow", "cyan", "green", "magenta", "red", "blue"));

    // At 2x the middle half: from the yellow bar to the red one.
    const std::vector<std::uint8_t> zoomed = Render(*scene, 2.0);
    EXPECT_EQ(ColourAt(zoomed, 720, 10, 100), "yellow");
    EXPECT_EQ(ColourAt(zoomed, 720, 360, 100), "green");
    EXPECT_EQ(ColourAt(zoomed, 720, 710, 100), "red");
}

// A JPEG file of 64 x 48 pixels, red on its left half and blue on its right.
void WriteHalves(const std::string& path) {
    constexpr int kWidth = 64, kHeight = 48;
    std::vector<std::uint8_t> rgb(3 * kWidth * kHeight);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const bool left = i % kWidth < kWidth / 2;
        rgb[3 * i] = left ? 230 : 20;
        rgb[3 * i + 1] = 20;
        rgb[3 * i + 2] = left ? 20 : 230;
    }
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(handle, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &size,
                          TJSAMP_420, 95, 0),
              0);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
    tjFree(jpeg);
    tjDestroy(handle);
}

TEST(GstScene, PicturesOfAFileSequenceRenderAndTheirEndStopsTheScene) {
    test::TempDir dir;
    WriteHalves(dir.path() + "/picture0.jpg");
    WriteHalves(dir.path() + "/picture1.jpg");
    const std::unique_ptr<Scene> scene =
        OpenPipelineScene("multifilesrc location=" + dir.path() +
                          "/picture%d.jpg caps=image/jpeg,framerate=10/1 ! jpegdec");
    ASSERT_TRUE(WaitFor(*scene, [](const SceneSignal& s) { return !s.ended.empty(); }));
    EXPECT_EQ(scene->Signal().frames, 2u);
    EXPECT_EQ(scene->Signal().ended, "the stream came to its end");
    // The last picture stays to be rendered (the device sends none of it any more).
    const std::vector<std::uint8_t> wide = Render(*scene, 1.0);
    EXPECT_EQ(ColourAt(wide, 720, 20, 240), "red");
    EXPECT_EQ(ColourAt(wide, 720, 700, 240), "blue");
    const std::vector<std::uint8_t> zoomed = Render(*scene, 4.0);
    EXPECT_EQ(ColourAt(zoomed, 720, 300, 240), "red");
    EXPECT_EQ(ColourAt(zoomed, 720, 420, 240), "blue");
}

TEST(GstScene, SourcesThatCannotStartOrThatEndStopWithTheirReason) {
    struct Case {
        std::string spec;
        std::string reason;
        std::uint64_t frames;
    };
    const Case cases[] = {
        {"gst:nosuchelement", "the pipeline could not be made: no element \"nosuchelement\"", 0},
        {"gst:videotestsrc ! nosuchelement", "no element \"nosuchelement\"", 0},
        {"gst:filesrc location=/nonexistent/x.jpg ! jpegdec", "filesrc0: ", 0},
        {"gst:videotestsrc num-buffers=3", "the stream came to its end", 3},
        {"webcam:/dev/vistaro-no-such-video", "/dev/vistaro-no-such-video", 0},
        {"camera", "'camera' is no live picture source", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        const LiveSource source = OpenLiveSource(c.spec);
        ASSERT_TRUE(source.scene);
        ASSERT_TRUE(WaitFor(*source.scene, [](const SceneSignal& s) { return !s.ended.empty(); }));
        EXPECT_THAT(source.scene->Signal().ended, HasSubstr(c.reason));
        EXPECT_EQ(source.scene->Signal().frames, c.frames);
        EXPECT_EQ(source.controls, nullptr);
    }
}

TEST(CaptureModes, TheSmallestThatCoversTheFrameElseTheLargest) {
    struct Case {
        std::vector<CaptureMode> modes;
        std::optional<CaptureMode> chosen;
    };
    const Case cases[] = {
        {{{1920, 1080}, {640, 480}, {1280, 720}, {800, 600}}, CaptureMode{800, 600}},
        {{{640, 480}, {960, 540}, {720, 480}}, CaptureMode{720, 480}},
        {{{320, 240}, {640, 480}, {352, 288}}, CaptureMode{640, 480}},  // none covers 720 x 480
        {{{1024, 480}, {768, 640}}, CaptureMode{768, 640}},             // equal areas: the narrower
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.modes.size()));
        EXPECT_EQ(ChooseCaptureMode(c.modes, 720, 480), c.chosen);
    }
}

// A pipeline at one frame every two seconds, read by the device on virtual time: after half a
// second of virtual time without a new frame the device sends empty frames and says so; the
// next real frame brings the picture back.
TEST(GstScene, AStallingPipelineEmptiesTheDevicesFramesUntilItsNextFrame) {
    const LiveSource source =
        OpenLiveSource("gst:videotestsrc pattern=smpte ! video/x-raw,framerate=1/2");
    VirtualClock clock;
    SimOptions options;
    options.scene = source.scene;
    SimDevice device(clock, options);
    std::vector<std::string> lines;
    device.SetLiveObserver([&lines](LogLevel, const std::string& text) { lines.push_back(text); });
    std::string path;
    ASSERT_TRUE(device.Find(path));
    const DeviceHandle handle = device.Open(path);
    device.PokeRegister(reg::kFrameWidth, 64);
    device.PokeRegister(reg::kFrameHeight, 48);
    device.PokeRegister(reg::kStream, 1);
    std::vector<std::uint8_t> buffer(2 * 64 * 48);
    const auto read = [&] {
        std::uint32_t bytes = 0;
        EXPECT_TRUE(device.Read(handle, buffer, bytes));
        return bytes;
    };

    const std::uint64_t first = source.scene->Signal().frames;
    ASSERT_TRUE(WaitFor(*source.scene, [first](const SceneSignal& s) { return s.frames > first; }));
    EXPECT_EQ(read(), buffer.size()) << "a new frame";
    clock.Wait(Millis(600));
    EXPECT_EQ(read(), 0u) << "stalled";
    const std::uint64_t seen = source.scene->Signal().frames;
    ASSERT_TRUE(WaitFor(*source.scene, [seen](const SceneSignal& s) { return s.frames > seen; }));
    EXPECT_EQ(read(), buffer.size()) << "back";
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[1], HasSubstr("the live picture source stalled: no new frame for 600 ms"));
    EXPECT_THAT(lines[2], HasSubstr("the live picture source sends frames again after 600 ms"));
}

}  // namespace
}  // namespace vistaro::sim
