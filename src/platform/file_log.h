// The diagnostic log of the programs: warnings and errors on standard error, and, when a log
// file is given, every event in that file. The same on POSIX and Windows: the lines go through
// the append-file port.
//
//   file:            2026-03-01 14:05:09.042 warning CamReadRegister: register 16: status 1
//   standard error:  vistaro: warning: CamReadRegister: register 16: status 1
//
// A device that fails every request must not flood either: an event that repeats the one just
// written (same level, operation and text) is counted, not written, and the count comes out as
// one line "previous line repeated N times" (at the time of the last repeat) before the next
// different line, at Flush and when the log goes. Control characters in an event are written
// escaped, so an event is always one line.
//
// A log file may be kept to a size: it is then moved aside as FILE.1 (one old copy) when it
// reaches the bound, and a new one starts.
//
// Each line is written with one append and nothing is buffered, so a line is on disk (as far
// as the system is concerned) when Write returns, and lines of two processes appending to one
// file do not interleave within a line.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/append_file.h"
#include "platform/log.h"

namespace vistaro {

class FileLog final : public Log {
public:
    struct Options {
        std::function<WallTime()> now = LocalWallTime;
        AppendFile errors = AppendFile::StandardError();  // where warnings and errors go
    };

    FileLog() : FileLog(Options{}) {}
    explicit FileLog(Options options);
    ~FileLog() override;
    FileLog(const FileLog&) = delete;
    FileLog& operator=(const FileLog&) = delete;

    // How a log file is kept.
    struct FileRules {
        LogLevel least = LogLevel::Debug;  // the lowest level that goes to the file
        // At this size (bytes) the file becomes `path`.1, replacing an older one, and a new
        // file starts: at the open and whenever the lines written reach it. 0: never.
        std::uint64_t rotateAt = 0;
    };

    // From now on the levels `rules` name also go to `path` (UTF-8), opened for appending and
    // created (readable by all: the log holds no secrets) when absent. False, with the reason
    // in `error`, when it cannot be opened; the log then goes on as before.
    [[nodiscard]] bool OpenFile(const std::string& path, std::string& error,
                                const FileRules& rules);
    [[nodiscard]] bool OpenFile(const std::string& path, std::string& error) {
        return OpenFile(path, error, FileRules{});
    }

    // Writes the repeat counts still held back (before the process ends at once).
    void Flush();

    bool Enabled(LogLevel level) const override;
    void Write(LogLevel level, std::string_view operation, std::string_view text) override;

private:
    // One place lines go, with the last line it wrote and how often that has repeated since.
    struct Channel {
        AppendFile* file = nullptr;
        LogLevel least = LogLevel::Warning;
        bool stamped = false;  // a file line starts with the time; a standard-error line with
                               // the program's name
        LogLevel lastLevel = LogLevel::Debug;
        std::string lastOperation;
        std::string lastText;
        bool hasLast = false;
        unsigned long repeats = 0;
        WallTime lastRepeat;
        bool failing = false;  // its last write failed, and standard error was told
    };

    void Put(Channel& channel, LogLevel level, std::string_view operation, std::string_view text,
             const WallTime& time);
    void FlushRepeats(Channel& channel);
    void WriteLine(Channel& channel, LogLevel level, std::string_view operation,
                   std::string_view text, const WallTime& time);

    // Moves the file aside as `path`.1 and starts a new one; the old file stays in use when
    // that fails.
    void Rotate();

    Options options_;
    std::string filePath_;
    std::uint64_t rotateAt_ = 0;
    std::uint64_t fileSize_ = 0;  // as far as this process knows: its own lines since the open
    mutable std::mutex mutex_;
    AppendFile file_;
    Channel error_;
    Channel fileChannel_;
};

}  // namespace vistaro
