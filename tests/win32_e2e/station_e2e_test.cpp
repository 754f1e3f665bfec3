// vistaro.exe as an operator and a host application meet it on a Windows desktop: under Wine on
// a private Xvfb (scripts/wine-x-run.sh), on the simulated camera, each test with the station's
// registry keys to itself (saved before, put back after) and seen only from outside its
// process, through the probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_status.h"
#include "frontend/win32/clipboard_dib.h"
#include "station/single_copy.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "win32_e2e/station_keys.h"
#include "win32_e2e/station_probe.h"

namespace vistaro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::Code;
using app::ExitStatus;

// The station's main window: what host applications and a second copy look for.
constexpr std::string_view kCaption = "Vistaro";
// Control numbers of the main window's dialog model.
constexpr int kCaptureButton = 1023;  // "&CAPTURE"
constexpr int kAdjustButton = 1044;   // "&Adjust"

// A fresh camera-type-0 station on the simulated camera, which lies on its side: rotation 1,
// crop 476 x 635, so the window is 606 x 695 outside (crop + 130, crop + 60) and, less the
// 3-pixel borders and the 19-pixel caption, 600 x 670 inside, the picture at its top-left.
constexpr Size kCrop{476, 635};
constexpr Size kOuter{606, 695};
constexpr Size kClient{600, 670};
// 96 DPI as the station states it in pixels per metre: 96 x 39.4, truncated.
constexpr int kPixelsPerMeter = 3782;

// Start-up on the simulated camera takes its prescribed waits (about 2.5 s) and Wine's own
// start; on a machine busy with other builds much more.
constexpr auto kStartUp = 90s;

// The build's folder, from $VISTARO_BINARY_DIR as CTest sets it or as compiled in.
fs::path BuildFolder() {
    const char* dir = std::getenv("VISTARO_BINARY_DIR");
    return test::U8Path(dir != nullptr && *dir != '\0' ? dir : VISTARO_BINARY_DIR);
}

fs::path StationProgram() { return BuildFolder() / "vistaro.exe"; }

// Where a person looks at what the tests saw: build/mingw/tests/win32_e2e.
fs::path Keep(std::string_view name) {
    const fs::path folder = BuildFolder() / "tests" / "win32_e2e";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder / name;
}

std::string Describe(const std::vector<probe::TopLevelWindow>& windows) {
    std::ostringstream text;
    for (const probe::TopLevelWindow& w : windows)
        text << "  process " << w.process << (w.visible ? " visible " : " hidden ") << w.className
             << " \"" << w.caption << "\"\n";
    return text.str();
}

// The size a JPEG file states in its frame header (SOFn), as any viewer reads it.
std::optional<Size> JpegSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
    for (std::size_t at = 2; at + 9 <= bytes.size();) {
        if (bytes[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = bytes[at + 1];
        const std::size_t length = (bytes[at + 2] << 8) | bytes[at + 3];
        // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return Size{(bytes[at + 7] << 8) | bytes[at + 8], (bytes[at + 5] << 8) | bytes[at + 6]};
        if (marker == 0xDA) return std::nullopt;  // the scan began without a frame header
        at += 2 + length;
    }
    return std::nullopt;
}

class StationOnWindows : public testing::Test {
protected:
    void SetUp() override {
#ifndef VISTARO_HAVE_STATION
        GTEST_SKIP() << "this build makes no vistaro.exe yet (no `vistaro` target)";
#endif
        ASSERT_TRUE(fs::exists(StationProgram())) << StationProgram() << ": build `vistaro`";
        keys_.emplace();
        ASSERT_TRUE(keys_->ok()) << "the station's keys could not be saved and cleared";
        // A station left by an earlier test would be closed by the next one as a second copy.
        ASSERT_TRUE(probe::WaitForNoWindow(kCaption, 10s)) << "a station is still there:\n"
                                                           << Describe(probe::TopLevelWindows());
    }
    void TearDown() override {
        station_.reset();  // ended, should the test have left it running
        keys_.reset();     // the keys as they were before the test
    }

    // A REG_DWORD of camera type 0's key, as an administrator sets it before the station starts.
    void SetDword(std::string_view name, std::uint32_t value) {
        ASSERT_TRUE(keys_->SetDword(name, value)) << name;
    }
    // A REG_DWORD of camera type 0's key as the station left it; nothing when it is not one.
    std::optional<std::uint32_t> Dword(std::string_view name) { return keys_->Dword(name); }

    // Starts the station; false (and the test failed) when it does not start.
    [[nodiscard]] bool Start(const std::vector<std::string>& arguments) {
        std::string failure;
        station_ = probe::Program::Start(StationProgram(), arguments, failure);
        EXPECT_NE(station_, nullptr) << failure;
        return station_ != nullptr;
    }
    // The station's main window once it is shown; null (and the test failed) when it is not.
    probe::Window WaitForStation() {
        probe::Window window = probe::WaitForWindow(kCaption, kStartUp, station_->id());
        if (window == nullptr) {
            const std::optional<int> exit = station_->WaitExit(0ms);
            ADD_FAILURE() << "no window \"Vistaro\" of the station's process; "
                          << (exit ? "it ended with " + std::to_string(*exit) + ": " +
                                         station_->Output()
                                   : std::string("it still runs"))
                          << "\nthe desktop's windows:\n"
                          << Describe(probe::TopLevelWindows());
        }
        return window;
    }
    // The client area once its picture area shows the camera's picture: thousands of colours,
    // not the black of an empty bitmap. The last capture when it never did (the test failed).
    std::optional<ClipboardImage> WaitForLivePicture(probe::Window window) {
        std::optional<ClipboardImage> shot;
        std::string failure;
        probe::AreaLook look;
        const auto end = std::chrono::steady_clock::now() + kStartUp;
        do {
            shot = probe::CaptureClientArea(window, failure);
            if (!shot) break;
            look = probe::LookAt(*shot, {0, 0, kCrop.width, kCrop.height});
            if (look.colours > 1000 && look.meanGray > 40) return shot;
            std::this_thread::sleep_for(200ms);
        } while (std::chrono::steady_clock::now() < end);
        ADD_FAILURE() << "no live picture in the window: "
                      << (shot ? std::to_string(look.colours) + " colours, mean grey " +
                                     std::to_string(look.meanGray)
                               : failure);
        return shot;
    }

    // A window that paints once, captured when it has: two captures a moment apart agree.
    // Nothing when it never settles within a few seconds.
    static std::optional<ClipboardImage> SettledCapture(probe::Window window) {
        std::string failure;
        std::optional<ClipboardImage> before = probe::CaptureClientArea(window, failure);
        for (int i = 0; i < 20 && before; ++i) {
            std::this_thread::sleep_for(300ms);
            std::optional<ClipboardImage> now = probe::CaptureClientArea(window, failure);
            if (now && now->bgrBottomUp == before->bgrBottomUp) return now;
            before = std::move(now);
        }
        return std::nullopt;
    }

    std::optional<test::HeldStationKeys> keys_;
    std::unique_ptr<probe::Program> station_;
};

TEST_F(StationOnWindows, ShowsTheOneWindowCaptionedVistaroWithTheLivePictureAtTheCropsSize) {
    ASSERT_TRUE(Start({"--device", "sim"}));
    probe::Window window = WaitForStation();
    ASSERT_NE(window, nullptr);

    // Laid out by the crop once it has started up, which the live picture shows.
    const std::optional<ClipboardImage> shot = WaitForLivePicture(window);
    ASSERT_TRUE(shot.has_value());
    EXPECT_TRUE(probe::WriteBmp(Keep("station-window.bmp"), *shot));

    // Host applications and a second copy find the station by this caption: no other window
    // of it, shown or hidden, may carry it.
    const std::vector<probe::TopLevelWindow> windows = probe::TopLevelWindows();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](const probe::TopLevelWindow& w) { return w.caption == kCaption; }),
              1)
        << Describe(windows);
    EXPECT_EQ(probe::ClientSize(window), kClient);
    EXPECT_EQ(probe::OuterRect(window).Extent(), kOuter);
    ASSERT_EQ(shot->width, kClient.width);
    ASSERT_EQ(shot->height, kClient.height);

    // The picture fills the crop from the top-left corner, its left and bottom edges included,
    // and stops there: the column right of it and the row under it are the window's background,
    // as the control column's margin at its right edge is.
    EXPECT_GT(probe::LookAt(*shot, {0, 0, 3, kCrop.height}).colours, 20) << "the left edge";
    EXPECT_GT(probe::LookAt(*shot, {0, kCrop.height - 3, kCrop.width, 3}).colours, 20)
        << "the bottom edge";
    const std::uint32_t background = probe::ColourAt(*shot, {kClient.width - 2, 300});
    const Rect right{kCrop.width, 0, 4, kCrop.height};
    EXPECT_EQ(probe::LookAt(*shot, right).colours, 1) << "right of the picture";
    EXPECT_EQ(probe::ColourAt(*shot, right.TopLeft()), background)
        << std::hex << "right of the picture, 0x" << probe::ColourAt(*shot, right.TopLeft())
        << " where the background is 0x" << background;
    const Rect under{0, kCrop.height, kCrop.width, 1};
    EXPECT_EQ(probe::LookAt(*shot, under).colours, 1) << "under the picture";
    EXPECT_EQ(probe::ColourAt(*shot, under.TopLeft()), background)
        << std::hex << "under the picture, 0x" << probe::ColourAt(*shot, under.TopLeft())
        << " where the background is 0x" << background;
}

TEST_F(StationOnWindows, CaptureWithoutReviewPutsTheCropOnTheClipboardAt96Dpi) {
    SetDword("PreviewCapture", 0);  // "Preview Capture" "No": delivered at once
    ASSERT_TRUE(Start({"--device", "sim"}));
    probe::Window window = WaitForStation();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForLivePicture(window).has_value());
    ASSERT_TRUE(probe::EmptyTheClipboard());

    std::string failure;
    ASSERT_TRUE(probe::Click(window, kCaptureButton, failure)) << failure;
    const std::optional<std::vector<std::uint8_t>> dib = probe::WaitForClipboardDib(60s);
    ASSERT_TRUE(dib.has_value()) << "no CF_DIB on the clipboard";
    const std::optional<probe::DibHeader> header = probe::DibHeaderOf(*dib);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, kCrop.width);
    EXPECT_EQ(header->height, kCrop.height) << "positive: rows bottom-up";
    EXPECT_EQ(header->bitCount, 24);
    EXPECT_EQ(header->compression, 0u) << "BI_RGB";
    EXPECT_EQ(header->xPixelsPerMeter, kPixelsPerMeter);
    EXPECT_EQ(header->yPixelsPerMeter, kPixelsPerMeter);

    const std::optional<ClipboardImage> picture = win32::ImageOfPackedDib(*dib);
    ASSERT_TRUE(picture.has_value()) << "not a whole 24-bit DIB";
    EXPECT_TRUE(probe::WriteBmp(Keep("clipboard-picture.bmp"), *picture));
    const probe::AreaLook look = probe::LookAt(*picture, {0, 0, kCrop.width, kCrop.height});
    EXPECT_GT(look.colours, 1000);
    EXPECT_GT(look.meanGray, 40);
}

TEST_F(StationOnWindows, AdjustOpensTheSheetWithItsFourTabsOnTheFirst) {
    ASSERT_TRUE(Start({"--device", "sim"}));
    probe::Window window = WaitForStation();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForLivePicture(window).has_value());

    std::string failure;
    ASSERT_TRUE(probe::Click(window, kAdjustButton, failure)) << failure;
    probe::Window sheet = probe::WaitForWindow("Adjust", 30s, station_->id());
    ASSERT_NE(sheet, nullptr) << "no window \"Adjust\":\n" << Describe(probe::TopLevelWindows());
    const std::optional<probe::Tabs> tabs = probe::TabsOf(sheet, failure);
    ASSERT_TRUE(tabs.has_value()) << failure;
    EXPECT_EQ(tabs->names,
              (std::vector<std::string>{"Flesh Tones", "Advanced", "Capture Type", "Crop"}));
    EXPECT_EQ(tabs->selected, 0);
    if (const std::optional<ClipboardImage> shot = SettledCapture(sheet)) {
        EXPECT_TRUE(probe::WriteBmp(Keep("adjust-sheet.bmp"), *shot));
    }
}

TEST_F(StationOnWindows, CaptureToWritesTheDefaultCropAsJpegAndEnds) {
    const test::TempDir dir("vistaro-e2e");
    const std::string picture = dir.path() + "\\Foto Anna.jpg";
    ASSERT_TRUE(Start({"--device", "sim", "--capture-to", picture}));
    const std::optional<int> exit = station_->WaitExit(kStartUp);
    ASSERT_TRUE(exit.has_value()) << "still running:\n" << Describe(probe::TopLevelWindows());
    EXPECT_EQ(*exit, Code(ExitStatus::Done)) << station_->Output();
    const std::optional<Size> size = JpegSize(test::U8Path(picture));
    ASSERT_TRUE(size.has_value()) << picture << ": no JPEG with a frame header";
    EXPECT_EQ(*size, kCrop);
}

TEST_F(StationOnWindows, CaptureToWithoutACaptureDeviceEndsWithStatusOneAndNoBoxWaits) {
    // Wine has no capture device: the driver finds none, and the one-picture mode must say so
    // on its way out rather than wait for an operator who is not there.
    const test::TempDir dir("vistaro-e2e");
    const std::string picture = dir.path() + "\\none.jpg";
    ASSERT_TRUE(Start({"--capture-to", picture}));
    const std::optional<int> exit = station_->WaitExit(60s);
    ASSERT_TRUE(exit.has_value()) << "still running after 60 s; its windows:\n"
                                  << Describe(probe::TopLevelWindows(station_->id()));
    EXPECT_EQ(*exit, Code(ExitStatus::NoDevice)) << station_->Output();
    EXPECT_FALSE(fs::exists(test::U8Path(picture)));
}

TEST_F(StationOnWindows, WithoutACaptureDeviceTheOperatorIsToldAndTheStationEndsWithStatusOne) {
    // At the station, the box waits for the operator; its OK ends the start-up.
    ASSERT_TRUE(Start({}));
    const probe::Window box = probe::WaitForWindow("Error 0", kStartUp, station_->id());
    ASSERT_NE(box, nullptr) << "no box \"Error 0\"; the station's windows:\n"
                            << Describe(probe::TopLevelWindows(station_->id()));
    EXPECT_FALSE(station_->WaitExit(1s).has_value()) << "it ended before the box was answered";
    std::string failure;
    ASSERT_TRUE(probe::Click(box, 1, failure)) << failure;  // the box's OK
    const std::optional<int> exit = station_->WaitExit(60s);
    ASSERT_TRUE(exit.has_value()) << "still running 60 s after the box's OK";
    EXPECT_EQ(*exit, Code(ExitStatus::NoDevice)) << station_->Output();
}

TEST_F(StationOnWindows, ASecondCopyClosesTheFirstAsksTheDriverToRestartAndTakesOver) {
    ASSERT_TRUE(keys_->DeleteKey(kDriverKey));
    ASSERT_TRUE(Start({"--device", "sim"}));
    probe::Window window = WaitForStation();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForLivePicture(window).has_value());
    std::unique_ptr<probe::Program> first = std::move(station_);

    ASSERT_TRUE(Start({"--device", "sim"}));
    // The first runs its whole close routine and ends by itself.
    const std::optional<int> exit = first->WaitExit(60s);
    ASSERT_TRUE(exit.has_value()) << "the first station still runs";
    EXPECT_EQ(*exit, Code(ExitStatus::Done)) << first->Output();
    // The second is the station now: the one window captioned "Vistaro", live, and it asked
    // the driver to restart before it took the camera.
    window = WaitForStation();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(keys_->Dword(kRestartDriverValue, kDriverKey), 1u);
    EXPECT_TRUE(WaitForLivePicture(window).has_value());
    EXPECT_FALSE(station_->WaitExit(0ms).has_value());
    EXPECT_TRUE(keys_->DeleteKey(kDriverKey));
}

TEST_F(StationOnWindows, ClosesOnWmCloseAndSavesItsSettings) {
    SetDword("PreviewCapture", 0);
    ASSERT_TRUE(Start({"--device", "sim"}));
    probe::Window window = WaitForStation();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForLivePicture(window).has_value());
    // Where a person dragged it: saved as the frame's top-left corner.
    ASSERT_TRUE(probe::MoveTo(window, {40, 30}));

    ASSERT_TRUE(probe::PostClose(window));
    const std::optional<int> exit = station_->WaitExit(60s);
    ASSERT_TRUE(exit.has_value()) << "still running 60 s after WM_CLOSE:\n"
                                  << Describe(probe::TopLevelWindows(station_->id()));
    EXPECT_EQ(*exit, Code(ExitStatus::Done)) << station_->Output();
    EXPECT_TRUE(probe::WaitForNoWindow(kCaption, 5s));

    // The keys were empty before: what is there now is the station's save.
    EXPECT_EQ(Dword("CropWidth"), 476u);
    EXPECT_EQ(Dword("CropHeight"), 635u);
    EXPECT_EQ(Dword("RotationAngle"), 1u);
    EXPECT_EQ(Dword("PreviewCapture"), 0u);
    EXPECT_EQ(Dword("Left"), 40u);
    EXPECT_EQ(Dword("Top"), 30u);
}

}  // namespace
}  // namespace vistaro
