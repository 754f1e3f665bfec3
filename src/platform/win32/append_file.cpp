/*
 * Writes text to a log-like target, either a disk file it opened or the process's standard error,
 * and reads the local time. One handle and an ownership flag carry the state: Open and
 * StandardError set them, moves hand them on, and Reset gives them up. Without a handle, Append
 * drops its bytes and reports success.
 */
#include "platform/append_file.h"

#include <windows.h>

#include <utility>

#include "platform/files.h"
#include "platform/win32/system_error_text.h"

namespace vistaro {

namespace {
HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

AppendFile::~AppendFile() { Reset(); }

AppendFile::AppendFile(AppendFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)), owned_(other.owned_) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    // Without this test a self-move would close the very handle it is about to keep.
    if (this != &other) {
        Reset();
        handle_ = std::exchange(other.handle_, kNone);
        owned_ = other.owned_;
    }
    return *this;
}

void AppendFile::Reset() {
    // The handle from StandardError belongs to the process, so it is forgotten here but not
    // closed.
    if (handle_ != kNone && owned_) ::CloseHandle(AsHandle(handle_));
    handle_ = kNone;
}

AppendFile AppendFile::StandardError() {
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    // A program without a console has no standard error: its lines then go nowhere.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
    return AppendFile(reinterpret_cast<std::intptr_t>(handle), false);
}

bool AppendFile::Open(const std::filesystem::path& path, Start start, std::string& error) {
    // Append access alone: every write goes to the end, whoever else appends. Others may read,
    // append and even rename the file meanwhile (a log viewer, a log rotation).
    const HANDLE handle = ::CreateFileW(
        path.c_str(), FILE_APPEND_DATA | (start == Start::Empty ? GENERIC_WRITE : 0),
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        start == Start::Empty ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = "cannot open " + PathText(path) + ": " + SystemErrorText(::GetLastError());
        return false;
    }
    // CreateFileW also opens devices and pipes by name, such as NUL, so success alone doesn't
    // prove a disk file.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        error = "cannot use " + PathText(path) + ": not a file";
        return false;
    }
    // The previous target is released only now, so a failed Open leaves it in use.
    Reset();
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    owned_ = true;
    return true;
}

std::string AppendFile::Append(std::string_view bytes) {
    if (handle_ == kNone) return {};
    while (!bytes.empty()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit size, so 2.5 GiB goes out as requests of 1, 1 and 0.5 GiB.
        const DWORD size =
            bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        if (!::WriteFile(AsHandle(handle_), bytes.data(), size, &written, nullptr))
            return SystemErrorText(::GetLastError());
        // A success that wrote nothing would repeat this loop forever, so it is reported as a full
        // disk.
        if (written == 0) return SystemErrorText(ERROR_DISK_FULL);
        bytes.remove_prefix(written);
    }
    return {};
}

WallTime LocalWallTime() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return {now.wYear,   now.wMonth,  now.wDay,         now.wHour,
            now.wMinute, now.wSecond, now.wMilliseconds};
}

}  // namespace vistaro
