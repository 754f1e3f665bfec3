#include "platform/posix/file_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace vistaro {
namespace {

// Appends `text` with control characters escaped: a path or a device answer with a line break
// in it must not start a line that looks like an event of its own. Backslashes stay as they
// are: registry keys and Windows paths are full of them and must read as written.
void AppendEscaped(std::string& line, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
}

void AppendTime(std::string& line, const WallTime& t) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, t.millisecond);
    line += stamp;
}

// The whole line, or as much as the system takes: 0, or the error that stopped it.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace

WallTime LocalWallTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<int>(now.tv_nsec / 1'000'000)};
}

PosixLog::PosixLog(Options options) : options_(std::move(options)) {
    error_.fd = options_.errorFd;
    error_.least = LogLevel::Warning;
    error_.stamped = false;
}

PosixLog::~PosixLog() { Flush(); }

bool PosixLog::OpenFile(const std::string& path, std::string& error) {
    // Not blocking while it opens: a FIFO nobody reads fails at once instead of holding up the
    // start. Writes then block as usual, so that no line is dropped half-written.
    OwnedFd fd(::open(path.c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
    if (!fd.valid()) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags == -1 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) == -1) {
        error = "cannot use " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::lock_guard lock(mutex_);
    FlushRepeats(fileChannel_);
    filePath_ = path;
    file_ = std::move(fd);
    fileChannel_ = {};
    fileChannel_.fd = file_.get();
    fileChannel_.least = LogLevel::Debug;
    fileChannel_.stamped = true;
    return true;
}

void PosixLog::Flush() {
    const std::lock_guard lock(mutex_);
    for (Channel* channel : {&error_, &fileChannel_}) {
        FlushRepeats(*channel);
        // After a count the next event is written in full: "previous line" would now name
        // the count.
        channel->hasLast = false;
    }
}

bool PosixLog::Enabled(LogLevel level) const {
    const std::lock_guard lock(mutex_);
    return level >= error_.least || (file_.valid() && level >= fileChannel_.least);
}

void PosixLog::Write(LogLevel level, std::string_view operation, std::string_view text) {
    const WallTime now = options_.now();
    const std::lock_guard lock(mutex_);
    Put(error_, level, operation, text, now);
    if (file_.valid()) Put(fileChannel_, level, operation, text, now);
}

void PosixLog::Put(Channel& channel, LogLevel level, std::string_view operation,
                   std::string_view text, const WallTime& time) {
    if (level < channel.least) return;
    if (channel.hasLast && level == channel.lastLevel && operation == channel.lastOperation &&
        text == channel.lastText) {
        ++channel.repeats;
        channel.lastRepeat = time;
        return;
    }
    FlushRepeats(channel);
    WriteLine(channel, level, operation, text, time);
    channel.hasLast = true;
    channel.lastLevel = level;
    channel.lastOperation = operation;
    channel.lastText = text;
}

void PosixLog::FlushRepeats(Channel& channel) {
    if (channel.repeats == 0) return;
    const std::string count = "previous line repeated " + std::to_string(channel.repeats) +
                              (channel.repeats == 1 ? " time" : " times");
    WriteLine(channel, channel.lastLevel, channel.lastOperation, count, channel.lastRepeat);
    channel.repeats = 0;
}

void PosixLog::WriteLine(Channel& channel, LogLevel level, std::string_view operation,
                         std::string_view text, const WallTime& time) {
    std::string line;
    line.reserve(32 + operation.size() + text.size());
    if (channel.stamped) {
        AppendTime(line, time);
        line += ToString(level);
        line += ' ';
    } else {
        line += "vistaro: ";
        line += ToString(level);
        line += ": ";
    }
    AppendEscaped(line, operation);
    line += ": ";
    AppendEscaped(line, text);
    line += '\n';
    const int error = WriteAll(channel.fd, line);
    if (&channel != &fileChannel_) return;  // standard error has nowhere to report its own
    // A full disk or a log on a vanished medium loses lines: standard error says so once, and
    // again only after the file took lines in between.
    if (error != 0 && !channel.failing) {
        const std::string notice = "vistaro: error: log: cannot write to the log file " +
                                   filePath_ + ": " + std::strerror(error) +
                                   "; its lines are lost until it can be written again\n";
        WriteAll(error_.fd, notice);
    }
    channel.failing = error != 0;
}

}  // namespace vistaro
