#include "platform/win32/console_requests.h"

#include <windows.h>

#include <array>
#include <atomic>

namespace vistaro {
namespace {

struct EventName {
    DWORD event;
    std::string_view name;
    bool endsProcess;  // the system ends the process once the handler returns
};

constexpr std::array<EventName, 5> kEvents{{
    {CTRL_C_EVENT, "Ctrl+C", false},
    {CTRL_BREAK_EVENT, "Ctrl+Break", false},
    {CTRL_CLOSE_EVENT, "the console closed", true},
    {CTRL_LOGOFF_EVENT, "logoff", true},
    {CTRL_SHUTDOWN_EVENT, "shutdown", true},
}};

// The system gives a closed console 5 s before it ends the process: the close routine gets
// nearly all of it.
constexpr DWORD kServeWithin = 4500;

constexpr DWORD kNoEvent = 0xFFFFFFFF;

// What the handler thread may touch: set before the handler is installed.
std::atomic<HANDLE> g_request{nullptr};
std::atomic<HANDLE> g_served{nullptr};
std::atomic<DWORD> g_first{kNoEvent};

const EventName* Find(DWORD event) {
    for (const EventName& known : kEvents)
        if (known.event == event) return &known;
    return nullptr;
}

BOOL WINAPI Handler(DWORD event) {
    return ConsoleCloseRequests::OnControlEvent(event) ? TRUE : FALSE;
}

}  // namespace

std::string_view ConsoleCloseRequests::NameOf(std::uint32_t event) {
    const EventName* known = Find(event);
    return known != nullptr ? known->name : std::string_view();
}

bool ConsoleCloseRequests::OnControlEvent(std::uint32_t event) {
    const EventName* known = Find(event);
    const HANDLE request = g_request.load();
    if (known == nullptr || request == nullptr) return false;
    DWORD none = kNoEvent;
    if (!g_first.compare_exchange_strong(none, event)) {
        // Asked twice: no more waiting, as for Ctrl+C without a handler.
        ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    }
    ::SetEvent(request);
    if (known->endsProcess) ::WaitForSingleObject(g_served.load(), kServeWithin);
    return true;
}

ConsoleCloseRequests::ConsoleCloseRequests() {
    request_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    served_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (request_ == nullptr || served_ == nullptr) return;
    g_first = kNoEvent;
    g_served = served_;
    g_request = request_;
    valid_ = ::SetConsoleCtrlHandler(Handler, TRUE) != 0;
}

ConsoleCloseRequests::~ConsoleCloseRequests() {
    if (valid_) ::SetConsoleCtrlHandler(Handler, FALSE);
    g_request = nullptr;
    // A handler still waiting for the close routine goes on at once.
    if (served_ != nullptr) ::SetEvent(served_);
    g_served = nullptr;
    if (request_ != nullptr) ::CloseHandle(request_);
    // The served event stays open: a handler thread may still be about to wait on it, and
    // it is one handle for the rest of a process that is ending.
}

Waitable ConsoleCloseRequests::waitable() const {
    return valid_ ? reinterpret_cast<Waitable>(request_) : kNoWaitable;
}

std::string ConsoleCloseRequests::Take() {
    if (!valid_ || ::WaitForSingleObject(request_, 0) != WAIT_OBJECT_0) return {};
    ::ResetEvent(request_);
    return std::string(NameOf(g_first.load()));
}

void ConsoleCloseRequests::Served() {
    if (served_ != nullptr) ::SetEvent(served_);
}

}  // namespace vistaro
