// The diagnostic log. The station goes on past most device and file failures (the operator is
// told only what the operator can act on), so a station on real hardware needs a record of what
// failed, and where, to be serviced. One line per event: its time, level, operation and details.
//
// Writing costs nothing while a level is off: callers go through LogIf, which builds the text
// only when the sink wants it. Implementations: FileLog (standard error and a file, on both
// systems), a memory sink for tests, and NullLog() where nobody listens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vistaro {

enum class LogLevel : std::uint8_t { Debug, Info, Warning, Error };

constexpr std::string_view ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

class Log {
public:
    virtual ~Log() = default;
    // Whether a line of this level would be written.
    virtual bool Enabled(LogLevel level) const = 0;
    // One event. `operation` names what was being done ("CamWriteRegister", "settings load",
    // "picture save"); `text` says what happened, with the values that matter. The sink adds
    // the time.
    virtual void Write(LogLevel level, std::string_view operation, std::string_view text) = 0;
};

// A log that is always off.
Log& NullLog();

// Writes the line that `format()` returns, calling it only when the level is on.
template <class Format>
void LogIf(Log& log, LogLevel level, std::string_view operation, Format&& format) {
    if (log.Enabled(level)) log.Write(level, operation, std::forward<Format>(format)());
}

}  // namespace vistaro
