// The station's ports on POSIX: the hive file for the registry, the station socket for hosts and
// single copy, termination signals through a pipe, the steady clock, the XDG pictures folder and
// the log in the XDG state folder.
// No driver for the capture device exists here: the simulated camera stands in.
#include <string>
#include <system_error>
#include <utility>

#include "platform/posix/environment.h"
#include "platform/posix/hive_file_registry.h"
#include "platform/posix/pictures_folder.h"
#include "platform/posix/single_copy.h"
#include "platform/posix/steady_clock.h"
#include "platform/posix/termination_signals.h"
#include "platform/station_platform.h"

namespace vistaro {
namespace {

class SocketHosts final : public HostMessages {
public:
    explicit SocketHosts(std::unique_ptr<StationSocket> socket) : socket_(std::move(socket)) {}
    HostChannel& channel() override { return *socket_; }
    void Attach(EventLoop& loop) override {
        StationSocket& socket = *socket_;
        loop.WhenReady(socket.fd(), [&socket] { socket.Pump(); });
    }

private:
    std::unique_ptr<StationSocket> socket_;
};

class SignalRequests final : public CloseRequests {
public:
    Waitable waitable() const override { return signals_.valid() ? signals_.fd() : kNoWaitable; }
    std::string Take() override {
        const int signal = signals_.Take();
        return signal == 0 ? std::string() : "signal " + std::to_string(signal);
    }
    bool valid() const { return signals_.valid(); }

private:
    TerminationSignals signals_;
};

class PosixPlatform final : public StationPlatform {
public:
    std::string_view name() const override { return "Linux"; }
    FileLog& log() override { return log_; }
    StationClock& clock() override { return clock_; }

    std::unique_ptr<Registry> OpenSettings(const std::string& file, std::string& where) override {
        // A fault of the hive file is a warning of the log, which also puts it on standard
        // error: the registry's own report would say it a second time.
        HiveFileOptions options;
        options.log = &log_;
        options.error_sink = [](std::string_view) {};
        auto hive =
            std::make_unique<HiveFileRegistry>(file.empty() ? DefaultHivePath() : file, options);
        where = hive->path();
        settingsFiles_ = hive->files();
        return hive;
    }
    std::vector<std::string> SettingsFiles() override { return settingsFiles_; }

    std::unique_ptr<DeviceIo> OpenDriver() override { return nullptr; }

    TakeOverResult TakeOver(RunningCopy running, const std::function<void()>& afterClose) override {
        const std::string path = DefaultStationSocketPath();
        // What happens on the socket (hosts refused or dropped, connections that cannot be
        // accepted) is the log's, like every other event: in the log file when there is one.
        SingleCopyOptions options;
        options.leave_running = running == RunningCopy::Leave;
        options.socket.report = [this](std::string_view message) {
            log_.Write(LogLevel::Warning, "host", message);
        };
        SingleCopyResult single = ListenAsOnlyCopy(path, afterClose, std::move(options));
        TakeOverResult result;
        if (single.running_copy_left) {
            result.status = TakeOverResult::Status::OtherRuns;
            result.detail = single.running_copy;
            return result;
        }
        if (single.running_copy_stays) {
            result.status = TakeOverResult::Status::OtherStays;
            result.detail = single.listen.error;
            return result;
        }
        if (single.listen.status != ListenStatus::Ok) {
            result.status = TakeOverResult::Status::NoHostAccess;
            result.detail = single.listen.error;
        } else if (single.closed_running_copy) {
            result.status = TakeOverResult::Status::ClosedOther;
            result.detail = path;
        }
        if (single.listen.socket)
            result.hosts = std::make_unique<SocketHosts>(std::move(single.listen.socket));
        return result;
    }

    std::string PicturesFolder() override { return vistaro::PicturesFolder(); }

    std::string DefaultLogFile(std::string& error) override {
        const std::string path = StateLogPathFrom(EnvironmentValue("XDG_STATE_HOME"), HomeFolder());
        if (path.empty()) {
            error = "no home folder to keep it in (HOME and XDG_STATE_HOME are unset)";
            return {};
        }
        std::string failed;
        if (const int e = MakePrivateFolders(path.substr(0, path.rfind('/')), failed); e != 0) {
            error = "cannot make the folder " + failed + ": " + std::generic_category().message(e);
            return {};
        }
        return path;
    }

    std::unique_ptr<CloseRequests> HearCloseRequests() override {
        auto requests = std::make_unique<SignalRequests>();
        if (!requests->valid()) return nullptr;
        return requests;
    }

private:
    FileLog log_;
    SteadyClock clock_;
    std::vector<std::string> settingsFiles_;  // the hive's, once OpenSettings has opened it
};

}  // namespace

std::unique_ptr<StationPlatform> MakeStationPlatform() { return std::make_unique<PosixPlatform>(); }

}  // namespace vistaro
