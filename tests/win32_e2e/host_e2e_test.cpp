// Host applications at vistaro.exe on a Windows desktop, by window messages: the integrator's
// guide's C example host (docs/examples/host_win32.c) and vistaro-host.exe, under Wine on a
// private Xvfb (scripts/wine-x-run.sh), on the simulated camera, each test with the station's
// registry keys to itself. The hosts are the built programs, run as an integrator runs them.
#include "platform/win32/windows_api.h"
// (a block of its own, kept after it)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/exit_status.h"
#include "platform/win32/system_error_text.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/win32_handle.h"
#include "win32_e2e/station_keys.h"
#include "win32_e2e/station_probe.h"

namespace vistaro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::Code;
using app::ExitStatus;

constexpr std::string_view kCaption = "Vistaro";
// The simulated camera's picture: the crop of a fresh camera-type-0 station at 96 DPI, which
// the station states as 96 x 39.4 pixels per metre, truncated.
constexpr Size kCrop{476, 635};
constexpr int kPixelsPerMeter = 3782;
// Start-up on the simulated camera takes its prescribed waits (about 2.5 s) and Wine's own
// start; on a machine busy with other builds much more.
constexpr auto kStartUp = 90s;
// What a host waits for each answer: far beyond any, so that only a hang ends a run.
constexpr std::string_view kToolTimeout = "60";

fs::path StationProgram() { return test::BuiltProgram(".", "vistaro"); }
fs::path HostTool() { return test::BuiltProgram("tools", "vistaro-host"); }
fs::path ExampleHost() { return test::BuiltProgram("docs/examples", "host_win32"); }

// Text as a person reads it: the C runtime writes line ends as CR LF.
std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// Polls `condition` every 50 ms until it holds or `timeout` has passed; its last answer.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::vector<std::uint8_t> FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a JPEG file states of itself, as any viewer reads it: the size in its frame header
// (SOFn) and the density of its JFIF header.
struct JpegLook {
    Size size;
    int densityUnit = -1;  // 1: dots per inch
    int xDensity = 0;
    int yDensity = 0;
};
std::optional<JpegLook> LookAtJpeg(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
    JpegLook look;
    for (std::size_t at = 2; at + 9 <= bytes.size();) {
        if (bytes[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = bytes[at + 1];
        const std::size_t length = (bytes[at + 2] << 8) | bytes[at + 3];
        const std::uint8_t* body = bytes.data() + at + 4;
        if (marker == 0xE0 && length >= 16 && at + 2 + length <= bytes.size() &&
            std::string_view(reinterpret_cast<const char*>(body), 5) ==
                std::string_view("JFIF", 5)) {
            look.densityUnit = body[7];
            look.xDensity = (body[8] << 8) | body[9];
            look.yDensity = (body[10] << 8) | body[11];
        }
        // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            look.size = {(body[3] << 8) | body[4], (body[1] << 8) | body[2]};
            return look;
        }
        if (marker == 0xDA) return std::nullopt;  // the scan began without a frame header
        at += 2 + length;
    }
    return std::nullopt;
}

// A program left running while the test goes on, as a person leaves a host running in a
// console: its standard output and error go to files in `folder`, read whenever the test looks
// (each look opens the file anew, so the program's own position in it stays where it was), and
// its standard input is a pipe the test types into. Ended when the object goes while it still
// runs, so a test that fails half way leaves nothing behind.
class ConsoleProgram {
public:
    static std::unique_ptr<ConsoleProgram> Start(const fs::path& program,
                                                 const std::vector<std::string>& arguments,
                                                 const std::string& folder, std::string& failure) {
        static int started = 0;
        const std::string name = folder + "\\program" + std::to_string(++started);
        std::unique_ptr<ConsoleProgram> self(new ConsoleProgram(name + ".out", name + ".err"));
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE reading = nullptr;
        HANDLE writing = nullptr;
        if (!::CreatePipe(&reading, &writing, &inherit, 0)) {
            failure = "CreatePipe: " + SystemErrorText(::GetLastError());
            return nullptr;
        }
        const test::Handle input(reading);
        self->input_ = test::Handle(writing);
        // The test's end of the pipe stays the test's: the program sees the input end when the
        // test closes it.
        ::SetHandleInformation(writing, HANDLE_FLAG_INHERIT, 0);
        const auto output = [&inherit](const std::string& file) {
            return test::Handle(::CreateFileW(Widen(file).c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        };
        const test::Handle out = output(self->outFile_);
        const test::Handle err = output(self->errFile_);
        if (!out.ok() || !err.ok()) {
            failure = "creating the output files: " + SystemErrorText(::GetLastError());
            return nullptr;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.get();
        startup.hStdOutput = out.get();
        startup.hStdError = err.get();
        std::wstring line = Widen(test::WindowsCommandLine(program, arguments));  // written to
        PROCESS_INFORMATION process{};
        if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                              CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
            failure =
                "starting " + Narrow(program.wstring()) + ": " + SystemErrorText(::GetLastError());
            return nullptr;
        }
        const test::Handle thread(process.hThread);
        self->process_ = test::Handle(process.hProcess);
        return self;
    }
    ~ConsoleProgram() {
        if (!WaitExit(0ms)) {
            // Fails only for a program that has ended already, which the wait then sees.
            static_cast<void>(::TerminateProcess(process_.get(), 1));
            static_cast<void>(WaitExit(10s));  // a killed program answers at once
        }
    }
    ConsoleProgram(const ConsoleProgram&) = delete;
    ConsoleProgram& operator=(const ConsoleProgram&) = delete;

    // Types `text` into the program's standard input.
    [[nodiscard]] bool Type(std::string_view text) {
        DWORD written = 0;
        return ::WriteFile(input_.get(), text.data(), static_cast<DWORD>(text.size()), &written,
                           nullptr) &&
               written == text.size();
    }
    // What it has written so far, line ends as "\n".
    std::string Out() const { return Read(outFile_); }
    std::string Err() const { return Read(errFile_); }

    // Its exit status once it has ended, waiting up to `timeout`; nothing while it still runs.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout) {
        if (exit_ || !process_.ok()) return exit_;
        if (::WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) !=
            WAIT_OBJECT_0)
            return std::nullopt;
        DWORD status = 0;
        if (::GetExitCodeProcess(process_.get(), &status)) exit_ = static_cast<int>(status);
        return exit_;
    }

private:
    ConsoleProgram(std::string outFile, std::string errFile)
        : outFile_(std::move(outFile)), errFile_(std::move(errFile)) {}

    static std::string Read(const std::string& file) {
        const test::Handle reading(::CreateFileW(Widen(file).c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!reading.ok()) return "";
        return WithoutCarriageReturns(test::ReadFromStart(reading.get()));
    }

    std::string outFile_;
    std::string errFile_;
    test::Handle process_;
    test::Handle input_;
    std::optional<int> exit_;
};

// A window captioned "Vistaro" whose thread reads no messages: a station that hangs.
class HungStation {
public:
    HungStation() {
        release_ = test::Handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_ = std::thread([this] {
            static const ATOM kClass = [] {
                WNDCLASSEXW type{};
                type.cbSize = sizeof type;
                type.lpfnWndProc = &::DefWindowProcW;
                type.hInstance = ::GetModuleHandleW(nullptr);
                type.lpszClassName = L"VistaroHungStation";
                return ::RegisterClassExW(&type);
            }();
            (void)kClass;  // registered once per process; the class name is what counts
            window_ =
                ::CreateWindowExW(0, L"VistaroHungStation", L"Vistaro", WS_OVERLAPPEDWINDOW, 10, 10,
                                  200, 100, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
            made_ = true;
            // Hangs: what is sent to the window waits until the test is over.
            ::WaitForSingleObject(release_.get(), INFINITE);
            ::DestroyWindow(window_);
        });
        while (!made_) std::this_thread::sleep_for(1ms);
    }
    ~HungStation() {
        ::SetEvent(release_.get());
        thread_.join();
    }
    HungStation(const HungStation&) = delete;
    HungStation& operator=(const HungStation&) = delete;

    bool ok() const { return window_ != nullptr; }

private:
    test::Handle release_;
    std::thread thread_;
    std::atomic<bool> made_{false};
    HWND window_ = nullptr;
};

class HostsOnWindows : public testing::Test {
protected:
    void SetUp() override {
#ifndef VISTARO_HAVE_STATION
        GTEST_SKIP() << "this build makes no vistaro.exe yet (no `vistaro` target)";
#endif
        for (const fs::path& program : {StationProgram(), HostTool(), ExampleHost()})
            ASSERT_TRUE(fs::exists(program)) << program << ": build it";
        ASSERT_TRUE(keys_.ok()) << "the station's keys could not be saved and cleared";
        // A station left by an earlier test would answer this test's hosts.
        ASSERT_TRUE(probe::WaitForNoWindow(kCaption, 10s)) << "a station is still there";
    }

    // The station on the simulated camera, delivering at once ("Preview Capture" "No"), once
    // its live picture shows; null (and the test failed) when it does not come up.
    probe::Window StartStation() {
        EXPECT_TRUE(keys_.SetDword("PreviewCapture", 0));
        std::string failure;
        station_ = probe::Program::Start(StationProgram(), {"--device", "sim"}, failure);
        if (station_ == nullptr) {
            ADD_FAILURE() << failure;
            return nullptr;
        }
        probe::Window window = probe::WaitForWindow(kCaption, kStartUp, station_->id());
        if (window == nullptr) {
            ADD_FAILURE() << "no window \"Vistaro\"; the station "
                          << (station_->WaitExit(0ms) ? "ended: " + station_->Output()
                                                      : std::string("still runs"));
            return nullptr;
        }
        // Started up once the picture area shows the camera: thousands of colours.
        const bool live = WaitFor(
            [&] {
                const std::optional<ClipboardImage> shot =
                    probe::CaptureClientArea(window, failure);
                return shot &&
                       probe::LookAt(*shot, {0, 0, kCrop.width, kCrop.height}).colours > 1000;
            },
            kStartUp);
        if (!live) {
            ADD_FAILURE() << "no live picture in the station's window";
            return nullptr;
        }
        return window;
    }

    // vistaro-host run to its end, its line ends as "\n".
    static test::ProgramRun Host(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--timeout", std::string(kToolTimeout)});
        test::ProgramRun run = test::RunProgram(HostTool(), arguments);
        run.out = WithoutCarriageReturns(run.out);
        run.err = WithoutCarriageReturns(run.err);
        return run;
    }

    test::HeldStationKeys keys_;  // put back after the station has gone
    std::unique_ptr<probe::Program> station_;
    test::TempDir dir_{"vistaro-host-e2e"};
};

TEST_F(HostsOnWindows, TheGuidesExampleHostTakesAPictureHidesShowsAndClosesTheStation) {
    // A file as the target: the host's registration makes it the clipboard.
    ASSERT_TRUE(keys_.SetDword("Capture Type", 1));
    const probe::Window window = StartStation();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(probe::EmptyTheClipboard());

    std::string failure;
    std::unique_ptr<ConsoleProgram> host =
        ConsoleProgram::Start(ExampleHost(), {}, dir_.path(), failure);
    ASSERT_NE(host, nullptr) << failure;
    const auto says = [&](std::string_view line) {
        return WaitFor(
                   [&] {
                       return host->Out().find(line) != std::string::npos || host->WaitExit(0ms);
                   },
                   60s) &&
               host->Out().find(line) != std::string::npos;
    };

    // Its answer to WM_HOSTHIDE came: the window is hidden and the settings are saved, the
    // clipboard their target.
    ASSERT_TRUE(says("hidden; press Enter")) << host->Out() << host->Err();
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_EQ(keys_.Dword("Capture Type"), 0u);
    ASSERT_TRUE(host->Type("\n"));
    ASSERT_TRUE(says("shown; press Enter")) << host->Out() << host->Err();
    EXPECT_TRUE(::IsWindowVisible(window));
    ASSERT_TRUE(host->Type("\n"));

    ASSERT_EQ(host->WaitExit(60s), 0) << host->Out() << host->Err();
    EXPECT_EQ(host->Out(),
              "registered\n"
              "1324 WM_PICTUREREADY\n"
              "picture 476 x 635, 3782 x 3782 pixels per metre, 24 bits\n"
              "hidden; press Enter to show the station again\n"
              "shown; press Enter to close the station\n"
              "1325 WM_STATIONCLOSED\n"
              "closed\n");
    EXPECT_EQ(host->Err(), "");
    EXPECT_EQ(station_->WaitExit(60s), Code(ExitStatus::Done)) << station_->Output();
}

TEST_F(HostsOnWindows, VistaroHostCapturesIntoJpegAndBmpFilesWithTheResolution) {
    ASSERT_NE(StartStation(), nullptr);
    // A folder and a name as an operator's: neither survives the ANSI code page.
    const std::string folder = dir_.path() + "\\Фото Анна 写真";
    ASSERT_TRUE(fs::create_directory(test::U8Path(folder)));
    const std::string jpeg = folder + "\\Müller.jpg";
    const std::string bmp = folder + "\\Müller.BMP";

    for (const std::string& file : {jpeg, bmp}) {
        SCOPED_TRACE(file);
        const test::ProgramRun run = Host({"capture", "--out", file});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
    const std::optional<JpegLook> look = LookAtJpeg(FileBytes(test::U8Path(jpeg)));
    ASSERT_TRUE(look.has_value()) << jpeg << ": no JPEG with a frame header";
    EXPECT_EQ(look->size, kCrop);
    EXPECT_EQ(look->densityUnit, 1) << "dots per inch";
    EXPECT_EQ(look->xDensity, 96);
    EXPECT_EQ(look->yDensity, 96);

    const std::vector<std::uint8_t> bitmap = FileBytes(test::U8Path(bmp));
    ASSERT_GT(bitmap.size(), 14u);
    EXPECT_EQ(bitmap[0], 'B');
    EXPECT_EQ(bitmap[1], 'M');
    const std::optional<probe::DibHeader> header =
        probe::DibHeaderOf(std::vector<std::uint8_t>(bitmap.begin() + 14, bitmap.end()));
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, kCrop.width);
    EXPECT_EQ(header->height, kCrop.height);
    EXPECT_EQ(header->bitCount, 24);
    EXPECT_EQ(header->xPixelsPerMeter, kPixelsPerMeter);
    EXPECT_EQ(header->yPixelsPerMeter, kPixelsPerMeter);
    // Renamed into place when complete: nothing else is left beside them.
    EXPECT_EQ(test::FilesIn(folder), (std::vector<std::string>{"Müller.BMP", "Müller.jpg"}));
}

TEST_F(HostsOnWindows, VistaroHostRegisteredHearsThePictureAndTheCloseWhileOthersDriveTheWindow) {
    const probe::Window window = StartStation();
    ASSERT_NE(window, nullptr);
    std::string failure;
    std::unique_ptr<ConsoleProgram> registered =
        ConsoleProgram::Start(HostTool(), {"register"}, dir_.path(), failure);
    ASSERT_NE(registered, nullptr) << failure;
    ASSERT_TRUE(WaitFor(
        [&] {
            return registered->Err().find("waiting for its notifications") != std::string::npos;
        },
        60s))
        << registered->Err();
    EXPECT_EQ(
        registered->Err().rfind("vistaro-host: registered with the station (its window 0x", 0), 0u)
        << registered->Err();

    // Each command ends with the station's answer, its effect done by then.
    test::ProgramRun run = Host({"hide"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(::IsWindowVisible(window));
    run = Host({"show"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(::IsWindowVisible(window));
    // A press does not register: the picture's notice goes to the registered host.
    run = Host({"press", "capture"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(WaitFor([&] { return registered->Out() == "1324 WM_PICTUREREADY\n"; }, 10s))
        << registered->Out();
    run = Host({"close"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(station_->WaitExit(60s), Code(ExitStatus::Done)) << station_->Output();

    // The station's window is gone, and with it the registration.
    EXPECT_EQ(registered->WaitExit(10s), 0) << registered->Err();
    EXPECT_EQ(registered->Out(), "1324 WM_PICTUREREADY\n1325 WM_STATIONCLOSED\n");
}

TEST_F(HostsOnWindows, WithoutAStationTheHostsSaySoAndAPngFileIsRefusedBeforeLooking) {
    constexpr std::string_view kNoStation =
        "vistaro-host: the station is not running (no window captioned \"Vistaro\")";
    struct Case {
        fs::path program;
        std::vector<std::string> arguments;
        int status;
        std::string problem;  // the first line on standard error
    };
    const std::string png = dir_.path() + "\\face.png";
    const Case cases[] = {
        {HostTool(), {"hide"}, 1, std::string(kNoStation)},
        {HostTool(), {"register"}, 1, std::string(kNoStation)},
        {HostTool(), {"capture", "--out", dir_.path() + "\\face.jpg"}, 1, std::string(kNoStation)},
        {HostTool(),
         {"capture", "--out", png},
         64,
         "vistaro-host: --out " + png +
             ": PNG files are not written here; the file must end in .bmp, .jpg or .jpeg"},
        {ExampleHost(), {}, 1, "no station is running (no window \"Vistaro\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::U8Text(c.program.filename()) + " " +
                     (c.arguments.empty() ? "" : c.arguments[0]));
        const test::ProgramRun run = test::RunProgram(c.program, c.arguments);
        EXPECT_EQ(run.status, c.status);
        const std::string err = WithoutCarriageReturns(run.err);
        EXPECT_EQ(err.substr(0, err.find('\n')), c.problem);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(test::FilesIn(dir_.path()).empty());
}

TEST_F(HostsOnWindows, VistaroHostGivesUpOnAStationWindowThatDoesNotAnswer) {
    const HungStation hung;
    ASSERT_TRUE(hung.ok());
    struct Case {
        std::vector<std::string> arguments;
        const char* problem;
    };
    const Case cases[] = {
        {{"hide"}, "the station did not answer WM_HOSTHIDE within 300 ms"},
        {{"register"}, "the station did not answer the registration (WM_HOSTREGISTER) within"},
        {{"press", "capture"},
         "the station did not answer the press of Capture (WM_COMMAND 1023) within 300 ms"},
        {{"close"}, "the station did not close within 300 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        std::vector<std::string> arguments{"--timeout", "0.3"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const test::ProgramRun run = test::RunProgram(HostTool(), arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(std::string("vistaro-host: ") + c.problem, 0), 0u) << run.err;
    }
}

}  // namespace
}  // namespace vistaro
