// Real processes on a real X server for end-to-end tests: a private Xvfb, the station program,
// and what a person would see of it (its window, a screenshot).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vistaro::e2e {

// A child process; killed when the object goes.
class Process {
public:
    Process(std::vector<std::string> argv, std::vector<std::string> env = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    // Its exit code once it has ended, waiting up to `timeout`; nothing while it still runs.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    bool Running();

private:
    pid_t pid_ = -1;
    std::optional<int> exit_;
};

// A private X server on a free display number.
class XServer {
public:
    // Null when Xvfb is not installed or does not come up.
    static std::unique_ptr<XServer> Start();
    ~XServer();
    const std::string& display() const { return display_; }

private:
    std::string display_;
    std::unique_ptr<Process> process_;
};

// Runs a command, returning its standard output (empty on failure).
std::string Capture(const std::string& command);
// Polls `condition` until it holds or `timeout` passes.
template <typename F>
bool WaitFor(F condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        ::usleep(50'000);
    }
    return condition();
}

}  // namespace vistaro::e2e
