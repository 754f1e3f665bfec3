// vistaro.exe: the capture station on Windows. What every front end shares (options, wiring,
// the one-picture mode, exit statuses) is src/app; here is what is Windows': the toolkit
// adapter, the station's windows, the message loop and the console it was started from.
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/station_app.h"
#include "frontend/win32/dialog_window.h"
#include "frontend/win32/win32_toolkit.h"
#include "frontend/win32/win_api.h"
#include "platform/station_platform.h"
#include "platform/win32/system_error_text.h"

namespace {

namespace app = vistaro::app;
using vistaro::win32::DialogWindow;
using vistaro::win32::MessageLoop;
using vistaro::win32::Win32Toolkit;

class Win32FrontEnd final : public app::FrontEnd {
public:
    Win32FrontEnd(HINSTANCE instance, bool unattended)
        : toolkit_(instance), unattended_(unattended) {}

    bool valid() const { return toolkit_.valid(); }
    vistaro::Toolkit& toolkit() override { return toolkit_; }

    void Present(vistaro::Dialog& main, const vistaro::CDisplayWindow& display,
                 std::vector<app::SystemMenuItem> menu) override {
        DialogWindow* window = toolkit_.Present(main, display);
        if (window == nullptr) {
            // One picture needs no window: the station takes it without one. Anyone at the
            // station would see nothing, so it does not start.
            if (unattended_) return;
            const DWORD error = ::GetLastError();
            std::fprintf(stderr, "vistaro: the station window could not be shown%s%s\n",
                         error != 0 ? ": " : " (no desktop to show it on)",
                         error != 0 ? vistaro::SystemErrorText(error).c_str() : "");
            toolkit_.ExitProcess(app::Code(app::ExitStatus::NoWindow));
        }
        for (app::SystemMenuItem& item : menu)
            window->AddSystemMenuItem(vistaro::Widen(item.text), std::move(item.command),
                                      std::move(item.checked));
        window->route = [this](UINT message, WPARAM wParam,
                               LPARAM lParam) -> std::optional<LRESULT> {
            if (!route_) return std::nullopt;
            const std::optional<std::int64_t> answer =
                route_({message, static_cast<std::uint64_t>(wParam), lParam});
            if (!answer) return std::nullopt;
            return static_cast<LRESULT>(*answer);
        };
        window->onFirstLivePaint = [this] {
            for (const auto& shown : firstLivePaint_) shown();
            firstLivePaint_.clear();
        };
    }

    // On Windows what the station waits on is a handle.
    void WhenReady(vistaro::Waitable handle, std::function<void()> ready) override {
        toolkit_.loop().WhenReady(reinterpret_cast<HANDLE>(handle), std::move(ready));
    }

    void RouteWindowMessages(
        std::function<std::optional<std::int64_t>(const vistaro::WindowMessage&)> route) override {
        route_ = std::move(route);
    }

    void Post(std::function<void()> task) override { toolkit_.loop().Post(std::move(task)); }

    void Every(vistaro::Millis period, std::function<bool()> tick) override {
        MessageLoop& loop = toolkit_.loop();
        auto timer = std::make_shared<MessageLoop::TimerId>(0);
        *timer = loop.NewTimer([&loop, timer, period, tick = std::move(tick)] {
            // Never again while a call runs: a capture inside it may run a modal loop.
            loop.StopTimer(*timer);
            if (tick()) loop.StartTimer(*timer, period);
        });
        loop.StartTimer(*timer, period);
    }

    void AfterFirstLivePaint(std::function<void()> shown) override {
        firstLivePaint_.push_back(std::move(shown));
    }

    void BeforeExitProcess(std::function<void()> last) override {
        toolkit_.SetBeforeExit(std::move(last));
    }

    int RunEventLoop() override {
        toolkit_.loop().RunUntil([] { return false; });
        return 0;
    }

    void Withdraw() override {
        toolkit_.SetBeforeExit({});
        route_ = nullptr;
        firstLivePaint_.clear();
        toolkit_.Withdraw();
    }

private:
    Win32Toolkit toolkit_;
    bool unattended_;
    std::function<std::optional<std::int64_t>(const vistaro::WindowMessage&)> route_;
    std::vector<std::function<void()>> firstLivePaint_;
};

// A window program has no console of its own. Started from one (cmd, PowerShell), it writes
// its messages there, as the one-picture mode's lines and --help need; output that was
// redirected to a file or a pipe stays where it was sent.
void UseTheConsoleItWasStartedFrom() {
    const auto unset = [](DWORD which) {
        const HANDLE handle = ::GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    };
    const bool out = unset(STD_OUTPUT_HANDLE), err = unset(STD_ERROR_HANDLE);
    if (!out && !err) return;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;  // started from the desktop
    // The streams were set up before there was a console: they are opened on it again.
    if (out && std::freopen("CONOUT$", "w", stdout) == nullptr) return;
    if (err && std::freopen("CONOUT$", "w", stderr) == nullptr) return;
}

}  // namespace

int main(int argc, char** argv) {
    UseTheConsoleItWasStartedFrom();
    const auto command = app::ReadCommandLine(argc, argv);
    if (const auto* status = std::get_if<app::ExitStatus>(&command)) return app::Code(*status);
    const app::Options& options = std::get<app::Options>(command);
    // The Qt front end writes its screenshot as PNG with Qt's own encoder; this one has none.
    if (!options.screenshot.empty())
        return app::Code(app::ReportUsageProblem("--screenshot: not available on Windows"));

    auto prepared = app::Station::Prepare(options, vistaro::MakeStationPlatform());
    if (const auto* status = std::get_if<app::ExitStatus>(&prepared)) return app::Code(*status);
    app::Station& station = *std::get<std::unique_ptr<app::Station>>(prepared);

    Win32FrontEnd frontEnd(::GetModuleHandleW(nullptr), options.Unattended());
    if (!frontEnd.valid()) {
        std::fprintf(stderr, "vistaro: the station's message loop could not be made: %s\n",
                     vistaro::SystemErrorText(::GetLastError()).c_str());
        return app::Code(app::ExitStatus::NoWindow);
    }
    return station.Run(frontEnd);
}
