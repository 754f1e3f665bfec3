// vistaro: the capture station on the desktop. What every front end shares (options, wiring,
// the one-picture mode, exit statuses) is src/app; here is what is Qt's: the application
// object, the toolkit adapter, the dialog's widget, the socket notifiers and the event loop.
#include <QApplication>
#include <QFont>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/station_app.h"
#include "frontend/qt/button_images.h"
#include "frontend/qt/dialog_widget.h"
#include "frontend/qt/display_choice.h"
#include "frontend/qt/qt_toolkit.h"
#include "platform/station_platform.h"

namespace {

namespace app = vistaro::app;

// Qt's own options that take a value: QApplication reads them from the same command line.
constexpr std::string_view kQtOptions[] = {
    "-platform",      "--platform",      "-platformpluginpath", "--platformpluginpath",
    "-platformtheme", "--platformtheme",
};

class QtFrontEnd final : public app::FrontEnd {
public:
    explicit QtFrontEnd(const app::Options& options)
        : screenshot_(options.screenshot), hooks_(std::make_unique<QObject>()) {}

    vistaro::Toolkit& toolkit() override { return toolkit_; }

    void Present(vistaro::Dialog& main, const vistaro::CDisplayWindow& display,
                 std::vector<app::SystemMenuItem> menu) override {
        window_ = std::make_unique<vistaro::qt::DialogWidget>(main, toolkit_, &display);
        for (app::SystemMenuItem& item : menu)
            window_->AddSystemMenuItem(QString::fromStdString(item.text), std::move(item.command),
                                       std::move(item.checked));
        if (!screenshot_.empty()) {
            AfterFirstLivePaint([window = window_.get(), path = screenshot_] {
                if (!window->grab().save(QString::fromStdString(path), "PNG"))
                    std::fprintf(stderr, "vistaro: could not write the screenshot %s\n",
                                 path.c_str());
            });
        }
        window_->onFirstLivePaint = [this] {
            for (const auto& shown : firstLivePaint_) shown();
            firstLivePaint_.clear();
        };
    }

    void AfterFirstLivePaint(std::function<void()> shown) override {
        firstLivePaint_.push_back(std::move(shown));
    }

    // On Linux what the station waits on is a descriptor.
    void WhenReady(vistaro::Waitable fd, std::function<void()> ready) override {
        auto* notifier =
            new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, hooks_.get());
        QObject::connect(notifier, &QSocketNotifier::activated, hooks_.get(),
                         [ready = std::move(ready)] { ready(); });
    }

    // Hosts reach the station through its socket here, never through the window.
    void RouteWindowMessages(
        std::function<std::optional<std::int64_t>(const vistaro::WindowMessage&)>) override {}

    void Post(std::function<void()> task) override {
        QTimer::singleShot(0, hooks_.get(), std::move(task));
    }

    void Every(vistaro::Millis period, std::function<bool()> tick) override {
        auto* timer = new QTimer(hooks_.get());
        timer->setInterval(static_cast<int>(period.count()));
        QObject::connect(timer, &QTimer::timeout, hooks_.get(), [timer, tick = std::move(tick)] {
            timer->stop();
            if (tick()) timer->start();
        });
        timer->start();
    }

    void BeforeExitProcess(std::function<void()> last) override {
        toolkit_.SetBeforeExit(std::move(last));
    }

    int RunEventLoop() override { return QApplication::exec(); }

    void Withdraw() override {
        toolkit_.SetBeforeExit({});
        hooks_.reset();  // timers, notifiers and posted calls, with what they refer to
        window_.reset();
    }

private:
    std::string screenshot_;
    std::vector<std::function<void()>> firstLivePaint_;
    vistaro::qt::QtToolkit toolkit_;
    std::unique_ptr<QObject> hooks_;  // parent and context of every hook handed over
    std::unique_ptr<vistaro::qt::DialogWidget> window_;
};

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

}  // namespace

int main(int argc, char** argv) {
    const auto command = app::ReadCommandLine(argc, argv, kQtOptions);
    if (const auto* status = std::get_if<app::ExitStatus>(&command)) return app::Code(*status);
    const app::Options& options = std::get<app::Options>(command);

    // The display first, before the station takes anything over: a station that cannot show
    // its window must not close the operator's running one, nor leave a socket behind. One
    // picture needs no display at all.
    const vistaro::qt::DisplayChoice display =
        vistaro::qt::ChooseDisplay(vistaro::qt::ProbeDisplays(), options.Unattended());
    if (!display.problem.empty()) {
        std::fprintf(stderr, "vistaro: %s; the station needs a desktop to show its window on\n",
                     display.problem.c_str());
        return app::Code(app::ExitStatus::NoWindow);
    }
    if (!display.platform.empty()) setenv("QT_QPA_PLATFORM", display.platform.c_str(), 1);

    auto prepared = app::Station::Prepare(options, vistaro::MakeStationPlatform());
    if (const auto* status = std::get_if<app::ExitStatus>(&prepared)) return app::Code(*status);
    app::Station& station = *std::get<std::unique_ptr<app::Station>>(prepared);

    if (options.Unattended()) qInstallMessageHandler(QuietQtNoise);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Vistaro");
    QApplication::setWindowIcon(vistaro::qt::StationIcon());
    // The layout is in pixels for 8-point dialog text: keep the desktop's sans-serif at a size
    // whose texts fit the controls.
    QFont font("Sans Serif");
    font.setPixelSize(10);
    QApplication::setFont(font);
    // Win32-like controls: group titles sit on the frame line, buttons keep their text inside
    // the narrow sizes of the layout.
    application.setStyleSheet(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        "  left: 7px; padding: 0 2px; }"
        "QPushButton { padding: 0 2px; }");

    QtFrontEnd frontEnd(options);
    return station.Run(frontEnd);
}
