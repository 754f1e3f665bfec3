// The station's ports on Windows: the registry under HKEY_CURRENT_USER, the capture device's
// driver, console control events as requests to close, the performance-counter clock, the
// field's own "C:\" for the default picture file and folder, the log under %LOCALAPPDATA%, and
// host applications and single copy by the station's window (the top-level window captioned
// "Vistaro").
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/station_platform.h"
#include "platform/win32/console_requests.h"
#include "platform/win32/driver_device.h"
#include "platform/win32/performance_clock.h"
#include "platform/win32/win_registry.h"
#include "platform/win32/window_host_channel.h"

namespace vistaro {
namespace {

constexpr Millis kCloseBound{60000};

class Win32Platform final : public StationPlatform {
public:
    std::string_view name() const override { return "Windows"; }
    FileLog& log() override { return log_; }
    StationClock& clock() override { return clock_; }

    // The options refuse a hive file on Windows: `file` is always empty here.
    std::unique_ptr<Registry> OpenSettings(const std::string&, std::string& where) override {
        where = "HKEY_CURRENT_USER";
        return std::make_unique<WinRegistry>(CurrentUserKey());
    }
    // The system's registry keeps the settings: there is no file of them to protect.
    std::vector<std::string> SettingsFiles() override { return {}; }

    std::unique_ptr<DeviceIo> OpenDriver() override { return MakeDriverDevice(); }

    // As long as on Linux for a running station to close.
    TakeOverResult TakeOver(RunningCopy running, const std::function<void()>& afterClose) override {
        return TakeOverByWindow(running, afterClose, kCloseBound);
    }

    std::string PicturesFolder() override { return "C:\\"; }

    // The user's local application data, as the system's own programs keep their records.
    std::string DefaultLogFile(std::string& error) override {
        const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
        if (local == nullptr || *local == L'\0') {
            error = "LOCALAPPDATA is not set";
            return {};
        }
        const std::filesystem::path folder = std::filesystem::path(local) / L"Vistaro";
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        if (made) {
            error = "cannot make the folder " + PathText(folder) + ": " + made.message();
            return {};
        }
        return PathText(folder / L"vistaro.log");
    }

    std::unique_ptr<CloseRequests> HearCloseRequests() override {
        auto requests = std::make_unique<ConsoleCloseRequests>();
        if (!requests->valid()) return nullptr;
        return requests;
    }

private:
    FileLog log_;
    PerformanceClock clock_;
};

}  // namespace

std::unique_ptr<StationPlatform> MakeStationPlatform() { return std::make_unique<Win32Platform>(); }

}  // namespace vistaro
