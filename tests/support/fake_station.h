// A station that is only its socket, for testing host applications: it records every message a
// host sends, answers as a test tells it, and sends notifications on request. Its socket is
// served on a thread of its own, so a host tool can run as a real child process meanwhile.
// Also: running a command-line tool as a child with its own environment and output files.
//
// Header only: the suites that use it link nothing more for it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host_channel.h"
#include "platform/posix/station_socket.h"

namespace vistaro::test {

class FakeStation {
public:
    struct Message {
        HostId host = kNoHost;
        std::uint32_t message = 0;
        std::int64_t wParam = 0;
        std::int64_t lParam = 0;
    };
    // Runs on the station's thread for every message, after it is recorded; its result is the
    // reply. It may call Notify (as the real station notifies from inside a command).
    using Reaction = std::function<std::int64_t(const Message&, FakeStation&)>;

    // Binds `path`; check ok() before use.
    explicit FakeStation(const std::string& path) {
        StationSocketOptions options;
        options.report = [](std::string_view) {};
        ListenResult listen = StationSocket::Listen(path, std::move(options));
        error_ = listen.error;
        socket_ = std::move(listen.socket);
    }
    ~FakeStation() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    FakeStation(const FakeStation&) = delete;
    FakeStation& operator=(const FakeStation&) = delete;

    bool ok() const { return socket_ != nullptr; }
    const std::string& error() const { return error_; }

    // Before Start.
    void SetReaction(Reaction reaction) { reaction_ = std::move(reaction); }

    // Starts serving. A station never started accepts connections (the system does that) but
    // never answers: a hung station.
    void Start() {
        socket_->SetHandler(
            [this](HostId host, std::uint32_t message, std::int64_t wParam, std::int64_t lParam) {
                const Message received{host, message, wParam, lParam};
                {
                    std::lock_guard lock(mutex_);
                    received_.push_back(received);
                }
                changed_.notify_all();
                return reaction_ ? reaction_(received, *this) : std::int64_t{0};
            });
        thread_ = std::thread([this] { Serve(); });
    }

    // On the station's thread only (in a reaction or a Post): sends `message` to `host` and
    // records how the host took it.
    HostReply Notify(HostId host, std::uint32_t message) {
        const HostReply reply = socket_->Send(host, message, 0, 0, Millis{5000});
        {
            std::lock_guard lock(mutex_);
            notified_.push_back({message, reply.status});
        }
        changed_.notify_all();
        return reply;
    }

    // Runs `action` on the station's thread between two rounds of serving.
    void Post(std::function<void(FakeStation&)> action) {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(action));
    }
    // Sends a notification to the host that sent the last message, from the station's thread.
    void PostNotify(std::uint32_t message) {
        Post(
            [message](FakeStation& station) { (void)station.Notify(station.LastHost(), message); });
    }
    // Closes the socket and every connection, as a station that ends.
    void PostShutDown() {
        Post([](FakeStation& station) { station.socket_.reset(); });
    }

    std::vector<Message> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::vector<std::pair<std::uint32_t, HostSendStatus>> notified() const {
        std::lock_guard lock(mutex_);
        return notified_;
    }
    // Waits until `count` messages have come (false when they did not within `timeout`).
    bool WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
    }
    bool WaitForNotified(std::size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return notified_.size() >= count; });
    }

    HostId LastHost() const {
        std::lock_guard lock(mutex_);
        return received_.empty() ? kNoHost : received_.back().host;
    }

private:
    void Serve() {
        while (!stop_) {
            if (socket_) {
                pollfd ready{socket_->fd(), POLLIN, 0};
                if (::poll(&ready, 1, 10) > 0) socket_->Pump();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            std::deque<std::function<void(FakeStation&)>> actions;
            {
                std::lock_guard lock(mutex_);
                actions.swap(posted_);
            }
            for (auto& action : actions) action(*this);
        }
    }

    std::string error_;
    std::unique_ptr<StationSocket> socket_;
    Reaction reaction_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Message> received_;
    std::vector<std::pair<std::uint32_t, HostSendStatus>> notified_;
    std::deque<std::function<void(FakeStation&)>> posted_;
};

// A command-line tool as a child process: standard output and error go to files, standard
// input is /dev/null. `environment` entries "NAME=value" set a variable, a bare "NAME" removes
// it. The child is killed if it still runs when the object goes.
class ToolProcess {
public:
    ToolProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                std::string outFile, std::string errFile)
        : outFile_(std::move(outFile)), errFile_(std::move(errFile)) {
        // Everything the child needs is made before the fork: other threads (a fake station)
        // may hold the allocator's lock at that moment, so the child only opens and execs.
        std::vector<std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
        for (const std::string& change : environment) {
            const std::string name = change.substr(0, change.find('='));
            std::erase_if(variables, [&](const std::string& variable) {
                return variable.compare(0, name.size() + 1, name + "=") == 0;
            });
            if (change.find('=') != std::string::npos) variables.push_back(change);
        }
        std::vector<char*> envp;
        for (std::string& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = argv;
        std::vector<char*> argp;
        for (std::string& arg : args) argp.push_back(arg.data());
        argp.push_back(nullptr);

        pid_ = ::fork();
        if (pid_ != 0) return;
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    ~ToolProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The exit status once the child has ended, waiting up to `timeout` and calling `meanwhile`
    // (if any) between looks; nothing while it still runs. A signal counts as 128 + its number.
    std::optional<int> Wait(std::chrono::milliseconds timeout,
                            const std::function<void()>& meanwhile = {}) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!status_) {
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                break;
            }
            if (std::chrono::steady_clock::now() >= end) break;
            if (meanwhile) meanwhile();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }

    std::string Out() const { return Read(outFile_); }
    std::string Err() const { return Read(errFile_); }

private:
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string outFile_;
    std::string errFile_;
};

}  // namespace vistaro::test
