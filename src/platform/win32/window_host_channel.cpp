#include "platform/win32/window_host_channel.h"

#include <chrono>
#include <thread>

#include "platform/win32/windows_api.h"

namespace vistaro {
namespace {

// The station's window, as hosts and a second copy find it.
constexpr const wchar_t* kStationCaption = L"Vistaro";
// How often a second copy looks whether the first has gone after its close routine.
constexpr auto kGonePoll = std::chrono::milliseconds(50);

bool IsHostMessage(const WindowMessage& m) {
    switch (m.message) {
        case WM_HOSTREGISTER:
        case WM_HOSTHIDE:
        case WM_HOSTSHOW:
        case WM_CLOSE: return true;
        // A host's command names no control window; the station's own controls do, and their
        // clicks are the window's.
        case WM_COMMAND: return m.lParam == 0;
        default: return false;
    }
}

HWND WindowOf(HostId host) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::uint64_t>(host)));
}

}  // namespace

HostId HostOfRegistration(std::uint64_t wParam) {
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam & 0xFFFFFFFFu));
    return static_cast<HostId>(static_cast<std::uint64_t>(static_cast<std::int64_t>(low)));
}

WindowHostChannel::WindowHostChannel()
    : keptEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WindowHostChannel::~WindowHostChannel() {
    if (keptEvent_ != nullptr) ::CloseHandle(keptEvent_);
}

void WindowHostChannel::SetHandler(HostMessageHandler handler) { handler_ = std::move(handler); }

Waitable WindowHostChannel::kept() const {
    return keptEvent_ != nullptr ? reinterpret_cast<Waitable>(keptEvent_) : kNoWaitable;
}

std::int64_t WindowHostChannel::Handle(const WindowMessage& m) {
    if (!handler_) return 0;
    const HostId host = m.message == WM_HOSTREGISTER ? HostOfRegistration(m.wParam) : kNoHost;
    return handler_(host, m.message, static_cast<std::int64_t>(m.wParam), m.lParam);
}

std::optional<std::int64_t> WindowHostChannel::Route(const WindowMessage& message) {
    if (!IsHostMessage(message)) return std::nullopt;
    if (!sending_) return Handle(message);
    // Inside the station's own send: the sender has its answer now, the station its message
    // once the send is over.
    ::ReplyMessage(0);
    kept_.push_back(message);
    if (keptEvent_ != nullptr) ::SetEvent(keptEvent_);
    return 0;
}

void WindowHostChannel::HandleKept() {
    if (keptEvent_ != nullptr) ::ResetEvent(keptEvent_);
    // One at a time, so that what a handler's own sends keep meanwhile comes after.
    while (!kept_.empty() && !sending_) {
        const WindowMessage next = kept_.front();
        kept_.pop_front();
        [[maybe_unused]] const std::int64_t answered = Handle(next);  // its sender was answered
    }
    if (!kept_.empty() && keptEvent_ != nullptr) ::SetEvent(keptEvent_);
}

HostReply WindowHostChannel::Send(HostId host, std::uint32_t message, std::int64_t wParam,
                                  std::int64_t lParam, Millis timeout) {
    const HWND window = WindowOf(host);
    if (host == kNoHost || !::IsWindow(window)) return {HostSendStatus::Gone, 0};
    DWORD_PTR result = 0;
    sending_ = true;
    ::SetLastError(ERROR_SUCCESS);
    const LRESULT sent = ::SendMessageTimeoutW(
        window, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam), SMTO_ABORTIFHUNG,
        static_cast<UINT>(std::max<Millis::rep>(timeout.count(), 0)), &result);
    const DWORD error = ::GetLastError();
    sending_ = false;
    if (sent != 0) return {HostSendStatus::Replied, static_cast<std::int64_t>(result)};
    // No answer: a window that is gone, or a host that hangs or took too long.
    if (!::IsWindow(window) || error == ERROR_INVALID_WINDOW_HANDLE)
        return {HostSendStatus::Gone, 0};
    return {HostSendStatus::TimedOut, 0};
}

void WindowHostMessages::Attach(EventLoop& loop) {
    loop.RouteWindowMessages(
        [this](const WindowMessage& message) { return channel_.Route(message); });
    if (channel_.kept() != kNoWaitable)
        loop.WhenReady(channel_.kept(), [this] { channel_.HandleKept(); });
}

TakeOverResult TakeOverByWindow(RunningCopy choice, const std::function<void()>& afterClose,
                                Millis bound) {
    TakeOverResult result;
    result.hosts = std::make_unique<WindowHostMessages>();
    const HWND running = ::FindWindowW(nullptr, kStationCaption);
    if (running == nullptr) return result;
    if (choice == RunningCopy::Leave) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(running, &process);
        result.status = TakeOverResult::Status::OtherRuns;
        result.detail = "the station running as the window \"Vistaro\"";
        if (process != 0) result.detail += " (process " + std::to_string(process) + ")";
        result.hosts.reset();
        return result;
    }
    // A station minimised or maximised is brought back first, as its own window would be by
    // the operator, so that its close routine saves the position it was laid out at.
    if (::IsIconic(running) || ::IsZoomed(running)) ::ShowWindow(running, SW_RESTORE);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound);
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(running, WM_CLOSE, 0, 0, SMTO_NORMAL,
                          static_cast<UINT>(std::max<Millis::rep>(bound.count(), 0)), &answer);
    // Its close routine has run when the answer comes; the process ends right after.
    while (::IsWindow(running) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(kGonePoll);
    if (::IsWindow(running)) {
        result.status = TakeOverResult::Status::OtherStays;
        result.detail = "a station already running would not close";
        result.hosts.reset();
        return result;
    }
    if (afterClose) afterClose();
    result.status = TakeOverResult::Status::ClosedOther;
    result.detail = "the window \"Vistaro\"";
    return result;
}

}  // namespace vistaro
