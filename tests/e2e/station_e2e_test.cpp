// The real station program in a real X window, on the simulated camera.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "e2e/desktop.h"

namespace vistaro::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kStation = std::string(VISTARO_BINARY_DIR) + "/vistaro";
const std::string kSettingsTool = std::string(VISTARO_BINARY_DIR) + "/tools/vistaro-settings";
const std::string kHostTool = std::string(VISTARO_BINARY_DIR) + "/tools/vistaro-host";

class StationOnDesktop : public DesktopTest {
protected:
    // The station with its own hive and socket, as every test here runs it.
    std::unique_ptr<Process> Start(const std::string& screenshot,
                                   std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{kStation, "--registry", (dir_ / "registry.reg").string(),
                                      "--screenshot", (dir_ / screenshot).string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return std::make_unique<Process>(argv, Environment());
    }
    bool WaitForFile(const std::string& name) {
        return WaitFor([&] { return fs::exists(dir_ / name) && fs::file_size(dir_ / name) > 0; },
                       60s);
    }
    std::string ReadFile(const std::string& name) {
        std::ifstream in(dir_ / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // vistaro-host talking to this test's station; its exit code.
    std::unique_ptr<Process> HostProcess(std::vector<std::string> args) {
        args.insert(args.begin(), kHostTool);
        return std::make_unique<Process>(
            args,
            std::vector<std::string>{"VISTARO_SOCKET=" + (dir_ / "run" / "station.sock").string()});
    }
    int Host(std::vector<std::string> args) {
        return HostProcess(std::move(args))->WaitExit(30s).value_or(-1);
    }
    // The settings password, set as an administrator does before the station starts.
    void SetPassword(const std::string& password) {
        Process set({"/bin/sh", "-c",
                     "echo '" + password + "' | '" + kSettingsTool + "' --registry '" +
                         (dir_ / "registry.reg").string() + "' password set --stdin"},
                    {"VISTARO_SOCKET=" + (dir_ / "run" / "station.sock").string()});
        ASSERT_EQ(set.WaitExit(30s), 0);
    }
    // "&Adjust" in the main window of a fresh camera-type-0 station: (487, 636), 95 x 22.
    void PressAdjust(const std::string& station) {
        Xdo("mousemove --window " + station + " 534 647 click 1");
    }
};

TEST_F(StationOnDesktop, ShowsTheLivePictureWhereTheLayoutPutsIt) {
    auto station = Start("first.png", {"--log", (dir_ / "station.log").string()});
    ASSERT_TRUE(WaitForFile("first.png")) << "no live frame was shown";
    QImage shot;
    ASSERT_TRUE(WaitFor(
        [&] { return shot.load(QString::fromStdString((dir_ / "first.png").string())); }, 5s));

    // A fresh camera-type-0 station: crop 476 x 635 turned, window 606 x 695 outside, so the
    // client area is 600 x 670.
    EXPECT_EQ(shot.width(), 600);
    EXPECT_EQ(shot.height(), 670);

    // The picture area shows the camera's frame: varied, not the black of an empty bitmap.
    long sum = 0;
    int distinct = 0;
    QRgb previous = 0;
    for (int y = 0; y < 635; y += 5)
        for (int x = 0; x < 476; x += 5) {
            const QRgb pixel = shot.pixel(x, y);
            sum += qGray(pixel);
            distinct += pixel != previous;
            previous = pixel;
        }
    EXPECT_GT(sum / (96 * 127), 40) << "the live picture is dark";
    EXPECT_GT(distinct, 1000) << "the live picture is flat";

    // Right of the picture is the control column: window background, not picture.
    const QColor column = shot.pixelColor(598, 5);
    EXPECT_EQ(shot.pixelColor(598, 300), column);
    // Under the picture runs the capture button, the full picture width.
    const QColor button = shot.pixelColor(238, 648);
    EXPECT_GT(button.lightness(), 150);
    EXPECT_NE(button, shot.pixelColor(238, 600));

    EXPECT_TRUE(station->Running());
    // The log says how long the operator waited, and how much of it the camera prescribed.
    const std::regex shown(
        "info start: first live frame shown [0-9]+ ms after start-up, [0-9]+ ms of them the "
        "camera's prescribed waits\n");
    EXPECT_TRUE(WaitFor([&] { return std::regex_search(ReadFile("station.log"), shown); }, 5s))
        << ReadFile("station.log");
}

// A held key on a real X server with its auto-repeat on: the server sends a release and a press
// for every repeat, and a station that heard them as a key let go and pressed again would stop
// and start the lens several times a second.
TEST_F(StationOnDesktop, AHeldKeyIsOneKeyDownOnARealXServer) {
    if (Capture("command -v xdotool").empty() || Capture("command -v xset").empty())
        GTEST_SKIP() << "xdotool or xset is not installed";
    Capture("DISPLAY=" + server_->display() + " xset r on r rate 300 30 && echo ok");
    ASSERT_NE(Capture("DISPLAY=" + server_->display() + " xset q").find("auto repeat:  on"),
              std::string::npos)
        << "the X server's auto-repeat is off";
    const fs::path requests = dir_ / "requests.log";
    auto station = Start("first.png", {"--sim-log", requests.string()});
    ASSERT_TRUE(WaitForFile("first.png")) << "no live frame was shown";
    const std::string window = WaitForWindow("Vistaro");
    ASSERT_FALSE(window.empty());
    Xdo("windowfocus " + window);
    ASSERT_TRUE(WaitForFocus(window));

    // The codes written to the head's command register by what `keys` does, a shell line of
    // xdotool and sleep on this test's display.
    std::size_t seen = 0;
    const auto commandsOf = [&](const std::string& keys) {
        seen = ReadFile(requests.filename().string()).size();
        Capture("export DISPLAY=" + server_->display() + "; " + keys);
        ::usleep(400'000);  // the station hears the last release
        std::istringstream lines(ReadFile(requests.filename().string()).substr(seen));
        std::vector<std::uint32_t> codes;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string time, op;
            std::uint32_t reg = 0, value = 0;
            if (fields >> time >> op >> reg >> value && op == "wr" && reg == 7)
                codes.push_back(value);
        }
        return codes;
    };
    constexpr std::uint32_t kZoomStop = 3, kZoomInSlow = 21, kZoomInMedium = 1, kUpStep = 161;
    const auto zoomIn = [](std::uint32_t code) { return code == 1 || code == 21 || code == 23; };

    const auto held = commandsOf("xdotool keydown KP_Add; sleep 1.5; xdotool keyup KP_Add");
    ASSERT_EQ(held.size(), 2u) << "one zoom and one stop for one hold";
    EXPECT_TRUE(zoomIn(held[0])) << held[0];
    EXPECT_EQ(held[1], kZoomStop);

    EXPECT_EQ(commandsOf("xdotool keydown Up; sleep 1.5; xdotool keyup Up"),
              std::vector<std::uint32_t>(4, kUpStep));

    const auto shifted = commandsOf(
        "xdotool keydown KP_Add; sleep 0.6; xdotool keydown Shift_L; sleep 0.6; "
        "xdotool keyup Shift_L; sleep 0.6; xdotool keyup KP_Add");
    ASSERT_EQ(shifted.size(), 4u);
    EXPECT_TRUE(zoomIn(shifted[0])) << shifted[0];
    EXPECT_EQ(shifted[1], kZoomInSlow);
    EXPECT_EQ(shifted[2], kZoomInMedium);
    EXPECT_EQ(shifted[3], kZoomStop);
    EXPECT_TRUE(station->Running());
}

TEST_F(StationOnDesktop, ASecondCopyClosesTheFirstAndTakesOver) {
    auto first = Start("first.png");
    ASSERT_TRUE(WaitForFile("first.png"));

    auto second = Start("second.png");
    // The first copy runs its close routine and ends by itself.
    const std::optional<int> exit = first->WaitExit(60s);
    ASSERT_TRUE(exit.has_value()) << "the first copy did not close";
    EXPECT_EQ(*exit, 0);
    ASSERT_TRUE(WaitForFile("second.png")) << "the second copy did not come up";
    EXPECT_TRUE(second->Running());

    const std::string hive = ReadFile("registry.reg");
    const auto key = hive.find("[HKEY_CURRENT_USER\\Software\\Tarrow Corvel Zoom UM]");
    ASSERT_NE(key, std::string::npos) << hive;
    EXPECT_NE(hive.find("\"RestartDriver\"=dword:00000001", key), std::string::npos) << hive;
    // The first copy's settings reached the hive before the second loaded them.
    EXPECT_NE(hive.find("[HKEY_CURRENT_USER\\Software\\Vistaro]"), std::string::npos);
}

// Beside the operator's running station a one-picture run closes nothing: it names the station
// it found, says how to take the picture from it, and ends with its own status, having written
// neither a picture nor the settings. A station that has no display to show its window on
// leaves it alone too. The running station goes on serving its hosts.
TEST_F(StationOnDesktop, AOnePictureRunOrAStationWithoutADisplayLeavesARunningStationRunning) {
    auto first = Start("first.png");
    ASSERT_TRUE(WaitForFile("first.png"));
    const std::string hive = ReadFile("registry.reg");
    const fs::path socket = dir_ / "run" / "station.sock";

    // The program on this test's desktop and socket, with its standard error in a file.
    const auto run = [&](const std::vector<std::string>& args, std::vector<std::string> env) {
        std::string command =
            "exec '" + kStation + "' --registry '" + (dir_ / "registry.reg").string() + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " 2>'" + (dir_ / "stderr.txt").string() + "' >/dev/null";
        std::vector<std::string> environment = Environment();
        environment.insert(environment.end(), env.begin(), env.end());
        Process process({"/bin/sh", "-c", command}, environment);
        const int exit = process.WaitExit(60s).value_or(-1);
        return std::make_pair(exit, ReadFile("stderr.txt"));
    };

    const fs::path photo = dir_ / "photo.jpg";
    const auto [exit, errors] = run({"--capture-to", photo.string()}, {});
    EXPECT_EQ(exit, 8) << errors;
    EXPECT_NE(errors.find("vistaro: the station running on " + socket.string() + " (process " +
                          std::to_string(first->pid()) +
                          ") stays running; this one-picture run takes no picture beside it\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("vistaro-host capture --out FILE"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(photo));
    EXPECT_EQ(ReadFile("registry.reg"), hive) << "the settings are the running station's";

    const auto [noDisplay, why] = run({}, {"DISPLAY=" + UnreachableDisplay()});
    EXPECT_EQ(noDisplay, 6) << why;
    EXPECT_TRUE(fs::exists(socket)) << "the running station's socket stays";

    ASSERT_TRUE(first->Running()) << "the operator's station was closed";
    Process host({kHostTool, "capture", "--out", photo.string()}, Environment());
    EXPECT_EQ(host.WaitExit(60s), 0);
    EXPECT_GT(fs::file_size(photo), 0u);
    EXPECT_TRUE(first->Running());
}

TEST_F(StationOnDesktop, AdjustOpensTheSheetLeftOfTheWindowBehindThePassword) {
    if (Capture("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    // Without a password the sheet opens at once.
    {
        auto station = Start("first.png");
        ASSERT_TRUE(WaitForFile("first.png"));
        const std::string window = WaitForWindow("Vistaro");
        ASSERT_FALSE(window.empty());
        PressAdjust(window);
        const std::string sheet = WaitForWindow("Adjust");
        ASSERT_FALSE(sheet.empty()) << "no sheet";
        // Left of the main window, both at its top; the main window made room for it.
        const Geometry main = GeometryOf(window);
        const Geometry adjust = GeometryOf(sheet);
        EXPECT_LE(adjust.x + adjust.width, main.x);
        EXPECT_GE(adjust.x, 0);
        EXPECT_EQ(adjust.y, main.y);
        EXPECT_TRUE(station->Running());
    }
    fs::remove(dir_ / "first.png");

    // With one, only the right password typed into the real dialog opens it.
    SetPassword("secret");
    auto station = Start("first.png");
    ASSERT_TRUE(WaitForFile("first.png"));
    const std::string window = WaitForWindow("Vistaro");
    ASSERT_FALSE(window.empty());
    struct Attempt {
        const char* typed;
        const char* key;
        bool opens;
    };
    const Attempt attempts[] = {
        {"nope", "Return", false}, {"secret", "Escape", false}, {"secret", "Return", true}};
    for (const Attempt& a : attempts) {
        PressAdjust(window);
        const std::string dialog = WaitForWindow("Dialog");
        ASSERT_FALSE(dialog.empty()) << "no password dialog";
        EXPECT_TRUE(WaitForFocus(dialog)) << "the password dialog never got the focus";
        Xdo(std::string("type --delay 20 ") + a.typed);
        Xdo(std::string("key ") + a.key);
        EXPECT_TRUE(WaitFor([&] { return FindWindow("Dialog").empty(); }, 30s)) << a.typed;
        if (a.opens) {
            const std::string sheet = WaitForWindow("Adjust");
            ASSERT_FALSE(sheet.empty()) << "no sheet";
            EXPECT_LE(GeometryOf(sheet).x + GeometryOf(sheet).width, GeometryOf(window).x);
        } else {
            ::usleep(1'000'000);
            EXPECT_TRUE(FindWindow("Adjust").empty()) << a.typed << " " << a.key;
        }
    }
    EXPECT_TRUE(station->Running());
}

TEST_F(StationOnDesktop, TheSheetsCloseBoxClosesItAndAHiddenStationRunsOn) {
    if (Capture("command -v xdotool").empty() || Capture("command -v python3").empty())
        GTEST_SKIP() << "xdotool or python3 is not installed";
    SetPassword("secret");
    auto station = Start("first.png");
    ASSERT_TRUE(WaitForFile("first.png"));
    const std::string window = WaitForWindow("Vistaro");
    ASSERT_FALSE(window.empty());
    const auto answer = [&](const char* typed, const char* key) {
        const std::string dialog = WaitForWindow("Dialog");
        ASSERT_FALSE(dialog.empty()) << "no password dialog";
        EXPECT_TRUE(WaitForFocus(dialog)) << "the password dialog never got the focus";
        Xdo(std::string("type --delay 20 ") + typed);
        Xdo(std::string("key ") + key);
    };
    // Opened and closed again and again: every opening has new pages, every closing lets go
    // of them.
    for (int round = 0; round < 3; ++round) {
        PressAdjust(window);
        answer("secret", "Return");
        const std::string sheet = WaitForWindow("Adjust");
        ASSERT_FALSE(sheet.empty()) << round;
        CloseBox(sheet);
        EXPECT_TRUE(WaitFor([&] { return FindWindow("Adjust").empty(); }, 30s)) << round;
    }

    // Hidden by its host, the station runs on when the last window it shows goes: the password
    // dialog cancelled, the sheet closed, a message box closed. The host's "Adjust" is answered
    // after the dialog.
    ASSERT_EQ(Host({"hide"}), 0);
    for (const char* key : {"Escape", "Return"}) {
        auto press = HostProcess({"press", "adjust"});
        answer("secret", key);
        EXPECT_EQ(press->WaitExit(30s), 0) << key;
        if (std::string(key) == "Return") {
            const std::string sheet = WaitForWindow("Adjust");
            ASSERT_FALSE(sheet.empty());
            CloseBox(sheet);
            EXPECT_TRUE(WaitFor([&] { return FindWindow("Adjust").empty(); }, 30s));
        }
        ::usleep(1'000'000);
        ASSERT_TRUE(station->Running()) << key;
    }
    // So does a message box closed by its close box ("Auto White Adjust" shows one first).
    auto press = HostProcess({"press", "1206"});
    const std::string box = WaitForWindow("Accurate White Balance");
    ASSERT_FALSE(box.empty()) << "no message box";
    CloseBox(box);
    EXPECT_EQ(press->WaitExit(30s), 0);
    ::usleep(1'000'000);
    EXPECT_TRUE(station->Running());

    ASSERT_EQ(Host({"show"}), 0);
    // The main window's close box runs the close routine, which ends the station.
    CloseBox(window);
    EXPECT_EQ(station->WaitExit(60s), 0);
}

TEST_F(StationOnDesktop, ACropChosenOnTheSheetLaysOutTheWindowAndIsSaved) {
    if (Capture("command -v xdotool").empty() || Capture("command -v python3").empty())
        GTEST_SKIP() << "xdotool or python3 is not installed";
    auto station = Start("first.png");
    ASSERT_TRUE(WaitForFile("first.png"));
    const std::string window = WaitForWindow("Vistaro");
    ASSERT_FALSE(window.empty());
    // A fresh camera-type-0 station: 476 x 635 turned, a client area of 600 x 670.
    EXPECT_EQ(GeometryOf(window).width, 600);
    EXPECT_EQ(GeometryOf(window).height, 670);
    PressAdjust(window);
    const std::string sheet = WaitForWindow("Adjust");
    ASSERT_FALSE(sheet.empty()) << "no sheet";

    // "Crop" is the fourth tab: the wheel over the row of tabs moves one tab a notch.
    for (int notch = 0; notch < 3; ++notch) {
        Xdo("mousemove --window " + sheet + " 30 18 click 5");
        ::usleep(200'000);
    }
    ::usleep(300'000);
    // "4/5" on the page: the page sits at (11, 32) in the sheet, the button at (162, 52) on it.
    Xdo("mousemove --window " + sheet + " 183 93 click 1");
    // 472 x 590: the window's client area follows at once.
    EXPECT_TRUE(WaitFor([&] { return GeometryOf(window).width == 596; }, 30s));
    EXPECT_EQ(GeometryOf(window).height, 625);

    CloseBox(window);
    ASSERT_EQ(station->WaitExit(60s), 0);
    const std::string hive = ReadFile("registry.reg");
    EXPECT_NE(hive.find("\"CropWidth\"=dword:000001d8"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"CropHeight\"=dword:0000024e"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"CropSelect\"=dword:00000001"), std::string::npos) << hive;
}

TEST_F(StationOnDesktop, BadOptionsAreRefusedWithUsage) {
    Process bad({kStation, "--sim-faults", "nosuchfault"}, {"DISPLAY=" + server_->display()});
    EXPECT_EQ(bad.WaitExit(30s), 64);
    Process unknown({kStation, "--frobnicate"}, {"DISPLAY=" + server_->display()});
    EXPECT_EQ(unknown.WaitExit(30s), 64);
}

}  // namespace
}  // namespace vistaro::e2e

namespace vistaro::e2e {
namespace {

// The guides' two colours (framing/framing_guides.h), as the screenshot shows them.
bool IsGuide(QRgb pixel) {
    const QRgb rgb = pixel & 0xFFFFFFu;
    return rgb == 0x3CD25Au || rgb == 0xFFB020u;
}

// The framing guides switched on from the window's own menu, as an operator does: drawn over the
// live picture (the advice in it), saved at once, the caption unchanged.
TEST_F(StationOnDesktop, TheFramingGuidesComeOnFromTheWindowsMenu) {
    if (Capture("command -v xdotool").empty() || Capture("command -v import").empty())
        GTEST_SKIP() << "xdotool or ImageMagick is not installed";
    auto station = Start("first.png", {"--log", (dir_ / "station.log").string()});
    ASSERT_TRUE(WaitForFile("first.png")) << "no live frame was shown";
    if (ReadFile("station.log").find("framing guides and framing offered") == std::string::npos)
        GTEST_SKIP() << "this build finds no faces: " << ReadFile("station.log");
    const std::string window = WaitForWindow("Vistaro");
    ASSERT_FALSE(window.empty());
    const auto guidePixels = [&](const std::string& name) {
        const fs::path file = dir_ / name;
        Capture("DISPLAY=" + server_->display() + " import -window " + window + " '" +
                file.string() + "'");
        QImage shot;
        if (!shot.load(QString::fromStdString(file.string()))) return -1;
        int count = 0;
        for (int y = 0; y < std::min(shot.height(), 635); ++y)
            for (int x = 0; x < std::min(shot.width(), 476); ++x)
                count += IsGuide(shot.pixel(x, y));
        return count;
    };
    EXPECT_EQ(guidePixels("before.png"), 0);

    // The menu of the window (the right button over it), its second item.
    Xdo("mousemove --window " + window + " 300 300 click 3");
    std::this_thread::sleep_for(500ms);
    Xdo("key Down Down Return");
    EXPECT_TRUE(WaitFor([&] { return guidePixels("guides.png") > 500; }, 10s))
        << "no guides drawn over the live picture";
    EXPECT_EQ(FindWindow("Vistaro"), window);  // hosts still find it by its caption
    EXPECT_TRUE(WaitFor(
        [&] {
            return ReadFile("registry.reg").find("\"FramingGuides\"=dword:00000001") !=
                   std::string::npos;
        },
        5s))
        << ReadFile("registry.reg");
    CloseBox(window);
    EXPECT_EQ(station->WaitExit(30s), 0);
}

}  // namespace
}  // namespace vistaro::e2e
