// One station per user. The core's part: the driver's restart flag. The platform's part, with
// two real processes: the running station closes only after its whole close routine, the
// starting one waits for that (and says so when it takes long), then writes the flag and
// serves the socket itself.
#include "station/single_copy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/hive_file_registry.h"
#include "platform/posix/single_copy.h"
#include "platform/posix/station_socket.h"
#include "support/temp_dir.h"
#include "testing/memory_registry.h"

namespace vistaro {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// --- the restart flag ---

TEST(RestartFlag, IsADwordOneUnderTheDriversKeyWrittenOut) {
    struct Case {
        const char* what;
        std::optional<std::uint32_t> before;
    };
    for (const Case& c :
         {Case{"no key yet", std::nullopt}, Case{"flag cleared", 0}, Case{"flag already set", 1}}) {
        SCOPED_TRACE(c.what);
        MemoryRegistry registry;
        registry.PutString(kDriverKey, "Driver", "kept");
        if (c.before) registry.PutDword(kDriverKey, kRestartDriverValue, *c.before);

        WriteRestartFlag(registry);

        EXPECT_EQ(registry.Dword("Software\\Tarrow Corvel Zoom UM", "RestartDriver"), 1u);
        EXPECT_EQ(registry.String(kDriverKey, "Driver"), "kept");
        EXPECT_EQ(registry.OpenKeyCount(), 0u) << "the key is closed, which writes it out";
        ASSERT_EQ(registry.Calls().size(), 3u);
        EXPECT_EQ(registry.Calls()[0].op, MemoryRegistry::Op::CreateKey);
        EXPECT_EQ(registry.Calls()[1].op, MemoryRegistry::Op::SetValue);
        EXPECT_EQ(registry.Calls()[1].type, RegType::Dword);
        EXPECT_EQ(registry.Calls()[2].op, MemoryRegistry::Op::CloseKey);
    }
}

TEST(RestartFlag, AStoreThatRefusesDoesNotStopTheStart) {
    MemoryRegistry registry;
    registry.FailCreateKey(true);
    WriteRestartFlag(registry);
    EXPECT_EQ(registry.Dword(kDriverKey, kRestartDriverValue), std::nullopt);

    MemoryRegistry unflushable;
    unflushable.FailFlush(true);
    WriteRestartFlag(unflushable);
    EXPECT_EQ(unflushable.OpenKeyCount(), 0u);
}

// --- two stations ---

using test::TempDir;

// How long any wait of these tests may take before the test counts as failed.
constexpr int kGuardMs = 20000;

class Pipe {
public:
    Pipe() {
        int fds[2];
        if (::pipe(fds) == 0) {
            read_.Reset(fds[0]);
            write_.Reset(fds[1]);
        }
    }
    void Signal() {
        const char byte = 1;
        if (::write(write_.get(), &byte, 1) != 1) return;
    }
    // True when signalled within the guard; false on the guard or when every writer has gone.
    bool Wait() {
        pollfd p{read_.get(), POLLIN, 0};
        char byte;
        return ::poll(&p, 1, kGuardMs) > 0 && ::read(read_.get(), &byte, 1) == 1;
    }
    void CloseWriteEnd() { write_.Reset(); }
    void CloseReadEnd() { read_.Reset(); }

private:
    OwnedFd read_;
    OwnedFd write_;
};

// The running station, in a process of its own. Its close routine lasts until `go` is
// signalled, then leaves a marker; it answers WM_CLOSE after that, lingers a moment (or
// `linger`) holding the socket as a real station winds down, and ends. Exit code 0 when all
// went so.
[[noreturn]] void RunFirstStation(const std::string& path, const std::string& marker, Pipe& ready,
                                  Pipe& go, Millis linger = Millis(200)) {
    ready.CloseReadEnd();
    go.CloseWriteEnd();
    ListenResult listen = StationSocket::Listen(path);
    if (listen.status != ListenStatus::Ok) ::_exit(10);
    bool closed = false;
    listen.socket->SetHandler([&](HostId, std::uint32_t message, std::int64_t, std::int64_t) {
        if (message == WM_CLOSE) {
            if (!go.Wait()) ::_exit(11);
            std::ofstream(marker) << "settings saved, camera closed, host told";
            closed = true;
        }
        return std::int64_t{0};
    });
    ready.Signal();
    while (!closed) {
        pollfd p{listen.socket->fd(), POLLIN, 0};
        if (::poll(&p, 1, kGuardMs) <= 0) ::_exit(12);
        listen.socket->Pump();
    }
    std::this_thread::sleep_for(linger);
    listen.socket.reset();
    ::_exit(0);
}

// RunFirstStation in a child process, up and listening: its process id, or -1 (the child
// ended) when it could not be started or did not come up within the guard.
pid_t StartFirstStation(const std::string& path, const std::string& marker, Pipe& ready, Pipe& go,
                        Millis linger = Millis(200)) {
    const pid_t first = ::fork();
    if (first == 0) RunFirstStation(path, marker, ready, go, linger);
    ready.CloseWriteEnd();
    go.CloseReadEnd();
    if (first > 0 && !ready.Wait()) {
        ::kill(first, SIGKILL);
        ::waitpid(first, nullptr, 0);
        return -1;
    }
    return first;
}

TEST(SingleCopy, TheRunningStationClosesFirstThenTheNewOneFlagsTheDriverAndServes) {
    TempDir dir;
    const std::string path = dir.path() + "/station.sock";
    const std::string marker = dir.path() + "/closed";
    const std::string hive = dir.path() + "/registry.reg";
    Pipe ready, go;
    const pid_t first = StartFirstStation(path, marker, ready, go);
    ASSERT_GT(first, 0) << "the first station did not start";

    SingleCopyOptions options;
    options.close_timeout = Millis(kGuardMs);
    options.report_every = Millis(50);
    std::vector<std::string> reports;
    // The first station's close routine lasts until this copy has reported that it waits.
    options.report = [&](std::string_view message) {
        if (reports.empty()) go.Signal();
        reports.emplace_back(message);
    };
    bool closed_before_flag = false;
    const SingleCopyResult result = ListenAsOnlyCopy(
        path,
        [&] {
            closed_before_flag = fs::exists(marker);
            HiveFileRegistry registry(hive);
            WriteRestartFlag(registry);
        },
        options);

    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "first station: " << status;
    ASSERT_EQ(result.listen.status, ListenStatus::Ok) << result.listen.error;
    EXPECT_TRUE(result.closed_running_copy);
    EXPECT_FALSE(result.running_copy_stays);
    EXPECT_TRUE(closed_before_flag) << "the flag must wait for the whole close routine";
    ASSERT_FALSE(reports.empty());
    EXPECT_THAT(reports[0], HasSubstr("waiting for the station running on " + path));

    HiveFileRegistry reread(hive);
    ScopedRegKey key(reread, kDriverKey);
    std::array<std::uint8_t, 4> data{};
    const RegValueInfo flag = reread.QueryValue(key.get(), kRestartDriverValue, data);
    EXPECT_EQ(flag.status, RegStatus::Ok);
    EXPECT_EQ(flag.type, RegType::Dword);
    EXPECT_EQ(data, (std::array<std::uint8_t, 4>{1, 0, 0, 0}));

    // The socket is this copy's now: a third one finds it running.
    EXPECT_EQ(StationSocket::Listen(path).status, ListenStatus::InUse);
}

TEST(SingleCopy, LeftRunningAStationIsNamedWithItsProcessAndSentNothing) {
    TempDir dir;
    const std::string path = dir.path() + "/station.sock";
    const std::string marker = dir.path() + "/closed";
    Pipe ready, go;
    const pid_t first = StartFirstStation(path, marker, ready, go);
    ASSERT_GT(first, 0) << "the first station did not start";

    SingleCopyOptions options;
    options.leave_running = true;
    bool flagged = false;
    const SingleCopyResult result = ListenAsOnlyCopy(
        path, [&] { flagged = true; }, options);
    go.Signal();  // a close request, had one come, would end the first station now
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const bool closed = fs::exists(marker);
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);

    EXPECT_TRUE(result.running_copy_left);
    EXPECT_EQ(result.running_copy,
              "the station running on " + path + " (process " + std::to_string(first) + ")");
    EXPECT_EQ(result.listen.status, ListenStatus::Failed);
    EXPECT_EQ(result.listen.socket, nullptr);
    EXPECT_FALSE(result.closed_running_copy);
    EXPECT_FALSE(flagged);
    EXPECT_FALSE(closed) << "the running station was asked to close";

    // With nobody on the path (the socket file left by a station that died) this copy serves.
    const SingleCopyResult alone = ListenAsOnlyCopy(path, {}, options);
    EXPECT_EQ(alone.listen.status, ListenStatus::Ok) << alone.listen.error;
    EXPECT_FALSE(alone.running_copy_left);
}

TEST(SingleCopy, AloneItJustListensAndFlagsNothing) {
    TempDir dir;
    bool flagged = false;
    const SingleCopyResult result =
        ListenAsOnlyCopy(dir.path() + "/station.sock", [&] { flagged = true; });
    EXPECT_EQ(result.listen.status, ListenStatus::Ok) << result.listen.error;
    EXPECT_FALSE(result.closed_running_copy);
    EXPECT_FALSE(result.running_copy_stays);
    EXPECT_FALSE(flagged);
}

TEST(SingleCopy, AStationThatNeverClosesIsLeftRunningAndThisOneGivesUp) {
    TempDir dir;
    const std::string path = dir.path() + "/station.sock";
    // Listens, never answers: the kernel queues our connection and our message.
    OwnedFd hung(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(hung.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(hung.get(), 4), 0);

    SingleCopyOptions options;
    options.close_timeout = Millis(200);
    options.report = [](std::string_view) {};
    bool flagged = false;
    const SingleCopyResult result = ListenAsOnlyCopy(
        path, [&] { flagged = true; }, options);
    EXPECT_EQ(result.listen.status, ListenStatus::Failed);
    EXPECT_THAT(result.listen.error, HasSubstr("did not close within 200 ms"));
    EXPECT_EQ(result.listen.socket, nullptr);
    EXPECT_FALSE(result.closed_running_copy);
    EXPECT_TRUE(result.running_copy_stays) << "this copy must not start beside it";
    EXPECT_FALSE(flagged) << "the driver must not restart under a station that still runs";
    EXPECT_TRUE(fs::exists(path)) << "the running station's socket is not touched";
}

TEST(SingleCopy, AStationThatClosesButKeepsThePathIsStillRunningAndThisOneGivesUp) {
    TempDir dir;
    const std::string path = dir.path() + "/station.sock";
    Pipe ready, go;
    const pid_t first =
        StartFirstStation(path, dir.path() + "/closed", ready, go, Millis(kGuardMs));
    ASSERT_GT(first, 0) << "the first station did not start";
    go.Signal();

    SingleCopyOptions options;
    options.close_timeout = Millis(kGuardMs);
    options.bind_retry_for = Millis(300);
    options.report = [](std::string_view) {};
    const SingleCopyResult result = ListenAsOnlyCopy(path, {}, options);
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);

    EXPECT_EQ(result.listen.status, ListenStatus::Failed);
    EXPECT_THAT(result.listen.error, HasSubstr("still holds " + path));
    EXPECT_EQ(result.listen.socket, nullptr);
    EXPECT_TRUE(result.closed_running_copy);
    EXPECT_TRUE(result.running_copy_stays);
}

}  // namespace
}  // namespace vistaro
