// The station's window on a desktop with a window manager, which frames it, places it and
// tells it where its frame is only after it is mapped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/desktop.h"

namespace vistaro::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kStation = std::string(VISTARO_BINARY_DIR) + "/vistaro";

// Where the window manager has put a window: the client area's corner on the screen and the
// frame's, from the frame's extents the manager publishes.
struct Placement {
    int clientX = 0, clientY = 0, frameX = 0, frameY = 0;
    bool operator==(const Placement&) const = default;
};

std::ostream& operator<<(std::ostream& out, const std::optional<Placement>& p) {
    if (!p) return out << "(no frame)";
    return out << "client (" << p->clientX << ", " << p->clientY << ") frame (" << p->frameX << ", "
               << p->frameY << ")";
}

class WindowOnDesktop : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped()) return;
        if (Capture("command -v xdotool").empty() || Capture("command -v xwininfo").empty() ||
            Capture("command -v python3").empty())
            GTEST_SKIP() << "xdotool, xwininfo or python3 is not installed";
        StartWindowManager();
    }

    fs::path Hive() const { return dir_ / "registry.reg"; }
    // The settings an operator's earlier session left, as the station reads them at start-up.
    void WriteSettings(const std::string& values, const std::string& key = "Vistaro") {
        std::ofstream(Hive()) << "Windows Registry Editor Version 5.00\n\n"
                                 "[HKEY_CURRENT_USER\\Software\\"
                              << key << "]\n"
                              << values;
    }
    std::string ReadHive() const {
        std::ifstream in(Hive());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::unique_ptr<Process> Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{kStation, "--registry", Hive().string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return std::make_unique<Process>(argv, Environment());
    }

    std::optional<Placement> PlacementOf(const std::string& window) {
        const std::string display = "DISPLAY=" + server_->display();
        const std::string info = Capture(display + " xwininfo -id " + window);
        const std::string extents =
            Capture(display + " xprop -id " + window + " _NET_FRAME_EXTENTS");
        const auto number = [&](const std::string& label) {
            const auto at = info.find(label);
            return at == std::string::npos ? -100000 : std::atoi(info.c_str() + at + label.size());
        };
        int left = 0, right = 0, top = 0, bottom = 0;
        const auto equals = extents.find('=');
        if (equals == std::string::npos ||
            std::sscanf(extents.c_str() + equals + 1, "%d, %d, %d, %d", &left, &right, &top,
                        &bottom) != 4)
            return std::nullopt;
        Placement p;
        p.clientX = number("Absolute upper-left X:");
        p.clientY = number("Absolute upper-left Y:");
        p.frameX = p.clientX - left;
        p.frameY = p.clientY - top;
        return p;
    }
};

// Under a window manager the frame comes on top of the client area: a station that placed the
// client where it saved the frame's corner would creep up by the caption's height each time.
TEST_F(WindowOnDesktop, KeepsItsPlaceOverFiveStartsAndCloses) {
    WriteSettings("\"Top\"=dword:00000064\n\"Left\"=dword:00000064\n");
    std::vector<std::optional<Placement>> seen;
    for (int cycle = 0; cycle < 5; ++cycle) {
        auto station = Start();
        const std::string window = WaitForWindow("Vistaro");
        ASSERT_FALSE(window.empty()) << "cycle " << cycle;
        // The manager has framed the window once it publishes the extents; the station's
        // layout follows its first show at once.
        std::optional<Placement> placed;
        WaitFor([&] { return (placed = PlacementOf(window)).has_value(); }, 10s);
        std::this_thread::sleep_for(1s);
        seen.push_back(PlacementOf(window));
        CloseBox(window);
        ASSERT_EQ(station->WaitExit(60s), 0) << "cycle " << cycle;
        const std::string hive = ReadHive();
        EXPECT_NE(hive.find("\"Top\"=dword:00000064"), std::string::npos)
            << "cycle " << cycle << "\n"
            << hive;
        EXPECT_NE(hive.find("\"Left\"=dword:00000064"), std::string::npos)
            << "cycle " << cycle << "\n"
            << hive;
    }
    // The frame's corner is the stored point, every time.
    ASSERT_TRUE(seen.front().has_value()) << "the window manager framed no window";
    EXPECT_EQ(seen.front()->frameX, 100) << seen.front();
    EXPECT_EQ(seen.front()->frameY, 100) << seen.front();
    for (const auto& p : seen) EXPECT_EQ(p, seen.front()) << p << " against " << seen.front();
}

// The live picture's window is made at the frame's size, before the layout gives it the crop's:
// on a camera-type-1 station (crop 468 x 624 turned, the window 480 x 640) it reaches 15 rows
// into "&CAPTURE", which starts right under the crop. Only the painted picture is its own.
TEST_F(WindowOnDesktop, AClickOnTheTopRowsOfCaptureTakesThePicture) {
    const fs::path picture = dir_ / "picture.jpg";
    WriteSettings("\"JPG File Name\"=\"" + picture.string() +
                      "\"\n\"Capture Type\"=dword:00000001\n\"PreviewCapture\"=dword:00000000\n",
                  "VistaroC");
    auto station = Start({"--sim-model", "62", "--screenshot", (dir_ / "first.png").string()});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "first.png"); }, 60s))
        << "no live frame was shown";
    const std::string window = WaitForWindow("Vistaro");
    ASSERT_FALSE(window.empty());
    // "&CAPTURE" spans rows 625 to 649 under the 624 rows of the picture: its third row.
    Xdo("mousemove --window " + window + " 234 627 click 1");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(picture) && fs::file_size(picture) > 0; }, 30s))
        << "the click on the top rows of \"&CAPTURE\" took no picture";
    EXPECT_TRUE(station->Running());
    CloseBox(window);
    EXPECT_EQ(station->WaitExit(60s), 0);
}

// Started from the menu (its entry announces the start-up), the station tells the launcher that
// it is up as its window shows: the launcher's busy pointer and "starting" entry end there.
TEST_F(WindowOnDesktop, TellsTheLauncherItIsUpWhenItsWindowShows) {
    const fs::path heard = dir_ / "startup-messages.txt";
    const fs::path ready = dir_ / "listening.txt";
    Process listener({"/bin/sh", "-c",
                      "exec python3 '" + std::string(VISTARO_SOURCE_DIR) +
                          "/tests/e2e/startup_messages.py' 60 >'" + heard.string() + "' 2>'" +
                          ready.string() + "'"},
                     Environment());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(ready) && fs::file_size(ready) > 0; }, 10s));
    std::vector<std::string> env = Environment();
    env.push_back("DESKTOP_STARTUP_ID=vistaro-e2e-1_TIME0");
    Process station({kStation, "--registry", Hive().string()}, env);
    const auto told = [&] {
        std::ifstream in(heard);
        for (std::string line; std::getline(in, line);)
            if (line == "remove: ID=vistaro-e2e-1_TIME0") return true;
        return false;
    };
    ASSERT_TRUE(WaitFor(told, 30s)) << "the launcher was never told that the station is up";
    const std::string window = WaitForWindow("Vistaro");
    ASSERT_FALSE(window.empty());
    CloseBox(window);
    EXPECT_EQ(station.WaitExit(60s), 0);
}

}  // namespace
}  // namespace vistaro::e2e
