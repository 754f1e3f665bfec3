#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vistaro {

namespace fs = std::filesystem;

namespace {

// The text of an error number, as the operator's system words it.
std::string ErrorText(int error) {
    return error != 0 ? std::generic_category().message(error) : "no reason given";
}

}  // namespace

NewFile WriteNewFile(const fs::path& path, std::span<const std::uint8_t> bytes,
                     std::string& failure) {
    // O_EXCL with O_CREAT: fails when the name exists, a link included. The mode is the usual
    // one for a document, less what the user's umask takes away.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST) return NewFile::Exists;
        failure = "cannot create " + PathText(path) + ": " + ErrorText(error);
        return NewFile::Failed;
    }
    std::size_t done = 0;
    int writeError = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            writeError = n < 0 ? errno : ENOSPC;
            break;
        }
    }
    // On the disk before it takes the target's name: a power cut after the station said
    // "saved" must not leave an empty or torn picture under that name.
    const bool synced = writeError == 0 && ::fsync(fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    if (writeError != 0)
        failure = "cannot write " + PathText(path) + ": " + ErrorText(writeError);
    else if (!synced)
        failure = "cannot write " + PathText(path) + ": " + ErrorText(syncError);
    else if (!closed)
        failure = "cannot close " + PathText(path) + ": " + ErrorText(closeError);
    return writeError == 0 && synced && closed ? NewFile::Written : NewFile::Failed;
}

bool MoveIntoPlace(const fs::path& from, const fs::path& to, std::string& failure) {
    // rename(2) replaces an existing file atomically.
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        failure = "cannot rename " + PathText(from) + " to " + PathText(to) + ": " + ec.message();
        return false;
    }
    // The new name is durable once the folder is synced. The picture is in place already, so
    // a folder that cannot be synced (some file systems refuse) does not undo it.
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

}  // namespace vistaro
