// The commands of vistaro-host, a host application on the command line: argument parsing and
// the conversation with the station over its socket. The desktop (the clipboard, writing the
// picture file) stays outside, behind PictureDesk, so this part needs no display and no Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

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
enum class PictureFormat : std::uint8_t { Png, Jpeg };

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

struct HostContext {
    std::string socketPath;
    std::int64_t hostHandle = 0;  // what WM_HOSTREGISTER tells the station to call us
    std::ostream* out = nullptr;  // notification lines of `register`
    std::ostream* err = nullptr;  // messages, prefixed "vistaro-host: "
    PictureDesk desk;             // only `capture` uses it
};

// Runs one parsed command (not --help) against the station and answers the exit status.
int RunCommand(const Invocation& invocation, const HostContext& context);

}  // namespace vistaro::host
