// The "Capture Type" page in the real station's Adjust sheet, under a private Xvfb: a person
// chooses "BMP", "User File Name" and a folder through the desktop's file dialog, types a factor
// the setting does not take and closes the sheet; the station's settings hold the choices once
// it has closed.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/desktop.h"
#include "station/pages/adjust_pages.h"

namespace vistaro::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kStation = std::string(VISTARO_BINARY_DIR) + "/vistaro";
const std::string kHostTool = std::string(VISTARO_BINARY_DIR) + "/tools/vistaro-host";

// Where the page's controls are in the sheet's window: the page area starts 11 pixels in from
// the left and 32 down (the sheet's margin, tab row and border), then the page's own layout.
constexpr int kPageX = 11;
constexpr int kPageY = 32;
struct Spot {
    int x, y;
};
constexpr Spot kBmpRadio{kPageX + 27, kPageY + 81};
constexpr Spot kUserFileNameRadio{kPageX + 172, kPageY + 59};
constexpr Spot kSelectPathButton{kPageX + 222, kPageY + 89};
constexpr Spot kCompressionFactor{kPageX + 45, kPageY + 124};
constexpr Spot kFirstTab{30, 18};

// The tab of the page among the pages the station's sheet holds.
int CaptureTypeTab() {
    int index = 0;
    for (const AdjustPage& page : kAdjustPages) {
        if (page.make == nullptr) continue;
        if (page.tab == "Capture Type") return index;
        ++index;
    }
    return -1;
}

class CaptureTypeOnDesktop : public DesktopTest {
protected:
    void SetUp() override {
        if (Capture("command -v xdotool").empty() || Capture("command -v import").empty())
            GTEST_SKIP() << "xdotool or ImageMagick is not installed";
        DesktopTest::SetUp();
    }
    std::unique_ptr<Process> StartStation() {
        return std::make_unique<Process>(
            std::vector<std::string>{kStation, "--registry", (dir_ / "registry.reg").string(),
                                     "--screenshot", (dir_ / "up.png").string()},
            Environment());
    }
    // vistaro-host to its end; its exit status.
    int Host(std::vector<std::string> args) {
        args.insert(args.begin(), kHostTool);
        Process host(std::move(args), Environment());
        return host.WaitExit(60s).value_or(-1);
    }
    void ClickAt(const std::string& window, Spot spot) {
        Xdo("mousemove --window " + window + " " + std::to_string(spot.x) + " " +
            std::to_string(spot.y) + " click 1");
        ::usleep(300'000);
    }
    // What the screen shows of `window` (or of the whole screen for "root").
    QImage Shot(const std::string& window, const std::string& name) {
        const fs::path file = dir_ / name;
        Capture("DISPLAY=" + server_->display() + " import -window " + window + " '" +
                file.string() + "'");
        QImage image;
        image.load(QString::fromStdString(file.string()));
        return image;
    }
    std::string ReadFile(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(CaptureTypeOnDesktop, TheChoicesOfThePageReachTheSettings) {
    const int tab = CaptureTypeTab();
    ASSERT_GE(tab, 0) << "the page is not on the sheet";
    fs::create_directories(dir_ / "photos");
    auto station = StartStation();
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "up.png"); }, 60s))
        << "the station did not come up";

    ASSERT_EQ(Host({"press", "adjust"}), 0);
    const std::string sheet = WaitForWindow("Adjust");
    ASSERT_FALSE(sheet.empty()) << "no sheet";
    // The sheet opens on its first tab; the wheel over the tabs moves one tab a notch.
    for (int i = 0; i < tab; ++i) {
        Xdo("mousemove --window " + sheet + " " + std::to_string(kFirstTab.x) + " " +
            std::to_string(kFirstTab.y) + " click 5");
        ::usleep(200'000);
    }
    ::usleep(300'000);
    const QImage before = Shot(sheet, "before.png");
    ASSERT_FALSE(before.isNull());

    ClickAt(sheet, kBmpRadio);
    ClickAt(sheet, kUserFileNameRadio);
    const QImage chosen = Shot(sheet, "chosen.png");
    ASSERT_EQ(chosen.size(), before.size());
    EXPECT_NE(chosen, before) << "the radio buttons did not take the clicks";

    ClickAt(sheet, kSelectPathButton);
    const std::string dialog = WaitForWindow("Save As");
    ASSERT_FALSE(dialog.empty()) << "no file dialog";
    // In front of the topmost sheet: where the two overlap the screen shows the dialog.
    ::usleep(500'000);
    const Geometry at = GeometryOf(sheet);
    const Geometry box = GeometryOf(dialog);
    const QImage screen = Shot("root", "screen.png");
    ASSERT_FALSE(screen.isNull());
    int overlap = 0, differ = 0;
    for (int y = 0; y < at.height; ++y)
        for (int x = 0; x < at.width; ++x) {
            const int sx = at.x + x, sy = at.y + y;
            if (sx < box.x || sx >= box.x + box.width || sy < box.y || sy >= box.y + box.height)
                continue;
            ++overlap;
            differ += screen.pixel(sx, sy) != chosen.pixel(x, y);
        }
    ASSERT_GT(overlap, at.width * at.height / 4) << "the dialog does not cover the sheet";
    EXPECT_GT(differ, overlap / 2) << "the file dialog opened behind the sheet";

    // The suggested name is selected in the name field: typing replaces it.
    Xdo("mousemove --window " + dialog + " 20 20");
    Xdo("type --delay 20 '" + (dir_ / "photos" / "x.BMP").string() + "'");
    Xdo("key Return");
    EXPECT_TRUE(WaitFor([&] { return FindWindow("Save As").empty(); }, 30s));

    // "30" is taken; "300" brings the range message, answered with Enter, and is not.
    Xdo("mousemove --window " + sheet + " " + std::to_string(kCompressionFactor.x) + " " +
        std::to_string(kCompressionFactor.y) + " click --repeat 2 1");
    Xdo("key ctrl+a");
    // The box is titled as the station's other boxes, "Vistaro", as the station window is.
    const std::string mainWindow = FindWindow("Vistaro");
    const auto messageBox = [&] {
        std::istringstream found(Xdo("search --onlyvisible --name '^Vistaro$'"));
        for (std::string window; std::getline(found, window);)
            if (window != mainWindow) return window;
        return std::string();
    };
    Xdo("type --delay 100 300");
    std::string message;
    WaitFor([&] { return !(message = messageBox()).empty(); }, 30s);
    ASSERT_FALSE(message.empty()) << "no range message";
    EXPECT_TRUE(FindWindow("Capture Type").empty()) << "a box titled with the page's name";
    // A key sent before the box has the focus would go to the sheet.
    WaitForFocus(message);
    Xdo("key Return");
    EXPECT_TRUE(WaitFor([&] { return messageBox().empty(); }, 30s));
    // The sheet's close box: the page writes back without a message.
    CloseBox(sheet);
    EXPECT_TRUE(WaitFor([&] { return FindWindow("Adjust").empty(); }, 30s)) << "the sheet stays";
    ::usleep(1'000'000);
    EXPECT_TRUE(messageBox().empty()) << "a message as the sheet went";

    ASSERT_EQ(Host({"close"}), 0);
    ASSERT_EQ(station->WaitExit(30s), 0);
    const std::string hive = ReadFile(dir_ / "registry.reg");
    EXPECT_NE(hive.find("\"Capture Type\"=dword:00000002"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"Save File Type\"=dword:00000001"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"Compression Factor\"=dword:0000001e"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"Path\"=\"" + (dir_ / "photos").string() + "/\""), std::string::npos)
        << hive;
    EXPECT_TRUE(fs::is_empty(dir_ / "photos")) << "the file dialog wrote nothing";
}

}  // namespace
}  // namespace vistaro::e2e
