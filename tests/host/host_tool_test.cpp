// vistaro-host as a user runs it: the built program against a fake station (its socket served on
// a thread of this test) in a private folder. Capturing pictures needs a desktop; those cases
// are in tests/e2e/host_e2e_test.cpp.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host_channel.h"
#include "platform/posix/station_socket.h"
#include "support/fake_station.h"
#include "support/temp_dir.h"

namespace vistaro {
namespace {

using namespace std::chrono_literals;
using test::FakeStation;
using test::TempDir;
using test::ToolProcess;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The environment variable VISTARO_BINARY_DIR wins over the build-time macro of the same name, so
// a moved build tree can be tested without recompiling. A variable that is set but empty counts as
// unset; otherwise the path would start at "/tools".
std::string ToolPath() {
    const char* dir = std::getenv("VISTARO_BINARY_DIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : VISTARO_BINARY_DIR) +
           "/tools/vistaro-host";
}

// What one finished run left behind. A status of -1 stands for a tool that did not end in time, so
// a test expecting a real exit status fails on it.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Gives each test its own folder and a socket path inside it, so tests do not meet on one socket.
// The fixture starts no station: a test that needs one binds it to `socket_` before it runs the
// tool.
class HostTool : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a missing binary is reported once
    // with its path and not as a series of odd exit statuses.
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        ASSERT_TRUE(std::filesystem::exists(ToolPath()))
            << ToolPath() << ": build the vistaro-host target";
    }

    // The tool on this test's socket, without a desktop unless `environment` gives one.
    std::unique_ptr<ToolProcess> Start(const std::vector<std::string>& args,
                                       std::vector<std::string> environment = {}) {
        std::vector<std::string> argv{ToolPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        // The defaults go in front of the caller's entries, because a later entry for the same
        // variable has to win: tests override VISTARO_SOCKET and DISPLAY this way. A bare name
        // without "=" removes the variable, which keeps the developer's own desktop out of the
        // run.
        environment.insert(environment.begin(),
                           {"VISTARO_SOCKET=" + socket_, "DISPLAY", "WAYLAND_DISPLAY"});
        // Numbered from 1, so the second run of a test writes out2 and err2 and cannot overwrite
        // or be mistaken for the output of the first.
        const std::string run = std::to_string(++runs_);
        return std::make_unique<ToolProcess>(argv, environment, dir_.path() + "/out" + run,
                                             dir_.path() + "/err" + run);
    }
    // Runs it to the end. Every run here ends within seconds; a tool still running after 20 s
    // is stuck, and is reported as status -1.
    ToolRun Run(const std::vector<std::string>& args, std::vector<std::string> environment = {}) {
        std::unique_ptr<ToolProcess> tool = Start(args, std::move(environment));
        // The output is read only after this wait, so for a tool that ended it is complete. A
        // timeout gives an empty optional, which becomes -1 below.
        const std::optional<int> status = tool->Wait(20s);
        return {status.value_or(-1), tool->Out(), tool->Err()};
    }
    // Waits until the running tool has written `text` to its standard output.
    static bool WaitForOutput(const ToolProcess& tool, const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        // Compares the whole output so far, not its tail: `text` must repeat the lines expected
        // earlier, and a tool that prints anything beyond it runs into the 10 s deadline and
        // yields false.
        while (tool.Out() != text) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // Must stay declared before `socket_`, whose initializer reads this folder's path; members are
    // initialized in declaration order.
    TempDir dir_{"vistaro-host"};
    std::string socket_ = dir_.path() + "/station.sock";
    int runs_ = 0;
};

// Builds the label a failing case is traced with: {"press", "1"} becomes "press 1", and an empty
// list gives an empty string.
std::string Join(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

// --- the command line ---

TEST_F(HostTool, HelpNamesEveryCommandOptionAndExitStatus) {
    const ToolRun run = Run({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Each entry is looked for anywhere in the text, so the help may be reordered or reworded
    // around them. The exit statuses are searched together with their first words, since a lone
    // digit would match almost anything.
    for (const char* word : {"register",
                             "hide",
                             "show",
                             "press",
                             "capture",
                             "save",
                             "dont-save",
                             "adjust",
                             "close",
                             "--timeout",
                             "--out",
                             ".png",
                             ".jpg",
                             ".jpeg",
                             "VISTARO_SOCKET",
                             "0 done",
                             "1 the station is not running",
                             "2 timed out",
                             "3 the picture",
                             "64 usage"}) {
        EXPECT_THAT(run.out, HasSubstr(word));
    }
}

// The station is really serving here, so a command line that slipped through would be recorded and
// would fail the check after the loop.
TEST_F(HostTool, BadCommandLinesAreRefusedBeforeTheStationHearsAnything) {
    FakeStation station(socket_);
    ASSERT_TRUE(station.ok()) << station.error();
    station.Start();

    struct Case {
        std::vector<std::string> args;
        const char* problem;
    };
    // Several rows sit on a boundary. 65536 is one more than the 16-bit low word of WM_COMMAND can
    // hold, while 65535 is accepted in the next test. "-5" is taken for an option before it is
    // considered as a control. In "pictures.png/face" the ending belongs to the folder, and
    // "dir/.png" has an ending but no name before it.
    const Case cases[] = {
        {{}, "no command"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"--verbose", "hide"}, "unknown option --verbose"},
        {{"hide", "now"}, "'hide' takes nothing more"},
        {{"register", "me"}, "'register' takes nothing more"},
        {{"close", "1"}, "'close' takes nothing more"},
        {{"press"}, "'press' takes one control"},
        {{"press", "1", "2"}, "'press' takes one control"},
        {{"press", "0"}, "'0' is no control"},
        {{"press", "65536"}, "'65536' is no control"},
        {{"press", "100000"}, "'100000' is no control"},
        {{"press", "12a"}, "'12a' is no control"},
        {{"press", "-5"}, "unknown option -5"},
        {{"press", "shoot"}, "'shoot' is no control"},
        {{"--timeout", "0", "hide"}, "--timeout 0 is not a number of seconds above 0"},
        {{"--timeout", "0.0001", "hide"}, "--timeout 0.0001 is not"},
        {{"--timeout", "-1", "hide"}, "--timeout -1 is not"},
        {{"--timeout", "abc", "hide"}, "--timeout abc is not"},
        {{"--timeout", "1e3", "hide"}, "--timeout 1e3 is not"},
        {{"--timeout", "1.2.3", "hide"}, "--timeout 1.2.3 is not"},
        {{"--timeout=2000000", "hide"}, "--timeout 2000000 is not"},
        {{"hide", "--timeout"}, "--timeout needs a number of seconds"},
        {{"capture"}, "'capture' needs --out FILE"},
        {{"capture", "--out="}, "'capture' needs --out FILE"},
        {{"capture", "--out"}, "--out needs a file"},
        {{"capture", "extra", "--out", "a.png"}, "'capture' takes nothing more"},
        {{"capture", "--out", "picture.bmp"}, "must end in .png, .jpg or .jpeg"},
        {{"capture", "--out", "picture"}, "must end in .png, .jpg or .jpeg"},
        {{"capture", "--out", "pictures.png/face"}, "must end in .png, .jpg or .jpeg"},
        {{"capture", "--out", "dir/.png"}, "must end in .png, .jpg or .jpeg"},
        {{"hide", "--out", "a.png"}, "--out belongs to 'capture'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Join(c.args));
        const ToolRun run = Run(c.args);
        EXPECT_EQ(run.status, 64);
        // Only the first line of the error output, so that the problem is not accidentally found
        // in the usage text that follows it.
        const std::string problem = run.err.substr(0, run.err.find('\n'));
        EXPECT_THAT(problem, StartsWith("vistaro-host: "));
        EXPECT_THAT(problem, HasSubstr(c.problem));
        EXPECT_THAT(run.err, HasSubstr("\nusage: vistaro-host"));
        EXPECT_EQ(run.out, "");
    }
    // Checked once after the loop, because the station collects messages across all the runs.
    EXPECT_TRUE(station.received().empty());
}

// --- the messages ---

TEST_F(HostTool, EachCommandSendsItsMessageAndEndsWithTheReply) {
    FakeStation station(socket_);
    ASSERT_TRUE(station.ok()) << station.error();
    // A non-zero answer, as a station might give: the tool does not read meaning into it.
    station.SetReaction([](const FakeStation::Message&, FakeStation&) { return 7; });
    // Started only after the reaction is set, so even the first message gets the answer 7.
    station.Start();

    struct Case {
        std::vector<std::string> args;
        std::uint32_t message;
        std::int64_t wParam;
    };
    // "0042" has to be read as decimal 42; read as octal it would be 34. "press capture" sends a
    // click on control 1023 and is distinct from the `capture` command, which writes a file.
    const Case cases[] = {
        {{"hide"}, WM_HOSTHIDE, 0},
        {{"show"}, WM_HOSTSHOW, 0},
        {{"close"}, WM_CLOSE, 0},
        {{"press", "1"}, WM_COMMAND, 1},
        {{"press", "65535"}, WM_COMMAND, 65535},
        {{"press", "0042"}, WM_COMMAND, 42},
        {{"press", "capture"}, WM_COMMAND, 1023},
        {{"press", "save"}, WM_COMMAND, 1029},
        {{"press", "dont-save"}, WM_COMMAND, 1028},
        {{"press", "adjust"}, WM_COMMAND, 1044},
        // Options anywhere, in both spellings.
        {{"--timeout=5", "hide"}, WM_HOSTHIDE, 0},
        {{"show", "--timeout", "0.5"}, WM_HOSTSHOW, 0},
    };
    // The station's list grows over the whole loop. Comparing it with the count after the previous
    // case shows that each run sent exactly one message, neither none nor a repeat.
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(Join(c.args));
        const ToolRun run = Run(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "");
        const std::vector<FakeStation::Message> received = station.received();
        // Fatal, because the checks below read the last message: without a new one they would look
        // at the previous case's, or at an empty list.
        ASSERT_EQ(received.size(), sent + 1);
        EXPECT_EQ(received.back().message, c.message);
        // WM_COMMAND: the control in the low word, 0 (a click) in the high word.
        EXPECT_EQ(received.back().wParam, c.wParam);
        EXPECT_EQ(received.back().lParam, 0);
        sent = received.size();
    }
}

TEST_F(HostTool, WithoutAStationEveryCommandSaysSoAndNamesThePath) {
    // No socket at all, then a socket file nobody listens on (a station that died).
    for (const bool stale : {false, true}) {
        if (stale) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // `copy` writes no terminating zero. The address was zeroed above and one byte is held
            // back, so the path stays terminated.
            socket_.copy(address.sun_path, sizeof address.sun_path - 1);
            // Binding creates the file, and closing the descriptor does not remove it. As `listen`
            // is never called, a connection to it is refused, which the tool reports differently
            // from a missing file.
            ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
        // `close` is among them on purpose: a station that was never there is status 1, although
        // one that ends while being asked to close counts as success.
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"register"}, {"hide"}, {"press", "save"}, {"close"}}) {
            SCOPED_TRACE(Join(args) + (stale ? " (stale socket)" : ""));
            const ToolRun run = Run(args);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "vistaro-host: the station is not running (" +
                                   std::string(stale ? "nobody listens on " : "no socket at ") +
                                   socket_ + ")\n");
        }
    }
}

// The 120 letters alone exceed the 108 bytes Linux has for such a path, so the tool cannot even
// form the address. It still has to end with status 1 and name the path it was given.
TEST_F(HostTool, ASocketThatCannotBeReachedIsAFailureToo) {
    // Longer than a Unix-domain socket address can be.
    const std::string path = dir_.path() + "/" + std::string(120, 'x') + "/station.sock";
    const ToolRun run = Run({"hide"}, {"VISTARO_SOCKET=" + path});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, StartsWith("vistaro-host: "));
    EXPECT_THAT(run.err, HasSubstr(path));
}

TEST_F(HostTool, AStationThatDoesNotAnswerTimesOut) {
    // Bound but never served: connections are accepted by the system, nothing is answered.
    FakeStation hung(socket_);
    // `Start` is deliberately not called on this station; with it the messages would be answered
    // and no case would time out.
    ASSERT_TRUE(hung.ok()) << hung.error();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The 0.3 s given below show up as 300 ms in the messages. The `register` row stops before the
    // figure, so its wording from there on is left open.
    const Case cases[] = {
        {{"hide"}, "the station did not answer WM_HOSTHIDE within 300 ms"},
        {{"show"}, "the station did not answer WM_HOSTSHOW within 300 ms"},
        {{"press", "7"}, "the station did not answer the press (WM_COMMAND) within 300 ms"},
        {{"close"}, "the station did not close within 300 ms"},
        {{"register"}, "the station did not answer the registration (WM_HOSTREGISTER) within"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--timeout", "0.3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(Join(args));
        const ToolRun run = Run(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, StartsWith(std::string("vistaro-host: ") + c.message));
    }
}

// A station that is stopped with its queue of new connections full: it listens with the
// smallest queue and never accepts, and the queue is filled by connections of the test's own.
// Linux then refuses further connects at once with EAGAIN (a blocking one waits for room).
class FullBacklog {
public:
    explicit FullBacklog(const std::string& path) : listener_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        const auto* where = reinterpret_cast<const sockaddr*>(&address);
        if (::bind(listener_.get(), where, sizeof address) != 0 ||
            ::listen(listener_.get(), 0) != 0) {
            return;
        }
        while (fillers_.size() < 16) {
            OwnedFd filler(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
            if (::connect(filler.get(), where, sizeof address) != 0) {
                full_ = errno == EAGAIN;
                return;
            }
            fillers_.push_back(std::move(filler));
        }
    }
    bool full() const { return full_; }
    // The station wakes up: takes every connection waiting, and keeps them without a word.
    void Drain() {
        const int flags = ::fcntl(listener_.get(), F_GETFL);
        if (flags < 0 || ::fcntl(listener_.get(), F_SETFL, flags | O_NONBLOCK) != 0) return;
        for (;;) {
            OwnedFd taken(::accept(listener_.get(), nullptr, nullptr));
            if (!taken.valid()) return;
            taken_.push_back(std::move(taken));
        }
    }

private:
    OwnedFd listener_;
    std::vector<OwnedFd> fillers_;
    std::vector<OwnedFd> taken_;
    bool full_ = false;
};

TEST_F(HostTool, AStationThatLetsNobodyInTimesOutOnTheConnect) {
    FullBacklog stopped(socket_);
    ASSERT_TRUE(stopped.full());
    for (const char* command : {"hide", "register", "close"}) {
        SCOPED_TRACE(command);
        const auto start = std::chrono::steady_clock::now();
        const ToolRun run = Run({"--timeout", "1", command});
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "vistaro-host: the station on " + socket_ +
                               " did not accept the connection within 1 s\n");
        // It waited for the station as long as it was told, not less (Run gives up after 20 s).
        EXPECT_GE(took, 900ms);
    }
}

TEST_F(HostTool, AStationThatLetsTheConnectionInLateIsStillTalkedTo) {
    FullBacklog busy(socket_);
    ASSERT_TRUE(busy.full());
    std::unique_ptr<ToolProcess> tool = Start({"--timeout", "2", "hide"});
    const auto start = std::chrono::steady_clock::now();
    const std::optional<int> status = tool->Wait(20s, [&] {
        if (std::chrono::steady_clock::now() - start >= 300ms) busy.Drain();
    });
    EXPECT_EQ(status, 2);
    // In at last, it asked; the station took the connection but never answered.
    EXPECT_EQ(tool->Err(), "vistaro-host: the station did not answer WM_HOSTHIDE within 2 s\n");
}

// A station that reads one message and ends without answering it.
class DyingStation {
public:
    // Binds and listens before the thread starts, so the tool can connect as soon as the
    // constructor returns. If either call fails, `bound()` is false, and the test has to check it
    // before running the tool.
    explicit DyingStation(const std::string& path) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        bound_ =
            ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 4) == 0;
        thread_ = std::thread([this] {
            // Serves a single connection. On a failed accept, also the one the destructor
            // provokes, the thread simply ends and can be joined.
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            char frame[24];
            std::size_t got = 0;
            // A stream socket may deliver the message in pieces, so reading goes on until the
            // frame is full. Closing with bytes unread could reset the connection instead of
            // ending it. A result of 0 (the peer closed) or below (an error) stops the loop.
            while (got < sizeof frame) {
                const ssize_t n = ::read(connection, frame + got, sizeof frame - got);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            ::close(connection);
        });
    }
    ~DyingStation() {
        ::shutdown(listener_, SHUT_RDWR);
        // The shutdown above wakes a thread still waiting in accept, for a tool that never
        // connected; without it this join would hang. The descriptor is closed only afterwards, so
        // its number cannot be reused while the thread still holds it.
        thread_.join();
        ::close(listener_);
    }
    bool bound() const { return bound_; }

private:
    int listener_ = -1;
    bool bound_ = false;
    std::thread thread_;
};

// The same lost connection is read in two ways: for `close` it is the wanted outcome and gives
// status 0, for `hide` it means the command's fate is unknown and gives 1.
TEST_F(HostTool, AStationThatEndsBeforeAnsweringHasClosedButFailedAnythingElse) {
    {
        DyingStation station(socket_);
        ASSERT_TRUE(station.bound());
        const ToolRun run = Run({"close"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    // The first station's destructor leaves the socket file in place, and a second bind to an
    // existing path fails.
    std::filesystem::remove(socket_);
    {
        DyingStation station(socket_);
        ASSERT_TRUE(station.bound());
        const ToolRun run = Run({"hide"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "vistaro-host: the station closed the connection before it answered "
                  "WM_HOSTHIDE\n");
    }
}

// --- register ---

TEST_F(HostTool, RegisterPrintsEachNotificationAsItComesAndEndsWithTheStation) {
    FakeStation station(socket_);
    ASSERT_TRUE(station.ok()) << station.error();
    station.Start();

    // `Start` and not `Run`, because the test has to act on the station while the tool is still
    // running.
    std::unique_ptr<ToolProcess> tool = Start({"register"});
    // Nothing is posted before the registration has arrived, and the checks below index the first
    // message.
    ASSERT_TRUE(station.WaitForMessages(1, 10s));
    EXPECT_EQ(station.received()[0].message, WM_HOSTREGISTER);
    // The handle the station keeps for its host: the tool's process id.
    EXPECT_EQ(station.received()[0].wParam, tool->pid());

    // Each line is out while the tool still waits: a script reading it reacts at once.
    station.PostNotify(WM_PICTUREREADY);
    EXPECT_TRUE(WaitForOutput(*tool, "1324 WM_PICTUREREADY\n")) << tool->Out();
    // The same notification twice in a row has to give two lines, not one. 4242 is a number the
    // tool has no name for, and it is printed with "?" rather than dropped.
    station.PostNotify(WM_PICTUREREADY);
    station.PostNotify(4242);
    EXPECT_TRUE(WaitForOutput(*tool, "1324 WM_PICTUREREADY\n1324 WM_PICTUREREADY\n4242 ?\n"))
        << tool->Out();
    // A wait of zero only asks whether the tool has ended; an empty result means it is still
    // running.
    EXPECT_FALSE(tool->Wait(0ms).has_value()) << "register ended while the station runs";

    // Posted ahead of the shutdown, so the farewell is delivered and printed before the connection
    // goes.
    station.PostNotify(WM_STATIONCLOSED);
    station.PostShutDown();
    // Compares an optional with 0: a tool still running after 10 s gives an empty one, which is
    // unequal and fails the check.
    EXPECT_EQ(tool->Wait(10s), 0) << tool->Err();
    EXPECT_EQ(tool->Out(),
              "1324 WM_PICTUREREADY\n1324 WM_PICTUREREADY\n4242 ?\n1325 WM_STATIONCLOSED\n");
    EXPECT_EQ(tool->Err(), "vistaro-host: registered with the station on " + socket_ +
                               "; waiting for its notifications\n");
    // Four: two pictures ready, 4242 and the closing. The unknown one must be answered too, or the
    // station would be kept waiting for its host.
    ASSERT_TRUE(station.WaitForNotified(4, 1s));
    for (const auto& [message, status] : station.notified()) {
        EXPECT_EQ(status, HostSendStatus::Replied) << message << " was not answered";
    }
    // The registration stays the one message the tool sends; it does not sign off when it ends.
    EXPECT_EQ(station.received().size(), 1u);
}

// Without WM_STATIONCLOSED the lost connection alone ends `register`. That is still status 0, and
// no closing line is made up for the output.
TEST_F(HostTool, RegisterEndsWhenTheStationGoesWithoutSayingSo) {
    FakeStation station(socket_);
    ASSERT_TRUE(station.ok()) << station.error();
    station.Start();
    std::unique_ptr<ToolProcess> tool = Start({"register"});
    ASSERT_TRUE(station.WaitForMessages(1, 10s));
    station.PostShutDown();
    EXPECT_EQ(tool->Wait(10s), 0) << tool->Err();
    EXPECT_EQ(tool->Out(), "");
}

// For `register` the timeout also limits how long it stays registered, so status 2 comes even
// though the station answered. Lines printed before that are kept.
TEST_F(HostTool, RegisterWithATimeoutEndsAfterItWhileTheStationRuns) {
    FakeStation station(socket_);
    ASSERT_TRUE(station.ok()) << station.error();
    station.Start();
    std::unique_ptr<ToolProcess> tool = Start({"--timeout", "0.5", "register"});
    ASSERT_TRUE(station.WaitForMessages(1, 10s));
    station.PostNotify(WM_PICTUREREADY);
    EXPECT_EQ(tool->Wait(10s), 2);
    EXPECT_EQ(tool->Out(), "1324 WM_PICTUREREADY\n");
    // Only the end is compared, because the line announcing the registration comes first on the
    // same stream.
    EXPECT_THAT(tool->Err(),
                EndsWith("vistaro-host: still registered after 500 ms (--timeout); ending\n"));
}

// --- capture, as far as it goes without a desktop ---

TEST_F(HostTool, CaptureWithoutADisplayFailsBeforeTheStationHearsAnything) {
    FakeStation station(socket_);
    ASSERT_TRUE(station.ok()) << station.error();
    station.Start();
    struct Case {
        std::vector<std::string> environment;
        const char* message;
    };
    // The first row leaves both variables removed by `Start`. The second sets DISPLAY again, to a
    // display that is not expected to exist, so the tool gets as far as trying to open it.
    const Case cases[] = {
        {{},
         "vistaro-host: cannot read the picture: no display (neither DISPLAY nor "
         "WAYLAND_DISPLAY is set)"},
        {{"DISPLAY=:7999"},
         "vistaro-host: cannot read the picture: the display (DISPLAY=:7999) cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Join(c.environment));
        const ToolRun run = Run({"capture", "--out", dir_.path() + "/face.png"}, c.environment);
        EXPECT_EQ(run.status, 3);
        EXPECT_THAT(run.err, HasSubstr(c.message));
        // A failed capture must not leave a file, not even an empty one, that a script could take
        // for the picture.
        EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/face.png"));
    }
    EXPECT_TRUE(station.received().empty());
}

}  // namespace
}  // namespace vistaro
