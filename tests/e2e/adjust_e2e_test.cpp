// The settings pages in the real program, as a person uses them: the station in a real X
// window on the simulated camera, clicked with xdotool, its window read back as screenshots.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "e2e/desktop.h"
#include "resources/flesh_tones_page.h"
#include "resources/main_dialog.h"
#include "ui/property_sheet.h"

namespace vistaro::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kStation = std::string(VISTARO_BINARY_DIR) + "/vistaro";

// A fresh station of camera type 0 shows a 476 x 635 picture, with "&Adjust" right of the
// capture button under it (the main window's layout).
constexpr Rect kPreview{0, 0, 476, 635};
constexpr Point kAdjustButton{476 + 11 + 95 / 2, 635 + 1 + 22 / 2};

// Where a control of the Flesh Tones page is in the sheet's window: the page sits inside the
// tab control's frame. `upper` aims at the upper half (an up-down's up arrow).
Point OnFleshTones(int id, bool upper = false) {
    for (const ControlTemplate& c : kFleshTonesPageTemplate.controls) {
        if (c.id != id) continue;
        const SheetFrame& f = kSheetFrame;
        return {f.margin + f.border + c.rect.x + (upper ? c.rect.width / 2 : 8),
                f.margin + f.tabRow + f.border + c.rect.y + c.rect.height / (upper ? 4 : 2)};
    }
    ADD_FAILURE() << "no control " << id;
    return {};
}

class SettingsPagesOnDesktop : public DesktopTest {
protected:
    void SetUp() override {
        if (Capture("command -v xdotool").empty() || Capture("command -v import").empty())
            GTEST_SKIP() << "xdotool or ImageMagick is not installed";
        DesktopTest::SetUp();
    }
    void TearDown() override {
        station_.reset();
        DesktopTest::TearDown();
    }

    void StartStation() {
        station_ = std::make_unique<Process>(
            std::vector<std::string>{kStation, "--registry", (dir_ / "registry.reg").string(),
                                     "--screenshot", (dir_ / "first.png").string()},
            Environment());
    }
    std::string X(const std::string& command) {
        return Capture("DISPLAY=" + server_->display() + " " + command);
    }
    // The X window with exactly this title, once it is there.
    std::string Window(const std::string& title) {
        std::string id;
        WaitFor(
            [&] {
                id = X("xdotool search --name '^" + title + "$'");
                if (const auto end = id.find('\n'); end != std::string::npos) id.resize(end);
                return !id.empty();
            },
            30s);
        return id;
    }
    void ClickAt(const std::string& window, Point at, int times = 1) {
        X("xdotool mousemove --window " + window + " " + std::to_string(at.x) + " " +
          std::to_string(at.y) + " click --repeat " + std::to_string(times) + " --delay 150 1");
    }
    // How much redder than green the live picture is on screen: the mean of red less green
    // over the picture area of a screenshot of the main window.
    double Redness(const std::string& window) {
        const fs::path shot = dir_ / "shot.png";
        fs::remove(shot);
        X("import -window " + window + " '" + shot.string() + "'");
        QImage image;
        if (!image.load(QString::fromStdString(shot.string()))) return -1000;
        double sum = 0;
        int count = 0;
        for (int y = kPreview.y; y < kPreview.y + kPreview.height && y < image.height(); y += 4)
            for (int x = kPreview.x; x < kPreview.x + kPreview.width && x < image.width(); x += 4) {
                const QRgb pixel = image.pixel(x, y);
                sum += qRed(pixel) - qGreen(pixel);
                ++count;
            }
        return count == 0 ? -1000 : sum / count;
    }

    std::unique_ptr<Process> station_;
};

TEST_F(SettingsPagesOnDesktop, LiveRedTurnsThePreviewRedAndAutoWhiteTurnsItBack) {
    StartStation();
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "first.png"); }, 60s))
        << "no live frame was shown";
    const std::string main = Window("Vistaro");
    ASSERT_FALSE(main.empty());
    const double balanced = Redness(main);
    ASSERT_GT(balanced, -1000) << "no screenshot";

    // "&Adjust" opens the sheet on "Flesh Tones". A fresh station balances automatically, which
    // leaves the live red without arrows until "Manual" holds the balance.
    ClickAt(main, kAdjustButton);
    const std::string sheet = Window("Adjust");
    ASSERT_FALSE(sheet.empty()) << "the Adjust sheet did not open";
    ClickAt(sheet, OnFleshTones(IDC_FT_MANUAL_WHITE));
    ClickAt(sheet, OnFleshTones(IDC_FT_LIVE_RED_SPIN, true), 10);

    double redder = balanced;
    EXPECT_TRUE(WaitFor(
        [&] {
            redder = Redness(main);
            return redder > balanced + 6;
        },
        20s))
        << "balanced " << balanced << ", after ten clicks " << redder;

    ClickAt(sheet, OnFleshTones(IDC_FT_AUTO_WHITE));
    double back = redder;
    EXPECT_TRUE(WaitFor(
        [&] {
            back = Redness(main);
            return std::abs(back - balanced) < 1.5;
        },
        20s))
        << "balanced " << balanced << ", after Auto White " << back;
    EXPECT_TRUE(station_->Running());
}

}  // namespace
}  // namespace vistaro::e2e
