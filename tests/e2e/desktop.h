// Real processes on a real X server for end-to-end tests: a private Xvfb, the station program,
// and what a person would see of it (its window, a screenshot).
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

// A display name that no X server serves here: no socket and no lock file of that number.
std::string UnreachableDisplay();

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

// A window's place and size on the screen, as the X server has it.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// A test on its own private X server, with a folder of its own for the station's hive,
// screenshots and socket, and what a person at that desktop does and sees. Skipped where Xvfb
// is not installed.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The environment a station or tool of this test runs in: this test's display, socket and
    // runtime folder, the xcb platform.
    std::vector<std::string> Environment() const;

    // xdotool on this test's display; its output.
    std::string Xdo(const std::string& args);
    // The visible window whose title is exactly `title`; empty when there is none.
    std::string FindWindow(const std::string& title);
    // The same, waiting up to 30 s for it to appear.
    std::string WaitForWindow(const std::string& title);
    // Waits up to 10 s for `window` to hold the keyboard focus, as typing into it needs: a
    // window is mapped a moment before it is given the focus. False when it never gets it.
    bool WaitForFocus(const std::string& window);
    Geometry GeometryOf(const std::string& window);
    // What a window manager's close box sends.
    void CloseBox(const std::string& window);

    // Runs openbox on this test's display, as a user's desktop has a window manager that frames,
    // places and focuses windows; the test is skipped where openbox is not installed. Call it
    // before the station starts.
    void StartWindowManager();

    std::unique_ptr<XServer> server_;
    std::unique_ptr<Process> windowManager_;
    std::filesystem::path dir_;
};

}  // namespace vistaro::e2e
