// The station in a user's home, under a private Xvfb: pictures go into the folder the desktop's
// user-dirs.dirs names (made by the first picture), and a station started without --log, as
// from the desktop's menu, leaves its record in the XDG state folder, host hides included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/desktop.h"

namespace vistaro::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kStation = std::string(VISTARO_BINARY_DIR) + "/vistaro";
const std::string kHostTool = std::string(VISTARO_BINARY_DIR) + "/tools/vistaro-host";

class StationInAHome : public DesktopTest {
protected:
    fs::path Home() const { return dir_ / "home"; }
    fs::path LogFile() const { return Home() / ".local" / "state" / "vistaro" / "vistaro.log"; }

    // The station as the desktop's menu starts it: no --log. Up once its first frame is shown.
    std::unique_ptr<Process> Start() {
        auto station = std::make_unique<Process>(
            std::vector<std::string>{kStation, "--registry", (dir_ / "registry.reg").string(),
                                     "--screenshot", (dir_ / "up.png").string()},
            Environment());
        EXPECT_TRUE(WaitFor([&] { return fs::exists(dir_ / "up.png"); }, 60s))
            << "the station did not come up";
        return station;
    }
    int Host(std::vector<std::string> args) {
        args.insert(args.begin(), kHostTool);
        Process host(std::move(args), Environment());
        return host.WaitExit(60s).value_or(-1);
    }
    static void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(StationInAHome, PicturesGoIntoTheDesktopsPicturesFolderAndTheLogSaysSo) {
    if (Capture("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    // The desktop's own list of its folders, as xdg-user-dirs writes it in a German session;
    // the settings name no file, so the default one in that folder is the target.
    Write(Home() / ".config" / "user-dirs.dirs",
          "# This file is written by xdg-user-dirs-update\n"
          "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
          "XDG_PICTURES_DIR=\"$HOME/Bilder Anna\"\n");
    Write(dir_ / "registry.reg",
          "Windows Registry Editor Version 5.00\n\n"
          "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
          "\"Capture Type\"=dword:00000001\n"
          "\"PreviewCapture\"=dword:00000000\n"
          "\"FlashCapture\"=dword:00000000\n");
    const fs::path pictures = Home() / "Bilder Anna";
    const fs::path picture = pictures / "Vistaro.JPG";

    auto station = Start();
    const std::string window = WaitForWindow("Vistaro");
    ASSERT_FALSE(window.empty());
    EXPECT_FALSE(fs::exists(pictures)) << "made before any picture was saved";
    // "&CAPTURE", under the live picture of a fresh camera-type-0 station.
    Xdo("mousemove --window " + window + " 238 648 click 1");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(picture) && fs::file_size(picture) > 1000; }, 30s))
        << "no picture in " << pictures;
    CloseBox(window);
    EXPECT_EQ(station->WaitExit(30s), 0);

    const std::string log = Read(LogFile());
    EXPECT_THAT(log, HasSubstr(" info picture save: made the pictures folder " + pictures.string() +
                               "/\n"));
    EXPECT_THAT(log, HasSubstr(" info picture delivered: JPG file " + picture.string() + ", "));
    EXPECT_THAT(log, HasSubstr(" info settings save: saved under Software\\Vistaro in " +
                               (dir_ / "registry.reg").string() + "\n"));
    EXPECT_THAT(log, Not(HasSubstr(" debug ")));
    EXPECT_EQ(fs::status(LogFile().parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(Home() / "Pictures"));
}

// A host's hide and show stop the stream on purpose: the record has the host's steps and no
// camera failure, however long the station stays hidden.
TEST_F(StationInAHome, AHostsHideAndShowAreRecordedAsSuchAndNoCameraFailure) {
    auto station = Start();
    ASSERT_EQ(Host({"hide"}), 0);
    ::usleep(2'000'000);
    ASSERT_EQ(Host({"show"}), 0);
    ::usleep(1'500'000);
    ASSERT_EQ(Host({"close"}), 0);
    EXPECT_EQ(station->WaitExit(30s), 0);

    const std::string log = Read(LogFile());
    EXPECT_THAT(log, HasSubstr(" hid the station\n"));
    EXPECT_THAT(log, HasSubstr(" showed the station\n"));
    EXPECT_THAT(log, HasSubstr(" closed the station\n"));
    EXPECT_THAT(log, Not(HasSubstr("CamGrabFrame")));
    EXPECT_THAT(log, Not(HasSubstr(" warning live view")));
}

}  // namespace
}  // namespace vistaro::e2e
