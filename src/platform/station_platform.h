// What a running station takes from the system it runs on, as one set of ports: the log, the
// clock, the settings store, the capture device's driver, host messages and single copy, the
// pictures folder, the default log file, and requests to close from outside the window.
//
// Each system makes its set with its own factory, MakeStationPlatform(): the POSIX one
// (platform/posix) and the Win32 one (platform/win32); a build links exactly one. The
// application layer wires the station from the set and never names an adapter, so the same
// wiring runs on both systems.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/device_io.h"
#include "platform/file_log.h"
#include "platform/host_channel.h"
#include "platform/registry.h"

namespace vistaro {

// Something the event loop waits on besides its windows: a descriptor that becomes readable on
// POSIX, a handle that becomes signalled on Windows.
using Waitable = std::intptr_t;
inline constexpr Waitable kNoWaitable = -1;

// A window message for the station (Windows), as the front end's window receives it.
struct WindowMessage {
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
};

// The front end's event loop, as the platform's parts need it.
class EventLoop {
public:
    virtual ~EventLoop() = default;

    // Calls `ready` from the event loop, modal loops included, whenever `waitable` is ready.
    virtual void WhenReady(Waitable waitable, std::function<void()> ready) = 0;

    // Hands the station window's messages that are not the dialog's own to `route` first: the
    // host messages of Windows arrive so. `route` answers a message it takes; an empty answer
    // leaves the message to the window. A front end whose window gets no such messages (Qt on
    // Linux, where hosts talk through the socket) keeps nothing.
    virtual void RouteWindowMessages(
        std::function<std::optional<std::int64_t>(const WindowMessage&)> route) = 0;
};

// The station's clock: the production clock, and how a request to close reaches the start-up's
// waits (seconds of them, the camera's protocol), which run before the event loop does.
class StationClock : public Clock {
public:
    // The waits asked for since the clock was made: the part of the start-up that the camera's
    // protocol prescribes rather than the station's own work.
    virtual Millis Waited() const = 0;

    // While set, a wait also watches `waitable` and, once it is ready, calls `interrupted`
    // (and then goes on waiting, unless that ended the process). kNoWaitable stops it.
    virtual void InterruptWaitsWhenReady(Waitable waitable, std::function<void()> interrupted) = 0;
};

// Requests to close the station from outside its window: POSIX termination signals (a logout,
// a service manager, Ctrl+C in a terminal), Windows console control events (Ctrl+C, Ctrl+Break,
// the console closed). Each only marks the request; the event loop then runs the close routine
// on the user-interface thread. A second request while the first is being served ends the
// process at once: someone who asks twice means it.
class CloseRequests {
public:
    virtual ~CloseRequests() = default;

    // Ready once a request has arrived; kNoWaitable when none can be heard.
    virtual Waitable waitable() const = 0;

    // Takes the pending request: what asked ("signal 15", "Ctrl+C"); empty when none has.
    virtual std::string Take() = 0;

    // The close routine has run: a system that ends the process once its request is answered
    // (a closed console on Windows) may do so now.
    virtual void Served() {}
};

// Host messages as the station hears them, and how they reach it: through the event loop.
class HostMessages {
public:
    virtual ~HostMessages() = default;
    virtual HostChannel& channel() = 0;
    // Serves the channel from `loop` from now on, as long as this object lives.
    virtual void Attach(EventLoop& loop) = 0;
};

// One station per user: a station that starts while another runs closes the running one, asks
// the driver to restart, and takes its place.
//
// What a starting copy does with a station that already runs.
enum class RunningCopy : std::uint8_t {
    Close,  // the station: the running one closes (its whole close routine) and this one serves
    Leave,  // one picture: the operator's station is never closed for it, and this run ends
};

struct TakeOverResult {
    enum class Status : std::uint8_t {
        Only,          // no other station ran
        ClosedOther,   // a running station was closed (its whole close routine ran)
        OtherStays,    // a running station would not close: this one must not start
        OtherRuns,     // a running station was left running (RunningCopy::Leave): nor this one
        NoHostAccess,  // no host can reach this station (the reason says why); it runs anyway
    };
    Status status = Status::Only;
    // Why, for OtherStays and NoHostAccess; where, for ClosedOther; which station, for OtherRuns
    // ("the station running on PATH (process N)").
    std::string detail;
    std::unique_ptr<HostMessages> hosts;  // null where no host can reach the station
};

class StationPlatform {
public:
    virtual ~StationPlatform() = default;

    // This system's name for messages ("Linux", "Windows").
    virtual std::string_view name() const = 0;

    virtual FileLog& log() = 0;
    virtual StationClock& clock() = 0;

    // The settings store: the registry of this system (on POSIX the hive file at `file`, or
    // its default where `file` is empty). `where` names it for the log.
    virtual std::unique_ptr<Registry> OpenSettings(const std::string& file, std::string& where) = 0;
    // The files the settings opened last are kept in, as paths (on POSIX the hive file, its lock
    // and its temporary); none where the system's registry keeps them. No picture is ever
    // written over one of them.
    virtual std::vector<std::string> SettingsFiles() = 0;

    // The capture device's driver; null where this system has none.
    virtual std::unique_ptr<DeviceIo> OpenDriver() = 0;

    // Closes a running station (its whole close routine runs first), calls `afterClose` (where
    // the caller asks the driver to restart), and makes this one the station hosts reach. With
    // RunningCopy::Leave a running station is only found and named (OtherRuns): it is sent
    // nothing, and `afterClose` is not called.
    virtual TakeOverResult TakeOver(RunningCopy running,
                                    const std::function<void()>& afterClose) = 0;

    // Where the settings' default picture file and folder are: the user's pictures folder on
    // POSIX, ending with "/"; "C:\" on Windows, as the stations in the field have them.
    virtual std::string PicturesFolder() = 0;

    // The log file of a station whose command line names none, its folder made: on POSIX
    // $XDG_STATE_HOME/vistaro/vistaro.log (~/.local/state/vistaro/, the folders made 0700), on
    // Windows %LOCALAPPDATA%\Vistaro\vistaro.log. Empty, with why in `error`, when there is
    // none to be had.
    virtual std::string DefaultLogFile(std::string& error) = 0;

    // Starts hearing requests to close. Null where none can be heard.
    virtual std::unique_ptr<CloseRequests> HearCloseRequests() = 0;
};

// This system's set.
std::unique_ptr<StationPlatform> MakeStationPlatform();

}  // namespace vistaro
