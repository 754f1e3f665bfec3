// SIGTERM, SIGINT and SIGHUP as requests to close, for the event loop to serve.
//
// A logout, a service manager or Ctrl+C in a terminal asks the station to end. Ended at once,
// it would lose what the close routine does (settings saved, the host told, the socket file
// removed), so the signal only marks the request: the handler writes one byte to a pipe,
// which the event loop watches like any other descriptor, and the loop runs the close
// routine. Nothing else happens in the handler, as nothing else is safe there.
//
// A second termination signal while the first is still being served (the close routine may
// wait for the camera or a host) ends the process at once, with the status a shell expects
// of a signal (128 + its number): someone who asks twice means it.
//
// One object at a time per process; its destructor puts back the handlers it found.
#pragma once

#include <csignal>
#include <iterator>

#include "platform/posix/station_socket.h"

namespace vistaro {

class TerminationSignals {
public:
    // Installs the handlers. valid() is false when the pipe or a handler could not be set up;
    // the signals then keep their previous behaviour.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool valid() const { return valid_; }
    // Readable once a termination signal has arrived.
    int fd() const { return read_.get(); }
    // Empties the pipe; the number of the first signal that arrived, 0 when none has.
    int Take();

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

    OwnedFd read_;
    OwnedFd write_;
    struct sigaction previous_[std::size(kSignals)] = {};
    bool installed_[std::size(kSignals)] = {};
    bool valid_ = false;
};

}  // namespace vistaro
