#include "e2e/desktop.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace vistaro::e2e {

Process::Process(std::vector<std::string> argv, std::vector<std::string> env) {
    pid_ = fork();
    if (pid_ == 0) {
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
}

Process::~Process() {
    if (pid_ > 0 && !exit_) {
        kill(pid_, SIGTERM);
        if (!WaitExit(std::chrono::milliseconds(2000))) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
}

std::optional<int> Process::WaitExit(std::chrono::milliseconds timeout) {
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
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return nullptr;
    server->display_ = ":" + number;
    return server;
}

XServer::~XServer() = default;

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

}  // namespace vistaro::e2e
