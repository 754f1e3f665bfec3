// The station by window messages: SendMessageTimeoutW to its window, its notifications on a
// message-only window of the tool's own.
#include "window_link.h"

// First: the system's headers as the station's Windows files include them, without the macros
// that would rewrite the host channel's and the toolkit's names.
#include "platform/win32/windows_api.h"
// (a block of its own, kept after it)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "platform/win32/system_error_text.h"

namespace vistaro::host {
namespace {

using Clock = std::chrono::steady_clock;

// The caption by which host applications and a second copy find the station.
constexpr wchar_t kStationCaption[] = L"Vistaro";
constexpr wchar_t kWindowClass[] = L"VistaroHostTool";

// Private messages, which the station's notifications are: WM_USER up to where the numbers of
// RegisterWindowMessageW begin. The system's own messages go to DefWindowProcW.
constexpr UINT kPrivateEnd = 0xC000;
static_assert(windows_api::kUser < WM_APP && WM_APP < kPrivateEnd);

// How often a wait looks whether the station's window is still there: a station that ends
// sends nothing to say so when it has no host, or when it dies.
constexpr Millis kWatchSlice{100};

std::string HandleText(HWND window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    return text;
}

// The tool's window class, registered for the object's life.
class WindowClass {
public:
    explicit WindowClass(WNDPROC procedure) : instance_(::GetModuleHandleW(nullptr)) {
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        description.lpfnWndProc = procedure;
        description.hInstance = instance_;
        description.lpszClassName = kWindowClass;
        atom_ = ::RegisterClassExW(&description);
    }
    ~WindowClass() {
        if (atom_ != 0) ::UnregisterClassW(kWindowClass, instance_);
    }
    WindowClass(const WindowClass&) = delete;
    WindowClass& operator=(const WindowClass&) = delete;

    bool ok() const { return atom_ != 0; }
    HINSTANCE instance() const { return instance_; }

private:
    HINSTANCE instance_;
    ATOM atom_ = 0;
};

class WindowLink final : public StationLink {
public:
    explicit WindowLink(HWND station) : station_(station) {}
    ~WindowLink() override {
        if (own_ != nullptr) ::DestroyWindow(own_);
    }
    WindowLink(const WindowLink&) = delete;
    WindowLink& operator=(const WindowLink&) = delete;

    // Makes the window the station answers; false, with `problem` saying why, when it cannot.
    [[nodiscard]] bool Open(std::string& problem) {
        if (!class_.ok()) {
            problem = "cannot register the window class the station answers to: " +
                      SystemErrorText(::GetLastError());
            return false;
        }
        own_ = ::CreateWindowExW(0, kWindowClass, L"vistaro-host", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, class_.instance(), this);
        if (own_ == nullptr) {
            problem = "cannot make the window the station answers to: " +
                      SystemErrorText(::GetLastError());
            return false;
        }
        return true;
    }

    std::string Where() const { return "(its window " + HandleText(station_) + ")"; }

    std::int64_t HostHandle() const override {
        return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(own_));
    }

    void SetHandler(NotificationHandler handler) override { handler_ = std::move(handler); }

    // SendMessageTimeoutW without SMTO_ABORTIFHUNG: a station in the middle of a head sequence
    // or its start-up reads no messages for seconds and is not hung; --timeout is the bound.
    // While it waits, the system delivers the station's own sends to our window (the picture's
    // notice comes inside the capture's command), so the station never waits on us.
    HostReply Send(std::uint32_t message, std::int64_t wParam, std::int64_t lParam,
                   Millis timeout) override {
        const auto milliseconds =
            static_cast<UINT>(std::clamp<Millis::rep>(timeout.count(), 1, 0x7FFFFFFF));
        DWORD_PTR result = 0;
        ::SetLastError(ERROR_SUCCESS);
        if (::SendMessageTimeoutW(station_, message, static_cast<WPARAM>(wParam),
                                  static_cast<LPARAM>(lParam), SMTO_NORMAL, milliseconds,
                                  &result) != 0) {
            return {HostSendStatus::Replied,
                    static_cast<std::int64_t>(static_cast<LRESULT>(result))};
        }
        // A window that is gone fails the call at once or when it goes; one that is still there
        // has not answered in time.
        if (::GetLastError() == ERROR_INVALID_WINDOW_HANDLE || !connected())
            return {HostSendStatus::Gone, 0};
        return {HostSendStatus::TimedOut, 0};
    }

    bool Pump(Millis timeout) override {
        const Clock::time_point deadline = Clock::now() + timeout;
        const std::uint64_t before = heard_;
        for (;;) {
            // PeekMessageW also delivers the messages other threads send us, which never reach
            // the queue: `heard_` counts what came either way.
            MSG queued;
            while (::PeekMessageW(&queued, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&queued);
            if (!connected()) return false;
            const Clock::time_point now = Clock::now();
            if (heard_ != before || now >= deadline) return true;
            const Millis slice = std::min(std::chrono::ceil<Millis>(deadline - now), kWatchSlice);
            // Wakes for a message sent or posted to this thread, or after the slice; either way
            // the loop looks again, so what it answers does not matter.
            (void)::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(slice.count()),
                                                QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
    }

    bool connected() const override { return ::IsWindow(station_) != FALSE; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<WindowLink*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self == nullptr || message < windows_api::kUser || message >= kPrivateEnd)
            return ::DefWindowProcW(window, message, wParam, lParam);
        ++self->heard_;
        if (!self->handler_) return 0;
        return static_cast<LRESULT>(self->handler_(message, static_cast<std::int64_t>(wParam),
                                                   static_cast<std::int64_t>(lParam)));
    }

    HWND station_;
    WindowClass class_{&WindowLink::Procedure};
    HWND own_ = nullptr;
    NotificationHandler handler_;
    std::uint64_t heard_ = 0;  // notifications answered so far: Pump returns after a batch
};

}  // namespace

StationConnection ConnectToStationWindow() {
    StationConnection result;
    HWND station = ::FindWindowW(nullptr, kStationCaption);
    if (station == nullptr) {
        result.problem = "the station is not running (no window captioned \"Vistaro\")";
        return result;
    }
    auto link = std::make_unique<WindowLink>(station);
    if (!link->Open(result.problem)) return result;
    result.where = link->Where();
    result.link = std::move(link);
    result.status = kExitOk;
    return result;
}

}  // namespace vistaro::host
