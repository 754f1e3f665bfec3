// The commands of vistaro-host, a host application on the command line: argument parsing and
// the conversation with the station, the same on every system. How the station is reached (its
// socket on Linux, its window on Windows) is behind StationLink, and the desktop (the
// clipboard, writing the picture file) behind PictureDesk, so this part needs no display, no
// Qt and no system header.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/host_channel.h"

namespace vistaro::host {

inline constexpr int kExitOk = 0;
inline constexpr int kExitNotRunning = 1;  // no station, it went away, or its socket is refused
inline constexpr int kExitTimedOut = 2;    // a reply or a notification did not come in time
inline constexpr int kExitPicture = 3;     // the picture could not be read or written
inline constexpr int kExitUsage = 64;

// The station's control ids that `press` knows by name.
inline constexpr std::uint16_t kCaptureButton = 1023;
inline constexpr std::uint16_t kDontSaveButton = 1028;
inline constexpr std::uint16_t kSaveButton = 1029;
inline constexpr std::uint16_t kAdjustButton = 1044;

inline constexpr Millis kDefaultTimeout{30'000};
// How long `capture` waits for the picture before it assumes the station holds it for review
// and presses "Save".
inline constexpr Millis kReviewGrace{3'000};

enum class Command : std::uint8_t { Register, Hide, Show, Press, Close, Capture };
// The picture files of `capture`. The Linux tool writes PNG and JPEG through Qt; the Windows
// tool BMP and JPEG through the station's own imaging library.
enum class PictureFormat : std::uint8_t { Png, Jpeg, Bmp };

struct Invocation {
    bool help = false;
    Command command = Command::Register;
    Millis timeout = kDefaultTimeout;
    bool timeoutGiven = false;    // `register` waits without bound unless one is given
    std::uint16_t controlId = 0;  // press
    std::string out;              // capture
    PictureFormat format = PictureFormat::Png;
};

struct ParseResult {
    std::optional<Invocation> invocation;  // empty on a usage error
    std::string problem;                   // why, when empty
};

// `args` without the program name. Options may stand anywhere; "--name value" and
// "--name=value" both work.
ParseResult ParseArguments(const std::vector<std::string>& args);

// The text of --help.
std::string_view UsageText();

// "WM_PICTUREREADY", "WM_STATIONCLOSED", or "?" for a number the tool does not know.
std::string_view NotificationName(std::uint32_t message);

// What `capture` needs from the desktop. Open runs before the station is contacted, so a
// missing display costs the station nothing; WritePicture runs once the station has said that
// the picture is on the clipboard. Both answer an exit status and print their own messages.
struct PictureDesk {
    std::function<int()> open;
    std::function<int(const std::string& file, PictureFormat format)> writePicture;
};

// Answers one message of the station (a notification): (message, wParam, lParam) -> result.
using NotificationHandler =
    std::function<std::int64_t(std::uint32_t message, std::int64_t wParam, std::int64_t lParam)>;

// The host's end of the conversation, as long as the station is reachable: the station socket's
// connection on Linux, the station's window and a window of the tool's own on Windows.
class StationLink {
public:
    virtual ~StationLink() = default;

    // What WM_HOSTREGISTER tells the station to call us: the process id on Linux, the tool's
    // own window on Windows.
    virtual std::int64_t HostHandle() const = 0;
    // Answers the station's notifications; until one is set they are answered with 0. It runs
    // at once whenever one arrives, also while Send waits, so that the station's own wait for
    // our answer always ends; it must not call Send.
    virtual void SetHandler(NotificationHandler handler) = 0;
    // Sends a message and waits up to `timeout` for the station's answer, answering its
    // notifications meanwhile. Gone: the station went before it answered.
    virtual HostReply Send(std::uint32_t message, std::int64_t wParam, std::int64_t lParam,
                           Millis timeout) = 0;
    // Waits up to `timeout` for notifications and answers them; returns after the first batch
    // or the timeout. False once the station is gone.
    virtual bool Pump(Millis timeout) = 0;
    // False once the station is gone (its connection closed, its window destroyed).
    virtual bool connected() const = 0;
};

// The outcome of reaching the station.
struct StationConnection {
    std::unique_ptr<StationLink> link;  // set when the station was reached
    int status = kExitNotRunning;       // when it was not
    std::string problem;                // why not, for the user
    std::string where;  // how it was reached, for "registered with the station <where>"
};

struct HostContext {
    // Reaches the station, waiting up to the given time for it to let us in; run once per
    // command, after the desk has opened.
    std::function<StationConnection(Millis timeout)> connect;
    std::ostream* out = nullptr;  // notification lines of `register`
    std::ostream* err = nullptr;  // messages, prefixed "vistaro-host: "
    PictureDesk desk;             // only `capture` uses it
};

// Whole seconds as "N s"; milliseconds for fractions ("300 ms").
std::string Duration(Millis duration);

// Runs one parsed command (not --help) against the station and answers the exit status.
int RunCommand(const Invocation& invocation, const HostContext& context);

}  // namespace vistaro::host
