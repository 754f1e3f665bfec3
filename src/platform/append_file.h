// A file that lines are appended to, and the local time they are stamped with: the diagnostic
// log's and the simulator's request log's one way to a file, on POSIX and on Windows.
//
// Each Append is one system write at the file's end (O_APPEND; FILE_APPEND_DATA on Windows), so
// a line is with the system when Append returns and lines of two processes appending to one
// file do not interleave within a line. Paths reach the system wide on Windows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vistaro {

class AppendFile {
public:
    enum class Start : std::uint8_t {
        AtEnd,  // keep what the file holds (a log over many runs)
        Empty,  // begin a new record
    };

    AppendFile() = default;
    ~AppendFile();
    AppendFile(AppendFile&& other) noexcept;
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // The process's standard error, not closed by the object.
    static AppendFile StandardError();

    // Opens `path` for appending, creating it when absent (readable by all: a log holds no
    // secrets). A FIFO nobody reads is refused at once rather than holding up the start. False,
    // with the path and the system's reason in `error`, leaves the object as it was.
    [[nodiscard]] bool Open(const std::filesystem::path& path, Start start, std::string& error);

    bool is_open() const { return handle_ != kNone; }

    // Writes all of `bytes`; empty, or the system's reason why not (a full disk).
    std::string Append(std::string_view bytes);

private:
    static constexpr std::intptr_t kNone = -1;
    AppendFile(std::intptr_t handle, bool owned) : handle_(handle), owned_(owned) {}
    void Reset();

    std::intptr_t handle_ = kNone;  // a descriptor on POSIX, a HANDLE on Windows
    bool owned_ = false;
};

// A moment in local time, to the millisecond.
struct WallTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The system's time now, in the local time zone.
WallTime LocalWallTime();

}  // namespace vistaro
