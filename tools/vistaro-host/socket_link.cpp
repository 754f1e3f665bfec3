/*
 * Reaches the station through its socket and presents the connection as a StationLink. A
 * SocketLink is built only after a successful connect and forwards its calls to the client it
 * owns, so they do no null check; other outcomes leave the link empty and carry a message for the
 * user.
 */
#include "socket_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "platform/posix/station_socket.h"

namespace vistaro::host {
namespace {

class SocketLink final : public StationLink {
public:
    explicit SocketLink(std::unique_ptr<StationClient> client) : client_(std::move(client)) {}

    // The station keeps this as our window handle; the process id names us well enough.
    std::int64_t HostHandle() const override { return ::getpid(); }
    void SetHandler(NotificationHandler handler) override {
        client_->SetHandler(std::move(handler));
    }
    HostReply Send(std::uint32_t message, std::int64_t wParam, std::int64_t lParam,
                   Millis timeout) override {
        return client_->Send(message, wParam, lParam, timeout);
    }
    bool Pump(Millis timeout) override { return client_->Pump(timeout); }
    bool connected() const override { return client_->connected(); }

private:
    std::unique_ptr<StationClient> client_;
};

}  // namespace

StationConnection ConnectToStationSocket(const std::string& path, Millis timeout) {
    StationClientOptions options;
    options.connect_timeout = timeout;
    ConnectResult connection = StationClient::Connect(path, options);
    // Starts as kExitNotRunning with no link, so the NotRunning and Failed paths need to fill in
    // only the problem.
    StationConnection result;
    switch (connection.status) {
        case ConnectStatus::Ok:
            result.link = std::make_unique<SocketLink>(std::move(connection.client));
            result.status = kExitOk;
            result.where = "on " + path;
            return result;
        case ConnectStatus::NotRunning: {
            struct stat info;
            // Chooses the wording only, not the status. lstat does not follow a symbolic link, so
            // a dangling one still counts as present.
            const bool present = ::lstat(path.c_str(), &info) == 0;
            result.problem = std::string("the station is not running (") +
                             (present ? "nobody listens on " : "no socket at ") + path + ")";
            return result;
        }
        case ConnectStatus::TimedOut:
            // With the default timeout of 30'000 ms the message ends in "within 30 s".
            result.status = kExitTimedOut;
            result.problem = "the station on " + path + " did not accept the connection within " +
                             Duration(timeout);
            return result;
        case ConnectStatus::Failed: break;
    }
    // Failed arrives here, keeping kExitNotRunning and passing on the client's own error text.
    result.problem = connection.error;
    return result;
}

}  // namespace vistaro::host
