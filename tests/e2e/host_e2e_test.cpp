// vistaro-host on a real desktop. First against a fake station, with this test owning the
// clipboard: how `capture` finds out when the picture is there, and what becomes of it. Then
// the real station program on the simulated camera, driven by the tool as a host would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QBuffer>
#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/desktop.h"
#include "platform/host_channel.h"
#include "platform/posix/station_socket.h"
#include "support/fake_station.h"
#include "support/temp_dir.h"

namespace vistaro::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeStation;
using test::ToolProcess;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string kStation = std::string(VISTARO_BINARY_DIR) + "/vistaro";
const std::string kTool = std::string(VISTARO_BINARY_DIR) + "/tools/vistaro-host";

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// --- capture against a fake station ---

// One X server and one Qt application for the whole suite: Qt allows one application per
// process, and this one owns the clipboard the tool reads.
class CaptureFromClipboard : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = XServer::Start().release();
        if (server_ == nullptr) return;
        ::setenv("DISPLAY", server_->display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        app_ = new QGuiApplication(argc_, argv_);
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (app_ == nullptr) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(fs::exists(kTool)) << kTool << ": build the vistaro-host target";
        ASSERT_FALSE(dir_.path().empty());
        station_ = std::make_unique<FakeStation>(socket_);
        ASSERT_TRUE(station_->ok()) << station_->error();
    }

    // What the station would put on the clipboard: a 300-dpi picture (not Qt's default of 96,
    // so a resolution lost on the way shows).
    static QImage Picture() {
        QImage picture(476, 635, QImage::Format_RGB888);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(x, y, QColor(x % 256, y % 256, (x + y) % 256));
        picture.setDotsPerMeterX(11811);
        picture.setDotsPerMeterY(11811);
        return picture;
    }

    // A station that announces the picture while it handles "&CAPTURE", as one that does not
    // review its pictures does.
    void AnnounceEachCapture() {
        station_->SetReaction([](const FakeStation::Message& m, FakeStation& station) {
            if (m.message == WM_COMMAND && m.wParam == 1023)
                (void)station.Notify(m.host, WM_PICTUREREADY);
            return std::int64_t{0};
        });
    }

    // Runs the tool, serving the clipboard meanwhile; -1 when it is still running after 30 s.
    int Tool(std::vector<std::string> args) {
        std::vector<std::string> argv{kTool};
        argv.insert(argv.end(), args.begin(), args.end());
        ToolProcess tool(argv,
                         {"VISTARO_SOCKET=" + socket_, "DISPLAY=" + server_->display(),
                          "XDG_RUNTIME_DIR=" + dir_.path(),
                          // Under the sanitizers: Qt's caches live to the end, no leaks of ours.
                          "ASAN_OPTIONS=detect_leaks=0"},
                         dir_.path() + "/out", dir_.path() + "/err");
        const std::optional<int> status =
            tool.Wait(30s, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
        out_ = tool.Out();
        err_ = tool.Err();
        return status.value_or(-1);
    }

    std::vector<std::pair<std::uint32_t, std::int64_t>> Received() const {
        std::vector<std::pair<std::uint32_t, std::int64_t>> messages;
        for (const FakeStation::Message& m : station_->received())
            messages.emplace_back(m.message, m.wParam);
        return messages;
    }

    inline static int argc_ = 1;
    inline static char name_[] = "host_e2e_test";
    inline static char* argv_[] = {name_, nullptr};
    inline static XServer* server_ = nullptr;
    inline static QGuiApplication* app_ = nullptr;

    test::TempDir dir_{"vistaro-host-e2e"};
    std::string socket_ = dir_.path() + "/station.sock";
    std::string file_ = dir_.path() + "/face.png";
    std::unique_ptr<FakeStation> station_;
    std::string out_;
    std::string err_;
};

TEST_F(CaptureFromClipboard, PressesSaveOnlyWhenThePictureDoesNotComeByItself) {
    enum class Announce { InsideThePress, AfterThePress, AfterSave };
    struct Case {
        const char* name;
        Announce announce;
        bool pressesSave;
    };
    const Case cases[] = {
        // A station without review delivers during its capture sequence...
        {"inside the press", Announce::InsideThePress, false},
        {"after the press", Announce::AfterThePress, false},
        // ...one with review only once Save is pressed.
        {"after Save", Announce::AfterSave, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        station_.reset();
        station_ = std::make_unique<FakeStation>(socket_);
        ASSERT_TRUE(station_->ok()) << station_->error();
        const Announce announce = c.announce;
        station_->SetReaction([announce](const FakeStation::Message& m, FakeStation& station) {
            if (m.message != WM_COMMAND) return std::int64_t{0};
            if (m.wParam == 1023 && announce == Announce::InsideThePress)
                (void)station.Notify(m.host, WM_PICTUREREADY);
            if (m.wParam == 1023 && announce == Announce::AfterThePress)
                station.PostNotify(WM_PICTUREREADY);
            if (m.wParam == 1029 && announce == Announce::AfterSave)
                (void)station.Notify(m.host, WM_PICTUREREADY);
            return std::int64_t{0};
        });
        station_->Start();
        QGuiApplication::clipboard()->setImage(Picture());

        ASSERT_EQ(Tool({"--timeout", "2", "capture", "--out", file_}), 0) << err_;
        EXPECT_EQ(err_, "");
        const std::vector<std::pair<std::uint32_t, std::int64_t>> received = Received();
        ASSERT_GE(received.size(), 2u);
        // Registered first (so the station tells us and delivers to the clipboard), with our
        // process id as the handle.
        EXPECT_EQ(received[0].first, WM_HOSTREGISTER);
        EXPECT_GT(received[0].second, 0);
        if (c.pressesSave) {
            EXPECT_THAT(received, ElementsAre(received[0], std::pair{WM_COMMAND, 1023},
                                              std::pair{WM_COMMAND, 1029}));
        } else {
            EXPECT_THAT(received, ElementsAre(received[0], std::pair{WM_COMMAND, 1023}));
        }

        QImage written;
        ASSERT_TRUE(written.load(QString::fromStdString(file_), "PNG"));
        EXPECT_EQ(written.size(), QSize(476, 635));
        EXPECT_EQ(written.pixelColor(300, 400), QColor(300 % 256, 400 % 256, 700 % 256));
        // The resolution came through the X11 clipboard (as PNG, with its pHYs) and the file.
        EXPECT_NEAR(written.dotsPerMeterX(), 11811, 1);
        EXPECT_NEAR(written.dotsPerMeterY(), 11811, 1);
        fs::remove(file_);
    }
}

TEST_F(CaptureFromClipboard, WritesJpegByTheFileNameKeepingTheResolution) {
    AnnounceEachCapture();
    station_->Start();
    QGuiApplication::clipboard()->setImage(Picture());
    const std::string jpeg = dir_.path() + "/face.JPeG";
    ASSERT_EQ(Tool({"capture", "--out", jpeg}), 0) << err_;

    QImageReader reader(QString::fromStdString(jpeg));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage written = reader.read();
    EXPECT_EQ(written.size(), QSize(476, 635));
    // JFIF keeps whole dots per inch: 300.
    EXPECT_NEAR(written.dotsPerMeterX(), 11811, 1);
    EXPECT_NEAR(written.dotsPerMeterY(), 11811, 1);
}

TEST_F(CaptureFromClipboard, ReplacesAnExistingFileOnlyWithACompletePicture) {
    AnnounceEachCapture();
    station_->Start();
    std::ofstream(file_) << "yesterday's picture";

    // Nothing usable on the clipboard: the old file stays as it was.
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text ? "text on the clipboard" : "empty clipboard");
        if (text) {
            QGuiApplication::clipboard()->setText("not a picture");
        } else {
            QGuiApplication::clipboard()->clear();
        }
        EXPECT_EQ(Tool({"capture", "--out", file_}), 3);
        EXPECT_EQ(err_,
                  "vistaro-host: the station sent no picture to the clipboard (is its capture "
                  "type a file?)\n");
        EXPECT_EQ(ReadText(file_), "yesterday's picture");
    }

    // A folder that does not exist: nothing is written anywhere.
    QGuiApplication::clipboard()->setImage(Picture());
    const std::string nowhere = dir_.path() + "/no-such-folder/face.png";
    EXPECT_EQ(Tool({"capture", "--out", nowhere}), 3);
    EXPECT_THAT(err_, HasSubstr("vistaro-host: cannot write " + nowhere + ": "));

    // A picture: the file is replaced, and no temporary file is left beside it.
    EXPECT_EQ(Tool({"capture", "--out", file_}), 0) << err_;
    QImage written;
    EXPECT_TRUE(written.load(QString::fromStdString(file_), "PNG"));
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_THAT(names, ElementsAre("err", "face.png", "out", "station.sock"));
}

TEST_F(CaptureFromClipboard, EndsWhenThePictureDoesNotComeOrTheStationCloses) {
    // A station that stays quiet after the press, also after Save.
    station_->Start();
    QGuiApplication::clipboard()->setImage(Picture());
    EXPECT_EQ(Tool({"--timeout", "1", "capture", "--out", file_}), 2);
    EXPECT_EQ(err_,
              "vistaro-host: no picture within 1 s of pressing Capture (WM_PICTUREREADY did not "
              "come)\n");
    EXPECT_THAT(Received(), ElementsAre(::testing::_, std::pair{WM_COMMAND, 1023},
                                        std::pair{WM_COMMAND, 1029}));
    EXPECT_FALSE(fs::exists(file_));

    // A station that closes after the press.
    station_.reset();
    station_ = std::make_unique<FakeStation>(socket_);
    ASSERT_TRUE(station_->ok()) << station_->error();
    station_->SetReaction([](const FakeStation::Message& m, FakeStation& station) {
        if (m.message == WM_COMMAND && m.wParam == 1023) {
            (void)station.Notify(m.host, WM_STATIONCLOSED);
            station.PostShutDown();
        }
        return std::int64_t{0};
    });
    station_->Start();
    EXPECT_EQ(Tool({"capture", "--out", file_}), 1);
    EXPECT_EQ(err_, "vistaro-host: the station closed before it delivered the picture\n");
    EXPECT_FALSE(fs::exists(file_));
}

// --- the real station ---

class HostAndStation : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = XServer::Start();
        if (!server_) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(fs::exists(kTool)) << kTool << ": build the vistaro-host target";
        ASSERT_FALSE(dir_.path().empty());
        fs::create_directories(run_);
        // The station's socket folder must be its user's alone.
        fs::permissions(run_, fs::perms::owner_all, fs::perm_options::replace);
    }

    std::vector<std::string> Environment() const {
        return {"DISPLAY=" + server_->display(), "VISTARO_SOCKET=" + socket_,
                "XDG_RUNTIME_DIR=" + run_, "QT_QPA_PLATFORM=xcb",
                // A home of its own: the station's default log and pictures folder stay here.
                "HOME=" + dir_.path() + "/home", "XDG_CONFIG_HOME=" + dir_.path() + "/home/.config",
                "XDG_STATE_HOME=" + dir_.path() + "/home/.local/state",
                // Under the sanitizers: the desktop libraries keep caches to the end, which are
                // no leaks of ours.
                "ASAN_OPTIONS=detect_leaks=0"};
    }
    // A hive whose delivery target is the file (so that a host's registration shows) and
    // whose pictures are reviewed or not.
    void WriteHive(bool review) {
        std::ofstream(hive_) << "Windows Registry Editor Version 5.00\r\n\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Vistaro]\r\n"
                                "\"Capture Type\"=dword:00000001\r\n"
                                "\"PreviewCapture\"=dword:0000000"
                             << (review ? 1 : 0) << "\r\n";
    }
    std::unique_ptr<Process> StartStation(std::vector<std::string> more = {}) {
        fs::remove(dir_.path() + "/up.png");
        std::vector<std::string> argv{kStation, "--registry", hive_, "--screenshot",
                                      dir_.path() + "/up.png"};
        argv.insert(argv.end(), more.begin(), more.end());
        return std::make_unique<Process>(argv, Environment());
    }
    // The station is up once its first live picture is painted.
    bool Up() {
        return WaitFor([&] { return fs::exists(dir_.path() + "/up.png"); }, 60s);
    }
    // This test as a host, through the same client the tools use.
    std::unique_ptr<StationClient> Connect() {
        ConnectResult connected = StationClient::Connect(socket_);
        EXPECT_EQ(connected.status, ConnectStatus::Ok) << connected.error;
        return std::move(connected.client);
    }
    // "--as-nobody" first runs the tool as the unprivileged user "nobody" (needs root).
    std::unique_ptr<ToolProcess> StartTool(std::vector<std::string> args) {
        std::vector<std::string> argv;
        if (!args.empty() && args.front() == "--as-nobody") {
            argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
            args.erase(args.begin());
        }
        argv.push_back(kTool);
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string run = std::to_string(++runs_);
        return std::make_unique<ToolProcess>(argv, Environment(), dir_.path() + "/out" + run,
                                             dir_.path() + "/err" + run);
    }
    // Runs the tool to its end (its own --timeout bounds it; 90 s here is a stuck tool).
    int Tool(std::vector<std::string> args) {
        std::unique_ptr<ToolProcess> tool = StartTool(std::move(args));
        const std::optional<int> status = tool->Wait(90s);
        err_ = tool->Err();
        return status.value_or(-1);
    }

    std::unique_ptr<XServer> server_;
    test::TempDir dir_{"vistaro-host-e2e"};
    std::string run_ = dir_.path() + "/run";
    std::string socket_ = run_ + "/station.sock";
    std::string hive_ = dir_.path() + "/registry.reg";
    int runs_ = 0;
    std::string err_;
};

TEST_F(HostAndStation, DrivesTheStationAndCollectsItsPicture) {
    // A station that delivers to a file and reviews its pictures (the default): the host
    // makes it deliver to the clipboard, and has to press Save.
    WriteHive(true);
    std::unique_ptr<Process> station = StartStation();
    ASSERT_TRUE(Up()) << "the station did not come up";

    // Hiding saves the settings, with the clipboard as the delivery target.
    EXPECT_EQ(Tool({"hide"}), 0) << err_;
    EXPECT_THAT(ReadText(hive_), HasSubstr("\"Capture Type\"=dword:00000000"));
    EXPECT_EQ(Tool({"show"}), 0) << err_;

    const std::string picture = dir_.path() + "/face.png";
    ASSERT_EQ(Tool({"capture", "--out", picture}), 0) << err_;
    QImage written;
    ASSERT_TRUE(written.load(QString::fromStdString(picture), "PNG"));
    // The default crop of camera model 64, at the station's 96 dots per inch, which it counts
    // as 96 x 39.4 dots per meter: exactly that, not Qt's 3780 for a picture without any.
    EXPECT_EQ(written.size(), QSize(476, 635));
    EXPECT_EQ(written.dotsPerMeterX(), 3782);
    EXPECT_EQ(written.dotsPerMeterY(), 3782);

    // A host that stays registered hears of the next picture and of the station's closing.
    std::unique_ptr<ToolProcess> host = StartTool({"register"});
    ASSERT_TRUE(WaitFor([&] { return host->Err().find("registered") != std::string::npos; }, 30s))
        << host->Err();
    // Review is on: Capture, then Save.
    EXPECT_EQ(Tool({"press", "capture"}), 0) << err_;
    EXPECT_EQ(Tool({"press", "save"}), 0) << err_;
    EXPECT_TRUE(WaitFor([&] { return host->Out() == "1324 WM_PICTUREREADY\n"; }, 30s))
        << host->Out();

    EXPECT_EQ(Tool({"close"}), 0) << err_;
    EXPECT_EQ(host->Wait(30s), 0) << host->Err();
    EXPECT_EQ(host->Out(), "1324 WM_PICTUREREADY\n1325 WM_STATIONCLOSED\n");
    EXPECT_EQ(station->WaitExit(30s), 0);
}

TEST_F(HostAndStation, TheExampleHostOfTheIntegratorGuideWorks) {
    const std::string python = "/usr/bin/python3";
    if (!fs::exists(python)) GTEST_SKIP() << "python3 is not installed";
    for (const bool review : {true, false}) {
        SCOPED_TRACE(review ? "review" : "direct delivery");
        WriteHive(review);
        std::unique_ptr<Process> station = StartStation();
        ASSERT_TRUE(Up()) << "the station did not come up";
        ToolProcess example({python, std::string(VISTARO_SOURCE_DIR) + "/docs/examples/host.py"},
                            Environment(), dir_.path() + "/example.out",
                            dir_.path() + "/example.err");
        EXPECT_EQ(example.Wait(60s), 0) << example.Err();
        EXPECT_EQ(example.Out(), "the picture is on the clipboard\n");
        EXPECT_EQ(Tool({"close"}), 0) << err_;
        EXPECT_EQ(station->WaitExit(30s), 0);
    }
}

TEST_F(HostAndStation, ASocketFolderOpenToOthersLeavesTheStationWithoutHostMessages) {
    fs::permissions(run_,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    const std::string picture = dir_.path() + "/face.jpg";
    ToolProcess station({kStation, "--registry", hive_, "--capture-to", picture}, Environment(),
                        dir_.path() + "/station.out", dir_.path() + "/station.err");
    EXPECT_EQ(station.Wait(60s), 0) << station.Err();
    EXPECT_THAT(station.Err(),
                HasSubstr("vistaro: the socket folder " + run_ +
                          " has mode 0755; it must be 0700 so that only its owner can reach the "
                          "station; refusing to use it\nvistaro: going on without host "
                          "messages\n"));
    EXPECT_TRUE(fs::exists(picture)) << "the station itself works";
    EXPECT_FALSE(fs::exists(socket_));
}

TEST_F(HostAndStation, AHostOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can act as another user here";
    WriteHive(true);
    std::unique_ptr<Process> station = StartStation();
    ASSERT_TRUE(Up()) << "the station did not come up";

    // The same host, run as the unprivileged user "nobody": it cannot reach the station.
    EXPECT_EQ(Tool({"--as-nobody", "hide"}), 1) << err_;
    EXPECT_EQ(Tool({"close"}), 0) << err_;
    EXPECT_EQ(station->WaitExit(30s), 0);
    // Nothing of the hide happened: the target saved at the close is still the file.
    EXPECT_THAT(ReadText(hive_), HasSubstr("\"Capture Type\"=dword:00000001"));
}

TEST_F(HostAndStation, ThePictureReadyNoticeComesBeforeTheCaptureReplyUnlessUnderReview) {
    for (const bool review : {false, true}) {
        SCOPED_TRACE(review ? "review" : "direct delivery");
        WriteHive(review);
        std::unique_ptr<Process> station = StartStation();
        ASSERT_TRUE(Up()) << "the station did not come up";
        std::unique_ptr<StationClient> host = Connect();
        ASSERT_TRUE(host);
        std::vector<std::string> events;
        host->SetHandler([&](std::uint32_t message, std::int64_t, std::int64_t) {
            events.push_back("notice " + std::to_string(message));
            return std::int64_t{0};
        });
        const auto send = [&](std::uint32_t message, std::int64_t wParam) {
            const HostReply reply = host->Send(message, wParam, 0, 30s);
            EXPECT_TRUE(reply.replied()) << message;
            events.push_back("reply " + std::to_string(message));
        };

        send(WM_HOSTREGISTER, 7);
        send(WM_COMMAND, 1023);
        if (review) {
            // A reply without the notice: the picture waits for Save or Don't Save.
            EXPECT_THAT(events, ElementsAre("reply 1224", "reply 273"));
            send(WM_COMMAND, 1029);
            EXPECT_THAT(events, ElementsAre("reply 1224", "reply 273", "notice 1324", "reply 273"));
        } else {
            EXPECT_THAT(events, ElementsAre("reply 1224", "notice 1324", "reply 273"));
        }
        events.clear();
        send(WM_CLOSE, 0);
        EXPECT_THAT(events, ElementsAre("notice 1325", "reply 16"));
        // The end of the connection: the station is gone.
        EXPECT_TRUE(WaitFor([&] { return !host->Pump(0ms); }, 30s));
        EXPECT_EQ(station->WaitExit(30s), 0);
    }
}

TEST_F(HostAndStation, AHostThatStopsAnsweringIsDroppedAfterOneWait) {
    WriteHive(false);
    const std::string device_log = dir_.path() + "/device.log";
    const std::string log = dir_.path() + "/station.log";
    std::unique_ptr<Process> station = StartStation({"--sim-log", device_log, "--log", log});
    ASSERT_TRUE(Up()) << "the station did not come up";
    // Registers, then never reads its socket again.
    std::unique_ptr<StationClient> hung = Connect();
    ASSERT_TRUE(hung);
    ASSERT_TRUE(hung->Send(WM_HOSTREGISTER, 7, 0, 30s).replied());

    // The first picture waits for the host's answer, for the 5 s the station allows...
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Tool({"press", "capture"}), 0) << err_;
    EXPECT_GE(std::chrono::steady_clock::now() - start, kHostReplyTimeout);
    // ...and no later one does: the host is forgotten.
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Tool({"press", "capture"}), 0) << err_;
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHostReplyTimeout);
    // Live on: after a second more of live picture, the device log shows one long pause in
    // the preview's grabs, the wait, and no other.
    ::usleep(1'000'000);
    std::ifstream requests(device_log);
    long previous = -1;
    std::vector<long> pauses;
    for (long time; requests >> time; previous = time) {
        std::string rest;
        std::getline(requests, rest);
        if (previous >= 0 && time - previous >= 2000) pauses.push_back(time - previous);
    }
    ASSERT_EQ(pauses.size(), 1u) << ReadText(device_log);
    EXPECT_GE(pauses[0], kHostReplyTimeout.count() - 100);

    EXPECT_THAT(ReadText(log), HasSubstr("on message 1324; its registration is forgotten"));
    // The station has closed the hung host's connection.
    EXPECT_TRUE(WaitFor([&] { return !hung->Pump(0ms); }, 10s));
    EXPECT_EQ(Tool({"close"}), 0) << err_;
    EXPECT_EQ(station->WaitExit(30s), 0);
}

TEST_F(HostAndStation, TerminationSignalsRunTheCloseRoutine) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        WriteHive(true);
        std::unique_ptr<Process> station = StartStation();
        ASSERT_TRUE(Up()) << "the station did not come up";
        // The registration changes the delivery target, which only a saved hive keeps.
        std::unique_ptr<ToolProcess> host = StartTool({"register"});
        ASSERT_TRUE(
            WaitFor([&] { return host->Err().find("registered") != std::string::npos; }, 30s))
            << host->Err();

        ASSERT_EQ(::kill(station->pid(), signal), 0);
        EXPECT_EQ(station->WaitExit(30s), 0);
        EXPECT_EQ(host->Wait(30s), 0) << host->Err();
        EXPECT_EQ(host->Out(), "1325 WM_STATIONCLOSED\n");
        EXPECT_THAT(ReadText(hive_), HasSubstr("\"Capture Type\"=dword:00000000"));
        EXPECT_FALSE(fs::exists(socket_)) << "the socket file is removed";
    }
}

// The start-up waits seconds on the camera before the event loop runs. A signal then ends it
// at once, and saves nothing: the settings were not loaded yet, and the defaults the station
// started from must not replace them.
TEST_F(HostAndStation, ASignalDuringTheStartUpEndsItAndLeavesTheSettingsAlone) {
    struct Case {
        const char* what;
        std::vector<std::string> more;
        int status;
    };
    const Case cases[] = {
        {"the station", {}, 0},
        {"one picture", {"--capture-to", dir_.path() + "/never.jpg"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHive(true);
        const std::string before = ReadText(hive_);
        const std::string requests = dir_.path() + "/requests.log";
        fs::remove(requests);
        // A head that never reports ready keeps the start-up in its waits.
        std::vector<std::string> more{"--sim-faults", "notready", "--sim-log", requests};
        more.insert(more.end(), c.more.begin(), c.more.end());
        std::unique_ptr<Process> station = StartStation(more);
        ASSERT_TRUE(
            WaitFor([&] { return fs::exists(requests) && fs::file_size(requests) > 0; }, 30s))
            << "the start-up did not begin";
        ASSERT_EQ(::kill(station->pid(), SIGTERM), 0);
        EXPECT_EQ(station->WaitExit(30s), c.status);
        EXPECT_EQ(ReadText(hive_), before) << "the stored settings were written over";
        EXPECT_FALSE(fs::exists(socket_)) << "the socket file is removed";
        EXPECT_FALSE(fs::exists(dir_.path() + "/never.jpg"));
    }
}

}  // namespace
}  // namespace vistaro::e2e
