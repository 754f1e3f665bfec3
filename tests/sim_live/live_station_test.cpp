// The station program on a live picture source, run as its user runs it: one picture of the
// SMPTE bars taken through the normal capture flow, and sources that cannot start or that end
// told on standard error and in the log while the station runs on to its normal end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vistaro {
namespace {

using ::testing::HasSubstr;

class LiveStation : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(test::BuiltProgram(".", "vistaro")))
            GTEST_SKIP() << "this build has no station program (VISTARO_QT is off)";
    }
    // The station with its own settings, socket and log, never a window.
    test::ProgramRun Station(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--registry", dir.path() + "/settings.reg", "--log",
                                           dir.path() + "/station.log"});
        test::RunOptions options;
        options.environment = {{"VISTARO_SOCKET", dir.path() + "/run/station.sock"},
                               {"QT_QPA_PLATFORM", "offscreen"}};
        return test::RunProgram(test::BuiltProgram(".", "vistaro"), arguments, options);
    }
    std::string Log() const {
        std::ifstream in(dir.path() + "/station.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    test::TempDir dir;
};

TEST_F(LiveStation, TakesAPictureOfTheBars) {
    const std::string picture = dir.path() + "/bars.jpg";
    const test::ProgramRun run =
        Station({"--sim-source", "gst:videotestsrc pattern=smpte", "--capture-to", picture});
    ASSERT_EQ(run.status, 0) << run.err;

    std::ifstream in(picture, std::ios::binary);
    const std::vector<unsigned char> jpeg{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, sampling = 0, colours = 0;
    ASSERT_EQ(
        tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &sampling, &colours),
        0);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(3 * width * height));
    ASSERT_EQ(
        tjDecompress2(handle, jpeg.data(), jpeg.size(), rgb.data(), width, 0, height, TJPF_RGB, 0),
        0);
    tjDestroy(handle);
    // The crop's size, upright (the camera on its side, turned back by the station): the
    // middle of the bars, cyan, green and magenta whole across it.
    EXPECT_EQ(width, 476);
    EXPECT_EQ(height, 635);
    const auto colour = [&](int x, int y) {
        const unsigned char* p = &rgb[static_cast<std::size_t>(3 * (y * width + x))];
        static const char* const kNames[] = {"black", "blue",    "green",  "cyan",
                                             "red",   "magenta", "yellow", "white"};
        return std::string(kNames[(p[0] > 128 ? 4 : 0) + (p[1] > 128 ? 2 : 0) + (p[2] > 128)]);
    };
    EXPECT_EQ(colour(100, 200), "cyan");
    EXPECT_EQ(colour(236, 200), "green");
    EXPECT_EQ(colour(370, 200), "magenta");
    EXPECT_THAT(Log(), HasSubstr("info live source: gst:videotestsrc pattern=smpte: "));
}

// No picture: the station gives up on the first frame after its wait, closes as it always does
// and says why.
TEST_F(LiveStation, ASourceThatCannotStartOrThatEndsIsToldAndTheStationRunsOn) {
    struct Case {
        std::string source;
        std::string says;
    };
    const Case cases[] = {
        {"gst:nosuchelement",
         "the live picture source stopped: the pipeline could not be made: no element"},
        {"gst:videotestsrc num-buffers=2",
         "the live picture source stopped: the stream came to its end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const test::ProgramRun run =
            Station({"--sim-source", c.source, "--capture-to", dir.path() + "/x.jpg"});
        EXPECT_EQ(run.status, 3) << run.err;  // no picture
        EXPECT_THAT(run.err, HasSubstr("vistaro: warning: live source: " + c.says));
        EXPECT_THAT(run.err, HasSubstr("vistaro: no live picture came from the camera"));
        EXPECT_THAT(Log(), HasSubstr("warning live source: " + c.says));
        EXPECT_THAT(Log(), HasSubstr("info one picture: 3 no-picture"));
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/x.jpg"));
    }
}

TEST_F(LiveStation, AScenePictureAndALiveSourceTogetherAreABadOption) {
    const test::ProgramRun run =
        Station({"--sim-scene", "a.jpg", "--sim-source", "webcam", "--capture-to", "x.jpg"});
    EXPECT_EQ(run.status, 64);
    EXPECT_THAT(run.err, HasSubstr("--sim-scene and --sim-source both name"));
}

}  // namespace
}  // namespace vistaro
