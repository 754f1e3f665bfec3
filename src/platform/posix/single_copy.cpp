#include "platform/posix/single_copy.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace vistaro {

namespace {

void Report(const SingleCopyOptions& options, const std::string& message) {
    if (options.report) {
        options.report(message);
    } else {
        std::fprintf(stderr, "vistaro: %s\n", message.c_str());
    }
}

// Whole seconds for the operator; milliseconds only for waits shorter than one (tests).
std::string Seconds(Millis duration) {
    // 999 ms reads "999 ms"; 1500 ms is cut to "1 s".
    if (duration < std::chrono::seconds(1)) return std::to_string(duration.count()) + " ms";
    return std::to_string(duration.count() / 1000) + " s";
}

// The station on `path` is left running: it is connected to only to learn its process (a host
// that connects and leaves is nothing it reports), and sent nothing.
SingleCopyResult NameRunningStation(const std::string& path, const SingleCopyOptions& options,
                                    SingleCopyResult result) {
    ConnectResult connection = StationClient::Connect(path, {});
    if (connection.status == ConnectStatus::NotRunning) {
        // It ended meanwhile: the path is free for this copy after all.
        result.listen = StationSocket::Listen(path, options.socket);
        if (result.listen.status != ListenStatus::InUse) return result;
        connection = StationClient::Connect(path, {});
    }
    result.running_copy = "the station running on " + path;
    if (connection.client && connection.client->station_pid())
        result.running_copy +=
            " (process " + std::to_string(*connection.client->station_pid()) + ")";
    result.running_copy_left = true;
    result.listen = {ListenStatus::Failed, "a station is already running on " + path, nullptr};
    return result;
}

}  // namespace

CloseResult CloseRunningStation(const std::string& path, const SingleCopyOptions& options) {
    ConnectResult connection = StationClient::Connect(path, {});
    if (connection.status == ConnectStatus::NotRunning) return {CloseStatus::NotRunning, {}};
    if (connection.status != ConnectStatus::Ok) return {CloseStatus::Failed, connection.error};

    WaitProgress progress;
    progress.every = options.report_every;
    progress.report = [&](Millis waited) {
        Report(options, "waiting for the station running on " + path + " to close (" +
                            Seconds(waited) + " so far)");
    };
    const HostReply reply =
        connection.client->Send(WM_CLOSE, 0, 0, options.close_timeout, progress);
    switch (reply.status) {
        // A connection that ends without a reply counts as closed too. Should that station still
        // hold the path, the bind retries in ListenAsOnlyCopy find out.
        case HostSendStatus::Replied:
        case HostSendStatus::Gone: return {CloseStatus::Closed, {}};
        case HostSendStatus::TimedOut: break;
    }
    return {CloseStatus::TimedOut, "the station running on " + path + " did not close within " +
                                       Seconds(options.close_timeout)};
}

SingleCopyResult ListenAsOnlyCopy(const std::string& path, const std::function<void()>& after_close,
                                  SingleCopyOptions options) {
    SingleCopyResult result;
    result.listen = StationSocket::Listen(path, options.socket);
    if (result.listen.status != ListenStatus::InUse) return result;
    if (options.leave_running) return NameRunningStation(path, options, std::move(result));

    const CloseResult closed = CloseRunningStation(path, options);
    switch (closed.status) {
        case CloseStatus::Closed:
            result.closed_running_copy = true;
            if (after_close) after_close();
            break;
        case CloseStatus::NotRunning: break;  // it ended by itself meanwhile
        case CloseStatus::TimedOut:
        case CloseStatus::Failed:
            result.listen = {ListenStatus::Failed, closed.error, nullptr};
            result.running_copy_stays = true;
            return result;
    }

    // The closed copy replied from inside its close routine; it may hold the socket a moment
    // longer while it winds down.
    const auto deadline = std::chrono::steady_clock::now() + options.bind_retry_for;
    for (;;) {
        result.listen = StationSocket::Listen(path, options.socket);
        if (result.listen.status != ListenStatus::InUse) return result;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(options.bind_retry_interval);
    }
    result.listen.status = ListenStatus::Failed;
    result.running_copy_stays = true;
    result.listen.error =
        "the closed station still holds " + path + " after " + Seconds(options.bind_retry_for);
    return result;
}

}  // namespace vistaro
