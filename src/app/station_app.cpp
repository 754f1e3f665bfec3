#include "app/station_app.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "app/box_caption.h"
#include "app/unattended_toolkit.h"
#include "camera/camera_link.h"
#include "face/face_finders.h"
#include "resources/main_dialog.h"
#include "sim/sim_device.h"
#ifdef VISTARO_LIVE_SOURCE
#include "sim/live/live_source.h"
#endif
#include "station/kelda_dlg.h"
#include "station/single_copy.h"

namespace vistaro::app {
namespace {

// The device of a system without a driver: there is none to find, as when no camera is plugged
// in, and the start-up tells the operator so.
class NoDevice final : public DeviceIo {
public:
    bool Find(std::string&) override { return false; }
    DeviceHandle Open(const std::string&) override { return kInvalidDevice; }
    bool Control(DeviceHandle, std::uint32_t, std::span<const std::uint8_t>,
                 std::span<std::uint8_t>, std::uint32_t&) override {
        return false;
    }
    bool Read(DeviceHandle, std::span<std::uint8_t>, std::uint32_t&) override { return false; }
    void Close(DeviceHandle) override {}
};

// What a one-picture run beside a running station says: which station it left alone, and how
// to take the picture from it instead.
std::string RunningStationLeftText(const std::string& station) {
    return "vistaro: " + station +
           " stays running; this one-picture run takes no picture beside it\n"
           "vistaro: take the picture from it as a host does: vistaro-host capture --out FILE\n";
}

// The log file of a station started without one named (from the desktop's menu, by a service):
// the events from info up, moved aside at 1 MiB (about ten thousand lines, weeks of a station's
// ordinary service, and never more than twice that in the user's home). The one-picture mode
// keeps it too, quietly: its picture and what failed are the same service's record. A log that
// cannot be kept is said on standard error and keeps no station from starting.
constexpr std::uint64_t kDefaultLogBound = 1 << 20;

void OpenDefaultLog(StationPlatform& platform, FileLog& log) {
    std::string error;
    const std::string path = platform.DefaultLogFile(error);
    if (!path.empty() && log.OpenFile(path, error, {LogLevel::Info, kDefaultLogBound})) return;
    LogIf(log, LogLevel::Warning, "log", [&] { return "no log file: " + error; });
}

// How long the one-picture mode waits for the first live frame, and how often it looks.
constexpr Millis kFirstFrameTimeout{15000};
constexpr Millis kFirstFramePoll{20};

// One picture through the normal capture flow, delivered straight to `file`. The settings of
// this run are put back before the close routine saves them: the forced target and review
// choice are this mode's, not the operator's.
ExitStatus TakeOnePicture(CKeldaDlg& dlg, const std::string& file, bool frame) {
    using Outcome = CKeldaDlg::CaptureOutcome;
    if (dlg.m_Display.m_FramesShown == 0) {
        std::fprintf(stderr, "vistaro: no live picture came from the camera\n");
        return ExitStatus::NoPicture;
    }
    // Framing never keeps the picture from being taken; what it did is said either way.
    dlg.m_AutoFramingThisRun = frame;
    if (frame && !dlg.OffersFramingGuides())
        std::fprintf(stderr,
                     "vistaro: --frame: this station cannot find faces; the picture is "
                     "taken as it is\n");
    const auto captureType = dlg.m_CaptureType;
    const auto previewCapture = dlg.m_PreviewCapture;
    dlg.m_CaptureType = CaptureTypeOf(file);
    dlg.m_DeliveryFileOverride = file;
    dlg.m_PreviewCapture = 0;
    dlg.UpdateData(false);

    dlg.OnCapture();
    // A framing that failed has said so already: the log's warnings go to standard error.
    if (frame && dlg.m_LastFraming && dlg.m_LastFraming->framed)
        std::fprintf(stderr, "vistaro: %s\n", dlg.m_LastFraming->Describe().c_str());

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
    std::unique_ptr<StationPlatform> platform;
    std::unique_ptr<DeviceIo> device;
    std::unique_ptr<CameraLink> link;
    std::unique_ptr<Registry> registry;
    std::string settingsPlace;            // where the registry keeps them, for the log
    std::unique_ptr<HostMessages> hosts;  // none when no host can reach the station
    // The face finder of the framing, and its search off the user-interface thread. The search
    // goes before the finder it calls.
    std::unique_ptr<FaceFinder> faceFinder;
    std::unique_ptr<ThreadedFaceSearch> faceSearch;
};

Station::Station(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
Station::~Station() = default;

std::variant<std::unique_ptr<Station>, ExitStatus> Station::Prepare(
    const Options& options, std::unique_ptr<StationPlatform> platform) {
    auto parts = std::make_unique<Parts>();
    parts->options = options;
    parts->platform = std::move(platform);
    FileLog& log = parts->platform->log();

    // A log that was asked for and cannot be written is a bad option: a station that starts
    // without the record its service relies on would only be found out when the record is
    // needed.
    std::string error;
    if (!options.log.empty() && !log.OpenFile(options.log, error))
        return ReportUsageProblem(options.logSource + ": " + error);
    if (options.defaultLog) OpenDefaultLog(*parts->platform, log);

    if (options.device == kSimDevice) {
        sim::SimOptions sim;
        sim.faults = options.faults;
        std::shared_ptr<const sim::Scene> scene = sim::Scene::Synthetic();
        if (!options.simScene.empty()) {
            scene = sim::Scene::FromFile(options.simScene, error);
            if (!scene) return ReportUsageProblem("--sim-scene: " + error);
        }
#ifdef VISTARO_LIVE_SOURCE
        if (!options.simSource.empty()) {
            // A source that cannot be opened stops at once: the station runs on and shows the
            // camera as without a picture, as for a cable pulled while it runs.
            sim::LiveSource live = sim::OpenLiveSource(options.simSource);
            LogIf(log, LogLevel::Info, "live source", [&] {
                return options.simSource + ": " + live.pipeline +
                       (live.controls ? ", the camera's controls driven by the head" : "");
            });
            scene = std::move(live.scene);
            sim.controls = std::move(live.controls);
        }
#endif
        sim.scene = options.simMount == "side" ? sim::Scene::MountedOnItsSide(scene) : scene;
        sim.logPath = options.simLog;
        sim.keepLog = false;
        auto device = std::make_unique<sim::SimDevice>(parts->platform->clock(), std::move(sim));
        if (!device->log_error().empty())
            return ReportUsageProblem("--sim-log: " + device->log_error());
        device->SetLiveObserver([&log](LogLevel level, const std::string& text) {
            LogIf(log, level, "live source", [&text] { return text; });
        });
        parts->device = std::move(device);
    } else {
        // The capture device's driver. A system without one gets a device that finds nothing:
        // the start-up then says so, as it does for a camera that is not plugged in.
        parts->device = parts->platform->OpenDriver();
        if (!parts->device) parts->device = std::make_unique<NoDevice>();
    }
    parts->link = std::make_unique<CameraLink>(*parts->device, log);
    std::string& settingsPlace = parts->settingsPlace;
    parts->registry = parts->platform->OpenSettings(options.registry, settingsPlace);
    LogIf(log, LogLevel::Info, "start",
          [&] { return "device " + options.device + ", settings " + settingsPlace; });

    // One station per user: a running copy is closed (it runs its whole close routine first)
    // and the driver is asked to restart before this copy takes the camera. One picture is no
    // reason to close the operator's station: that run leaves it alone and ends.
    Registry& registry = *parts->registry;
    TakeOverResult takeOver =
        parts->platform->TakeOver(options.Unattended() ? RunningCopy::Leave : RunningCopy::Close,
                                  [&registry] { WriteRestartFlag(registry); });
    using Status = TakeOverResult::Status;
    switch (takeOver.status) {
        case Status::OtherStays:
            // Two stations must never drive one camera.
            std::fprintf(stderr, "vistaro: %s\n", takeOver.detail.c_str());
            return ExitStatus::RunningStays;
        case Status::OtherRuns:
            // Nothing was opened, loaded or sent: the running station goes on as it was.
            std::fprintf(stderr, "%s", RunningStationLeftText(takeOver.detail).c_str());
            LogIf(log, LogLevel::Info, "single copy",
                  [&] { return "left " + takeOver.detail + " running: no picture taken"; });
            return ExitStatus::StationRuns;
        case Status::NoHostAccess:
            std::fprintf(stderr, "vistaro: %s\nvistaro: going on without host messages\n",
                         takeOver.detail.c_str());
            break;
        case Status::ClosedOther:
            LogIf(log, LogLevel::Info, "single copy",
                  [&] { return "closed the station running on " + takeOver.detail; });
            break;
        case Status::Only: break;
    }
    parts->hosts = std::move(takeOver.hosts);
    // Both systems' sets give hosts a way in; a set of its own (a test's) may give none.
    if (!parts->hosts && takeOver.status != Status::NoHostAccess)
        LogIf(log, LogLevel::Info, "start",
              [] { return std::string("no host can reach the station"); });

    // The framing guides and the framing where a face can be found; a station without a finder
    // runs as before, and its log says why.
    std::string noFinder;
    parts->faceFinder = MakeFaceFinder(noFinder);
    if (parts->faceFinder->Available()) {
        parts->faceSearch = std::make_unique<ThreadedFaceSearch>(*parts->faceFinder);
        LogIf(log, LogLevel::Info, "start", [&] {
            return "faces found by " + std::string(parts->faceFinder->Name()) +
                   ": framing guides and framing offered";
        });
    } else {
        LogIf(log, LogLevel::Info, "start",
              [&] { return "no framing guides or framing: " + noFinder; });
    }
    return std::unique_ptr<Station>(new Station(std::move(parts)));
}

int Station::Run(FrontEnd& frontEnd) {
    Parts& parts = *parts_;
    StationPlatform& platform = *parts.platform;
    FileLog& log = platform.log();
    StationClock& clock = platform.clock();
    // First, so that the front end's hooks, which watch it, go before it does.
    const std::unique_ptr<CloseRequests> requests = platform.HearCloseRequests();
    // Nobody answers a box in the one-picture mode: the station says on standard error what it
    // would have shown and goes on with each box's default button.
    std::optional<UnattendedToolkit> unattended;
    Toolkit& toolkit =
        parts.options.Unattended() ? unattended.emplace(frontEnd.toolkit()) : frontEnd.toolkit();
    CKeldaDlg dlg(StationPorts{*parts.link, *parts.registry, toolkit, clock,
                               parts.hosts ? &parts.hosts->channel() : nullptr, &log,
                               parts.faceSearch.get()});
    dlg.SetPicturesFolder(platform.PicturesFolder());
    dlg.SetSettingsPlace(parts.settingsPlace);
    dlg.SetSettingsFiles(platform.SettingsFiles());
    dlg.SetAboutCaption(std::string(kThisSystemCaptions.about));

    // The front end's window and hooks refer to the dialog: they go before it does.
    struct Withdrawal {
        FrontEnd& frontEnd;
        ~Withdrawal() { frontEnd.Withdraw(); }
    } withdrawal{frontEnd};
    std::vector<SystemMenuItem> menu{
        {kAboutMenuText, [&dlg] { dlg.OnSysCommand(IDM_ABOUTBOX); }, {}}};
    // The guides and the framing only where the station can look for faces: their items are
    // absent elsewhere.
    if (dlg.OffersFramingGuides()) {
        menu.push_back({kFramingGuidesMenuText, [&dlg] { dlg.OnSysCommand(IDM_FRAMINGGUIDES); },
                        [&dlg] { return dlg.m_FramingGuides != 0; }});
        menu.push_back({kFrameSubjectMenuText, [&dlg] { dlg.OnSysCommand(IDM_FRAMESUBJECT); }, {}});
    }
    frontEnd.Present(dlg, dlg.m_Display, std::move(menu));
    frontEnd.BeforeExitProcess([&log] { log.Flush(); });
    // Host messages (and a second copy's close request) are handled whenever the event loop
    // runs, modal boxes included.
    if (parts.hosts) parts.hosts->Attach(frontEnd);
    // A logout, a service manager, Ctrl+C or a closed console asks the station to close as its
    // close box does: the zoom read back, the camera closed, the settings saved, the host told.
    const std::string& file = parts.options.captureTo;
    std::optional<ExitStatus> pictureStatus;  // the one-picture mode's, once it has one
    if (requests) {
        frontEnd.WhenReady(requests->waitable(), [&] {
            const std::string request = requests->Take();
            LogIf(log, LogLevel::Info, "close request",
                  [&] { return request + ": running the close routine"; });
            if (!file.empty() && !pictureStatus) {
                std::fprintf(stderr, "vistaro: ended by %s before the picture was taken\n",
                             request.c_str());
                pictureStatus = ExitStatus::NoPicture;
            }
            dlg.OnClose();
            requests->Served();
        });
    }
    // How long the operator waits for a picture, and how much of it the camera's protocol
    // prescribes: the rest is the station's own start-up.
    frontEnd.AfterFirstLivePaint([&log, &clock] {
        LogIf(log, LogLevel::Info, "start", [&clock] {
            return "first live frame shown " + std::to_string(clock.Now().count()) +
                   " ms after start-up, " + std::to_string(clock.Waited().count()) +
                   " ms of them the camera's prescribed waits";
        });
    });
    // The start-up's waits (seconds of them, the camera's protocol) run before the event loop
    // can hear a close request: the request reaches them through the clock instead, and ends
    // the start-up where it is — the close routine (which saves nothing before the settings
    // were loaded), the socket file removed, and out.
    if (requests) {
        clock.InterruptWaitsWhenReady(requests->waitable(), [&] {
            const std::string request = requests->Take();
            LogIf(log, LogLevel::Info, "close request",
                  [&] { return request + " during the start-up: running the close routine"; });
            if (!file.empty())
                std::fprintf(stderr, "vistaro: ended by %s before the picture was taken\n",
                             request.c_str());
            dlg.OnClose();
            parts.hosts.reset();
            requests->Served();
            toolkit.ExitProcess(file.empty() ? Code(ExitStatus::Done)
                                             : Code(ExitStatus::NoPicture));
        });
    }
    // Start-up runs once the event loop is up, as a dialog's initialisation does.
    frontEnd.Post([&dlg, &clock] {
        dlg.OnInitDialog();
        clock.InterruptWaitsWhenReady(kNoWaitable, {});
    });

    if (file.empty()) return frontEnd.RunEventLoop();

    const Millis started = clock.Now();
    frontEnd.Every(kFirstFramePoll, [&] {
        if (pictureStatus) return false;  // ended by a request to close meanwhile
        if (dlg.m_Display.m_FramesShown == 0 && clock.Now() - started < kFirstFrameTimeout)
            return true;
        const ExitStatus taken = TakeOnePicture(dlg, file, parts.options.frame);
        if (pictureStatus) return false;  // a request closed the station while it took it
        pictureStatus = taken;
        dlg.OnClose();  // ends the event loop
        return false;
    });
    // The loop ends with the close routine; the picture's outcome is the status.
    frontEnd.RunEventLoop();
    const ExitStatus status = pictureStatus.value_or(ExitStatus::NoPicture);
    LogIf(log, LogLevel::Info, "one picture", [&] {
        return std::to_string(Code(status)) + " " + std::string(InfoOf(status).name) + ": " + file;
    });
    return Code(status);
}

}  // namespace vistaro::app
