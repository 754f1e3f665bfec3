// vistaro: the capture station on the desktop.
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QSocketNotifier>
#include <QTimer>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "camera/camera_link.h"
#include "frontend/qt/button_images.h"
#include "frontend/qt/dialog_widget.h"
#include "frontend/qt/qt_toolkit.h"
#include "platform/posix/hive_file_registry.h"
#include "platform/posix/pictures_folder.h"
#include "platform/posix/single_copy.h"
#include "platform/posix/steady_clock.h"
#include "resources/main_dialog.h"
#include "sim/fault_plan.h"
#include "sim/sim_device.h"
#include "ui/kelda_dlg.h"
#include "ui/single_copy.h"

namespace {

constexpr int kUsageError = 64;

struct Options {
    std::string device = "sim";
    std::string simModel;
    std::string simScene;
    std::string simFaults;
    std::string simLog;
    std::string simMount = "side";
    std::string registry;
    std::string screenshot;
    std::string captureTo;
};

// Exit codes of the one-picture mode beyond the start-up's 1 (no device) and 2 (no head).
constexpr int kExitNoPicture = 3;
constexpr int kExitDeliveryFailed = 4;
// How long the one-picture mode waits for the first live frame.
constexpr int kFirstFrameTimeoutMs = 15000;

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) !=
            suffix[i])
            return false;
    return true;
}

// The capture type a --capture-to file asks for: 1 JPG, 2 BMP, 0 neither.
int CaptureTypeOf(const std::string& file) {
    if (EndsWithNoCase(file, ".jpg") || EndsWithNoCase(file, ".jpeg")) return 1;
    if (EndsWithNoCase(file, ".bmp")) return 2;
    return 0;
}

std::string Indented(const std::string& text, const std::string& indent) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart) out += indent;
        out += c;
        lineStart = c == '\n';
    }
    return out;
}

void PrintHelp() {
    std::printf(
        "Usage: vistaro [OPTION]...\n"
        "The capture station of an ID-photo camera.\n\n"
        "  --device sim          the capture device to use (sim: the simulated camera; the "
        "default)\n"
        "  --sim-model N         the model code the simulated head answers (64 full head, 62 the\n"
        "                        full head of camera type 1, 0 none)\n"
        "  --sim-scene FILE      a JPEG or PPM picture for the simulated camera to look at\n"
        "  --sim-faults LIST     faults of the simulated camera, name[=N] separated by commas:\n"
        "%s"
        "  --sim-mount side|upright  how the simulated camera is mounted: on its side (the\n"
        "                        default, for the default rotation 1) or upright (rotation 0)\n"
        "  --sim-log FILE        write every device request to FILE, one per line:\n"
        "                        TIME OP REGISTER VALUE LENGTH\n"
        "  --registry FILE       the settings hive (default: $VISTARO_REGISTRY, else\n"
        "                        $XDG_CONFIG_HOME/vistaro/registry.reg)\n"
        "  --screenshot FILE     once the first live frame is shown, save the window as PNG\n"
        "  --capture-to FILE     take one picture with the saved settings' flash choice, write it\n"
        "                        to FILE (.jpg/.jpeg: JPEG, .bmp: BMP), close and exit; needs no\n"
        "                        display. Message boxes go to standard error.\n"
        "  --help                show this help\n"
        "\n"
        "Exit status: 0 done; 1 the capture device could not be started; 2 no camera head\n"
        "answered; 3 (--capture-to) no picture came from the camera; 4 (--capture-to) the\n"
        "picture could not be written; 64 bad options.\n",
        Indented(vistaro::sim::FaultPlan::Help(), "    ").c_str());
}

[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "vistaro: %s\nTry 'vistaro --help'.\n", message.c_str());
    std::exit(kUsageError);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    auto value = [&](int& i, const char* name) -> std::string {
        const std::string arg = argv[i];
        const std::string prefix = std::string(name) + "=";
        if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
        if (i + 1 >= argc) UsageError(std::string(name) + " needs a value");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto is = [&](const char* name) {
            return arg == name || arg.rfind(std::string(name) + "=", 0) == 0;
        };
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            std::exit(0);
        } else if (is("--device")) {
            options.device = value(i, "--device");
            if (options.device != "sim")
                UsageError("unknown device '" + options.device + "' (known: sim)");
        } else if (is("--sim-model")) {
            options.simModel = value(i, "--sim-model");
        } else if (is("--sim-scene")) {
            options.simScene = value(i, "--sim-scene");
        } else if (is("--sim-faults")) {
            options.simFaults = value(i, "--sim-faults");
        } else if (is("--sim-mount")) {
            options.simMount = value(i, "--sim-mount");
            if (options.simMount != "side" && options.simMount != "upright")
                UsageError("--sim-mount: '" + options.simMount + "' is neither side nor upright");
        } else if (is("--sim-log")) {
            options.simLog = value(i, "--sim-log");
        } else if (is("--registry")) {
            options.registry = value(i, "--registry");
        } else if (is("--screenshot")) {
            options.screenshot = value(i, "--screenshot");
        } else if (is("--capture-to")) {
            options.captureTo = value(i, "--capture-to");
            if (CaptureTypeOf(options.captureTo) == 0)
                UsageError("--capture-to: '" + options.captureTo +
                           "' must end in .jpg, .jpeg or .bmp (the format follows the name)");
        } else if (arg.rfind("-platform", 0) == 0 || arg.rfind("--platform", 0) == 0) {
            ++i;  // Qt's own option, handled by QApplication
        } else {
            UsageError("unknown option '" + arg + "'");
        }
    }
    return options;
}

vistaro::sim::SimOptions SimulatorOptions(const Options& options) {
    vistaro::sim::SimOptions sim;
    std::string faults = options.simFaults;
    if (!options.simModel.empty())
        faults += (faults.empty() ? "" : ",") + ("model=" + options.simModel);
    std::string error;
    const auto plan = vistaro::sim::FaultPlan::Parse(faults, error);
    if (!plan) UsageError("--sim-faults: " + error);
    sim.faults = *plan;
    std::shared_ptr<const vistaro::sim::Scene> scene = vistaro::sim::Scene::Synthetic();
    if (!options.simScene.empty()) {
        scene = vistaro::sim::Scene::FromFile(options.simScene, error);
        if (!scene) UsageError("--sim-scene: " + error);
    }
    sim.scene = options.simMount == "side" ? vistaro::sim::Scene::MountedOnItsSide(scene) : scene;
    sim.logPath = options.simLog;
    sim.keepLog = false;
    return sim;
}

// Qt's offscreen platform and a session without a runtime folder each say so on standard
// error; in the one-picture mode that is noise around the lines a caller reads.
void QuietQtNoise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    (void)context;
    if (message.contains(QLatin1String("propagateSizeHints")) ||
        message.contains(QLatin1String("XDG_RUNTIME_DIR not set")))
        return;
    const char* kind = type == QtWarningMsg ? "warning: " : type >= QtCriticalMsg ? "error: " : "";
    std::fprintf(stderr, "vistaro: %s%s\n", kind, message.toLocal8Bit().constData());
}

// One picture through the normal capture flow, delivered straight to `file`. The settings of
// this run are put back before the close routine saves them: the forced target and review
// choice are this mode's, not the operator's.
int TakeOnePicture(vistaro::CKeldaDlg& dlg, const std::string& file) {
    using Outcome = vistaro::CKeldaDlg::CaptureOutcome;
    if (dlg.m_Display.m_FramesShown == 0) {
        std::fprintf(stderr, "vistaro: no live picture came from the camera\n");
        return kExitNoPicture;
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
        case Outcome::Delivered: std::printf("%s\n", file.c_str()); return 0;
        case Outcome::NoFrame: return kExitNoPicture;
        default:
            std::fprintf(stderr, "vistaro: the picture could not be written to %s\n", file.c_str());
            return kExitDeliveryFailed;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    const bool unattended = !options.captureTo.empty();
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    // Window placement and the topmost state need X11; Wayland forbids both. One picture
    // needs no display at all.
    if (!set("QT_QPA_PLATFORM")) {
        if (set("DISPLAY"))
            setenv("QT_QPA_PLATFORM", "xcb", 1);
        else if (unattended && !set("WAYLAND_DISPLAY"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    if (unattended) qInstallMessageHandler(QuietQtNoise);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vistaro");
    QApplication::setWindowIcon(vistaro::qt::StationIcon());
    // The layout is in pixels for 8-point dialog text: keep the desktop's sans-serif at a size
    // whose texts fit the controls.
    QFont font("Sans Serif");
    font.setPixelSize(10);
    QApplication::setFont(font);
    // Win32-like controls: group titles sit on the frame line, buttons keep their text inside
    // the narrow sizes of the layout.
    app.setStyleSheet(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        "  left: 7px; padding: 0 2px; }"
        "QPushButton { padding: 0 2px; }");

    vistaro::SteadyClock clock;
    vistaro::sim::SimDevice device(clock, SimulatorOptions(options));
    vistaro::CameraLink link(device);
    vistaro::HiveFileRegistry registry(options.registry.empty() ? vistaro::DefaultHivePath()
                                                                : options.registry);

    // One station per user: a running copy is closed (it runs its whole close routine first)
    // and the driver is asked to restart before this copy takes the camera.
    auto single = vistaro::ListenAsOnlyCopy(vistaro::DefaultStationSocketPath(),
                                            [&registry] { vistaro::WriteRestartFlag(registry); });
    if (single.listen.status != vistaro::ListenStatus::Ok) {
        std::fprintf(stderr, "vistaro: %s\n", single.listen.error.c_str());
        if (single.listen.status == vistaro::ListenStatus::InUse) return 3;
        std::fprintf(stderr, "vistaro: going on without host messages\n");
    }
    std::unique_ptr<vistaro::StationSocket> socket = std::move(single.listen.socket);

    vistaro::qt::QtToolkit toolkit;
    toolkit.SetUnattended(unattended);
    vistaro::CKeldaDlg dlg(vistaro::StationPorts{link, registry, toolkit, clock, socket.get()});
    dlg.SetPicturesFolder(vistaro::PicturesFolder());
    vistaro::qt::DialogWidget window(dlg, toolkit, &dlg.m_Display);

    window.AddSystemMenuItem(QString::fromUtf8(vistaro::kAboutMenuText),
                             [&dlg] { dlg.OnSysCommand(vistaro::IDM_ABOUTBOX); });

    // Host messages (and a second copy's close request) are handled by the station whenever
    // the event loop runs, modal boxes included.
    std::unique_ptr<QSocketNotifier> notifier;
    if (socket) {
        notifier = std::make_unique<QSocketNotifier>(socket->fd(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated,
                         [&socket] { socket->Pump(); });
    }

    if (!options.screenshot.empty()) {
        window.onFirstLivePaint = [&window, path = options.screenshot] {
            if (!window.grab().save(QString::fromStdString(path), "PNG"))
                std::fprintf(stderr, "vistaro: could not write the screenshot %s\n", path.c_str());
        };
    }
    // Start-up runs once the event loop is up, as a dialog's initialisation does.
    QTimer::singleShot(0, [&dlg] { dlg.OnInitDialog(); });
    if (!unattended) return app.exec();

    int exitCode = 0;
    QTimer waitForFrame;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&waitForFrame, &QTimer::timeout, [&] {
        if (dlg.m_Display.m_FramesShown == 0 && waited.elapsed() < kFirstFrameTimeoutMs) return;
        waitForFrame.stop();
        exitCode = TakeOnePicture(dlg, options.captureTo);
        dlg.OnClose();  // ends the event loop
    });
    waitForFrame.start(20);
    app.exec();
    return exitCode;
}
