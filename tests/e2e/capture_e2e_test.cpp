// The station's main job without a display: `vistaro --capture-to FILE` starts up on the
// simulated camera, takes one picture through the capture flow, writes it, closes and exits.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "e2e/desktop.h"

namespace vistaro::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kStation = std::string(VISTARO_BINARY_DIR) + "/vistaro";

std::vector<unsigned char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CaptureWithoutDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vistaro-capture-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The station's exit code and what it wrote to standard error.
    struct Run {
        int exit = -1;
        std::string errors;
    };
    // `env` over the environment of a machine without a display.
    Run Station(std::vector<std::string> args, std::vector<std::string> env = {}) {
        std::vector<std::string> argv{kStation, "--registry", (dir_ / "registry.reg").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const fs::path errors = dir_ / "stderr.txt";
        // The process's standard error goes to a file through the shell.
        std::string command = "exec";
        for (const std::string& a : argv) command += " '" + a + "'";
        command += " 2>'" + errors.string() + "' >/dev/null";
        std::vector<std::string> environment{
            "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=",
            "VISTARO_SOCKET=" + (dir_ / "run" / "station.sock").string(),
            "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
            // A home of its own: the default log and pictures folder stay this test's.
            "HOME=" + (dir_ / "home").string(),
            "XDG_CONFIG_HOME=" + (dir_ / "home" / ".config").string(),
            "XDG_STATE_HOME=" + (dir_ / "home" / ".local" / "state").string(),
            "ASAN_OPTIONS=detect_leaks=0"};
        environment.insert(environment.end(), env.begin(), env.end());
        Process station({"/bin/sh", "-c", command}, environment);
        Run run;
        run.exit = station.WaitExit(90s).value_or(-1);
        run.errors = ReadText(errors);
        return run;
    }

    fs::path dir_;
};

struct JpegInfo {
    int width = 0;
    int height = 0;
    int densityUnit = -1;
    int xDensity = 0;
    int yDensity = 0;
};

// Decodes with libjpeg-turbo and reads the resolution from the JFIF header.
JpegInfo Inspect(const std::vector<unsigned char>& jpeg) {
    JpegInfo info;
    tjhandle decoder = tjInitDecompress();
    int subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(decoder, jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                            &info.width, &info.height, &subsampling, &colorspace) == 0) {
        std::vector<unsigned char> rgb(static_cast<std::size_t>(info.width) * info.height * 3);
        if (tjDecompress2(decoder, jpeg.data(), static_cast<unsigned long>(jpeg.size()), rgb.data(),
                          info.width, 0, info.height, TJPF_RGB, 0) != 0)
            info.width = info.height = -1;
    }
    tjDestroy(decoder);
    // SOI, then APP0: FF E0, length, "JFIF\0", version, units, X density, Y density.
    if (jpeg.size() > 18 && jpeg[2] == 0xFF && jpeg[3] == 0xE0 &&
        std::string(jpeg.begin() + 6, jpeg.begin() + 11) == std::string("JFIF\0", 5)) {
        info.densityUnit = jpeg[13];
        info.xDensity = jpeg[14] << 8 | jpeg[15];
        info.yDensity = jpeg[16] << 8 | jpeg[17];
    }
    return info;
}

TEST_F(CaptureWithoutDisplay, AFreshStationWritesTheDefaultCropAtNinetySixDpi) {
    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    const Case cases[] = {
        {{}, 476, 635},                     // camera type 0
        {{"--sim-model", "62"}, 468, 624},  // camera type 1
    };
    for (const Case& c : cases) {
        fs::remove(dir_ / "registry.reg");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--capture-to", (dir_ / "photo.jpg").string()});
        const Run run = Station(args);
        ASSERT_EQ(run.exit, 0) << run.errors;
        const JpegInfo info = Inspect(ReadBytes(dir_ / "photo.jpg"));
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.densityUnit, 1);
        EXPECT_EQ(info.xDensity, 96);
        EXPECT_EQ(info.yDensity, 96);

        // The settings saved at the close are a normal run's: the clipboard target stays.
        const std::string hive = ReadText(dir_ / "registry.reg");
        EXPECT_NE(hive.find("\"Capture Type\"=dword:00000000"), std::string::npos) << hive;
    }
}

TEST_F(CaptureWithoutDisplay, ABmpNameIsWrittenExactlyAsGiven) {
    const Run run = Station({"--capture-to", (dir_ / "photo.bmp").string()});
    ASSERT_EQ(run.exit, 0) << run.errors;
    const std::vector<unsigned char> bmp = ReadBytes(dir_ / "photo.bmp");
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_FALSE(fs::exists(dir_ / "photo.BMP"));
}

TEST_F(CaptureWithoutDisplay, FailuresHaveTheirOwnExitCodesAndSayWhy) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string says;
    };
    const Case cases[] = {
        {{"--capture-to", (dir_ / "photo.png").string()}, 64, "must end in .jpg, .jpeg or .bmp"},
        {{"--sim-faults", "nodevice", "--capture-to", (dir_ / "a.jpg").string()},
         1,
         "Error 0: Failure to start device\n"},
        {{"--sim-model", "0", "--capture-to", (dir_ / "a.jpg").string()},
         2,
         "Vistaro: Camera not found, Close and restart application \n"},
        {{"--sim-faults", "unplug=1", "--capture-to", (dir_ / "a.jpg").string()},
         3,
         "Vistaro: No picture was received from the camera.\n"},
        {{"--capture-to", (dir_ / "missing" / "a.jpg").string()},
         4,
         "Vistaro: Error in JPG file save\n"},
    };
    for (const Case& c : cases) {
        const Run run = Station(c.args);
        EXPECT_EQ(run.exit, c.exit) << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    }
    EXPECT_FALSE(fs::exists(dir_ / "a.jpg"));
}

TEST_F(CaptureWithoutDisplay, APictureNamingTheSettingsFileIsNotWritten) {
    // Only a picture's extension gets this far: a hive of that name, and the usual hive through
    // a link of that name.
    const fs::path named = dir_ / "settings.jpg";
    const fs::path linked = dir_ / "linked.jpg";
    fs::create_symlink(dir_ / "registry.reg", linked);
    struct Case {
        fs::path hive;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {named, {"--registry", named.string(), "--capture-to", named.string()}},
        {dir_ / "registry.reg", {"--capture-to", linked.string()}},
    };
    for (const Case& c : cases) {
        std::ofstream(c.hive) << "Windows Registry Editor Version 5.00\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                                 "\"Kept\"=dword:0000002a\r\n";
        const Run run = Station(c.args);
        EXPECT_EQ(run.exit, 4) << run.errors;
        EXPECT_NE(run.errors.find("Vistaro: Error in JPG file save\n"), std::string::npos)
            << run.errors;
        // The close routine saved the settings into it, as always: a hive still, whole.
        const std::string hive = ReadText(c.hive);
        EXPECT_EQ(hive.rfind("Windows Registry Editor Version 5.00", 0), 0u) << hive;
        EXPECT_NE(hive.find("\"Kept\"=dword:0000002a"), std::string::npos) << hive;
    }
    EXPECT_TRUE(fs::is_symlink(linked));
}

TEST_F(CaptureWithoutDisplay, AnUncompressedStillWhoseReadBringsNoBytesIsNoPicture) {
    // The first read is the live picture's, the second the still's: it succeeds, empty. A live
    // still is grabbed again and the third read brings the whole frame; a flash still is not,
    // for the flash fired with the empty one.
    struct Case {
        const char* what;
        const char* setting;
        int exit;
    };
    for (const Case c : {Case{"live, Best", "\"LiveCapture\"=dword:00000002", 0},
                         Case{"flash", "\"FlashCapture\"=dword:00000001", 3}}) {
        std::ofstream(dir_ / "registry.reg") << "Windows Registry Editor Version 5.00\r\n\r\n"
                                                "[HKEY_CURRENT_USER\\Software\\Vistaro]\r\n"
                                             << c.setting << "\r\n";
        const fs::path file = dir_ / "still.jpg";
        const Run run = Station({"--sim-faults", "emptyread=2", "--capture-to", file.string()});
        EXPECT_EQ(run.exit, c.exit) << c.what << ": " << run.errors;
        EXPECT_EQ(run.errors.find("Vistaro: No picture was received from the camera.\n") !=
                      std::string::npos,
                  c.exit == 3)
            << c.what << ": " << run.errors;
        EXPECT_EQ(fs::exists(file), c.exit == 0) << c.what;
        fs::remove(file);
    }
}

// The simulated camera damages compressed frames (bytes replaced at random) or cuts every read
// short: a capture either finds a whole frame among its grabs and delivers exactly the picture
// a clean camera gives, or delivers nothing and says so.
TEST_F(CaptureWithoutDisplay, DamagedFramesGiveNoPictureOrTheCleanOne) {
    const fs::path clean = dir_ / "clean.bmp";
    const Run good = Station({"--capture-to", clean.string()});
    ASSERT_EQ(good.exit, 0) << good.errors;
    const std::vector<unsigned char> cleanPicture = ReadBytes(clean);
    ASSERT_FALSE(cleanPicture.empty());
    struct Case {
        const char* faults;
        int exit;  // -1: either
    };
    for (const Case c : {Case{"corrupt=1", 3}, Case{"shortread=1", 3}, Case{"corrupt=2", -1},
                         Case{"corrupt=3", -1}}) {
        const fs::path file = dir_ / "damaged.bmp";
        const Run run = Station({"--sim-faults", c.faults, "--capture-to", file.string()});
        if (c.exit != -1) {
            EXPECT_EQ(run.exit, c.exit) << c.faults << ": " << run.errors;
        }
        if (run.exit == 3) {
            EXPECT_FALSE(fs::exists(file)) << c.faults;
            EXPECT_NE(run.errors.find("Vistaro: No picture was received from the camera.\n"),
                      std::string::npos)
                << c.faults << ": " << run.errors;
        } else {
            ASSERT_EQ(run.exit, 0) << c.faults << ": " << run.errors;
            EXPECT_TRUE(ReadBytes(file) == cleanPicture) << c.faults << ": a different picture";
        }
        fs::remove(file);
    }
}

TEST_F(CaptureWithoutDisplay, TheLogOptionAppendsTimedLinesAndABadLogFileIsABadOption) {
    const fs::path log = dir_ / "station.log";
    for (int run = 1; run <= 2; ++run) {
        const Run done = Station({"--log", log.string(), "--sim-faults", "readfail=3",
                                  "--capture-to", (dir_ / "photo.jpg").string()});
        ASSERT_EQ(done.exit, 0) << done.errors;
    }
    std::istringstream lines(ReadText(log));
    const std::regex format(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (debug|info|warning|error) [^:]+: .*)");
    int starts = 0, pictures = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(std::regex_match(line, format)) << line;
        starts += line.find(" info start: device sim") != std::string::npos;
        pictures += line.find(" info one picture: 0 done: " + (dir_ / "photo.jpg").string()) !=
                    std::string::npos;
    }
    EXPECT_EQ(starts, 2) << "each run appends";
    EXPECT_EQ(pictures, 2);

    // The cable goes after the first frame: the still's reads fail, the operator hears of no
    // picture, the log has the failed request and the capture that came to nothing.
    const fs::path faultLog = dir_ / "fault.log";
    const Run failed = Station({"--log", faultLog.string(), "--sim-faults", "unplug=1",
                                "--capture-to", (dir_ / "none.jpg").string()});
    EXPECT_EQ(failed.exit, 3) << failed.errors;
    const std::string faults = ReadText(faultLog);
    EXPECT_NE(faults.find(" warning CamGrabFrame: the read of a frame into "), std::string::npos)
        << faults;
    EXPECT_NE(faults.find(" error capture: no picture from the camera"), std::string::npos)
        << faults;
    EXPECT_NE(failed.errors.find("vistaro: warning: CamGrabFrame: "), std::string::npos)
        << failed.errors;

    const Run refused = Station({"--log", (dir_ / "missing" / "station.log").string(),
                                 "--capture-to", (dir_ / "a.jpg").string()});
    EXPECT_EQ(refused.exit, 64);
    EXPECT_NE(refused.errors.find("vistaro: --log: cannot open " +
                                  (dir_ / "missing" / "station.log").string()),
              std::string::npos)
        << refused.errors;
    EXPECT_FALSE(fs::exists(dir_ / "a.jpg"));
}

// A display that cannot be opened (a DISPLAY left over from another session, a desktop that
// has gone): the station says which and ends with its status, leaving no socket behind and
// saving nothing; one picture needs no display and is taken all the same.
TEST_F(CaptureWithoutDisplay, WithoutADisplayToOpenTheStationEndsWithSixAndOnePictureIsTaken) {
    const std::string display = UnreachableDisplay();
    struct Case {
        std::vector<std::string> env;
        std::string says;
    };
    const Case cases[] = {
        {{"DISPLAY=" + display},
         "vistaro: cannot open the display " + display + " (no X server accepted the connection)"},
        // As the desktop tests and many scripts set it.
        {{"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"}, "cannot open the display " + display},
        {{"WAYLAND_DISPLAY=vistaro-no-such-compositor"},
         "vistaro: cannot open the Wayland display vistaro-no-such-compositor ("},
        {{}, "vistaro: no display is set (neither DISPLAY nor WAYLAND_DISPLAY)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const Run station = Station({}, c.env);
        EXPECT_EQ(station.exit, 6) << station.errors;
        EXPECT_NE(station.errors.find(c.says), std::string::npos) << station.errors;
        EXPECT_NE(station.errors.find("; the station needs a desktop to show its window on\n"),
                  std::string::npos)
            << station.errors;
        EXPECT_FALSE(fs::exists(dir_ / "run" / "station.sock"));
        EXPECT_FALSE(fs::exists(dir_ / "registry.reg")) << "nothing was loaded, nothing saved";

        const Run picture = Station({"--capture-to", (dir_ / "photo.jpg").string()}, c.env);
        EXPECT_EQ(picture.exit, 0) << picture.errors;
        EXPECT_GT(Inspect(ReadBytes(dir_ / "photo.jpg")).width, 0);
        EXPECT_FALSE(fs::exists(dir_ / "run" / "station.sock"));
        fs::remove(dir_ / "photo.jpg");
        fs::remove(dir_ / "registry.reg");
    }
}

}  // namespace
}  // namespace vistaro::e2e
