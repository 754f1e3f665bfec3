/*
 * Turns the command line into one checked Invocation and then carries that command out as a short
 * exchange of messages with the station. ParseArguments settles usage errors before anything is
 * opened; RunCommand then gives the Invocation to a Session that serves one command. The Session
 * connects, sends its messages over the link and turns each reply into an exit status. Register
 * and capture also install a notification handler, which has to be in place before the
 * registration goes out. Capture steers by two flags that handler sets, and lets go of the link
 * before the desk reads the picture.
 */
#include "host_commands.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "arguments/argument_reader.h"

namespace vistaro::host {

namespace {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32
// The button numbers, the control range and the file extensions stand here as plain text. A change
// to ParseControl, ParseTimeout or kPictureFiles has to be repeated by hand, in the text of the
// other branch too where it applies there.
constexpr std::string_view kUsage =
    "usage: vistaro-host [--timeout S] register\n"
    "       vistaro-host [--timeout S] hide | show | close\n"
    "       vistaro-host [--timeout S] press ID|capture|save|dont-save|adjust\n"
    "       vistaro-host [--timeout S] capture --out FILE\n"
    "\n"
    "Drives the running station by window messages, as a host application does: it finds the\n"
    "station as the top-level window captioned \"Vistaro\" and hears it on a window of its own.\n"
    "\n"
    "  register        registers as the station's host (which makes the clipboard its\n"
    "                  delivery target), then prints every notification as it comes, one line\n"
    "                  each: '1324 WM_PICTUREREADY', '1325 WM_STATIONCLOSED', 'N ?' for others.\n"
    "                  Says on standard error once registered; a later registration (also\n"
    "                  by 'capture') replaces this one. Ends when the station's window goes.\n"
    "                  Waits without bound unless --timeout is given, and then ends after\n"
    "                  that long with status 2.\n"
    "  hide, show      hides the station's window (it saves its settings) or shows it again.\n"
    "  press ID        clicks the control ID (1..65535), or one of the buttons by name:\n"
    "                  capture 1023, save 1029, dont-save 1028, adjust 1044.\n"
    "  close           asks the station to close; it answers once its close routine has run.\n"
    "  capture         registers, presses Capture and writes the picture the station puts on\n"
    "                  the clipboard (CF_DIB) to --out FILE (.bmp, or .jpg/.jpeg at quality\n"
    "                  95; PNG is not written here), keeping its resolution; the file is\n"
    "                  replaced only once complete. When no picture comes within 3 s (half the\n"
    "                  timeout when that is shorter), the station is taken to hold it for\n"
    "                  review and Save is pressed.\n"
    "\n"
    "  --timeout S     seconds (fractions allowed) to wait for each reply of the station and\n"
    "                  for the picture; default 30.\n"
    "  --out FILE      the picture file of 'capture'.\n"
    "  --help          this text.\n"
    "  --version       the version (as the only argument).\n"
    "\n"
    "Exit status: 0 done; 1 the station is not running (no window \"Vistaro\") or went away;\n"
    "2 timed out; 3 the picture could not be read (no image on the clipboard) or written;\n"
    "64 usage.\n";
#else
constexpr std::string_view kUsage =
    "usage: vistaro-host [--timeout S] register\n"
    "       vistaro-host [--timeout S] hide | show | close\n"
    "       vistaro-host [--timeout S] press ID|capture|save|dont-save|adjust\n"
    "       vistaro-host [--timeout S] capture --out FILE\n"
    "\n"
    "Drives a running station over its socket, as a host application does.\n"
    "\n"
    "  register        registers as the station's host (which makes the clipboard its\n"
    "                  delivery target), then prints every notification as it comes, one line\n"
    "                  each: '1324 WM_PICTUREREADY', '1325 WM_STATIONCLOSED', 'N ?' for others.\n"
    "                  Says on standard error once registered; a later registration (also\n"
    "                  by 'capture') replaces this one. Ends when the station closes the\n"
    "                  connection. Waits without bound unless --timeout is given, and then\n"
    "                  ends after that long with status 2.\n"
    "  hide, show      hides the station's window (it saves its settings) or shows it again.\n"
    "  press ID        clicks the control ID (1..65535), or one of the buttons by name:\n"
    "                  capture 1023, save 1029, dont-save 1028, adjust 1044.\n"
    "  close           asks the station to close; it answers once its close routine has run.\n"
    "  capture         registers, presses Capture and writes the picture the station puts on\n"
    "                  the clipboard to --out FILE (.png or .jpg/.jpeg, JPEG at quality 95),\n"
    "                  keeping its resolution; the file is replaced only once complete. When\n"
    "                  no picture comes within 3 s (half the timeout when that is shorter), the\n"
    "                  station is taken to hold it for review and Save is pressed. Needs the\n"
    "                  desktop the station runs on (DISPLAY or WAYLAND_DISPLAY).\n"
    "\n"
    "  --timeout S     seconds (fractions allowed) to wait for each reply of the station and\n"
    "                  for the picture; default 30. The connect and the first reply share\n"
    "                  it: a station that lets nobody in ends the call with status 2.\n"
    "  --out FILE      the picture file of 'capture'.\n"
    "  --help          this text.\n"
    "  --version       the version (as the only argument).\n"
    "\n"
    "The socket is $VISTARO_SOCKET, else $XDG_RUNTIME_DIR/vistaro/station.sock, else\n"
    "/tmp/vistaro-<uid>/station.sock.\n"
    "Exit status: 0 done; 1 the station is not running, went away, or its socket is refused;\n"
    "2 timed out; 3 the picture could not be read (no display, no image on the clipboard) or\n"
    "written; 64 usage.\n";
#endif

// Longer waits than this are surely a typing error; it also keeps the arithmetic in range.
constexpr double kMaxTimeoutSeconds = 1'000'000;
// A wait without bound is made of waits this long.
constexpr Millis kPumpSlice{60'000};

// Accepts "2", "1.5", ".5" and "2." and answers whole milliseconds, so "1.5" becomes 1500. Nothing
// is answered for other text or for a value outside the range; the caller words the complaint.
std::optional<Millis> ParseTimeout(const std::string& text) {
    // Digits with at most one decimal point: no signs, exponents, "inf" or hexadecimal, which
    // strtod would take.
    int digits = 0;
    int points = 0;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    // A lone "." has no digit and "1.2.3" has two points; both pass the character test above and
    // are stopped here.
    if (digits == 0 || points > 1) return std::nullopt;
    const double seconds = std::strtod(text.c_str(), nullptr);
    // Tested before the conversion below, because turning a double too large for the integer type
    // into one is undefined. Exactly 1000000 still passes.
    if (seconds > kMaxTimeoutSeconds) return std::nullopt;
    // Adding a half before the cast cuts the fraction off rounds to the nearest millisecond:
    // "0.0016" gives 1.6 + 0.5 = 2.1, hence 2.
    const Millis timeout{static_cast<Millis::rep>(seconds * 1000 + 0.5)};
    // Catches "0" as well as values that round down to nothing: "0.0004" gives 0.4 + 0.5 = 0.9,
    // hence 0. NextWait relies on a timeout of at least 1 ms.
    if (timeout.count() < 1) return std::nullopt;
    return timeout;
}

// The button names are tried first and match in lower case only; "Save" falls through to the
// number test and is refused there.
std::optional<std::uint16_t> ParseControl(const std::string& text) {
    if (text == "capture") return kCaptureButton;
    if (text == "save") return kSaveButton;
    if (text == "dont-save") return kDontSaveButton;
    if (text == "adjust") return kAdjustButton;
    // The empty text needs its own test, since all_of holds for an empty range. Five characters
    // are enough for 65535 and keep strtol far from overflow; leading zeros count, so "01023" is
    // 1023 but "001023" is refused.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        return std::nullopt;
    }
    const long id = std::strtol(text.c_str(), nullptr, 10);
    // Five digits can still exceed the range: without this test the cast below would turn 70000
    // into 4464, another control.
    if (id < 1 || id > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(id);
}

// A picture file of `capture`, known by the extension of --out (in any case).
struct PictureFile {
    std::string_view extension;  // lower case, without the dot
    PictureFormat format;
    bool written;  // false: the other system's tool writes it; refused here by name
};

#ifdef _WIN32
// Through the station's imaging library, which writes the two formats the station delivers.
// Windows takes either slash between folders.
constexpr std::array<PictureFile, 4> kPictureFiles{{
    {"bmp", PictureFormat::Bmp, true},
    {"jpg", PictureFormat::Jpeg, true},
    {"jpeg", PictureFormat::Jpeg, true},
    {"png", PictureFormat::Png, false},
}};
constexpr std::string_view kFolderSeparators = "\\/";
#else
// Through Qt's image writers.
constexpr std::array<PictureFile, 3> kPictureFiles{{
    {"png", PictureFormat::Png, true},
    {"jpg", PictureFormat::Jpeg, true},
    {"jpeg", PictureFormat::Jpeg, true},
}};
constexpr std::string_view kFolderSeparators = "/";
#endif

// Being constexpr, it lets the table be checked while compiling. A dot lies outside both ranges,
// so ".png" fails just as "PNG" does.
constexpr bool LowerCaseWithoutDot(std::string_view extension) {
    return !extension.empty() && std::all_of(extension.begin(), extension.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}
// PictureFileOf lowers only the extension the user typed, not the table's, so an entry such as
// "JPG" would build and then never match.
static_assert(std::all_of(kPictureFiles.begin(), kPictureFiles.end(),
                          [](const PictureFile& f) { return LowerCaseWithoutDot(f.extension); }),
              "extensions are matched in lower case, without their dot");

// The extensions this build writes, as a person reads them: ".png, .jpg or .jpeg".
std::string WrittenExtensions() {
    std::vector<std::string_view> written;
    for (const PictureFile& file : kPictureFiles)
        if (file.written) written.push_back(file.extension);
    std::string text;
    for (std::size_t i = 0; i < written.size(); ++i) {
        // The last entry is joined with " or ", those between with a comma: of three entries, the
        // second gets ", " and the third " or ". A single entry gets neither.
        if (i > 0) text += i + 1 == written.size() ? " or " : ", ";
        text += ".";
        text += written[i];
    }
    return text;
}

// The entry of the file's extension; null when it has none this table knows.
const PictureFile* PictureFileOf(const std::string& file) {
    // The last separator is needed to tell a dot in the file's name from one in a folder's name.
    const std::size_t slash = file.find_last_of(kFolderSeparators);
    const std::size_t dot = file.rfind('.');
    // A dot that starts the name (".png") makes a hidden file, not an extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot <= slash + 1) || dot == 0) {
        return nullptr;
    }
    std::string extension = file.substr(dot + 1);
    // The characters go in as unsigned char because tolower is undefined for negative values,
    // which a plain char may hold for letters outside ASCII.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The pointer handed back leads into the constant table, so it stays valid for the whole run
    // and the caller has nothing to free.
    for (const PictureFile& known : kPictureFiles)
        if (known.extension == extension) return &known;
    return nullptr;
}

// A result without an Invocation is what marks a failed parse; the text says why.
ParseResult Problem(std::string problem) { return {std::nullopt, std::move(problem)}; }

// Names a message for Ask's complaints. wParam matters for WM_COMMAND alone, where it is the
// control's ID; the two presses that capture itself sends get names of their own, and the others
// share a general one. The views point to literals, so they may be kept.
std::string_view SentName(std::uint32_t message, std::int64_t wParam) {
    switch (message) {
        case WM_HOSTREGISTER: return "the registration (WM_HOSTREGISTER)";
        case WM_HOSTHIDE: return "WM_HOSTHIDE";
        case WM_HOSTSHOW: return "WM_HOSTSHOW";
        case WM_CLOSE: return "WM_CLOSE";
        case WM_COMMAND:
            switch (wParam) {
                case kCaptureButton: return "the press of Capture (WM_COMMAND 1023)";
                case kSaveButton: return "the press of Save (WM_COMMAND 1029)";
                default: return "the press (WM_COMMAND)";
            }
        default: return "the message";
    }
}

// One command's conversation with the station.
class Session {
public:
    Session(const Invocation& invocation, const HostContext& context)
        : invocation_(invocation), context_(context) {}

    int Run() {
        // Only capture needs the desk. If it cannot be opened, the call ends before the station is
        // contacted, so no picture is taken that could not be fetched.
        if (invocation_.command == Command::Capture) {
            if (const int status = context_.desk.open(); status != kExitOk) return status;
        }
        if (const int status = Connect(); status != kExitOk) return status;
        switch (invocation_.command) {
            case Command::Register: return Register();
            case Command::Hide: return Ask(WM_HOSTHIDE, 0);
            case Command::Show: return Ask(WM_HOSTSHOW, 0);
            case Command::Press: return Ask(WM_COMMAND, invocation_.controlId);
            case Command::Close: return Close();
            case Command::Capture: return Capture();
        }
        // Each command listed above returns from the switch; this is left for a value outside
        // them.
        return kExitUsage;
    }

private:
    // Complaints go to the error stream, which leaves the output stream to the notifications of
    // register. The flush matters to a program that waits for the "registered" line while this one
    // keeps running.
    void Complain(const std::string& message) const {
        *context_.err << "vistaro-host: " << message << '\n' << std::flush;
    }

    // On success the link is set and the first message may be sent; on failure the connector's own
    // text and exit status are passed on.
    int Connect() {
        // The connect and the first answer share one --timeout: a station that lets us in late
        // has that much less time to answer, so no call waits longer than it says.
        firstAnswerBy_ = Clock::now() + invocation_.timeout;
        // The connector gets the whole timeout, while the deadline was fixed just before: if
        // connecting takes 10 s of 30 s, the first answer has 20 s left.
        StationConnection connection = context_.connect(invocation_.timeout);
        if (connection.link == nullptr) {
            Complain(connection.problem);
            return connection.status;
        }
        link_ = std::move(connection.link);
        where_ = std::move(connection.where);
        return kExitOk;
    }

    // How long the next message may wait for its answer: --timeout, less what the connect took
    // for the first one.
    Millis NextWait() {
        // The shortened wait applies once. The reset below makes later messages get the full
        // timeout again.
        if (!firstAnswerBy_) return invocation_.timeout;
        const Clock::duration left = *firstAnswerBy_ - Clock::now();
        firstAnswerBy_.reset();
        // Rounding up keeps a fraction of a millisecond from becoming 0, and the lower bound
        // covers a deadline already passed: 31 s spent of 30 s leaves -1 s, which becomes 1 ms.
        // The clamp needs a timeout of at least 1 ms to be valid.
        return std::clamp(std::chrono::ceil<Millis>(left), Millis{1}, invocation_.timeout);
    }

    // Sends one message and waits for the station's answer; answers an exit status.
    int Ask(std::uint32_t message, std::int64_t wParam, std::optional<Millis> timeout = {}) {
        // A limit given by the caller is taken as it is and leaves the connect's deadline alone.
        // Capture uses this for Save, to stay within the time it has left for the picture.
        const Millis limit = timeout ? *timeout : NextWait();
        const HostReply reply = link_->Send(message, wParam, 0, limit);
        switch (reply.status) {
            case HostSendStatus::Replied: return kExitOk;
            case HostSendStatus::TimedOut:
                // The limit as the user set it, also when the connect took part of it.
                Complain("the station did not answer " + std::string(SentName(message, wParam)) +
                         " within " + Duration(timeout.value_or(invocation_.timeout)));
                return kExitTimedOut;
            case HostSendStatus::Gone: break;
        }
        // Reached only for Gone; the other two outcomes have returned inside the switch.
        Complain("the station closed the connection before it answered " +
                 std::string(SentName(message, wParam)));
        return kExitNotRunning;
    }

    int Register() {
        // Installed before the registration is sent, because a notification may arrive while Ask
        // is still waiting for its reply. It uses this Session's members, so the Session has to
        // live as long as the link can call it.
        link_->SetHandler([this](std::uint32_t message, std::int64_t, std::int64_t) {
            // One line per notification, at once: whoever reads our output reacts to it while
            // we keep waiting.
            *context_.out << message << ' ' << NotificationName(message) << '\n' << std::flush;
            return std::int64_t{0};
        });
        if (const int status = Ask(WM_HOSTREGISTER, link_->HostHandle()); status != kExitOk) {
            return status;
        }
        // From here on the station tells us, and nobody else: whoever started us in the
        // background may go on (a later registration, also by `capture`, replaces this one).
        Complain("registered with the station " + where_ + "; waiting for its notifications");
        // The timeout has a value even when the user gave none, and Ask has just used it. Only
        // timeoutGiven tells a chosen limit from the default, which must not end an open-ended
        // registration.
        if (!invocation_.timeoutGiven) {
            // Each round waits up to one slice, and the loop ends when Pump answers false. That is
            // the ordinary end of this command, so it counts as success.
            while (link_->Pump(kPumpSlice)) {
            }
            return kExitOk;
        }
        // Counted from the completed registration, not from the start of the program: with
        // --timeout 10 and a registration that took 4 s, the command ends about 14 s after it
        // began.
        const Clock::time_point deadline = Clock::now() + invocation_.timeout;
        while (link_->connected()) {
            // One reading of the clock serves both the test and the subtraction below, so Pump is
            // given at least 1 ms. What is left is worked out anew each round, and a Pump that
            // returns early does not stretch the total.
            const Clock::time_point now = Clock::now();
            if (now >= deadline) {
                Complain("still registered after " + Duration(invocation_.timeout) +
                         " (--timeout); ending");
                return kExitTimedOut;
            }
            (void)link_->Pump(std::chrono::ceil<Millis>(deadline - now));
        }
        return kExitOk;
    }

    // Does not go through Ask, which reports a vanished station as a failure; here that is the
    // result asked for.
    int Close() {
        const HostReply reply = link_->Send(WM_CLOSE, 0, 0, NextWait());
        switch (reply.status) {
            case HostSendStatus::Replied:
            // A station that ends before its answer gets out has closed all the same.
            case HostSendStatus::Gone: return kExitOk;
            case HostSendStatus::TimedOut: break;
        }
        Complain("the station did not close within " + Duration(invocation_.timeout));
        return kExitTimedOut;
    }

    // Pumps until the picture is announced, the station goes or `until`; true once announced.
    bool WaitForPicture(Clock::time_point until) {
        // The flags may already be set by a notification that came during an earlier send; then
        // this returns without pumping.
        while (!pictureReady_ && !stationClosed_ && link_->connected()) {
            const Clock::time_point now = Clock::now();
            // A moment already past ends the wait before the first Pump.
            if (now >= until) break;
            (void)link_->Pump(std::chrono::ceil<Millis>(until - now));
        }
        // Answers the picture flag rather than the reason the loop ended, so a picture announced
        // just before the station closed still counts.
        return pictureReady_;
    }

    // Registers, presses Capture, waits a short grace, presses Save if nothing has come, waits out
    // the rest, then has the desk write the file. With a timeout of 30 s and a grace of 3 s, about
    // 27 s remain for Save and the second wait together.
    int Capture() {
        // The handler only notes what happened. Reading the picture here would hold up the
        // station, whose event loop serves the clipboard.
        link_->SetHandler([this](std::uint32_t message, std::int64_t, std::int64_t) {
            if (message == WM_PICTUREREADY) pictureReady_ = true;
            if (message == WM_STATIONCLOSED) stationClosed_ = true;
            return std::int64_t{0};
        });
        // Registering makes the clipboard the station's delivery target and us the host it
        // tells when the picture is there.
        if (const int status = Ask(WM_HOSTREGISTER, link_->HostHandle()); status != kExitOk) {
            return status;
        }
        // The station answers the press once its capture sequence has run; without review the
        // picture is announced by then (often inside the press), with review it waits for Save.
        if (const int status = Ask(WM_COMMAND, kCaptureButton); status != kExitOk) return status;
        // The time for the picture starts when the press has been answered; registration and press
        // have had waits of their own, so the whole command can last longer than one timeout.
        const Clock::time_point pressed = Clock::now();
        const Clock::time_point deadline = pressed + invocation_.timeout;
        // Half the timeout is the cap, so a short one still leaves time for Save: 4 s gives a
        // grace of 2 s, not 3 s.
        const Millis grace = std::min(kReviewGrace, invocation_.timeout / 2);
        // All three tests are needed: the wait also fails when the station closes or the
        // connection drops, and then there is nobody to press Save for.
        if (!WaitForPicture(pressed + grace) && !stationClosed_ && link_->connected()) {
            // The station cannot be asked whether it reviews pictures. Save with nothing under
            // review does nothing, so pressing it is safe either way.
            const Millis left = std::chrono::ceil<Millis>(deadline - Clock::now());
            // Save gets what is left until the deadline instead of a fresh timeout, and at least 1
            // ms if that has run out. A failed answer is passed over when the picture was
            // announced during the wait, since the picture is what counts.
            if (const int status = Ask(WM_COMMAND, kSaveButton, std::max(left, Millis{1}));
                status != kExitOk && !pictureReady_) {
                return status;
            }
            (void)WaitForPicture(deadline);
        }
        // The picture flag is looked at first, so a station that closed after announcing it does
        // not turn the capture into a failure here.
        if (!pictureReady_) {
            // Tells a station that went away from one that is still there but silent; the two have
            // different exit statuses.
            if (stationClosed_ || !link_->connected()) {
                Complain("the station closed before it delivered the picture");
                return kExitNotRunning;
            }
            Complain("no picture within " + Duration(invocation_.timeout) +
                     " of pressing Capture (WM_PICTUREREADY did not come)");
            return kExitTimedOut;
        }
        // Hang up before reading: the clipboard is served by the station's event loop, which
        // must not be kept waiting on us meanwhile.
        link_.reset();
        // From here the link is null and nothing may be sent any more. The desk's status becomes
        // the command's exit status unchanged.
        return context_.desk.writePicture(invocation_.out, invocation_.format);
    }

    // Both are references, so the Invocation and the HostContext must outlive the Session.
    // RunCommand sees to that by using it up within its own call.
    const Invocation& invocation_;
    const HostContext& context_;
    // Null until Connect has succeeded, and again once Capture has hung up; Ask, Register and
    // Close rely on its being set.
    std::unique_ptr<StationLink> link_;
    std::string where_;
    std::optional<Clock::time_point> firstAnswerBy_;  // until the first message is sent
    // Set by Capture's handler and not cleared again, which is enough because a Session runs one
    // command.
    bool pictureReady_ = false;
    bool stationClosed_ = false;
};

}  // namespace

// Whole seconds are written as such and anything else in milliseconds: 3000 gives "3 s", 2500
// gives "2500 ms".
std::string Duration(Millis duration) {
    if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

// Options are taken as they come and the other words collected, so the command is judged only
// after the loop and options may stand on either side of it. The first problem met ends the parse;
// an option given twice keeps its later value.
ParseResult ParseArguments(const std::vector<std::string>& args) {
    Invocation invocation;
    std::optional<std::string> out;
    std::vector<std::string> words;
    toolargs::ArgumentReader reader(args);
    while (reader.Next()) {
        if (reader.IsOperand()) {
            words.push_back(reader.Word());
            continue;
        }
        const std::string& arg = reader.Name();
        // A help option with a value attached does not count as help and ends as an unknown option
        // below.
        if ((arg == "--help" || arg == "-h") && !reader.InlineValue()) {
            invocation.help = true;
        } else if (arg == "--timeout") {
            const std::optional<std::string> text = reader.Value();
            if (!text) return Problem("--timeout needs a number of seconds");
            const std::optional<Millis> timeout = ParseTimeout(*text);
            if (!timeout) {
                return Problem("--timeout " + *text +
                               " is not a number of seconds above 0 (at "
                               "most 1000000)");
            }
            invocation.timeout = *timeout;
            invocation.timeoutGiven = true;
        } else if (arg == "--out") {
            // An empty file name gets through here; the capture branch refuses it.
            out = reader.Value();
            if (!out) return Problem("--out needs a file");
        } else {
            return Problem("unknown option " + reader.Word());
        }
    }
    // Asked for anywhere, help wins over a missing or wrong command, but not over a malformed
    // option, which has already returned from the loop.
    if (invocation.help) return {invocation, {}};
    if (words.empty()) return Problem("no command");

    const std::string& command = words[0];
    const std::size_t operands = words.size() - 1;
    // Comes before the command is recognised, so an unknown command given with --out draws this
    // complaint first.
    if (out && command != "capture") return Problem("--out belongs to 'capture'");
    if (command == "register" || command == "hide" || command == "show" || command == "close") {
        if (operands != 0) return Problem("'" + command + "' takes nothing more");
        // The last arm takes whatever is left, so a name added to the condition above without an
        // arm of its own here would run as Close.
        invocation.command = command == "register" ? Command::Register
                             : command == "hide"   ? Command::Hide
                             : command == "show"   ? Command::Show
                                                   : Command::Close;
        return {invocation, {}};
    }
    if (command == "press") {
        // Also guarantees that words[1] exists for the lines below.
        if (operands != 1) {
            return Problem("'press' takes one control: ID, capture, save, dont-save or adjust");
        }
        const std::optional<std::uint16_t> id = ParseControl(words[1]);
        if (!id) {
            return Problem(
                "'" + words[1] +
                "' is no control: a number 1..65535, capture, save, dont-save or adjust");
        }
        invocation.command = Command::Press;
        invocation.controlId = *id;
        return {invocation, {}};
    }
    if (command == "capture") {
        if (operands != 0) return Problem("'capture' takes nothing more than --out FILE");
        if (!out || out->empty()) return Problem("'capture' needs --out FILE");
        const PictureFile* file = PictureFileOf(*out);
        // Two refusals are kept apart: an extension the table does not know, and one it knows but
        // this build does not write.
        if (file == nullptr) {
            return Problem("--out " + *out + ": the file must end in " + WrittenExtensions());
        }
        if (!file->written) {
            // The table's lower-case extension is raised for the message: on Windows "shot.png" is
            // answered with "PNG files are not written here; the file must end in .bmp, .jpg or
            // .jpeg".
            std::string name(file->extension);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            return Problem("--out " + *out + ": " + name +
                           " files are not written here; the file must end in " +
                           WrittenExtensions());
        }
        invocation.command = Command::Capture;
        // The name is kept as typed; only the copy used to find the extension was lowered, so
        // "SHOT.JPG" stays "SHOT.JPG".
        invocation.out = *out;
        invocation.format = file->format;
        return {invocation, {}};
    }
    return Problem("unknown command '" + command + "'");
}

std::string_view UsageText() { return kUsage; }

std::string_view NotificationName(std::uint32_t message) {
    switch (message) {
        case WM_PICTUREREADY: return "WM_PICTUREREADY";
        case WM_STATIONCLOSED: return "WM_STATIONCLOSED";
        // Register prints this for a number it has no name for, so such a notification still gets
        // its line.
        default: return "?";
    }
}

// The Session is a temporary that ends with this statement, so its link is released on every path
// before the status reaches the caller.
int RunCommand(const Invocation& invocation, const HostContext& context) {
    return Session(invocation, context).Run();
}

}  // namespace vistaro::host
