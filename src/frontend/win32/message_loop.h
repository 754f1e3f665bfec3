// The station's message loop on Windows: the one loop of the user-interface thread and every
// modal loop of the station's own, with what the station adds to the system's dispatch.
//
// A message-only window of the loop's own carries the window timers of the station (the
// preview's), the calls posted to the loop, and the readiness of handles the station waits on
// besides its windows (a console's request to close). Because they are all window messages,
// the system's own modal loops (a message box, the file dialog) deliver them too: the preview
// keeps ticking and requests keep coming while one is open. A handle is waited on by a thread
// of its own, which only posts a message and waits for the loop to have served it.
//
// Each message goes through the station's keyboard handling first (the dialog window that
// holds the key decides), then the dialog navigation of the system (Tab, the arrow keys among
// radio buttons), then to its window.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "frontend/win32/win_api.h"
#include "platform/clock.h"

namespace vistaro::win32 {

class MessageLoop {
public:
    explicit MessageLoop(HINSTANCE instance);
    ~MessageLoop();
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // Whether the loop's window could be made; nothing works without it.
    bool valid() const { return window_ != nullptr; }

    // Calls `task` once from the loop, as soon as it runs.
    void Post(std::function<void()> task);
    // A window timer: `tick` from the loop every `period` until stopped. Starting a timer that
    // runs again replaces its period. The system never has more than one tick of a timer
    // pending.
    using TimerId = UINT_PTR;
    TimerId NewTimer(std::function<void()> tick);
    void StartTimer(TimerId timer, Millis period);
    void StopTimer(TimerId timer);
    void DeleteTimer(TimerId timer);
    // Calls `ready` from the loop, modal loops included, whenever `handle` is signalled; the
    // handle is waited on again once `ready` has returned.
    void WhenReady(HANDLE handle, std::function<void()> ready);

    // Runs messages until `done()` answers true (checked after each message) or the loop
    // is told to quit: true for done, false for quit.
    bool RunUntil(const std::function<bool()>& done);
    // Wakes the loop, so that a RunUntil looks at its condition again.
    void Wake();
    // Ends every loop (the station's window has ended): RunUntil answers false from now on.
    void Quit();
    bool quitting() const { return quitting_; }

    // Drops every timer, waiter and posted call: what they refer to is about to go.
    void DropHooks();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Dispatch(MSG& message);
    void RunPosted();

    struct Waiter;
    HWND window_ = nullptr;
    bool quitting_ = false;
    std::vector<std::function<void()>> posted_;
    std::map<TimerId, std::function<void()>> timers_;
    TimerId nextTimer_ = 1;
    std::vector<std::unique_ptr<Waiter>> waiters_;
};

}  // namespace vistaro::win32
