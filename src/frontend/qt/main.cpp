// vistaro: the capture station on the desktop.
#include <QApplication>
#include <QFont>
#include <QSocketNotifier>
#include <QTimer>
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
#include "sim/fault_plan.h"
#include "sim/sim_device.h"
#include "resources/main_dialog.h"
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
};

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
        "  --device sim          the capture device to use (sim: the simulated camera; the default)\n"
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
        "  --help                show this help\n",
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
            if (options.device != "sim") UsageError("unknown device '" + options.device + "' (known: sim)");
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
    if (!options.simModel.empty()) faults += (faults.empty() ? "" : ",") + ("model=" + options.simModel);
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

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    // Window placement and the topmost state need X11; Wayland forbids both.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") != nullptr)
        setenv("QT_QPA_PLATFORM", "xcb", 1);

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
    vistaro::CKeldaDlg dlg(vistaro::StationPorts{link, registry, toolkit, clock, socket.get()});
    dlg.SetPicturesFolder(vistaro::PicturesFolder());
    vistaro::qt::DialogWidget window(dlg, toolkit, &dlg.m_Display);

    window.AddSystemMenuItem(QString::fromUtf8(vistaro::kAboutMenuText),
                             [&dlg] { dlg.OnSysCommand(vistaro::IDM_ABOUTBOX); });

    std::unique_ptr<QSocketNotifier> notifier;
    if (socket) {
        socket->SetHandler([&dlg](vistaro::HostId, std::uint32_t message, std::int64_t,
                                  std::int64_t) -> std::int64_t {
            // The close request of a second copy: the whole close routine runs before the
            // reply goes back.
            if (message == vistaro::WM_CLOSE) dlg.OnClose();
            return 0;
        });
        notifier = std::make_unique<QSocketNotifier>(socket->fd(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [&socket] { socket->Pump(); });
    }

    if (!options.screenshot.empty()) {
        window.onFirstLivePaint = [&window, path = options.screenshot] {
            if (!window.grab().save(QString::fromStdString(path), "PNG"))
                std::fprintf(stderr, "vistaro: could not write the screenshot %s\n", path.c_str());
        };
    }
    // Start-up runs once the event loop is up, as a dialog's initialisation does.
    QTimer::singleShot(0, [&dlg] { dlg.OnInitDialog(); });
    return app.exec();
}
