#include "frontend/win32/message_loop.h"

#include <utility>

#include "frontend/win32/dialog_window.h"

namespace vistaro::win32 {
namespace {

constexpr const wchar_t* kLoopClass = L"VistaroMessageLoop";
// The loop window's own messages.
constexpr UINT kRunPosted = WM_APP + 1;
constexpr UINT kHandleReady = WM_APP + 2;  // wParam: the waiter's index

}  // namespace

// A thread that waits for a handle and tells the loop; it waits again only once the loop has
// served the readiness, so a handle that stays signalled until served is told about once.
struct MessageLoop::Waiter {
    HANDLE handle;
    std::function<void()> ready;
    HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE served = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::thread thread;

    ~Waiter() {
        ::SetEvent(stop);
        if (thread.joinable()) thread.join();
        ::CloseHandle(stop);
        ::CloseHandle(served);
    }
    void Run(HWND loop, WPARAM index) {
        for (;;) {
            const HANDLE ready_or_stop[] = {stop, handle};
            const DWORD woke = ::WaitForMultipleObjects(2, ready_or_stop, FALSE, INFINITE);
            if (woke != WAIT_OBJECT_0 + 1) return;  // stopped, or a handle that cannot be waited on
            if (!::PostMessageW(loop, kHandleReady, index, 0)) return;
            const HANDLE served_or_stop[] = {stop, served};
            if (::WaitForMultipleObjects(2, served_or_stop, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
                return;
        }
    }
};

MessageLoop::MessageLoop(HINSTANCE instance) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = &MessageLoop::WindowProc;
    type.hInstance = instance;
    type.lpszClassName = kLoopClass;
    ::RegisterClassExW(&type);  // a second loop of the process finds it registered
    window_ = ::CreateWindowExW(0, kLoopClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                                nullptr);
    if (window_ != nullptr)
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MessageLoop::~MessageLoop() {
    DropHooks();
    if (window_ != nullptr) ::DestroyWindow(window_);
}

void MessageLoop::Post(std::function<void()> task) {
    posted_.push_back(std::move(task));
    if (posted_.size() == 1) ::PostMessageW(window_, kRunPosted, 0, 0);
}

void MessageLoop::RunPosted() {
    // Calls posted while these run wait for the next message, as a posted message would.
    std::vector<std::function<void()>> now;
    now.swap(posted_);
    if (!posted_.empty()) ::PostMessageW(window_, kRunPosted, 0, 0);
    for (auto& task : now) task();
    if (!posted_.empty()) ::PostMessageW(window_, kRunPosted, 0, 0);
}

MessageLoop::TimerId MessageLoop::NewTimer(std::function<void()> tick) {
    const TimerId id = nextTimer_++;
    timers_[id] = std::move(tick);
    return id;
}

void MessageLoop::StartTimer(TimerId timer, Millis period) {
    const auto ms = static_cast<UINT>(period.count() > 0 ? period.count() : USER_TIMER_MINIMUM);
    ::SetTimer(window_, timer, ms, nullptr);
}

void MessageLoop::StopTimer(TimerId timer) { ::KillTimer(window_, timer); }

void MessageLoop::DeleteTimer(TimerId timer) {
    ::KillTimer(window_, timer);
    timers_.erase(timer);
}

void MessageLoop::WhenReady(HANDLE handle, std::function<void()> ready) {
    auto waiter = std::make_unique<Waiter>();
    waiter->handle = handle;
    waiter->ready = std::move(ready);
    const WPARAM index = waiters_.size();
    Waiter* raw = waiter.get();
    raw->thread = std::thread([raw, loop = window_, index] { raw->Run(loop, index); });
    waiters_.push_back(std::move(waiter));
}

void MessageLoop::DropHooks() {
    waiters_.clear();  // each joins its thread
    for (const auto& [id, tick] : timers_) ::KillTimer(window_, id);
    timers_.clear();
    posted_.clear();
}

void MessageLoop::Wake() { ::PostMessageW(window_, WM_NULL, 0, 0); }

void MessageLoop::Quit() {
    quitting_ = true;
    // The system's own modal loops (a message box that is open) end on WM_QUIT and post it
    // again for the loop around them.
    ::PostQuitMessage(0);
}

bool MessageLoop::RunUntil(const std::function<bool()>& done) {
    while (!quitting_) {
        if (done()) return true;
        MSG message;
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            quitting_ = true;
            break;
        }
        if (got == -1) continue;
        Dispatch(message);
    }
    // The loops around this one end too.
    ::PostQuitMessage(0);
    return false;
}

void MessageLoop::Dispatch(MSG& message) {
    DialogWindow* owner = message.hwnd != nullptr ? DialogWindow::Of(message.hwnd) : nullptr;
    if (owner != nullptr) {
        // The station's keyboard handling runs before the system's dialog navigation.
        if (owner->PreTranslateKey(message)) return;
        const HWND top = ::GetAncestor(message.hwnd, GA_ROOT);
        if (top != nullptr && ::IsDialogMessageW(top, &message)) return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    // The original platform follows the end of a push button's mouse capture with a cursor
    // update for the window under the cursor; the station relies on it to stop a zoom.
    if (message.message == WM_LBUTTONUP && owner != nullptr && owner->IsPushButton(message.hwnd))
        owner->CursorUpdateUnderMouse();
}

LRESULT CALLBACK MessageLoop::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* loop = reinterpret_cast<MessageLoop*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (loop == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case kRunPosted: loop->RunPosted(); return 0;
        case WM_TIMER: {
            const auto it = loop->timers_.find(static_cast<TimerId>(wParam));
            if (it == loop->timers_.end()) {
                ::KillTimer(window, wParam);
                return 0;
            }
            // A copy: the tick may stop or delete its own timer.
            const std::function<void()> tick = it->second;
            tick();
            return 0;
        }
        case kHandleReady: {
            if (wParam >= loop->waiters_.size()) return 0;
            Waiter* waiter = loop->waiters_[wParam].get();
            // A copy: serving it may end the station and drop the waiters with it.
            const std::function<void()> ready = waiter->ready;
            ready();
            if (wParam < loop->waiters_.size() && loop->waiters_[wParam].get() == waiter)
                ::SetEvent(waiter->served);
            return 0;
        }
        default: return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace vistaro::win32
