/*
 * Appends bytes to a file or to standard error through a single descriptor, and reads the local
 * wall clock. Open or StandardError sets the descriptor, Append writes to it, and Reset lets it go
 * for the destructor, move assignment and a later Open.
 */
#include "platform/append_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

namespace vistaro {

AppendFile::~AppendFile() { Reset(); }

AppendFile::AppendFile(AppendFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)), owned_(other.owned_) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    if (this != &other) {
        Reset();
        handle_ = std::exchange(other.handle_, kNone);
        owned_ = other.owned_;
    }
    return *this;
}

void AppendFile::Reset() {
    // Standard error is held unowned, so dropping or replacing it leaves that descriptor open for
    // the rest of the process.
    if (handle_ != kNone && owned_) ::close(static_cast<int>(handle_));
    handle_ = kNone;
}

AppendFile AppendFile::StandardError() { return AppendFile(STDERR_FILENO, false); }

bool AppendFile::Open(const std::filesystem::path& path, Start start, std::string& error) {
    // Not blocking while it opens: a FIFO nobody reads fails at once instead of holding up the
    // start. Writes then block as usual, so that no line is dropped half-written.
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                      (start == Start::Empty ? O_TRUNC : 0);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd == -1) {
        error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        error = "cannot use " + path.string() + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // The old descriptor goes only once the new one is ready, so a failed open keeps the previous
    // target.
    Reset();
    handle_ = fd;
    owned_ = true;
    return true;
}

// Returns the error text, or an empty string on success and also when nothing is open.
std::string AppendFile::Append(std::string_view bytes) {
    if (handle_ == kNone) return {};
    const int fd = static_cast<int>(handle_);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return std::strerror(errno);
        if (written == 0) return std::strerror(ENOSPC);
        // A write may take only part: after 30 of 100 bytes, the loop continues with the remaining
        // 70.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

WallTime LocalWallTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<int>(now.tv_nsec / 1'000'000)};
}

}  // namespace vistaro
