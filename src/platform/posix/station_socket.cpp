#include "platform/posix/station_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace vistaro {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kSocketMode = 0600;
constexpr int kBacklog = 16;
// The host's end waits this long for room to write a frame; a station that takes nothing for
// so long is not reading its socket.
constexpr Millis kWriteTimeout{1000};
// epoll tags of the descriptors that are not connections (connection ids start at 1).
constexpr std::uint64_t kListenerTag = ~std::uint64_t{0};
constexpr std::uint64_t kWakeTag = kListenerTag - 1;
constexpr std::uint64_t kRestTag = kListenerTag - 2;
// Bytes taken from one connection per readiness event: a flooding peer cannot grow our buffer
// without bound, and level-triggered readiness brings us back for the rest.
constexpr std::size_t kReadChunk = 64 * kHostFrameSize;
// Plain numbers, because a frame's kind is kept as read and may match no FrameKind.
constexpr auto kMessage = static_cast<std::uint32_t>(FrameKind::Message);
constexpr auto kReply = static_cast<std::uint32_t>(FrameKind::Reply);

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// "station.sock" gives ".", "/a.sock" gives "/" and "/tmp/x/a.sock" gives "/tmp/x".
std::string ParentFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string OctalMode(mode_t mode) {
    char text[8];
    // The mask removes the file type: a folder's 040755 prints as 0755.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

void ReportToStderr(std::string_view message) {
    std::fprintf(stderr, "vistaro: %.*s\n", static_cast<int>(message.size()), message.data());
}

// Milliseconds left until `deadline`, rounded up so a wait never ends just short of it.
int RemainingMs(SteadyTime deadline, SteadyTime now) {
    if (now >= deadline) return 0;
    // With 0.2 ms left this gives 1; a 0 would make the caller's poll return at once. The cap
    // keeps the count within an int, and callers work out the rest anew after each wait.
    const auto left = std::chrono::ceil<Millis>(deadline - now).count();
    return left > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(left);
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A path that fills sun_path has no room for its ending zero and is refused, not cut: a cut
    // path would name another file. The memset above supplies the zero.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

std::string TooLong(const std::string& path) {
    return "the socket path " + path + " is too long (" + std::to_string(path.size()) +
           " bytes; at most " + std::to_string(sizeof(sockaddr_un::sun_path) - 1) + ")";
}

std::optional<ucred> PeerCredentials(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials) {
        return std::nullopt;
    }
    return credentials;
}

std::optional<uid_t> PeerUid(int fd) {
    const std::optional<ucred> credentials = PeerCredentials(fd);
    if (!credentials) return std::nullopt;
    return credentials->uid;
}

// Writes one whole frame, waiting for room up to kWriteTimeout (the host's end, which has
// nothing else to do meanwhile). False when the peer is gone or not reading.
bool WriteFrame(int fd, const HostFrame& frame) {
    const HostFrameBytes bytes = EncodeHostFrame(frame);
    std::size_t done = 0;
    // One deadline for the whole frame, however many pieces it goes out in. After a failure part
    // of the frame may already be sent, so the stream is no longer aligned and the callers close
    // it.
    const SteadyTime deadline = std::chrono::steady_clock::now() + kWriteTimeout;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a vanished peer an EPIPE error instead of a SIGPIPE, which would end
        // the process. MSG_DONTWAIT leaves the waiting to the poll below, which knows the
        // deadline.
        const ssize_t n =
            ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int ms = RemainingMs(deadline, std::chrono::steady_clock::now());
            if (ms == 0) return false;
            pollfd p{fd, POLLOUT, 0};
            // A poll that runs out or is interrupted goes round to one more send; the time is
            // checked again only if there is still no room.
            if (::poll(&p, 1, ms) < 0 && errno != EINTR) return false;
            continue;
        }
        return false;
    }
    return true;
}

// Appends what one read gives to `input`. False when the peer has closed (or the read failed):
// the bytes already read stay in `input` for the caller to use.
bool ReadSome(int fd, std::vector<std::uint8_t>& input) {
    std::uint8_t chunk[kReadChunk];
    for (;;) {
        // At most 64 frames, 1536 bytes, per call. A result of 0 is the peer's orderly end and
        // falls through to false, while "nothing there yet" is true: the connection is still open.
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            input.insert(input.end(), chunk, chunk + n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
}

// A reply that ends an earlier, timed-out wait: replies come in the order the messages went,
// so a late one is always the oldest owed. True when `frame` was that late reply.
bool TakeLateReply(std::deque<std::uint32_t>& abandoned, const HostFrame& frame) {
    // With 5 and 7 owed, a reply to 5 is taken and leaves 7; a reply to 7 arriving first is not
    // accepted as late.
    if (abandoned.empty() || abandoned.front() != frame.message) return false;
    abandoned.pop_front();
    return true;
}

std::string KindText(std::uint32_t kind) {
    return "a frame of unknown kind " + std::to_string(kind);
}

// Missing and Stale let Listen try its bind again; the other three end it.
enum class Probe : std::uint8_t { Missing, Live, Stale, NotSocket, Failed };

// What answers at `path`: a live station, a socket file nobody listens on, something else.
Probe ProbePath(const std::string& path, std::string& error) {
    struct stat st {};
    // Does not follow links, so a symbolic link at the path is NotSocket even when it leads to a
    // socket.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return Probe::Missing;
        error = "cannot examine " + path + ": " + ErrnoText(errno);
        return Probe::Failed;
    }
    if (!S_ISSOCK(st.st_mode)) return Probe::NotSocket;
    sockaddr_un address;
    // The result can be ignored: Listen has already filled an address from this same path.
    FillAddress(path, address);
    OwnedFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!probe.valid()) {
        error = "cannot create a socket: " + ErrnoText(errno);
        return Probe::Failed;
    }
    // A live station sees this as a host that connects and leaves without a frame, which ReadFrom
    // drops without a report.
    if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return Probe::Live;
    }
    switch (errno) {
        case EAGAIN:  // a live station whose queue of new connections is full
            return Probe::Live;
        // The file exists but no socket listens behind it, as after a crash that skipped the
        // destructor.
        case ECONNREFUSED: return Probe::Stale;
        // The file went away between the lstat and the connect.
        case ENOENT: return Probe::Missing;
        default:
            error = "cannot connect to " + path + ": " + ErrnoText(errno);
            return Probe::Failed;
    }
}

// How often a connect refused for a full queue of new connections is tried again.
constexpr Millis kConnectRetry{10};

// Connects the non-blocking socket `fd` by `deadline`: 0, ETIMEDOUT when the station did not let
// it in by then, or the error that refused it.
int ConnectBy(int fd, const sockaddr_un& address, SteadyTime deadline) {
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return 0;
        }
        const int error = errno;
        const SteadyTime now = std::chrono::steady_clock::now();
        if (error == EAGAIN) {
            // Linux answers a Unix-domain connect at once with EAGAIN while the listener's queue
            // of new connections is full, rather than EINPROGRESS and a wait for writability:
            // there is nothing to poll for, so try again shortly until the deadline.
            if (now >= deadline) return ETIMEDOUT;
            const int ms =
                std::min(RemainingMs(deadline, now), static_cast<int>(kConnectRetry.count()));
            (void)::poll(nullptr, 0, ms);  // only a sleep; an interruption just retries sooner
            continue;
        }
        if (error != EINPROGRESS && error != EINTR) return error;
        // A connect under way (elsewhere, or one a signal interrupted) says when it is done by
        // writability.
        for (;;) {
            pollfd p{fd, POLLOUT, 0};
            const int ready =
                ::poll(&p, 1, RemainingMs(deadline, std::chrono::steady_clock::now()));
            if (ready > 0) break;
            if (ready == 0) return ETIMEDOUT;
            if (errno != EINTR) return errno;
        }
        int outcome = 0;
        socklen_t size = sizeof outcome;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &outcome, &size) != 0) return errno;
        return outcome;
    }
}

}  // namespace

// Takes ownership of `fd`. It must not be the descriptor already held, which would be closed and
// then kept.
void OwnedFd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

// --- where ---

std::string StationSocketPathFrom(std::string_view vistaro_socket, std::string_view xdg_runtime_dir,
                                  uid_t uid) {
    // Taken as given, even when relative. Without it, "/run/user/1000" leads to
    // "/run/user/1000/vistaro/station.sock"; with neither, user id 1000 gets
    // "/tmp/vistaro-1000/station.sock", so users sharing /tmp do not meet.
    if (!vistaro_socket.empty()) return std::string(vistaro_socket);
    // A relative runtime folder is invalid by its own definition: ignored, like an unset one.
    if (!xdg_runtime_dir.empty() && xdg_runtime_dir.front() == '/') {
        std::string path(xdg_runtime_dir);
        if (path.back() != '/') path += '/';
        return path + "vistaro/station.sock";
    }
    return "/tmp/vistaro-" + std::to_string(uid) + "/station.sock";
}

std::string DefaultStationSocketPath() {
    const char* vistaro_socket = std::getenv("VISTARO_SOCKET");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The effective id, the same one Listen requires as the owner of the folder.
    return StationSocketPathFrom(vistaro_socket ? vistaro_socket : "", runtime ? runtime : "",
                                 ::geteuid());
}

// Creates only the last folder of the path; a missing parent is an error. A folder that already
// exists is checked but never altered, so a wrong owner or mode has to be put right by the user.
bool PrepareSocketFolder(const std::string& socket_path, uid_t uid, std::string& error) {
    const std::string folder = ParentFolder(socket_path);
    if (::mkdir(folder.c_str(), kFolderMode) == 0) {
        // The umask may have taken bits off; the mode is ours to set on a folder we made.
        if (::chmod(folder.c_str(), kFolderMode) != 0) {
            error = "cannot set the mode of the socket folder " + folder + ": " + ErrnoText(errno);
            return false;
        }
    } else if (errno != EEXIST) {
        error = "cannot create the socket folder " + folder + ": " + ErrnoText(errno);
        return false;
    }
    struct stat st {};
    // Run on a folder just made as well as on an old one. lstat looks at the name itself, so a
    // link is seen as a link and not as the folder it leads to.
    if (::lstat(folder.c_str(), &st) != 0) {
        error = "cannot examine the socket folder " + folder + ": " + ErrnoText(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        error = "the socket folder " + folder +
                " is a symbolic link; it must be a real folder of its own; refusing to use it";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = "the socket folder " + folder + " is not a folder; refusing to use it";
        return false;
    }
    if (st.st_uid != uid) {
        error = "the socket folder " + folder + " belongs to user id " + std::to_string(st.st_uid) +
                ", not to this user (id " + std::to_string(uid) + "); refusing to use it";
        return false;
    }
    // Compares all twelve mode bits: 0755 is refused, and so is 02700 with its set-group-id bit.
    if ((st.st_mode & 07777) != kFolderMode) {
        error = "the socket folder " + folder + " has mode " + OctalMode(st.st_mode) +
                "; it must be 0700 so that only its owner can reach the station; refusing to "
                "use it";
        return false;
    }
    return true;
}

// --- the station's end ---

struct StationSocket::Connection {
    HostId id;
    OwnedFd fd;
    // May end in part of a frame, which waits here for the rest.
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> output;  // sent to the host once it has room
    // Whether epoll currently watches for room to write; follows the registration, so it changes
    // only when epoll_ctl succeeds.
    bool watchingOutput = false;
};

ListenResult StationSocket::Listen(const std::string& path, StationSocketOptions options) {
    ListenResult result;
    sockaddr_un address;
    if (!FillAddress(path, address)) {
        result.error = TooLong(path);
        return result;
    }
    const uid_t uid = ::geteuid();
    if (!PrepareSocketFolder(path, uid, result.error)) return result;

    OwnedFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener.valid()) {
        result.error = "cannot create a socket: " + ErrnoText(errno);
        return result;
    }
    // A leftover file is replaced once; if it is back at once, someone else is starting too.
    bool bound = false;
    // Bind creates the file or fails in one step, so bind itself, not a look beforehand, decides
    // between two stations starting together. The path is probed only after a refusal.
    for (int attempt = 0; attempt < 3 && !bound; ++attempt) {
        if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
            0) {
            bound = true;
            break;
        }
        if (errno != EADDRINUSE) {
            result.error = "cannot bind " + path + ": " + ErrnoText(errno);
            return result;
        }
        switch (ProbePath(path, result.error)) {
            case Probe::Live:
                result.status = ListenStatus::InUse;
                result.error = "a station is already running on " + path;
                return result;
            case Probe::NotSocket:
                result.error = path + " exists and is not a socket; refusing to replace it";
                return result;
            case Probe::Failed: return result;
            case Probe::Stale:
                // Already gone is as good as removed: another starter may have unlinked it first.
                if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
                    result.error =
                        "cannot remove the stale socket " + path + ": " + ErrnoText(errno);
                    return result;
                }
                break;
            case Probe::Missing: break;
        }
    }
    if (!bound) {
        result.error = "cannot bind " + path + ": the address stays in use";
        return result;
    }
    // Bound, the file is ours: from here on a failure removes it again.
    struct stat st {};
    // The mode is set before listen, so nobody can connect while the file still has the mode the
    // umask left. The stat records which file is ours, for the destructor to compare.
    if (::chmod(path.c_str(), kSocketMode) != 0 || ::listen(listener.get(), kBacklog) != 0 ||
        ::stat(path.c_str(), &st) != 0) {
        result.error = "cannot set up the socket " + path + ": " + ErrnoText(errno);
        ::unlink(path.c_str());
        return result;
    }

    // Read before `options` is moved into the socket on the next line.
    const uid_t peer_uid = options.peer_uid.value_or(uid);
    std::unique_ptr<StationSocket> socket(new StationSocket(path, std::move(options), peer_uid));
    // Set before the steps that can still fail, since the destructor removes the file only when
    // these match. An inode of 0 means no file is ours.
    socket->device_ = st.st_dev;
    socket->inode_ = st.st_ino;
    socket->listener_ = std::move(listener);
    socket->epoll_.Reset(::epoll_create1(EPOLL_CLOEXEC));
    // Made now: when it is needed, there may be no descriptor left to make it.
    socket->rest_timer_.Reset(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    int wake[2] = {-1, -1};
    // On failure both ends stay -1 and the check below reports it.
    const bool piped = ::pipe2(wake, O_NONBLOCK | O_CLOEXEC) == 0;
    socket->wake_read_.Reset(wake[0]);
    socket->wake_write_.Reset(wake[1]);
    // Without EPOLLET the watch is level-triggered: an event left unhandled is reported again by
    // the next epoll_wait.
    auto watch = [&socket](int fd, std::uint64_t tag) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = tag;
        return ::epoll_ctl(socket->epoll_.get(), EPOLL_CTL_ADD, fd, &event) == 0;
    };
    if (!socket->epoll_.valid() || !piped || !socket->rest_timer_.valid() ||
        !watch(socket->listener_.get(), kListenerTag) ||
        !watch(socket->wake_read_.get(), kWakeTag) || !watch(socket->rest_timer_.get(), kRestTag)) {
        result.error = "cannot set up the socket " + path + ": " + ErrnoText(errno);
        return result;  // the socket's destructor removes the file
    }
    result.status = ListenStatus::Ok;
    result.error.clear();
    result.socket = std::move(socket);
    return result;
}

StationSocket::StationSocket(std::string path, StationSocketOptions options, uid_t peer_uid)
    : path_(std::move(path)), options_(std::move(options)), peer_uid_(peer_uid) {}

StationSocket::~StationSocket() {
    // Unlinked before the listener closes, so a station starting after us never finds a
    // refusing file of ours; and only while the file is still ours, so we never remove the
    // socket of a station that replaced us.
    struct stat st {};
    // The inode number is unique only within its device, so both are compared.
    if (inode_ != 0 && ::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ &&
        st.st_ino == inode_) {
        ::unlink(path_.c_str());
    }
}

void StationSocket::Report(const std::string& message) const {
    if (options_.report) {
        options_.report(message);
    } else {
        ReportToStderr(message);
    }
}

void StationSocket::Pump() {
    // Takes in what is ready without waiting; the messages found are then handled in the order
    // they were read.
    Service(0);
    while (!queue_.empty()) {
        // Copied and taken off before the handler runs, because the handler may call Send, whose
        // wait can add messages to this queue. Those are handled in this same loop.
        const Queued next = queue_.front();
        queue_.pop_front();
        // Without a handler the answer is 0. A message whose host has left since is still handled;
        // Reply then finds no connection and does nothing.
        const std::int64_t result =
            handler_ ? handler_(next.host, next.message, next.wParam, next.lParam) : 0;
        Reply(next.host, next.message, result);
    }
    UpdateWake();
}

HostReply StationSocket::Send(HostId host, std::uint32_t message, std::int64_t wParam,
                              std::int64_t lParam, Millis timeout) {
    const std::uint64_t id = static_cast<std::uint64_t>(host);
    auto found = connections_.find(id);
    // No handler runs during a wait, so a send inside a send cannot happen; refuse it anyway.
    if (found == connections_.end() || waiting_) return {HostSendStatus::Gone, 0};
    // Runs before waiting_ is set, so a drop in here is reported by the return value alone. No
    // reply can be missed, as replies are read only in Service.
    if (!Enqueue(id, {kMessage, message, wParam, lParam})) return {HostSendStatus::Gone, 0};
    waiting_ = Waiting{host, message, std::nullopt};
    const SteadyTime deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Looked at before the clock, so an answer read in the last round still counts. A host
        // dropped during the wait also ends it here, because Drop stores Gone as the reply. A
        // timeout of zero reads nothing and drops the host.
        if (waiting_->reply) break;
        const SteadyTime now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        Service(RemainingMs(deadline, now));
    }
    // Fixed before Drop is called: Drop marks the wait as Gone, but the caller is to learn that it
    // timed out.
    HostReply reply{HostSendStatus::TimedOut, 0};
    if (waiting_->reply) {
        reply = *waiting_->reply;
    } else {
        // A host that lets the wait run out is hung, or not reading: it is dropped now rather
        // than waited for again with every notification, and its late answer, with nobody
        // left to take it, can never pass for the answer to a later message.
        Drop(id, "host " + std::to_string(id) + " did not answer message " +
                     std::to_string(message) + " within " + std::to_string(timeout.count()) +
                     " ms");
    }
    waiting_.reset();
    // The wait may have drained the wake pipe and queued messages for Pump; this makes the pipe
    // readable again so that the event loop comes back for them.
    UpdateWake();
    return reply;
}

void StationSocket::Service(int timeout_ms) {
    epoll_event events[16];
    // Takes up to 16 events; further ones stay ready for the next call. A failure gives -1, which
    // skips the loop, and a waiting Send simply goes round again.
    const int count = ::epoll_wait(epoll_.get(), events, 16, timeout_ms);
    for (int i = 0; i < count; ++i) {
        const std::uint64_t tag = events[i].data.u64;
        if (tag == kListenerTag) {
            AcceptAll();
        } else if (tag == kRestTag) {
            EndRest();
        } else if (tag == kWakeTag) {
            // Only there to wake the event loop; within a wait it would wake us for ever.
            char drain[64];
            while (::read(wake_read_.get(), drain, sizeof drain) > 0) {
            }
            // Messages may still be queued. UpdateWake, at the end of both Pump and Send, writes a
            // new byte if so.
            wake_signalled_ = false;
        } else {
            // A connection dropped earlier in this batch is not found again: ids are not reused.
            if (events[i].events & EPOLLOUT) Flush(tag);
            if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) ReadFrom(tag);
        }
    }
}

void StationSocket::AcceptAll() {
    // Accepts until no connection waits, so a burst of hosts is taken in one go.
    for (;;) {
        OwnedFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid()) {
            // The next connection is tried: a signal came in, or the peer gave up while it was
            // waiting.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // The waiting connection stays waiting: the listener stays readable, and would
            // wake us at once and for ever (no descriptors left, say) unless it rests.
            if (errno != EAGAIN && errno != EWOULDBLOCK) Rest(errno);
            return;
        }
        // An accepted connection ends the shortage, so a later one is reported again.
        rest_reported_ = false;
        const std::optional<uid_t> uid = PeerUid(fd.get());
        // Checked before anything is read, so no frame of another user reaches the queue.
        if (!uid || *uid != peer_uid_) {
            Report("refused a connection on " + path_ + " from " +
                   (uid ? "user id " + std::to_string(*uid) : std::string("an unknown user")) +
                   ": the station serves only user id " + std::to_string(peer_uid_));
            continue;
        }
        if (connections_.size() >= kMaxConnections) {
            Report("refused a connection on " + path_ + ": " + std::to_string(kMaxConnections) +
                   " hosts are connected, the most the station serves");
            continue;
        }
        auto connection = std::make_unique<Connection>();
        // Counts up and is never reused, so a late event or a queued message can never reach a
        // newer host by mistake.
        const std::uint64_t id = ++last_id_;
        connection->id = HostId{id};
        connection->fd = std::move(fd);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = id;
        if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, connection->fd.get(), &event) != 0) {
            Report("cannot watch a connection on " + path_ + ": " + ErrnoText(errno));
            continue;
        }
        connections_.emplace(id, std::move(connection));
    }
}

void StationSocket::Rest(int error) {
    // Said once per shortage, since every retry that fails comes through here.
    if (!rest_reported_) {
        Report("cannot accept a connection on " + path_ + ": " + ErrnoText(error) +
               "; trying again every " + std::to_string(options_.accept_rest.count()) + " ms");
        rest_reported_ = true;
    }
    itimerspec rest{};
    // At least 1 ms, because a zero time disarms the timer and nothing would then end the rest.
    // 2500 ms becomes 2 s and 500'000'000 ns.
    const auto ms = std::max<Millis::rep>(options_.accept_rest.count(), 1);
    rest.it_value.tv_sec = static_cast<time_t>(ms / 1000);
    rest.it_value.tv_nsec = static_cast<long>(ms % 1000 * 1'000'000);
    // The timer is armed before the listener is taken off the watch; otherwise a failure here
    // would leave nothing to bring the listener back.
    if (::timerfd_settime(rest_timer_.get(), 0, &rest, nullptr) != 0) return;  // try on
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, listener_.get(), nullptr);
    resting_ = true;
}

void StationSocket::EndRest() {
    std::uint64_t expirations = 0;
    // Reading clears the timer's readiness; unread, it would wake every epoll_wait from now on.
    [[maybe_unused]] const ssize_t n = ::read(rest_timer_.get(), &expirations, sizeof expirations);
    if (!resting_) return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kListenerTag;
    resting_ = ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, listener_.get(), &event) != 0;
}

// Only queues messages and never runs the handler, because it may be running inside a Send's wait.
void StationSocket::ReadFrom(std::uint64_t id) {
    auto found = connections_.find(id);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    // The end of the stream is acted on only after the loop below has used the frames.
    const bool open = ReadSome(connection.fd.get(), connection.input);
    // Every whole frame that arrived counts, even from a peer that closed right after it.
    while (std::optional<HostFrame> frame = NextFrame(connection.input)) {
        if (frame->kind == kMessage) {
            queue_.push_back({connection.id, frame->message, frame->wParam, frame->lParam});
        } else if (frame->kind == kReply) {
            // Drop destroys `connection`, whose input the loop reads, hence the return right after
            // each Drop.
            if (!TakeReply(connection, *frame)) {
                Drop(id, "host " + std::to_string(id) + " sent a reply to message " +
                             std::to_string(frame->message) + " that nobody waits for");
                return;
            }
        } else {
            Drop(id, "host " + std::to_string(id) + " sent " + KindText(frame->kind));
            return;
        }
    }
    if (!open) Drop(id, "");  // a host that leaves is no fault
}

bool StationSocket::TakeReply(Connection& connection, const HostFrame& frame) {
    // Only the first reply, from the host asked and with the number sent, ends the wait. A second
    // one finds `reply` set, answers false and costs the host its connection.
    if (waiting_ && !waiting_->reply && waiting_->host == connection.id &&
        waiting_->message == frame.message) {
        waiting_->reply = HostReply{HostSendStatus::Replied, frame.wParam};
        return true;
    }
    return false;
}

// The result travels in wParam, where both ends look for it in a reply.
void StationSocket::Reply(HostId host, std::uint32_t message, std::int64_t result) {
    // A host that has gone, or that does not read, is dropped with its queue: nobody to answer.
    (void)Enqueue(static_cast<std::uint64_t>(host), {kReply, message, result, 0});
}

bool StationSocket::Enqueue(std::uint64_t id, const HostFrame& frame) {
    auto found = connections_.find(id);
    if (found == connections_.end()) return false;
    Connection& connection = *found->second;
    // Counted in bytes, because a frame sent in part can leave a length that is no multiple of the
    // frame size.
    if (connection.output.size() >= kMaxQueuedFrames * kHostFrameSize) {
        Drop(id, "host " + std::to_string(id) + " does not read what the station sends (" +
                     std::to_string(kMaxQueuedFrames) + " frames wait unread)");
        return false;
    }
    const HostFrameBytes bytes = EncodeHostFrame(frame);
    connection.output.insert(connection.output.end(), bytes.begin(), bytes.end());
    // Tried at once, so a host that keeps up gets its frame without waiting for the next epoll
    // event.
    Flush(id);
    // Flush may have dropped the connection and `connection` with it, so the id is looked up
    // again.
    return connections_.contains(id);
}

// Sends as much as the socket takes now and never waits. Called for each new frame, and by Service
// when a full socket has room again.
void StationSocket::Flush(std::uint64_t id) {
    auto found = connections_.find(id);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    std::vector<std::uint8_t>& output = connection.output;
    std::size_t sent = 0;
    while (sent < output.size()) {
        const ssize_t n = ::send(connection.fd.get(), output.data() + sent, output.size() - sent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // the rest waits
        // Kept at once, since building the text or reporting may change errno.
        const int error = errno;
        const bool hungUp = n < 0 && (error == EPIPE || error == ECONNRESET);
        // Destroys `output` along with the connection; nothing after this may touch either.
        Drop(id, "host " + std::to_string(id) +
                     (hungUp ? std::string(" hung up before the station's answer")
                             : " cannot be written to: " + ErrnoText(error)));
        return;
    }
    // The rest may begin inside a frame: of 48 bytes with 30 sent, 18 remain, the end of the
    // second frame. New frames go behind it, so the stream stays aligned.
    output.erase(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(sent));
    WatchOutput(connection);
}

// Watches for room only while bytes wait. An idle socket nearly always has room, and a standing
// EPOLLOUT would keep the event loop awake for nothing.
void StationSocket::WatchOutput(Connection& connection) {
    const bool wanted = !connection.output.empty();
    if (wanted == connection.watchingOutput) return;
    epoll_event event{};
    event.events = EPOLLIN | (wanted ? EPOLLOUT : 0u);
    event.data.u64 = static_cast<std::uint64_t>(connection.id);
    if (::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, connection.fd.get(), &event) == 0)
        connection.watchingOutput = wanted;
}

// The one way a connection ends while the station runs. An unknown id is ignored, so a second drop
// neither reports nor harms; an empty reason drops without a report. Messages already queued from
// the host stay in the queue.
void StationSocket::Drop(std::uint64_t id, const std::string& reason) {
    auto found = connections_.find(id);
    if (found == connections_.end()) return;
    if (!reason.empty()) Report(reason + "; its connection is closed");
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, found->second->fd.get(), nullptr);
    // Ends a Send that waits on this host. A reply that has already come is kept, so a host that
    // answers and leaves at once still counts as having replied.
    if (waiting_ && !waiting_->reply && waiting_->host == found->second->id) {
        waiting_->reply = HostReply{HostSendStatus::Gone, 0};
    }
    // Comes last, because it destroys the connection that the lines above and the callers'
    // references point to.
    connections_.erase(found);
}

// Keeps a byte in the wake pipe while messages are queued. They have already been read off their
// sockets, so no socket would wake the event loop for them.
void StationSocket::UpdateWake() {
    if (!queue_.empty() && !wake_signalled_) {
        const char byte = 1;
        // Stays false if the write fails, so the next call tries again.
        wake_signalled_ = ::write(wake_write_.get(), &byte, 1) == 1;
    } else if (queue_.empty() && wake_signalled_) {
        char drain[64];
        while (::read(wake_read_.get(), drain, sizeof drain) > 0) {
        }
        wake_signalled_ = false;
    }
}

// --- the host's end ---

ConnectResult StationClient::Connect(const std::string& path, StationClientOptions options) {
    ConnectResult result;
    sockaddr_un address;
    if (!FillAddress(path, address)) {
        result.error = TooLong(path);
        return result;
    }
    const bool bounded = options.connect_timeout.has_value();
    OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (bounded ? SOCK_NONBLOCK : 0), 0));
    if (!fd.valid()) {
        result.error = "cannot create a socket: " + ErrnoText(errno);
        return result;
    }
    int error = 0;
    if (bounded) {
        error = ConnectBy(fd.get(), address,
                          std::chrono::steady_clock::now() + *options.connect_timeout);
    } else {
        int status;
        do {
            status =
                ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        } while (status != 0 && errno == EINTR);
        if (status != 0) error = errno;
    }
    if (error != 0) {
        if (error == ETIMEDOUT) {
            result.status = ConnectStatus::TimedOut;
            result.error = "the station on " + path + " did not accept the connection in time";
        } else if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR) {
            result.status = ConnectStatus::NotRunning;
            result.error = "no station is running on " + path;
        } else {
            result.error = "cannot connect to " + path + ": " + ErrnoText(error);
        }
        return result;
    }
    const uid_t expected = options.station_uid.value_or(::geteuid());
    const std::optional<ucred> credentials = PeerCredentials(fd.get());
    const std::optional<uid_t> uid =
        credentials ? std::optional<uid_t>(credentials->uid) : std::nullopt;
    if (!uid || *uid != expected) {
        result.error = "the socket " + path + " is served by " +
                       (uid ? "user id " + std::to_string(*uid) : std::string("an unknown user")) +
                       ", not by user id " + std::to_string(expected) + "; refusing to use it";
        return result;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        result.error = "cannot set up the connection to " + path + ": " + ErrnoText(errno);
        return result;
    }
    result.status = ConnectStatus::Ok;
    result.client.reset(new StationClient(std::move(fd)));
    // The process that listens on the path; 0 where the system does not say (another PID
    // namespace).
    if (credentials->pid > 0) result.client->station_pid_ = credentials->pid;
    return result;
}

HostReply StationClient::Send(std::uint32_t message, std::int64_t wParam, std::int64_t lParam,
                              Millis timeout, const WaitProgress& progress) {
    // A wait already under way means this call comes from the handler or the progress report; only
    // one reply can be awaited at a time.
    if (!connected() || waiting_for_) return {HostSendStatus::Gone, 0};
    if (!WriteFrame(fd_.get(), {kMessage, message, wParam, lParam})) {
        Close();
        return {HostSendStatus::Gone, 0};
    }
    waiting_for_ = message;
    reply_.reset();
    const SteadyTime start = std::chrono::steady_clock::now();
    const SteadyTime deadline = start + timeout;
    const bool reporting = progress.report && progress.every.count() > 0;
    // Moves on in fixed steps, so late reports do not shift the later ones: with a step of 2000 ms
    // and a timeout of 5000 ms they fall due at 2000 and 4000, and the wait ends at 5000.
    SteadyTime next_report = start + progress.every;
    for (;;) {
        if (reply_ || !connected()) break;
        SteadyTime now = std::chrono::steady_clock::now();
        if (reporting && now >= next_report) {
            progress.report(std::chrono::duration_cast<Millis>(now - start));
            next_report += progress.every;
        }
        if (now >= deadline) break;
        // Sleeps until the next report or the deadline, whichever comes first.
        const int ms =
            RemainingMs(reporting && next_report < deadline ? next_report : deadline, now);
        pollfd p{fd_.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, ms);
        if (ready > 0) Service();
    }
    HostReply reply{HostSendStatus::TimedOut, 0};
    // Asked before connected(), because a station may answer and close at once, as after WM_CLOSE;
    // that is Replied, not Gone.
    if (reply_) {
        reply = *reply_;
    } else if (!connected()) {
        reply = {HostSendStatus::Gone, 0};
    } else {
        // The connection stays open after a timeout, so the answer still owed is noted for
        // TakeLateReply to recognise.
        abandoned_.push_back(message);
    }
    waiting_for_.reset();
    reply_.reset();
    return reply;
}

bool StationClient::Pump(Millis timeout) {
    if (!connected()) return false;
    pollfd p{fd_.get(), POLLIN, 0};
    // A negative timeout becomes 0, a look without waiting, and a very long one is capped to fit
    // poll's int.
    const auto ms = std::min<Millis::rep>(timeout.count(), 1'000'000'000);
    if (::poll(&p, 1, static_cast<int>(ms < 0 ? 0 : ms)) > 0) Service();
    return connected();
}

void StationClient::Service() {
    const bool open = ReadSome(fd_.get(), input_);
    while (std::optional<HostFrame> frame = NextFrame(input_)) {
        if (frame->kind == kMessage) {
            // Runs inside a Send's wait as well. A station that asks its host something while it
            // closes gets its answer, and the two do not wait for each other until a timeout.
            const std::int64_t result =
                handler_ ? handler_(frame->message, frame->wParam, frame->lParam) : 0;
            if (!WriteFrame(fd_.get(), {kReply, frame->message, result, 0})) {
                Close();
                return;
            }
        } else if (frame->kind == kReply) {
            // Tried before the current wait: if message 5 timed out and was sent again, the first
            // reply to 5 belongs to the first sending, and only the second ends the present wait.
            if (TakeLateReply(abandoned_, *frame)) continue;
            if (waiting_for_ && !reply_ && *waiting_for_ == frame->message) {
                reply_ = HostReply{HostSendStatus::Replied, frame->wParam};
                continue;
            }
            Close();  // a reply to nothing: the station is not speaking this protocol
            return;
        } else {
            Close();
            return;
        }
    }
    // Only after the frames are used, so a last reply sent just before the station closed is not
    // lost.
    if (!open) Close();
}

// Leaves reply_ and waiting_for_ alone, as a Send further up the call still reads them. The
// replies owed are forgotten, since none can come any more.
void StationClient::Close() {
    fd_.Reset();
    input_.clear();
    abandoned_.clear();
}

}  // namespace vistaro
