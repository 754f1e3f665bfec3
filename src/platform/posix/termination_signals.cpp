#include "platform/posix/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vistaro {

namespace {

// What the handler may touch: plain values, set before the handlers are installed.
volatile std::sig_atomic_t g_writeFd = -1;
volatile std::sig_atomic_t g_firstSignal = 0;

void OnTermination(int signal) {
    if (g_firstSignal != 0) ::_exit(128 + signal);  // asked twice: no more waiting
    const int saved = errno;
    g_firstSignal = signal;
    const char byte = 1;
    // A full pipe already holds the request; there is nothing else to do about a failure here.
    [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
    read_.Reset(ends[0]);
    write_.Reset(ends[1]);
    g_firstSignal = 0;
    g_writeFd = write_.get();

    struct sigaction action {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    // A close request must not break the system calls it interrupts.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        installed_[i] = ::sigaction(kSignals[i], &action, &previous_[i]) == 0;
        if (!installed_[i]) return;
    }
    valid_ = true;
}

TerminationSignals::~TerminationSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
    g_writeFd = -1;
}

int TerminationSignals::Take() {
    char drain[16];
    while (read_.valid() && ::read(read_.get(), drain, sizeof drain) > 0) {
    }
    return g_firstSignal;
}

}  // namespace vistaro
