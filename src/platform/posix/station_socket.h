// The station socket: host messages and the single-copy request on a Unix-domain stream socket.
//
// Where: $VISTARO_SOCKET, else $XDG_RUNTIME_DIR/vistaro/station.sock, else
// /tmp/vistaro-<uid>/station.sock. The folder is created with mode 0700 when absent and must be
// a real folder of this user with exactly that mode: anyone who can reach the socket can drive
// the station, so a folder that others can enter (or that another user planted in /tmp) is
// refused rather than repaired. The socket itself is 0600, and every peer's user id is checked
// again on accept (SO_PEERCRED): another user is refused and the refusal reported.
//
// The wire: frames of 24 bytes, little-endian: u32 kind (1 message, 2 reply), u32 message,
// i64 wParam, i64 lParam. Each message is answered by exactly one reply frame carrying the
// same message number and the result in wParam (lParam 0). Either side may send messages. A
// peer that breaks this (an unknown kind, a reply to nothing, no reply within the station's
// wait) loses its connection; the other connections go on. Hosts are written against this format:
// it stays stable.
//
// The station never blocks on a host: what it sends waits in the connection's queue until the
// host reads it, and a host that lets its queue fill (kMaxQueuedFrames) is not reading and is
// dropped at once. At most kMaxConnections hosts are connected at a time; more are refused.
// When the system has no descriptor left for a new connection, the listener rests
// (StationSocketOptions::accept_rest) rather than being woken for ever by a connection it
// cannot take.
//
// StationSocket is the station's end (the HostChannel port); StationClient the host's end,
// used by the single-copy request and by host tools. Linux-specific where it must be
// (SO_PEERCRED, epoll). Nothing here throws.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/host_channel.h"
#include "platform/posix/host_frame.h"

namespace vistaro {

// A file descriptor owned by one object and closed with it.
class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : fd_(fd) {}
    ~OwnedFd() { Reset(); }
    OwnedFd(OwnedFd&& other) noexcept : fd_(other.Release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd = -1);

private:
    int fd_;
};

// --- where ---

// The socket path from the environment's values (empty means unset): `vistaro_socket` as
// given, else `xdg_runtime_dir`/vistaro/station.sock when that is an absolute path, else
// /tmp/vistaro-`uid`/station.sock.
std::string StationSocketPathFrom(std::string_view vistaro_socket, std::string_view xdg_runtime_dir,
                                  uid_t uid);
// StationSocketPathFrom applied to this process's environment and effective user.
std::string DefaultStationSocketPath();

// Makes the folder of `socket_path` ready for the station of user `uid`: creates it with mode
// 0700 when absent, then refuses anything but a real folder (not a symbolic link) owned by
// `uid` with mode 0700. On refusal `error` says why, naming the folder.
[[nodiscard]] bool PrepareSocketFolder(const std::string& socket_path, uid_t uid,
                                       std::string& error);

// Receives one complete message per event worth telling the operator (no line end).
using SocketReportSink = std::function<void(std::string_view message)>;

// --- the station's end ---

// Connections served at a time; a further one is refused (and reported).
inline constexpr std::size_t kMaxConnections = 64;
// Frames that may wait for a host to read them: far more than a host that reads ever leaves
// unread (one reply per message it sent, one notification at a time).
inline constexpr std::size_t kMaxQueuedFrames = 256;

struct StationSocketOptions {
    // Refused peers and dropped connections; by default standard error, prefixed "vistaro: ".
    SocketReportSink report;
    // How long the listener rests when the system has no descriptor for a new connection.
    Millis accept_rest{1000};
    // The user whose connections are served; by default this process's effective user. Tests
    // name another one to see a refusal without a second account.
    std::optional<uid_t> peer_uid;
};

enum class ListenStatus : std::uint8_t {
    Ok,
    InUse,   // a live station answers on the path: the single-copy handling is the caller's
    Failed,  // the folder, the path or the system refused; the error says which
};

class StationSocket;

struct ListenResult {
    ListenStatus status = ListenStatus::Failed;
    std::string error;                      // for InUse and Failed, naming the path
    std::unique_ptr<StationSocket> socket;  // set when Ok
};

class StationSocket final : public HostChannel {
public:
    // Prepares the folder and binds `path`. A socket file there that refuses connections is a
    // leftover of a station that died, and is replaced; any other file is left alone.
    static ListenResult Listen(const std::string& path, StationSocketOptions options = {});

    // Removes the socket file, when it is still this station's, then closes every connection.
    ~StationSocket() override;
    StationSocket(const StationSocket&) = delete;
    StationSocket& operator=(const StationSocket&) = delete;

    // For the event loop: readable whenever Pump has something to do (a connection to accept,
    // frames to read, messages queued during a send). The front end watches it (a
    // QSocketNotifier) and calls Pump.
    int fd() const { return epoll_.get(); }
    // Accepts, reads what is ready, and hands every complete message to the handler in
    // arrival order, replying with its result. Never blocks, except that a handler may. May be
    // called again from inside a handler (a modal loop); each message is handled once.
    void Pump();

    // --- the port ---
    void SetHandler(HostMessageHandler handler) override { handler_ = std::move(handler); }
    // Blocks the calling (user-interface) thread until the reply, the timeout or the host's
    // going, reading all connections meanwhile; messages that arrive are queued for Pump, and
    // fd() stays readable while any are queued. When the timeout runs out the host's
    // connection is closed (and reported): it is not waited for a second time.
    HostReply Send(HostId host, std::uint32_t message, std::int64_t wParam, std::int64_t lParam,
                   Millis timeout) override;

    const std::string& path() const { return path_; }
    std::size_t ConnectionCount() const { return connections_.size(); }
    std::size_t QueuedCount() const { return queue_.size(); }

private:
    struct Connection;
    struct Queued {
        HostId host;
        std::uint32_t message;
        std::int64_t wParam;
        std::int64_t lParam;
    };
    struct Waiting {
        HostId host;
        std::uint32_t message;
        std::optional<HostReply> reply;
    };

    StationSocket(std::string path, StationSocketOptions options, uid_t peer_uid);
    void Report(const std::string& message) const;
    // Waits up to `timeout_ms` for readiness and services whatever is ready.
    void Service(int timeout_ms);
    void AcceptAll();
    // Stops watching the listener until the rest timer fires.
    void Rest(int error);
    void EndRest();
    void ReadFrom(std::uint64_t id);
    // Queues a frame for the host and sends what the host has room for. False when the
    // connection was dropped (gone, or not reading).
    [[nodiscard]] bool Enqueue(std::uint64_t id, const HostFrame& frame);
    // Sends what waits in the queue; drops the connection when the host has gone.
    void Flush(std::uint64_t id);
    // Watches the connection for room to write exactly while something waits.
    void WatchOutput(Connection& connection);
    // True when the reply is one this connection owes; false when nobody waits for it.
    bool TakeReply(Connection& connection, const HostFrame& frame);
    void Reply(HostId host, std::uint32_t message, std::int64_t result);
    // Closes a connection; a non-empty reason is reported. A send waiting on it ends as Gone.
    void Drop(std::uint64_t id, const std::string& reason);
    // Keeps the wake pipe readable exactly while messages are queued.
    void UpdateWake();

    std::string path_;
    StationSocketOptions options_;
    uid_t peer_uid_;
    dev_t device_ = 0;  // identify the socket file this station bound
    ino_t inode_ = 0;
    OwnedFd listener_;
    OwnedFd epoll_;
    OwnedFd wake_read_;
    OwnedFd wake_write_;
    OwnedFd rest_timer_;
    bool resting_ = false;
    bool rest_reported_ = false;  // once, until a connection is accepted again
    bool wake_signalled_ = false;
    std::uint64_t last_id_ = 0;
    std::map<std::uint64_t, std::unique_ptr<Connection>> connections_;
    std::deque<Queued> queue_;
    std::optional<Waiting> waiting_;
    HostMessageHandler handler_;
};

// --- the host's end ---

struct StationClientOptions {
    // The user the station must run as; by default this process's effective user. A socket
    // served by anyone else is not talked to.
    std::optional<uid_t> station_uid;
    // How long the station may take to let the connection in. A station that is stopped (or
    // hung) while its queue of new connections is full lets nobody in; without a bound the
    // connect waits for it as long as that lasts.
    std::optional<Millis> connect_timeout;
};

enum class ConnectStatus : std::uint8_t {
    Ok,
    NotRunning,  // no socket at the path, or nobody listens on it
    TimedOut,    // the station did not let the connection in within connect_timeout
    Failed,      // anything else; the error says what
};

class StationClient;

struct ConnectResult {
    ConnectStatus status = ConnectStatus::Failed;
    std::string error;                      // for NotRunning and Failed, naming the path
    std::unique_ptr<StationClient> client;  // set when Ok
};

// Answers a message from the station: (message, wParam, lParam) -> result.
using StationMessageHandler =
    std::function<std::int64_t(std::uint32_t message, std::int64_t wParam, std::int64_t lParam)>;

// Told, every `every` of a long wait, how long it has lasted so far.
struct WaitProgress {
    Millis every{2000};
    std::function<void(Millis waited)> report;
};

class StationClient {
public:
    static ConnectResult Connect(const std::string& path, StationClientOptions options = {});
    StationClient(const StationClient&) = delete;
    StationClient& operator=(const StationClient&) = delete;

    // Answers the station's messages (its notifications). Until one is set every message is
    // answered with 0. It runs at once whenever a message arrives, also during Send, so the
    // station's own waits always end; it must not call Send.
    void SetHandler(StationMessageHandler handler) { handler_ = std::move(handler); }

    // Sends a message and waits up to `timeout` for the station's reply, answering the
    // station's messages meanwhile. A late reply after a timeout is dropped when it comes.
    HostReply Send(std::uint32_t message, std::int64_t wParam, std::int64_t lParam, Millis timeout,
                   const WaitProgress& progress = {});
    // Waits up to `timeout` for messages from the station and answers them; returns after the
    // first batch or the timeout. False once the connection is closed.
    bool Pump(Millis timeout);

    bool connected() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    // The station's process, as the socket's peer credentials give it; nothing where they do
    // not.
    std::optional<pid_t> station_pid() const { return station_pid_; }

private:
    explicit StationClient(OwnedFd fd) : fd_(std::move(fd)) {}
    // Reads what is ready, answers messages, matches replies; closes on a broken frame or EOF.
    void Service();
    void Close();

    OwnedFd fd_;
    std::vector<std::uint8_t> input_;
    std::deque<std::uint32_t> abandoned_;
    std::optional<std::uint32_t> waiting_for_;
    std::optional<HostReply> reply_;
    StationMessageHandler handler_;
    std::optional<pid_t> station_pid_;
};

}  // namespace vistaro
