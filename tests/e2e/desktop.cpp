/*
 * Runs programs as child processes on a private Xvfb and drives their windows through shell tools.
 * A test's set-up starts the server and makes a folder; the environment built from those two goes
 * to the programs the test starts, so both must exist first. Window lookups, clicks and geometry
 * go through one helper that runs a shell command and returns its text, and waiting is done by
 * polling. Destroying a process object ends its child, which is also how the X server and window
 * manager stop.
 */
#include "e2e/desktop.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace vistaro::e2e {

Process::Process(std::vector<std::string> argv, std::vector<std::string> env) {
    pid_ = fork();
    if (pid_ == 0) {
        // putenv keeps the pointer it is given, so each string is copied; the entries add to or
        // replace those inherited from the parent.
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        // execvp reads arguments up to a null pointer; the others point into argv's own strings,
        // which live until the exec.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process, and 127 is the shell's status for a command not found.
        _exit(127);
    }
}

Process::~Process() {
    // Once exit_ is set the child has been reaped and its pid may belong to another process, so no
    // signal is sent.
    if (pid_ > 0 && !exit_) {
        kill(pid_, SIGTERM);
        if (!WaitExit(std::chrono::milliseconds(2000))) {
            kill(pid_, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie.
            waitpid(pid_, nullptr, 0);
        }
    }
}

std::optional<int> Process::WaitExit(std::chrono::milliseconds timeout) {
    // A child can be reaped only once, so later calls answer from the stored status.
    if (exit_) return exit_;
    WaitFor(
        [&] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exit_.has_value();
        },
        timeout);
    return exit_;
}

// With a zero timeout WaitFor still tests its condition once at the end, so this is a single check
// that does not sleep.
bool Process::Running() { return !WaitExit(std::chrono::milliseconds(0)); }

std::unique_ptr<XServer> XServer::Start() {
    if (Capture("command -v Xvfb").empty()) return nullptr;
    // Xvfb picks a free display itself and writes its number to the pipe, so tests that run
    // at the same time never race for one.
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    auto server = std::make_unique<XServer>();
    server->process_ = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp"});
    // The child holds its own copy of the write end. With the parent's closed, the read below sees
    // end of file if Xvfb exits without writing a number, instead of blocking.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // Returning here destroys server and with it the Process, which ends and reaps the child.
    if (number.empty()) return nullptr;
    server->display_ = ":" + number;
    return server;
}

XServer::~XServer() = default;

std::string UnreachableDisplay() {
    // The pid spreads the starting point between concurrent test processes: pid 12345 begins at
    // 4345 and counts up until neither file exists.
    for (int number = 4000 + getpid() % 1000;; ++number) {
        const std::string n = std::to_string(number);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) &&
            !std::filesystem::exists("/tmp/.X" + n + "-lock"))
            return ":" + n;
    }
}

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

void DesktopTest::SetUp() {
    server_ = XServer::Start();
    if (!server_) GTEST_SKIP() << "Xvfb is not installed";
    dir_ = std::filesystem::temp_directory_path() /
           ("vistaro-e2e-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Pids come round again, so a folder of the same name may remain from an earlier run.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "run");
    std::filesystem::create_directories(dir_ / "home");
    // The station's socket folder must be its user's alone.
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

void DesktopTest::TearDown() {
    // The window manager's home is inside dir_, so it is stopped before the folder is removed.
    windowManager_.reset();
    // dir_ is still empty when set-up skipped before naming it.
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

void DesktopTest::StartWindowManager() {
    if (Capture("command -v openbox").empty()) GTEST_SKIP() << "openbox is not installed";
    // In this test's home (Environment), so the user's openbox settings stay out of the test.
    windowManager_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"},
                                               Environment());
    // Up once it has claimed the screen: the root window then names it as the manager.
    const bool up = WaitFor(
        [&] {
            // xprop prints a line even when the property is missing, so the text is searched
            // rather than tested for being empty.
            return Capture("DISPLAY=" + server_->display() +
                           " xprop -root _NET_SUPPORTING_WM_CHECK")
                       .find("window id") != std::string::npos;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(up) << "openbox did not come up on " << server_->display();
}

std::vector<std::string> DesktopTest::Environment() const {
    return {"DISPLAY=" + server_->display(),
            "VISTARO_SOCKET=" + (dir_ / "run" / "station.sock").string(),
            "XDG_RUNTIME_DIR=" + (dir_ / "run").string(), "QT_QPA_PLATFORM=xcb",
            // A home of its own: what the station makes or reads in a user's folders (the
            // pictures folder, the log, the desktop's settings) stays this test's.
            "HOME=" + (dir_ / "home").string(),
            "XDG_CONFIG_HOME=" + (dir_ / "home" / ".config").string(),
            "XDG_STATE_HOME=" + (dir_ / "home" / ".local" / "state").string(),
            // Under the sanitizers: the desktop libraries keep caches to the end, which are no
            // leaks of ours.
            "ASAN_OPTIONS=detect_leaks=0"};
}

std::string DesktopTest::Xdo(const std::string& args) {
    return Capture("DISPLAY=" + server_->display() + " xdotool " + args);
}

std::string DesktopTest::FindWindow(const std::string& title) {
    // xdotool takes the name as a regular expression, here inside single quotes; the anchors keep
    // "Vistaro" from matching a longer title.
    const std::string found = Xdo("search --onlyvisible --name '^" + title + "$'");
    // With several matches the first id is taken; with one line find gives npos and substr keeps
    // it whole.
    return found.substr(0, found.find('\n'));
}

std::string DesktopTest::WaitForWindow(const std::string& title) {
    std::string window;
    WaitFor([&] { return !(window = FindWindow(title)).empty(); }, std::chrono::seconds(30));
    return window;
}

bool DesktopTest::WaitForFocus(const std::string& window) {
    return WaitFor(
        [&] {
            const std::string focused = Xdo("getwindowfocus");
            // Both ids are xdotool's own output, so they compare as text.
            return focused.substr(0, focused.find('\n')) == window;
        },
        std::chrono::seconds(10));
}

Geometry DesktopTest::GeometryOf(const std::string& window) {
    Geometry g;
    // The output is one NAME=value pair a line: "WIDTH=640" splits at index 5 and sets width to
    // 640. Names not tested below are ignored, and without output all four fields stay 0.
    std::istringstream lines(Xdo("getwindowgeometry --shell " + window));
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (name == "X") g.x = value;
        if (name == "Y") g.y = value;
        if (name == "WIDTH") g.width = value;
        if (name == "HEIGHT") g.height = value;
    }
    return g;
}

void DesktopTest::CloseBox(const std::string& window) {
    static const std::string kCloseWindow =
        std::string(VISTARO_SOURCE_DIR) + "/tests/e2e/close_window.py";
    // Returns when the script ends, not when the window has gone; callers wait for that
    // themselves.
    Capture("DISPLAY=" + server_->display() + " python3 '" + kCloseWindow + "' " + window);
}

}  // namespace vistaro::e2e
