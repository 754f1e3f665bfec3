#include "app/station_app.h"

#include <cstdio>
#include <optional>
#include <string>

#include "camera/camera_link.h"
#include "platform/posix/file_log.h"
#include "platform/posix/hive_file_registry.h"
#include "platform/posix/pictures_folder.h"
#include "platform/posix/single_copy.h"
#include "platform/posix/steady_clock.h"
#include "platform/posix/termination_signals.h"
#include "resources/main_dialog.h"
#include "sim/sim_device.h"
#include "station/kelda_dlg.h"
#include "station/single_copy.h"

namespace vistaro::app {
namespace {

// How long the one-picture mode waits for the first live frame, and how often it looks.
constexpr Millis kFirstFrameTimeout{15000};
constexpr Millis kFirstFramePoll{20};

// One picture through the normal capture flow, delivered straight to `file`. The settings of
// this run are put back before the close routine saves them: the forced target and review
// choice are this mode's, not the operator's.
ExitStatus TakeOnePicture(CKeldaDlg& dlg, const std::string& file) {
    using Outcome = CKeldaDlg::CaptureOutcome;
    if (dlg.m_Display.m_FramesShown == 0) {
        std::fprintf(stderr, "vistaro: no live picture came from the camera\n");
        return ExitStatus::NoPicture;
    }
    const auto captureType = dlg.m_CaptureType;
    const auto previewCapture = dlg.m_PreviewCapture;
    dlg.m_CaptureType = CaptureTypeOf(file);
    dlg.m_DeliveryFileOverride = file;
    dlg.m_PreviewCapture = 0;
    dlg.UpdateData(false);

    dlg.OnCapture();

    dlg.m_DeliveryFileOverride.clear();
    dlg.m_CaptureType = captureType;
    dlg.m_PreviewCapture = previewCapture;
    dlg.UpdateData(false);
    switch (dlg.m_LastCapture) {
        case Outcome::Delivered: std::printf("%s\n", file.c_str()); return ExitStatus::Done;
        case Outcome::NoFrame: return ExitStatus::NoPicture;
        default:
            std::fprintf(stderr, "vistaro: the picture could not be written to %s\n", file.c_str());
            return ExitStatus::NotWritten;
    }
}

}  // namespace

struct Station::Parts {
    Options options;
    PosixLog log;
    SteadyClock clock;
    std::unique_ptr<sim::SimDevice> device;
    std::unique_ptr<CameraLink> link;
    std::unique_ptr<HiveFileRegistry> registry;
    std::unique_ptr<StationSocket> socket;  // none when the station serves no hosts
};

Station::Station(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
Station::~Station() = default;

std::variant<std::unique_ptr<Station>, ExitStatus> Station::Prepare(const Options& options) {
    auto parts = std::make_unique<Parts>();
    parts->options = options;

    // A log that was asked for and cannot be written is a bad option: a station that starts
    // without the record its service relies on would only be found out when the record is
    // needed.
    std::string error;
    if (!options.log.empty() && !parts->log.OpenFile(options.log, error))
        return ReportUsageProblem(options.logSource + ": " + error);

    sim::SimOptions sim;
    sim.faults = options.faults;
    std::shared_ptr<const sim::Scene> scene = sim::Scene::Synthetic();
    if (!options.simScene.empty()) {
        scene = sim::Scene::FromFile(options.simScene, error);
        if (!scene) return ReportUsageProblem("--sim-scene: " + error);
    }
    sim.scene = options.simMount == "side" ? sim::Scene::MountedOnItsSide(scene) : scene;
    sim.logPath = options.simLog;
    sim.keepLog = false;
    parts->device = std::make_unique<sim::SimDevice>(parts->clock, std::move(sim));
    parts->link = std::make_unique<CameraLink>(*parts->device, parts->log);
    // A fault of the hive file is a warning of the log, which also puts it on standard error:
    // the registry's own report would say it a second time.
    HiveFileOptions hiveOptions;
    hiveOptions.log = &parts->log;
    hiveOptions.error_sink = [](std::string_view) {};
    parts->registry = std::make_unique<HiveFileRegistry>(
        options.registry.empty() ? DefaultHivePath() : options.registry, hiveOptions);
    LogIf(parts->log, LogLevel::Info, "start",
          [&] { return "device " + options.device + ", settings " + parts->registry->path(); });

    // One station per user: a running copy is closed (it runs its whole close routine first)
    // and the driver is asked to restart before this copy takes the camera.
    const std::string socketPath = DefaultStationSocketPath();
    HiveFileRegistry& registry = *parts->registry;
    // What happens on the socket (hosts refused or dropped, connections that cannot be
    // accepted) is the log's, like every other event: in the log file when there is one.
    SingleCopyOptions singleCopy;
    singleCopy.socket.report = [&log = parts->log](std::string_view message) {
        log.Write(LogLevel::Warning, "host", message);
    };
    SingleCopyResult single = ListenAsOnlyCopy(
        socketPath, [&registry] { WriteRestartFlag(registry); }, std::move(singleCopy));
    if (single.running_copy_stays) {
        // Two stations must never drive one camera.
        std::fprintf(stderr, "vistaro: %s\n", single.listen.error.c_str());
        return ExitStatus::RunningStays;
    }
    if (single.listen.status != ListenStatus::Ok) {
        std::fprintf(stderr, "vistaro: %s\nvistaro: going on without host messages\n",
                     single.listen.error.c_str());
    }
    if (single.closed_running_copy)
        LogIf(parts->log, LogLevel::Info, "single copy",
              [&] { return "closed the station running on " + socketPath; });
    parts->socket = std::move(single.listen.socket);
    return std::unique_ptr<Station>(new Station(std::move(parts)));
}

int Station::Run(FrontEnd& frontEnd) {
    Parts& parts = *parts_;
    // First, so that the front end's hooks, which watch its pipe, go before it does.
    TerminationSignals signals;
    CKeldaDlg dlg(StationPorts{*parts.link, *parts.registry, frontEnd.toolkit(), parts.clock,
                               parts.socket.get(), &parts.log});
    dlg.SetPicturesFolder(PicturesFolder());

    // The front end's window and hooks refer to the dialog: they go before it does.
    struct Withdrawal {
        FrontEnd& frontEnd;
        ~Withdrawal() { frontEnd.Withdraw(); }
    } withdrawal{frontEnd};
    frontEnd.Present(dlg, dlg.m_Display, kAboutMenuText,
                     [&dlg] { dlg.OnSysCommand(IDM_ABOUTBOX); });
    frontEnd.BeforeExitProcess([&parts] { parts.log.Flush(); });
    // Host messages (and a second copy's close request) are handled whenever the event loop
    // runs, modal boxes included.
    if (parts.socket) {
        StationSocket& socket = *parts.socket;
        frontEnd.WatchReadable(socket.fd(), [&socket] { socket.Pump(); });
    }
    // A logout, a service manager or Ctrl+C asks the station to close as its close box does:
    // the zoom read back, the camera closed, the settings saved, the host told.
    const std::string& file = parts.options.captureTo;
    std::optional<ExitStatus> pictureStatus;  // the one-picture mode's, once it has one
    if (signals.valid()) {
        frontEnd.WatchReadable(signals.fd(), [&] {
            const int signal = signals.Take();
            LogIf(parts.log, LogLevel::Info, "signal", [&] {
                return "signal " + std::to_string(signal) + ": running the close routine";
            });
            if (!file.empty() && !pictureStatus) {
                std::fprintf(stderr, "vistaro: ended by signal %d before the picture was taken\n",
                             signal);
                pictureStatus = ExitStatus::NoPicture;
            }
            dlg.OnClose();
        });
    }
    // How long the operator waits for a picture, and how much of it the camera's protocol
    // prescribes: the rest is the station's own start-up.
    frontEnd.AfterFirstLivePaint([&parts] {
        LogIf(parts.log, LogLevel::Info, "start", [&parts] {
            return "first live frame shown " + std::to_string(parts.clock.Now().count()) +
                   " ms after start-up, " + std::to_string(parts.clock.Waited().count()) +
                   " ms of them the camera's prescribed waits";
        });
    });
    // The start-up's waits (seconds of them, the camera's protocol) run before the event loop
    // can hear a close request: the request reaches them through the clock instead, and ends
    // the start-up where it is — the close routine (which saves nothing before the settings
    // were loaded), the socket file removed, and out.
    if (signals.valid()) {
        parts.clock.InterruptWaitsWhenReadable(signals.fd(), [&] {
            const int signal = signals.Take();
            LogIf(parts.log, LogLevel::Info, "signal", [&] {
                return "signal " + std::to_string(signal) +
                       " during the start-up: running the close routine";
            });
            if (!file.empty())
                std::fprintf(stderr, "vistaro: ended by signal %d before the picture was taken\n",
                             signal);
            dlg.OnClose();
            parts.socket.reset();
            frontEnd.toolkit().ExitProcess(file.empty() ? Code(ExitStatus::Done)
                                                        : Code(ExitStatus::NoPicture));
        });
    }
    // Start-up runs once the event loop is up, as a dialog's initialisation does.
    frontEnd.Post([&dlg, &parts] {
        dlg.OnInitDialog();
        parts.clock.InterruptWaitsWhenReadable(-1, {});
    });

    if (file.empty()) return frontEnd.RunEventLoop();

    const Millis started = parts.clock.Now();
    frontEnd.Every(kFirstFramePoll, [&] {
        if (pictureStatus) return false;  // ended by a signal meanwhile
        if (dlg.m_Display.m_FramesShown == 0 && parts.clock.Now() - started < kFirstFrameTimeout)
            return true;
        const ExitStatus taken = TakeOnePicture(dlg, file);
        if (pictureStatus) return false;  // a signal closed the station while it took it
        pictureStatus = taken;
        dlg.OnClose();  // ends the event loop
        return false;
    });
    // The loop ends with the close routine; the picture's outcome is the status.
    frontEnd.RunEventLoop();
    const ExitStatus status = pictureStatus.value_or(ExitStatus::NoPicture);
    LogIf(parts.log, LogLevel::Info, "one picture", [&] {
        return std::to_string(Code(status)) + " " + std::string(InfoOf(status).name) + ": " + file;
    });
    return Code(status);
}

}  // namespace vistaro::app
