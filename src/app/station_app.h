// The station program as every front end runs it, on every system: the ports of the system's
// set (platform/station_platform.h: log, clock, settings, driver, hosts and single copy,
// pictures folder, requests to close) and the simulated camera wired to the station, the
// one-picture mode, and the exit status.
//
// A front end gives what only it has through FrontEnd: its toolkit adapter, a window for the
// main dialog, and its event loop. The Qt program is QApplication, QtToolkit, DialogWidget and
// socket notifiers around this; the Win32 program is the same with its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/exit_status.h"
#include "app/options.h"
#include "platform/clock.h"
#include "platform/station_platform.h"

namespace vistaro {
class CDisplayWindow;
class Dialog;
class Toolkit;
}  // namespace vistaro

namespace vistaro::app {

// An item the station adds to its window's system menu.
struct SystemMenuItem {
    std::string text;
    std::function<void()> command;
    // For a switch: whether it is on now, read each time the menu opens (the item is checked
    // then). Empty for a plain command.
    std::function<bool()> checked;
};

class FrontEnd : public EventLoop {
public:
    // The toolkit adapter the station runs on.
    virtual Toolkit& toolkit() = 0;

    // The station's main dialog exists: build its window, with the live picture that `display`
    // paints, and `menu`'s items in its system menu, in order. The window shows itself when the
    // start-up lays it out.
    virtual void Present(Dialog& main, const CDisplayWindow& display,
                         std::vector<SystemMenuItem> menu) = 0;

    // Calls `task` once from the event loop, as soon as it runs.
    virtual void Post(std::function<void()> task) = 0;
    // Calls `tick` from the event loop every `period` until it returns false; never again while
    // a call runs (a capture inside it may run a modal loop).
    virtual void Every(Millis period, std::function<bool()> tick) = 0;
    // Calls `shown` once from the event loop, after the first live frame has been painted.
    virtual void AfterFirstLivePaint(std::function<void()> shown) = 0;
    // The toolkit's ExitProcess ends the process at once, without unwinding: `last` runs first.
    virtual void BeforeExitProcess(std::function<void()> last) = 0;

    // Runs the event loop until the main dialog has ended; the loop's result.
    virtual int RunEventLoop() = 0;

    // The station is about to go: drop its window and everything handed over since Present.
    virtual void Withdraw() = 0;
};

class Station {
public:
    // Everything that needs no front end, on `platform`'s ports: the log, the device (the
    // driver, or the simulated camera and its scene), the link, the settings, and single copy
    // (closing a running station). A status and the reason on standard error when the run ends
    // here: a log file or scene that cannot be opened (Usage), a running station that would
    // not close (RunningStays), and in the one-picture mode a running station, which it leaves
    // running (StationRuns).
    static std::variant<std::unique_ptr<Station>, ExitStatus> Prepare(
        const Options& options, std::unique_ptr<StationPlatform> platform);

    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Runs the station on `frontEnd` until it closes (in the one-picture mode: after the
    // picture). The process's exit status.
    int Run(FrontEnd& frontEnd);

private:
    struct Parts;
    explicit Station(std::unique_ptr<Parts> parts);

    std::unique_ptr<Parts> parts_;
};

}  // namespace vistaro::app
