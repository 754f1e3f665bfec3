#include "platform/file_log.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/files.h"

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

}  // namespace

FileLog::FileLog(Options options) : options_(std::move(options)) {
    error_.file = &options_.errors;
    error_.least = LogLevel::Warning;
    error_.stamped = false;
}

FileLog::~FileLog() { Flush(); }

bool FileLog::OpenFile(const std::string& path, std::string& error, const FileRules& rules) {
    const std::filesystem::path where = PathFromUtf8(path);
    std::error_code sizeError;
    std::uint64_t size = std::filesystem::file_size(where, sizeError);
    if (sizeError) size = 0;  // absent, or no regular file: nothing to move aside
    if (rules.rotateAt != 0 && size >= rules.rotateAt) {
        std::string failure;
        // Kept as it is when it cannot be moved: a log too long beats a log lost.
        if (MoveIntoPlace(where, PathFromUtf8(path + ".1"), failure)) size = 0;
    }
    AppendFile file;
    if (!file.Open(where, AppendFile::Start::AtEnd, error)) return false;
    const std::lock_guard lock(mutex_);
    FlushRepeats(fileChannel_);
    filePath_ = path;
    rotateAt_ = rules.rotateAt;
    fileSize_ = size;
    file_ = std::move(file);
    fileChannel_ = {};
    fileChannel_.file = &file_;
    fileChannel_.least = rules.least;
    fileChannel_.stamped = true;
    return true;
}

void FileLog::Rotate() {
    const std::filesystem::path where = PathFromUtf8(filePath_);
    std::string failure;
    // Windows may refuse to move a file that is open: it is closed first, opened again after.
    file_ = AppendFile();
    const bool moved = MoveIntoPlace(where, PathFromUtf8(filePath_ + ".1"), failure);
    std::string error;
    if (!file_.Open(where, AppendFile::Start::AtEnd, error)) {
        fileSize_ = 0;  // nothing more to move aside: the lines are not written anywhere
        // Standard error has nowhere to report its own failure.
        static_cast<void>(error_.file->Append("vistaro: error: log: " + error +
                                              "; the log file's lines are lost from here\n"));
        return;
    }
    // Not moved (another process holds it on Windows, say): tried again a bound later, not at
    // every line.
    fileSize_ = moved ? 0 : fileSize_ - rotateAt_;
}

void FileLog::Flush() {
    const std::lock_guard lock(mutex_);
    for (Channel* channel : {&error_, &fileChannel_}) {
        FlushRepeats(*channel);
        // After a count the next event is written in full: "previous line" would now name
        // the count.
        channel->hasLast = false;
    }
}

bool FileLog::Enabled(LogLevel level) const {
    const std::lock_guard lock(mutex_);
    return level >= error_.least || (file_.is_open() && level >= fileChannel_.least);
}

void FileLog::Write(LogLevel level, std::string_view operation, std::string_view text) {
    const WallTime now = options_.now();
    const std::lock_guard lock(mutex_);
    Put(error_, level, operation, text, now);
    if (file_.is_open()) Put(fileChannel_, level, operation, text, now);
}

void FileLog::Put(Channel& channel, LogLevel level, std::string_view operation,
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

void FileLog::FlushRepeats(Channel& channel) {
    if (channel.repeats == 0) return;
    const std::string count = "previous line repeated " + std::to_string(channel.repeats) +
                              (channel.repeats == 1 ? " time" : " times");
    WriteLine(channel, channel.lastLevel, channel.lastOperation, count, channel.lastRepeat);
    channel.repeats = 0;
}

void FileLog::WriteLine(Channel& channel, LogLevel level, std::string_view operation,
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
    const std::string error = channel.file->Append(line);
    if (&channel != &fileChannel_) return;  // standard error has nowhere to report its own
    if (error.empty()) fileSize_ += line.size();
    // A full disk or a log on a vanished medium loses lines: standard error says so once, and
    // again only after the file took lines in between.
    if (!error.empty() && !channel.failing) {
        const std::string notice = "vistaro: error: log: cannot write to the log file " +
                                   filePath_ + ": " + error +
                                   "; its lines are lost until it can be written again\n";
        // Standard error has nowhere to report its own failure.
        static_cast<void>(error_.file->Append(notice));
    }
    channel.failing = !error.empty();
    if (rotateAt_ != 0 && fileSize_ >= rotateAt_) Rotate();
}

}  // namespace vistaro
