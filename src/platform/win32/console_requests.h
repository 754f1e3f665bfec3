// Console control events as requests to close: Ctrl+C, Ctrl+Break, the console window closed,
// the user logging off, the system shutting down.
//
// Windows has no SIGTERM; a station started from a console hears these instead. The system
// calls the handler on a thread of its own, so the handler only marks the request and signals
// an event, which the event loop on the user-interface thread waits on like any other, and the
// loop runs the close routine. For the events after which the system ends the process as soon
// as the handler returns (the console closed, logoff, shutdown), the handler waits for the
// close routine to have run (Served), within the system's grace of a few seconds, so the
// settings are saved. A second request while the first is being served ends the process at
// once.
//
// One object at a time per process; its destructor removes the handler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/station_platform.h"

namespace vistaro {

class ConsoleCloseRequests final : public CloseRequests {
public:
    // Installs the handler. valid() is false when it or its events could not be set up; the
    // events then keep their previous behaviour.
    ConsoleCloseRequests();
    ~ConsoleCloseRequests() override;
    ConsoleCloseRequests(const ConsoleCloseRequests&) = delete;
    ConsoleCloseRequests& operator=(const ConsoleCloseRequests&) = delete;

    bool valid() const { return valid_; }
    Waitable waitable() const override;
    std::string Take() override;
    void Served() override;

    // The handler as the system calls it, on its thread: true when the event was taken as a
    // request to close.
    static bool OnControlEvent(std::uint32_t event);

    // The words for a console control event ("Ctrl+C"); empty for one this is not about.
    static std::string_view NameOf(std::uint32_t event);

private:
    void* request_ = nullptr;  // manual-reset event: a request is pending
    void* served_ = nullptr;   // manual-reset event: the close routine has run
    bool valid_ = false;
};

}  // namespace vistaro
