// The station's window worked from the keyboard alone, on a desktop with a window manager: Tab
// and Shift+Tab through the controls, the arrows within a radio group, Space on the focused
// button, the mnemonics, Enter for "&CAPTURE" and Shift+F10 for the window's menu.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/desktop.h"

namespace vistaro::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kStation = std::string(VISTARO_BINARY_DIR) + "/vistaro";

class KeyboardOnDesktop : public DesktopTest {
protected:
    void SetUp() override {
        if (Capture("command -v xdotool").empty() || Capture("command -v import").empty())
            GTEST_SKIP() << "xdotool or ImageMagick is not installed";
        DesktopTest::SetUp();
    }
    std::string ReadFile(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Keys as xdotool names them, typed into the focused window, with time for each to act.
    void Keys(const std::string& keys) {
        Xdo("key --delay 120 " + keys);
        std::this_thread::sleep_for(400ms);
    }
    // The visible windows captioned exactly `title`.
    int WindowsTitled(const std::string& title) {
        std::istringstream ids(Xdo("search --onlyvisible --name '^" + title + "$'"));
        int count = 0;
        for (std::string id; ids >> id;) ++count;
        return count;
    }
    void Shot(const std::string& window, const std::string& name) {
        Capture("DISPLAY=" + server_->display() + " import -window " + window + " '" +
                (dir_ / name).string() + "'");
    }
};

TEST_F(KeyboardOnDesktop, TabSpaceArrowsMnemonicsAndEnterWorkAsInADialog) {
    StartWindowManager();
    // Pictures go to a JPG file of this test's, under the fixed name.
    const fs::path picture = dir_ / "keys.JPG";
    {
        std::ofstream hive(dir_ / "registry.reg");
        hive << "Windows Registry Editor Version 5.00\n\n"
             << "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
             << "\"Capture Type\"=dword:00000001\n"
             << "\"JPG File Name\"=\"" << picture.string() << "\"\n";
    }
    Process station({kStation, "--registry", (dir_ / "registry.reg").string(), "--screenshot",
                     (dir_ / "up.png").string()},
                    Environment());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "up.png"); }, 60s))
        << "the station did not come up";
    const std::string window = WaitForWindow("Vistaro");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForFocus(window));

    // The Up arrow's release takes the keyboard from every control; from there Tab goes through
    // "ZOOMIN", "ZOOM OUT", "IRIS", "DARKER", the flash pair and the preview pair (each at its
    // checked button, "Yes" on a fresh station). Left there chooses "No".
    Keys("Up Tab Tab Tab Tab Tab Tab Left");
    // Choosing takes the keyboard from every control again: Tab goes on from the start, past
    // "No" now, "&CAPTURE", to "&Adjust", and Space presses it.
    Keys("Tab Tab Tab Tab Tab Tab Tab Tab");
    Shot(window, "adjust-focused.png");
    ASSERT_TRUE(FindWindow("Adjust").empty());
    Keys("space");
    std::string sheet = WaitForWindow("Adjust");
    ASSERT_FALSE(sheet.empty()) << "Space did not press \"&Adjust\"";
    CloseBox(sheet);
    ASSERT_TRUE(WaitFor([&] { return FindWindow("Adjust").empty(); }, 30s));
    Xdo("windowactivate " + window);
    ASSERT_TRUE(WaitForFocus(window));

    // Enter presses "&CAPTURE" wherever the focus is ("&Adjust" still has it), and without the
    // review the picture is delivered at once.
    ASSERT_FALSE(fs::exists(picture));
    Keys("Return");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(picture) && fs::file_size(picture) > 0; }, 30s))
        << "Enter took no picture";

    // Alt and a control's mnemonic press it.
    Keys("alt+a");
    sheet = WaitForWindow("Adjust");
    ASSERT_FALSE(sheet.empty()) << "Alt+A did not press \"&Adjust\"";
    CloseBox(sheet);
    ASSERT_TRUE(WaitFor([&] { return FindWindow("Adjust").empty(); }, 30s));
    Xdo("windowactivate " + window);
    ASSERT_TRUE(WaitForFocus(window));

    // Shift+F10 opens the window's menu; its first item is "About Vistaro".
    Keys("shift+F10");
    Keys("Down Return");
    EXPECT_TRUE(WaitFor([&] { return WindowsTitled("Vistaro") == 2; }, 10s))
        << "no About box from the window's menu";
    Keys("Escape");
    EXPECT_TRUE(WaitFor([&] { return WindowsTitled("Vistaro") == 1; }, 10s));

    CloseBox(window);
    ASSERT_EQ(station.WaitExit(60s), 0);
    // The choice made with the arrow was saved.
    const std::string hive = ReadFile(dir_ / "registry.reg");
    EXPECT_NE(hive.find("\"PreviewCapture\"=dword:00000000"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"FlashCapture\"=dword:00000000"), std::string::npos) << hive;
}

}  // namespace
}  // namespace vistaro::e2e
