#include "platform/files.h"

#include <windows.h>

#include <limits>

#include "platform/win32/system_error_text.h"

namespace vistaro {

namespace fs = std::filesystem;

namespace {

// A file handle closed exactly once: by Close(), whose result counts, or on the way out.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (is_open()) ::CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    bool Close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(
            std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes = bytes.subspan(written);
    }
    return true;
}

}  // namespace

NewFile WriteNewFile(const fs::path& path, std::span<const std::uint8_t> bytes,
                     std::string& failure) {
    // CREATE_NEW fails when the name exists; no sharing while the picture is half written.
    FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.is_open()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NewFile::Exists;
        failure = "cannot create " + PathText(path) + ": " + SystemErrorText(error);
        return NewFile::Failed;
    }
    // On the disk before it takes the target's name: a power cut after the station said
    // "saved" must not leave an empty or torn picture under that name.
    if (!WriteAll(file.get(), bytes) || !::FlushFileBuffers(file.get())) {
        failure = "cannot write " + PathText(path) + ": " + SystemErrorText(::GetLastError());
        return NewFile::Failed;
    }
    if (!file.Close()) {
        failure = "cannot close " + PathText(path) + ": " + SystemErrorText(::GetLastError());
        return NewFile::Failed;
    }
    return NewFile::Written;
}

bool MoveIntoPlace(const fs::path& from, const fs::path& to, std::string& failure) {
    // Replaces an existing file in one step, and returns only once the move is on the disk.
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    failure = "cannot rename " + PathText(from) + " to " + PathText(to) + ": " +
              SystemErrorText(::GetLastError());
    return false;
}

}  // namespace vistaro
