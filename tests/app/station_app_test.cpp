// The station program as a whole on this system's own ports (MakeStationPlatform: POSIX here,
// Win32 under Wine), run by a small front end of the test's own: one picture taken on the
// simulated camera and delivered to a file, and a start without a capture device.
//
// The settings are kept in memory, so that a run never touches the user's own settings (on
// Windows the real registry); every other port is the system's.
#include "app/station_app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "app/box_caption.h"
#include "app/options.h"
#include "resources/main_dialog.h"
#include "support/temp_dir.h"
#include "testing/fake_toolkit.h"
#include "testing/memory_registry.h"
#include "testing/virtual_clock.h"

namespace vistaro::app {
namespace {

using test::TempDir;
using test::U8Path;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The system's set with the settings in memory.
class PlatformWithSettingsInMemory final : public StationPlatform {
public:
    explicit PlatformWithSettingsInMemory(MemoryRegistry*& settings)
        : system_(MakeStationPlatform()), settings_(settings) {}

    std::string_view name() const override { return system_->name(); }
    FileLog& log() override { return system_->log(); }
    StationClock& clock() override { return system_->clock(); }
    std::unique_ptr<Registry> OpenSettings(const std::string&, std::string& where) override {
        where = "memory";
        auto registry = std::make_unique<MemoryRegistry>();
        settings_ = registry.get();
        return registry;
    }
    std::vector<std::string> SettingsFiles() override { return {}; }
    std::unique_ptr<DeviceIo> OpenDriver() override { return system_->OpenDriver(); }
    // No other station is closed and no host reaches this one: the test must not close a
    // station that runs on the machine. A test may script a station found running.
    TakeOverResult TakeOver(RunningCopy running, const std::function<void()>&) override {
        if (takeOver_ == nullptr) return {};
        takeOver_->asked.push_back(running);
        TakeOverResult result;
        result.status = takeOver_->found;
        result.detail = takeOver_->detail;
        return result;
    }
    // What the take-over finds, and what it was asked; the test's, as the platform goes with
    // the station.
    struct TakeOverScript {
        TakeOverResult::Status found = TakeOverResult::Status::Only;
        std::string detail;
        std::vector<RunningCopy> asked;
    };
    PlatformWithSettingsInMemory(MemoryRegistry*& settings, TakeOverScript& takeOver)
        : PlatformWithSettingsInMemory(settings) {
        takeOver_ = &takeOver;
    }
    std::string PicturesFolder() override { return system_->PicturesFolder(); }
    std::string DefaultLogFile(std::string& error) override {
        return system_->DefaultLogFile(error);
    }
    std::unique_ptr<CloseRequests> HearCloseRequests() override {
        return system_->HearCloseRequests();
    }

private:
    std::unique_ptr<StationPlatform> system_;
    MemoryRegistry*& settings_;
    TakeOverScript* takeOver_ = nullptr;
};

// The folder where the system keeps the log of a station started without one named
// ($XDG_STATE_HOME, %LOCALAPPDATA% on Windows): a folder of this test program's own for its whole
// run, so that no test writes into the user's.
#ifdef _WIN32
constexpr const char* kStateVariable = "LOCALAPPDATA";
constexpr const char* kLogUnderState = "/Vistaro/vistaro.log";
#else
constexpr const char* kStateVariable = "XDG_STATE_HOME";
constexpr const char* kLogUnderState = "/vistaro/vistaro.log";
#endif
class PrivateStateFolder final : public ::testing::Environment {
public:
    static const std::string& Path() { return folder_->path(); }
    void SetUp() override {
        folder_ = std::make_unique<TempDir>("vistaro-state");
#ifdef _WIN32
        ::_putenv_s(kStateVariable, folder_->path().c_str());
#else
        ::setenv(kStateVariable, folder_->path().c_str(), 1);
#endif
    }
    void TearDown() override { folder_.reset(); }

private:
    static inline std::unique_ptr<TempDir> folder_;
};
[[maybe_unused]] ::testing::Environment* const kPrivateState =
    ::testing::AddGlobalTestEnvironment(new PrivateStateFolder);

// A front end without a window: the scripted desktop for the toolkit, whose timers run on
// virtual time beside the real clock of the platform, and an event loop of posted calls and
// repeated ones on real time, until the main window ends.
class LoopFrontEnd final : public FrontEnd {
public:
    Toolkit& toolkit() override { return toolkit_; }
    FakeToolkit& desktop() { return toolkit_; }

    void Present(Dialog& main, const CDisplayWindow&, std::vector<SystemMenuItem> menu) override {
        main_ = &main;
        menu_ = menu;
        if (openAboutFirst) Post(std::move(menu.front().command));
    }
    // The system menu's items, as the station gave them.
    std::vector<SystemMenuItem> menu_;
    // The operator opens the About box before the start-up runs.
    bool openAboutFirst = false;
    void WhenReady(Waitable, std::function<void()>) override {}
    void RouteWindowMessages(
        std::function<std::optional<std::int64_t>(const WindowMessage&)>) override {}
    void Post(std::function<void()> task) override { posted_.push_back(std::move(task)); }
    void Every(Millis period, std::function<bool()> tick) override {
        repeated_.push_back({period, Now() + period, std::move(tick)});
    }
    void AfterFirstLivePaint(std::function<void()>) override {}
    void BeforeExitProcess(std::function<void()>) override {}
    void Withdraw() override {
        posted_.clear();
        repeated_.clear();
    }

    int RunEventLoop() override {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (main_ == nullptr || !toolkit_.EndedWith(*main_)) {
            if (std::chrono::steady_clock::now() > giveUp) {
                ADD_FAILURE() << "the station did not end within 60 s";
                return -1;
            }
            std::vector<std::function<void()>> posted;
            posted.swap(posted_);
            for (auto& task : posted) task();
            for (std::size_t i = 0; i < repeated_.size(); ++i) {
                if (Now() < repeated_[i].due) continue;
                const bool again = repeated_[i].tick();
                if (i >= repeated_.size()) break;  // withdrawn meanwhile
                repeated_[i].due = Now() + repeated_[i].period;
                if (!again) repeated_.erase(repeated_.begin() + static_cast<std::ptrdiff_t>(i--));
            }
            toolkit_.RunFor(Millis(25));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 0;
    }

private:
    struct Repeated {
        Millis period;
        Millis due;
        std::function<bool()> tick;
    };
    static Millis Now() {
        return std::chrono::duration_cast<Millis>(
            std::chrono::steady_clock::now().time_since_epoch());
    }

    VirtualClock virtualTime_;
    FakeToolkit toolkit_{virtualTime_};
    Dialog* main_ = nullptr;
    std::vector<std::function<void()>> posted_;
    std::vector<Repeated> repeated_;
};

Options Parsed(std::vector<std::string> args) {
    const ParseResult parsed = ParseOptions(args, [](std::string_view) { return std::string(); });
    EXPECT_TRUE(parsed.options) << parsed.problem;
    return parsed.options.value_or(Options{});
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(U8Path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StationProgram, TakesOnePictureOnTheSimulatedCameraIntoAFolderNamedInAnyScript) {
    TempDir dir;
    const std::string folder = dir.path() + "/Фото Анна 写真";
    std::filesystem::create_directories(U8Path(folder));
    const std::string picture = folder + "/Анна.jpg";
    const std::string log = folder + "/station.log";
    const Options options =
        Parsed({"--device", "sim", "--capture-to", picture, "--log", log, "--sim-mount", "upright",
                "--sim-log", folder + "/requests.log"});

    MemoryRegistry* settings = nullptr;
    auto prepared =
        Station::Prepare(options, std::make_unique<PlatformWithSettingsInMemory>(settings));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Station>>(prepared));
    LoopFrontEnd frontEnd;
    const int status = std::get<std::unique_ptr<Station>>(prepared)->Run(frontEnd);

    EXPECT_EQ(status, Code(ExitStatus::Done));
    // The start-up's busy pointer reached the desktop, and went.
    EXPECT_FALSE(frontEnd.desktop().BusyChanges().empty());
    EXPECT_FALSE(frontEnd.desktop().Busy());
    const std::vector<std::uint8_t> jpeg = ReadBytes(picture);
    ASSERT_GE(jpeg.size(), 1000u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    // The close routine saved the settings, with the operator's own capture type kept.
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->Dword("Software\\Vistaro", "Capture Type"),
              std::optional<std::uint32_t>(0));
    // Both logs went through the file port into the same folder.
    const std::vector<std::uint8_t> logged = ReadBytes(log);
    EXPECT_THAT(std::string(logged.begin(), logged.end()), HasSubstr("info one picture: 0 done: "));
    EXPECT_FALSE(ReadBytes(folder + "/requests.log").empty());
}

// Started without --log (from the desktop's menu), the station keeps its record in the user's
// state folder, from info up: what it delivered is there, and the folder is the user's alone.
TEST(StationProgram, WithoutALogNamedTheRecordIsInTheUsersStateFolder) {
    TempDir dir;
    const std::string picture = dir.path() + "/one.jpg";
    const std::string logFile = PrivateStateFolder::Path() + kLogUnderState;
    std::error_code ignored;
    std::filesystem::remove_all(U8Path(PrivateStateFolder::Path() + "/vistaro"), ignored);
    std::filesystem::remove_all(U8Path(PrivateStateFolder::Path() + "/Vistaro"), ignored);
    const Options options = Parsed({"--device", "sim", "--capture-to", picture});
    ASSERT_TRUE(options.defaultLog);

    MemoryRegistry* settings = nullptr;
    auto prepared =
        Station::Prepare(options, std::make_unique<PlatformWithSettingsInMemory>(settings));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Station>>(prepared));
    LoopFrontEnd frontEnd;
    EXPECT_EQ(std::get<std::unique_ptr<Station>>(prepared)->Run(frontEnd), Code(ExitStatus::Done));
    prepared = ExitStatus::Done;  // the station and its log go

    const std::vector<std::uint8_t> bytes = ReadBytes(logFile);
    const std::string logged(bytes.begin(), bytes.end());
    EXPECT_THAT(logged, HasSubstr(" info start: device sim, settings memory\n"));
    EXPECT_THAT(logged, HasSubstr(" info picture delivered: JPG file " + picture + ", "));
    EXPECT_THAT(logged, HasSubstr(" info settings save: saved under Software\\Vistaro in memory"));
    EXPECT_THAT(logged, ::testing::Not(HasSubstr(" debug ")));
#ifndef _WIN32
    const auto folder = std::filesystem::status(U8Path(PrivateStateFolder::Path() + "/vistaro"));
    EXPECT_EQ(folder.permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
#endif
}

TEST(StationProgram, FilesThatCannotBeOpenedAreBadOptions) {
    TempDir dir;
    const std::string missing = dir.path() + "/missing/x";
    for (const char* option : {"--log", "--sim-log", "--sim-scene"}) {
        SCOPED_TRACE(option);
        MemoryRegistry* settings = nullptr;
        auto prepared = Station::Prepare(Parsed({"--device", "sim", option, missing}),
                                         std::make_unique<PlatformWithSettingsInMemory>(settings));
        ASSERT_TRUE(std::holds_alternative<ExitStatus>(prepared));
        EXPECT_EQ(std::get<ExitStatus>(prepared), ExitStatus::Usage);
    }
}

// The station closes a running one; one picture asks to leave it, and when one runs it ends
// there with its own status and says how to take the picture from it: nothing opened, nothing
// saved.
TEST(StationProgram, OnePictureLeavesARunningStationAloneAndEndsWithItsStatus) {
    using Script = PlatformWithSettingsInMemory::TakeOverScript;
    TempDir dir;
    MemoryRegistry* settings = nullptr;
    {
        Script station;
        auto prepared =
            Station::Prepare(Parsed({"--device", "sim"}),
                             std::make_unique<PlatformWithSettingsInMemory>(settings, station));
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Station>>(prepared));
        EXPECT_EQ(station.asked, std::vector<RunningCopy>{RunningCopy::Close});
    }
    Script onePicture{TakeOverResult::Status::OtherRuns,
                      "the station running on /run/station.sock (process 41)",
                      {}};
    ::testing::internal::CaptureStderr();
    auto prepared =
        Station::Prepare(Parsed({"--device", "sim", "--capture-to", dir.path() + "/x.jpg"}),
                         std::make_unique<PlatformWithSettingsInMemory>(settings, onePicture));
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(std::holds_alternative<ExitStatus>(prepared));
    EXPECT_EQ(std::get<ExitStatus>(prepared), ExitStatus::StationRuns);
    EXPECT_EQ(onePicture.asked, std::vector<RunningCopy>{RunningCopy::Leave});
    EXPECT_EQ(errors,
              "vistaro: the station running on /run/station.sock (process 41) stays running; "
              "this one-picture run takes no picture beside it\n"
              "vistaro: take the picture from it as a host does: vistaro-host capture --out "
              "FILE\n");
    EXPECT_FALSE(std::filesystem::exists(U8Path(dir.path() + "/x.jpg")));
}

// On Linux no driver exists, on Windows (under Wine) the driver finds no device: either way the
// start-up says so as for an unplugged camera, and the station ends with its status.
TEST(StationProgram, WithoutACaptureDeviceTheStartUpSaysSoAndEnds) {
    Options options;
    options.device = std::string(kDriverDevice);
    MemoryRegistry* settings = nullptr;
    auto prepared =
        Station::Prepare(options, std::make_unique<PlatformWithSettingsInMemory>(settings));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Station>>(prepared));
    LoopFrontEnd frontEnd;
    try {
        std::get<std::unique_ptr<Station>>(prepared)->Run(frontEnd);
        ADD_FAILURE() << "the station ran without a device";
    } catch (const ProcessExit& exit) {
        EXPECT_EQ(exit.code, Code(ExitStatus::NoDevice));
    }
    ASSERT_EQ(frontEnd.desktop().MessageBoxes().size(), 1u);
    EXPECT_EQ(frontEnd.desktop().MessageBoxes()[0].text, "Failure to start device");
}

// Nobody answers a box in the one-picture mode: the station writes it on standard error and
// goes on, the desktop shows none.
TEST(StationProgram, InTheOnePictureModeABoxIsALineOnStandardError) {
    TempDir dir;
    Options options = Parsed({"--capture-to", dir.path() + "/x.jpg"});
    options.device = std::string(kDriverDevice);  // on Linux no option names it
    MemoryRegistry* settings = nullptr;
    auto prepared =
        Station::Prepare(options, std::make_unique<PlatformWithSettingsInMemory>(settings));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Station>>(prepared));
    LoopFrontEnd frontEnd;
    ::testing::internal::CaptureStderr();
    try {
        std::get<std::unique_ptr<Station>>(prepared)->Run(frontEnd);
        ADD_FAILURE() << "the station ran without a device";
    } catch (const ProcessExit& exit) {
        EXPECT_EQ(exit.code, Code(ExitStatus::NoDevice));
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(errors, HasSubstr("Error 0: Failure to start device\n"));
    EXPECT_THAT(frontEnd.desktop().MessageBoxes(), IsEmpty());
    EXPECT_FALSE(frontEnd.desktop().Busy());
}

TEST(StationProgram, TheAboutBoxIsCaptionedAsItsSystemSays) {
    Options options;
    options.device = std::string(kDriverDevice);
    MemoryRegistry* settings = nullptr;
    auto prepared =
        Station::Prepare(options, std::make_unique<PlatformWithSettingsInMemory>(settings));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Station>>(prepared));
    LoopFrontEnd frontEnd;
    frontEnd.openAboutFirst = true;
    std::string caption;
    frontEnd.desktop().HandleModal([&](Dialog& about) {
        caption = about.Caption();
        about.Click(IDOK_BUTTON);
    });
    try {
        std::get<std::unique_ptr<Station>>(prepared)->Run(frontEnd);
    } catch (const ProcessExit&) {
        // No device: the start-up after the About box ends the run.
    }
    EXPECT_EQ(caption, kThisSystemCaptions.about);
}

}  // namespace
}  // namespace vistaro::app
