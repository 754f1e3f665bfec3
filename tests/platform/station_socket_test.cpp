// The station socket on real Unix-domain sockets: the wire format byte for byte, where the
// socket lives and who may reach it, what happens to leftovers and to a second station, and
// both directions of messages, including the waits: a reply ends a wait, messages that arrive
// during it are handled after it in order, a hung or vanished host ends it too, and a host
// answers the station while it waits for the station itself.
//
// Every test has its own folder and socket path. Peers that must answer while the station
// blocks in a send run on a thread; all waits carry generous guards so a fault fails the test
// instead of hanging it.
#include "platform/posix/station_socket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace vistaro {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// How long any wait in these tests may take before the test counts as failed.
constexpr Millis kGuard{10000};

// A private folder with room for the station's socket.
class TempDir : public test::TempDir {
public:
    TempDir() : test::TempDir("vistaro-sock") {}
    std::string Socket() const { return path() + "/station.sock"; }
};

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A peer speaking raw bytes, to put exactly what a test needs on the wire.
class RawPeer {
public:
    explicit RawPeer(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        const sockaddr_un address = AddressOf(path);
        connected_ =
            ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    bool connected() const { return connected_; }
    int fd() const { return fd_.get(); }

    void Write(std::span<const std::uint8_t> bytes) {
        ASSERT_EQ(::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    void Send(std::uint32_t kind, std::uint32_t message, std::int64_t w = 0, std::int64_t l = 0) {
        Write(EncodeHostFrame({kind, message, w, l}));
    }
    // The next whole frame, or nothing when the other end closed or the guard ran out.
    std::optional<HostFrame> Read() {
        HostFrameBytes bytes;
        std::size_t got = 0;
        while (got < bytes.size()) {
            pollfd p{fd_.get(), POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(kGuard.count())) <= 0) return std::nullopt;
            const ssize_t n = ::recv(fd_.get(), bytes.data() + got, bytes.size() - got, 0);
            if (n <= 0) return std::nullopt;
            got += static_cast<std::size_t>(n);
        }
        return DecodeHostFrame(bytes);
    }
    // True when the other end has closed the connection (within the guard).
    bool ClosedByStation() {
        std::uint8_t byte;
        pollfd p{fd_.get(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(kGuard.count())) <= 0) return false;
        // A close with our bytes still unread shows as a reset rather than an end.
        const ssize_t n = ::recv(fd_.get(), &byte, 1, 0);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }
    void Close() { fd_.Reset(); }

private:
    OwnedFd fd_;
    bool connected_ = false;
};

// One message as a station or host handler saw it.
struct Seen {
    HostId host;
    std::uint32_t message;
    std::int64_t wParam;
    std::int64_t lParam;
    bool operator==(const Seen&) const = default;
};

// A listening station whose reports are kept, and the event loop's part played by PumpUntil.
class Station {
public:
    explicit Station(const std::string& path, StationSocketOptions options = {}) {
        options.report = [this](std::string_view message) { reports.emplace_back(message); };
        ListenResult result = StationSocket::Listen(path, std::move(options));
        EXPECT_EQ(result.status, ListenStatus::Ok) << result.error;
        socket = std::move(result.socket);
    }
    // Records every message and answers with `answer` (0 when unset).
    void Record(std::function<std::int64_t(const Seen&)> answer = {}) {
        if (!socket) return;  // the constructor has failed the test already
        socket->SetHandler([this, answer](HostId host, std::uint32_t message, std::int64_t w,
                                          std::int64_t l) -> std::int64_t {
            seen.push_back({host, message, w, l});
            return answer ? answer(seen.back()) : 0;
        });
    }
    // Runs the event loop's part: waits for the socket's readiness and pumps, until `done`.
    bool PumpUntil(const std::function<bool()>& done) {
        if (!socket) return false;
        const auto give_up = std::chrono::steady_clock::now() + kGuard;
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            pollfd p{socket->fd(), POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) socket->Pump();
        }
        return true;
    }
    bool Readable() const {
        pollfd p{socket->fd(), POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    std::unique_ptr<StationSocket> socket;
    std::vector<Seen> seen;
    std::vector<std::string> reports;
};

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// --- the wire ---

TEST(HostFrame, IsTwentyFourLittleEndianBytes) {
    const HostFrame frame{2, 0x11223344, -2, 0x0102030405060708};
    const HostFrameBytes expected = {0x02, 0x00, 0x00, 0x00,                          // kind
                                     0x44, 0x33, 0x22, 0x11,                          // message
                                     0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // wParam
                                     0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(EncodeHostFrame(frame), expected);

    for (const HostFrame& f : {frame, HostFrame{1, 0xFFFFFFFF, INT64_MIN, INT64_MAX}}) {
        const HostFrame back = DecodeHostFrame(EncodeHostFrame(f));
        EXPECT_EQ(back.kind, f.kind);
        EXPECT_EQ(back.message, f.message);
        EXPECT_EQ(back.wParam, f.wParam);
        EXPECT_EQ(back.lParam, f.lParam);
    }
}

// --- where ---

TEST(StationSocketPath, FollowsTheEnvironment) {
    struct Case {
        std::string_view vistaro_socket, runtime;
        std::string expected;
    };
    const Case cases[] = {
        {"/srv/test/s.sock", "/run/user/1000", "/srv/test/s.sock"},
        {"", "/run/user/1000", "/run/user/1000/vistaro/station.sock"},
        {"", "/run/user/1000/", "/run/user/1000/vistaro/station.sock"},
        {"", "", "/tmp/vistaro-1000/station.sock"},
        {"", "relative/run", "/tmp/vistaro-1000/station.sock"},  // not a valid runtime folder
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StationSocketPathFrom(c.vistaro_socket, c.runtime, 1000), c.expected)
            << "VISTARO_SOCKET=" << c.vistaro_socket << " XDG_RUNTIME_DIR=" << c.runtime;
    }
}

TEST(StationSocketFolder, IsCreatedPrivateWithAPrivateSocket) {
    TempDir dir;
    const std::string folder = dir.path() + "/vistaro";
    const std::string path = folder + "/station.sock";
    const mode_t umask_before = ::umask(022);  // the folder must not depend on a careful umask
    ListenResult result = StationSocket::Listen(path);
    ::umask(umask_before);
    ASSERT_EQ(result.status, ListenStatus::Ok) << result.error;
    EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
    EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
    EXPECT_EQ(ModeOf(path) & 0777, 0600u);

    result.socket.reset();
    EXPECT_FALSE(fs::exists(path)) << "a station that ends takes its socket file with it";
}

TEST(StationSocketFolder, OneOthersCanReachIsRefusedAndLeftAsItIs) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> make;
        const char* complaint;
    };
    const Case cases[] = {
        {"open to others",
         [](const std::string& f) {
             fs::create_directory(f);
             ::chmod(f.c_str(), 0755);
         },
         "has mode 0755"},
        {"group-readable",
         [](const std::string& f) {
             fs::create_directory(f);
             ::chmod(f.c_str(), 0750);
         },
         "has mode 0750"},
        {"a symbolic link to a private folder",
         [](const std::string& f) {
             fs::create_directory(f + "-real");
             ::chmod((f + "-real").c_str(), 0700);
             fs::create_directory_symlink(f + "-real", f);
         },
         "symbolic link"},
        {"a file", [](const std::string& f) { std::ofstream(f) << "x"; }, "not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string folder = dir.path() + "/vistaro";
        c.make(folder);
        const mode_t before = ModeOf(folder);
        const ListenResult result = StationSocket::Listen(folder + "/station.sock");
        EXPECT_EQ(result.status, ListenStatus::Failed);
        EXPECT_THAT(result.error, HasSubstr(folder));
        EXPECT_THAT(result.error, HasSubstr(c.complaint));
        EXPECT_EQ(ModeOf(folder), before) << "a refused folder is not repaired";
        EXPECT_FALSE(fs::exists(folder + "/station.sock"));
    }
}

TEST(StationSocketFolder, OfAnotherUserIsRefused) {
    TempDir dir;
    const std::string folder = dir.path() + "/vistaro";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
    // Only root can give a folder away; anyone else asks on behalf of another user instead.
    uid_t owner = ::geteuid();
    if (owner == 0) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        owner = 65534;
    }
    const uid_t station_user = owner == ::geteuid() ? owner + 1 : ::geteuid();
    std::string error;
    EXPECT_FALSE(PrepareSocketFolder(folder + "/station.sock", station_user, error));
    EXPECT_THAT(error, HasSubstr("belongs to user id " + std::to_string(owner)));
}

// --- leftovers and a second station ---

TEST(StationSocketBind, ReplacesASocketNobodyListensOn) {
    TempDir dir;
    const std::string path = dir.Socket();
    {
        OwnedFd dead(::socket(AF_UNIX, SOCK_STREAM, 0));
        const sockaddr_un address = AddressOf(path);
        ASSERT_EQ(::bind(dead.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
                  0);
        ASSERT_EQ(::listen(dead.get(), 1), 0);
    }  // closed without removing the file, as a crashed station leaves it
    ASSERT_TRUE(fs::exists(path));

    Station station(path);
    station.Record([](const Seen&) { return 5; });
    RawPeer peer(path);
    ASSERT_TRUE(peer.connected());
    peer.Send(1, WM_HOSTSHOW);
    ASSERT_TRUE(station.PumpUntil([&] { return !station.seen.empty(); }));
    const std::optional<HostFrame> reply = peer.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->wParam, 5);
}

TEST(StationSocketBind, ALiveStationIsReportedAndKeepsServing) {
    TempDir dir;
    const std::string path = dir.Socket();
    Station first(path);
    first.Record();

    const ListenResult second = StationSocket::Listen(path);
    EXPECT_EQ(second.status, ListenStatus::InUse);
    EXPECT_THAT(second.error, HasSubstr(path));
    EXPECT_EQ(second.socket, nullptr);

    RawPeer peer(path);
    peer.Send(1, WM_HOSTSHOW);
    EXPECT_TRUE(first.PumpUntil([&] { return !first.seen.empty(); }));
    EXPECT_TRUE(peer.Read());
}

TEST(StationSocketBind, AFileThatIsNoSocketIsLeftAlone) {
    TempDir dir;
    const std::string path = dir.Socket();
    std::ofstream(path) << "notes";
    const ListenResult result = StationSocket::Listen(path);
    EXPECT_EQ(result.status, ListenStatus::Failed);
    EXPECT_THAT(result.error, HasSubstr("not a socket"));
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "notes");
}

TEST(StationSocketBind, AnEndingStationRemovesOnlyItsOwnFile) {
    TempDir dir;
    const std::string path = dir.Socket();
    auto old_station = std::make_unique<Station>(path);
    // Its file goes (say, cleaned away by hand) and a new station takes the path.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    Station current(path);
    current.Record();
    old_station.reset();

    ASSERT_TRUE(fs::exists(path));
    RawPeer peer(path);
    ASSERT_TRUE(peer.connected());
    peer.Send(1, WM_HOSTSHOW);
    EXPECT_TRUE(current.PumpUntil([&] { return !current.seen.empty(); }));
}

// --- messages to the station ---

TEST(StationSocketMessages, EachIsHandledWithItsConnectionAndAnsweredOnce) {
    TempDir dir;
    Station station(dir.Socket());
    station.Record([](const Seen& s) { return s.message == WM_COMMAND ? -0x0102030405060708 : 9; });
    RawPeer a(dir.Socket());
    RawPeer b(dir.Socket());

    // A frame may arrive in pieces: nothing happens until it is whole.
    const HostFrameBytes command = EncodeHostFrame({1, WM_COMMAND, 1023, -5});
    a.Write(std::span(command).first(10));
    ASSERT_TRUE(station.PumpUntil([&] { return station.socket->ConnectionCount() == 2; }));
    station.socket->Pump();
    EXPECT_TRUE(station.seen.empty());
    a.Write(std::span(command).subspan(10));
    ASSERT_TRUE(station.PumpUntil([&] { return station.seen.size() == 1; }));
    b.Send(1, WM_HOSTREGISTER, 77, 0);
    a.Send(1, WM_HOSTHIDE);
    ASSERT_TRUE(station.PumpUntil([&] { return station.seen.size() == 3; }));

    const HostId host_a = station.seen[0].host;
    HostId host_b = kNoHost;
    for (const Seen& s : station.seen) {
        if (s.message == WM_HOSTREGISTER) host_b = s.host;
    }
    EXPECT_NE(host_a, kNoHost);
    EXPECT_NE(host_a, host_b);
    EXPECT_THAT(station.seen, ::testing::UnorderedElementsAre(Seen{host_a, WM_COMMAND, 1023, -5},
                                                              Seen{host_b, WM_HOSTREGISTER, 77, 0},
                                                              Seen{host_a, WM_HOSTHIDE, 0, 0}));

    // One reply per message, in order, on the connection it came from, as raw bytes.
    const std::optional<HostFrame> first = a.Read();
    ASSERT_TRUE(first);
    EXPECT_EQ(EncodeHostFrame(*first), EncodeHostFrame({2, WM_COMMAND, -0x0102030405060708, 0}));
    const std::optional<HostFrame> second = a.Read();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->message, WM_HOSTHIDE);
    EXPECT_EQ(second->wParam, 9);
    const std::optional<HostFrame> to_b = b.Read();
    ASSERT_TRUE(to_b);
    EXPECT_EQ(to_b->message, WM_HOSTREGISTER);
}

TEST(StationSocketMessages, WithoutAHandlerEveryMessageIsAnsweredZero) {
    TempDir dir;
    Station station(dir.Socket());
    RawPeer peer(dir.Socket());
    for (std::uint32_t message : {9999u, WM_HOSTREGISTER}) {
        peer.Send(1, message, 123, 456);
        ASSERT_TRUE(station.PumpUntil([&] {
            pollfd p{peer.fd(), POLLIN, 0};
            return ::poll(&p, 1, 0) > 0;
        }));
        const std::optional<HostFrame> reply = peer.Read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->kind, 2u);
        EXPECT_EQ(reply->message, message);
        EXPECT_EQ(reply->wParam, 0);
    }
}

TEST(StationSocketMessages, AMalformedFrameClosesThatConnectionOnly) {
    struct Case {
        const char* what;
        std::uint32_t kind;
        const char* complaint;
    };
    const Case cases[] = {
        {"unknown kind", 3, "unknown kind 3"},
        {"kind zero", 0, "unknown kind 0"},
        {"a reply nobody waits for", 2, "nobody waits for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Station station(dir.Socket());
        station.Record([](const Seen&) { return 1; });
        RawPeer bad(dir.Socket());
        RawPeer good(dir.Socket());
        bad.Send(1, WM_HOSTSHOW);  // a good message before the bad frame is still handled
        bad.Send(c.kind, WM_HOSTREGISTER);
        ASSERT_TRUE(station.PumpUntil([&] { return !station.reports.empty(); }));
        EXPECT_THAT(station.reports[0], HasSubstr(c.complaint));
        EXPECT_EQ(station.seen.size(), 1u);
        EXPECT_TRUE(bad.ClosedByStation());

        good.Send(1, WM_HOSTHIDE);
        ASSERT_TRUE(station.PumpUntil([&] { return station.seen.size() == 2; }));
        const std::optional<HostFrame> reply = good.Read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->message, WM_HOSTHIDE);
        EXPECT_EQ(station.socket->ConnectionCount(), 1u);
    }
}

TEST(StationSocketMessages, AnotherUserIsRefusedAndReported) {
    TempDir dir;
    StationSocketOptions options;
    options.peer_uid = ::geteuid() + 1;  // as if we were someone else to the station
    Station station(dir.Socket(), options);
    station.Record();
    RawPeer peer(dir.Socket());
    ASSERT_TRUE(peer.connected());  // the kernel queues it; the station refuses on accept
    peer.Send(1, WM_CLOSE);
    ASSERT_TRUE(station.PumpUntil([&] { return !station.reports.empty(); }));
    EXPECT_THAT(station.reports[0], HasSubstr("refused a connection"));
    EXPECT_THAT(station.reports[0], HasSubstr("user id " + std::to_string(::geteuid())));
    EXPECT_TRUE(peer.ClosedByStation());
    EXPECT_TRUE(station.seen.empty()) << "a refused peer's message must never be handled";
    EXPECT_EQ(station.socket->ConnectionCount(), 0u);
}

// --- hosts that could stall or spin the station ---

TEST(StationSocketLimits, ConnectionsBeyondTheMostServedAreRefusedWithOneLineEach) {
    TempDir dir;
    Station station(dir.Socket());
    station.Record([](const Seen&) { return 7; });
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (std::size_t i = 0; i < kMaxConnections; ++i) {
        peers.push_back(std::make_unique<RawPeer>(dir.Socket()));
        ASSERT_TRUE(peers.back()->connected());
        // Accepted one by one, so the kernel's queue of new connections never fills.
        ASSERT_TRUE(station.PumpUntil([&] { return station.socket->ConnectionCount() == i + 1; }));
    }
    RawPeer extra(dir.Socket());
    ASSERT_TRUE(extra.connected());
    ASSERT_TRUE(station.PumpUntil([&] { return !station.reports.empty(); }));
    EXPECT_TRUE(extra.ClosedByStation());
    ASSERT_EQ(station.reports.size(), 1u);
    EXPECT_THAT(station.reports[0], HasSubstr("refused a connection"));
    EXPECT_THAT(station.reports[0], HasSubstr("64 hosts are connected"));
    EXPECT_EQ(station.socket->ConnectionCount(), kMaxConnections);
    // The hosts already connected are served as before.
    peers.back()->Send(1, WM_HOSTSHOW);
    ASSERT_TRUE(station.PumpUntil([&] { return station.seen.size() == 1; }));
    const std::optional<HostFrame> reply = peers.back()->Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->wParam, 7);
}

// Raises the limit of open descriptors back to where it was when the test ends.
class DescriptorLimit {
public:
    DescriptorLimit() { ::getrlimit(RLIMIT_NOFILE, &saved_); }
    ~DescriptorLimit() {
        for (int fd : fillers_) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    // No new descriptor can be opened from now on: the limit just above the highest one open,
    // and the free numbers below it taken.
    bool UseUp() {
        int highest = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
        rlimit low = saved_;
        low.rlim_cur = static_cast<rlim_t>(highest) + 1;
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0) return false;
        for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;) fillers_.push_back(fd);
        return errno == EMFILE;
    }

private:
    rlimit saved_{};
    std::vector<int> fillers_;
};

TEST(StationSocketLimits, WithoutDescriptorsTheListenerRestsAndSaysSoOnce) {
    TempDir dir;
    StationSocketOptions options;
    options.accept_rest = Millis(300);
    Station station(dir.Socket(), options);
    station.Record([](const Seen&) { return 1; });
    RawPeer waiting(dir.Socket());  // queued by the kernel, not yet accepted
    ASSERT_TRUE(waiting.connected());
    waiting.Send(1, WM_HOSTSHOW);
    // Checked once the descriptors are back: the sanitizers' own checks need one to read
    // the process's memory map.
    bool reported = false;
    int pumps = 0;
    {
        DescriptorLimit limit;
        const bool usedUp = limit.UseUp();
        reported = usedUp && station.PumpUntil([&] { return !station.reports.empty(); });
        // Resting, the socket does not wake the event loop: a loop that spun here would pump
        // hundreds of times; it pumps when the rest ends, once or twice more.
        const auto end = std::chrono::steady_clock::now() + Millis(1000);
        while (reported && std::chrono::steady_clock::now() < end) {
            pollfd p{station.socket->fd(), POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                station.socket->Pump();
                ++pumps;
            }
        }
    }
    ASSERT_TRUE(reported);
    EXPECT_LE(pumps, 8);
    ASSERT_EQ(station.reports.size(), 1u) << "the same trouble is said once";
    EXPECT_THAT(station.reports[0], HasSubstr("cannot accept a connection"));
    EXPECT_THAT(station.reports[0], HasSubstr(std::strerror(EMFILE)));
    // Descriptors again: the waiting host is taken and answered once the rest is over.
    ASSERT_TRUE(station.PumpUntil([&] { return station.seen.size() == 1; }));
    const std::optional<HostFrame> reply = waiting.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, WM_HOSTSHOW);
}

TEST(StationSocketLimits, HostsThatDoNotReadAreDroppedAndStallNobody) {
    TempDir dir;
    Station station(dir.Socket());
    station.Record([](const Seen&) { return 1; });
    // Each sends far more messages than its socket holds replies for, and never reads one.
    std::vector<std::unique_ptr<RawPeer>> deaf;
    const std::vector<std::uint8_t> flood = [] {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < 20000; ++i) {
            const HostFrameBytes frame = EncodeHostFrame({1, 0x7FFF, 0, 0});
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        return bytes;
    }();
    for (int i = 0; i < 10; ++i) {
        deaf.push_back(std::make_unique<RawPeer>(dir.Socket()));
        ASSERT_TRUE(deaf.back()->connected());
    }
    std::vector<std::thread> writers;
    for (auto& peer : deaf)
        writers.emplace_back([&flood, fd = peer->fd()] {
            // Blocks while the station is slow to read; ends when it drops the connection.
            std::size_t done = 0;
            while (done < flood.size()) {
                const ssize_t n =
                    ::send(fd, flood.data() + done, flood.size() - done, MSG_NOSIGNAL);
                if (n <= 0) return;
                done += static_cast<std::size_t>(n);
            }
        });
    ASSERT_TRUE(station.PumpUntil([&] {
        return std::count_if(station.reports.begin(), station.reports.end(), [](const auto& r) {
                   return r.find("does not read") != std::string::npos;
               }) == 10;
    }));
    for (auto& writer : writers) writer.join();
    for (const std::string& report : station.reports)
        EXPECT_THAT(report, HasSubstr("does not read what the station sends"));
    // A host that reads is answered at once meanwhile and after.
    RawPeer reader(dir.Socket());
    reader.Send(1, WM_HOSTHIDE);
    const std::size_t before = station.seen.size();
    ASSERT_TRUE(station.PumpUntil([&] { return station.seen.size() > before; }));
    const std::optional<HostFrame> reply = reader.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, WM_HOSTHIDE);
    EXPECT_EQ(station.socket->ConnectionCount(), 1u);
}

TEST(StationSocketLimits, AHostThatHangsUpIsToldApartFromOneThatDoesNotRead) {
    TempDir dir;
    Station station(dir.Socket());
    RawPeer host(dir.Socket());
    bool answered = false;
    station.socket->SetHandler([&](HostId, std::uint32_t, std::int64_t, std::int64_t) {
        host.Close();  // gone before the answer
        answered = true;
        return std::int64_t{1};
    });
    host.Send(1, WM_HOSTSHOW);
    ASSERT_TRUE(station.PumpUntil([&] { return answered && !station.reports.empty(); }));
    ASSERT_EQ(station.reports.size(), 1u);
    EXPECT_THAT(station.reports[0], HasSubstr("hung up"));
    EXPECT_EQ(station.socket->ConnectionCount(), 0u);
}

// --- messages from the station ---

// A station with one raw host connected, whose HostId the station learnt from a message.
class StationToHost : public ::testing::Test {
protected:
    void SetUp() override {
        station.Record([](const Seen&) { return 0; });
        ASSERT_TRUE(host.connected());
        host.Send(1, WM_HOSTREGISTER);
        ASSERT_TRUE(station.PumpUntil([&] { return !station.seen.empty(); }));
        ASSERT_TRUE(host.Read());
        id = station.seen[0].host;
        station.seen.clear();
    }

    TempDir dir;
    Station station{dir.Socket()};
    RawPeer host{dir.Socket()};
    HostId id = kNoHost;
};

TEST_F(StationToHost, TheHostsAnswerEndsTheWait) {
    std::jthread answer([&] {
        const std::optional<HostFrame> got = host.Read();
        if (got) host.Send(2, got->message, got->message == WM_PICTUREREADY ? 42 : -1);
    });
    const HostReply reply = station.socket->Send(id, WM_PICTUREREADY, 0, 0, kGuard);
    answer.join();
    EXPECT_EQ(reply.status, HostSendStatus::Replied);
    EXPECT_EQ(reply.result, 42);
}

TEST_F(StationToHost, MessagesArrivingDuringTheWaitAreHandledAfterItInOrder) {
    std::vector<HostFrame> replies;
    std::jthread busy_host([&] {
        const std::optional<HostFrame> got = host.Read();
        if (!got) return;
        host.Send(1, WM_HOSTHIDE, 1);
        host.Send(1, WM_COMMAND, 1023);
        host.Send(2, got->message, 0);
        for (int i = 0; i < 2; ++i) {
            if (std::optional<HostFrame> r = host.Read()) replies.push_back(*r);
        }
    });
    const HostReply reply = station.socket->Send(id, WM_PICTUREREADY, 0, 0, kGuard);
    EXPECT_TRUE(reply.replied());
    EXPECT_TRUE(station.seen.empty()) << "nothing may be handled inside a send";
    EXPECT_EQ(station.socket->QueuedCount(), 2u);
    EXPECT_TRUE(station.Readable()) << "the event loop must be woken for the queued messages";

    station.socket->Pump();
    busy_host.join();
    EXPECT_THAT(station.seen,
                ElementsAre(Seen{id, WM_HOSTHIDE, 1, 0}, Seen{id, WM_COMMAND, 1023, 0}));
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].message, WM_HOSTHIDE);
    EXPECT_EQ(replies[1].message, WM_COMMAND);
    EXPECT_FALSE(station.Readable()) << "nothing left to do once the queue is empty";
}

TEST_F(StationToHost, AHungHostIsDroppedAfterOneWait) {
    RawPeer other(dir.Socket());  // a second host, which must be served on
    ASSERT_TRUE(other.connected());
    std::optional<HostFrame> notification;
    std::jthread hung_host([&] { notification = host.Read(); });  // and never answers
    EXPECT_EQ(station.socket->Send(id, WM_PICTUREREADY, 0, 0, Millis(100)).status,
              HostSendStatus::TimedOut);
    hung_host.join();
    ASSERT_TRUE(notification);
    EXPECT_EQ(notification->message, WM_PICTUREREADY);
    ASSERT_EQ(station.reports.size(), 1u);
    EXPECT_THAT(station.reports[0], HasSubstr("host " + std::to_string(std::uint64_t(id)) +
                                              " did not answer message 1324 within 100 ms; its "
                                              "connection is closed"));

    // An answer now would come too late: there is nobody left to take it.
    EXPECT_TRUE(host.ClosedByStation());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(station.socket->Send(id, WM_PICTUREREADY, 0, 0, kGuard).status, HostSendStatus::Gone);
    EXPECT_LT(std::chrono::steady_clock::now() - before, kGuard) << "not waited for again";

    other.Send(1, WM_HOSTSHOW);
    ASSERT_TRUE(station.PumpUntil([&] { return !station.seen.empty(); }));
    EXPECT_EQ(station.seen[0].message, WM_HOSTSHOW);
    EXPECT_EQ(station.socket->ConnectionCount(), 1u);
}

TEST_F(StationToHost, AHostThatGoesAwayEndsTheWait) {
    std::jthread leaving_host([&] {
        host.Read();
        host.Close();
    });
    const HostReply reply = station.socket->Send(id, WM_STATIONCLOSED, 0, 0, kGuard);
    leaving_host.join();
    EXPECT_EQ(reply.status, HostSendStatus::Gone);
    EXPECT_EQ(station.socket->ConnectionCount(), 0u);
    EXPECT_TRUE(station.reports.empty()) << "a host that leaves is no fault";

    EXPECT_EQ(station.socket->Send(id, WM_STATIONCLOSED, 0, 0, kGuard).status,
              HostSendStatus::Gone);
    EXPECT_EQ(station.socket->Send(kNoHost, WM_STATIONCLOSED, 0, 0, kGuard).status,
              HostSendStatus::Gone);
}

// --- the host's end ---

TEST(StationClient, AnswersTheStationWhileWaitingForItsOwnReply) {
    TempDir dir;
    Station station(dir.Socket());
    ConnectResult connection = StationClient::Connect(dir.Socket());
    ASSERT_EQ(connection.status, ConnectStatus::Ok) << connection.error;
    StationClient& client = *connection.client;
    std::vector<std::uint32_t> notified;
    client.SetHandler([&](std::uint32_t message, std::int64_t, std::int64_t) -> std::int64_t {
        notified.push_back(message);
        return 5;
    });

    // The station answers the host's capture command only after notifying that very host.
    std::optional<HostReply> notification;
    station.socket->SetHandler(
        [&](HostId host, std::uint32_t message, std::int64_t, std::int64_t) -> std::int64_t {
            station.seen.push_back({host, message, 0, 0});
            notification = station.socket->Send(host, WM_PICTUREREADY, 0, 0, kGuard);
            return 17;
        });
    std::future<HostReply> command =
        std::async(std::launch::async, [&] { return client.Send(WM_COMMAND, 1023, 0, kGuard); });
    ASSERT_TRUE(station.PumpUntil([&] { return notification.has_value(); }));
    const HostReply reply = command.get();

    EXPECT_EQ(notification->status, HostSendStatus::Replied);
    EXPECT_EQ(notification->result, 5);
    EXPECT_THAT(notified, ElementsAre(WM_PICTUREREADY));
    EXPECT_EQ(reply.status, HostSendStatus::Replied);
    EXPECT_EQ(reply.result, 17);
}

TEST(StationClient, DropsALateReplyAndMatchesTheNextOne) {
    TempDir dir;
    Station station(dir.Socket());
    station.Record([](const Seen& s) { return s.wParam * 10; });
    ConnectResult connection = StationClient::Connect(dir.Socket());
    ASSERT_EQ(connection.status, ConnectStatus::Ok) << connection.error;
    StationClient& client = *connection.client;

    // The station is busy (not pumping) until the client has given up.
    EXPECT_EQ(client.Send(WM_COMMAND, 1, 0, Millis(100)).status, HostSendStatus::TimedOut);
    std::future<HostReply> next =
        std::async(std::launch::async, [&] { return client.Send(WM_COMMAND, 2, 0, kGuard); });
    ASSERT_TRUE(station.PumpUntil([&] { return station.seen.size() == 2; }));
    const HostReply reply = next.get();
    EXPECT_EQ(reply.status, HostSendStatus::Replied);
    EXPECT_EQ(reply.result, 20);
    EXPECT_TRUE(client.connected());
}

TEST(StationClient, FindsNoStationWhereNoneListens) {
    TempDir dir;
    const std::string stale = dir.path() + "/stale.sock";
    {
        OwnedFd dead(::socket(AF_UNIX, SOCK_STREAM, 0));
        const sockaddr_un address = AddressOf(stale);
        ASSERT_EQ(::bind(dead.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
                  0);
    }
    for (const std::string& path : {dir.Socket(), stale, dir.path() + "/none/station.sock"}) {
        const ConnectResult result = StationClient::Connect(path);
        EXPECT_EQ(result.status, ConnectStatus::NotRunning) << path << ": " << result.error;
        EXPECT_THAT(result.error, HasSubstr(path));
    }
}

TEST(StationClient, RefusesAStationOfAnotherUser) {
    TempDir dir;
    Station station(dir.Socket());
    StationClientOptions options;
    options.station_uid = ::geteuid() + 1;
    const ConnectResult result = StationClient::Connect(dir.Socket(), options);
    EXPECT_EQ(result.status, ConnectStatus::Failed);
    EXPECT_THAT(result.error, HasSubstr("served by user id " + std::to_string(::geteuid())));
    EXPECT_EQ(result.client, nullptr);
}

TEST(StationClient, SeesTheStationGo) {
    TempDir dir;
    auto station = std::make_unique<Station>(dir.Socket());
    ConnectResult connection = StationClient::Connect(dir.Socket());
    ASSERT_EQ(connection.status, ConnectStatus::Ok);
    ASSERT_TRUE(station->PumpUntil([&] { return station->socket->ConnectionCount() == 1; }));
    station.reset();
    EXPECT_EQ(connection.client->Send(WM_HOSTSHOW, 0, 0, kGuard).status, HostSendStatus::Gone);
    EXPECT_FALSE(connection.client->Pump(Millis(0)));
}

}  // namespace
}  // namespace vistaro
