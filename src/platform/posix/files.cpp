#include "platform/files.h"

#include <cerrno>
#include <cstdio>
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
    errno = 0;
    // "x": fails when the name exists, a link included.
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (file == nullptr) {
        const int error = errno;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(path, ec))) return NewFile::Exists;
        failure = "cannot create " + PathText(path) + ": " + ErrorText(error);
        return NewFile::Failed;
    }
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeError = errno;
    const bool flushed = std::fflush(file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (!written)
        failure = "cannot write " + PathText(path) + ": " + ErrorText(writeError);
    else if (!flushed)
        failure = "cannot write " + PathText(path) + ": " + ErrorText(flushError);
    else if (!closed)
        failure = "cannot close " + PathText(path) + ": " + ErrorText(closeError);
    return written && flushed && closed ? NewFile::Written : NewFile::Failed;
}

bool MoveIntoPlace(const fs::path& from, const fs::path& to, std::string& failure) {
    // rename(2) replaces an existing file atomically.
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    failure = "cannot rename " + PathText(from) + " to " + PathText(to) + ": " + ec.message();
    return false;
}

}  // namespace vistaro
