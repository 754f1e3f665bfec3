/*
 * Owns Windows handles for tests and gives a child process a file to write to.
 * InheritedTemporaryFile makes the file and returns the Handle that keeps it open. ReadFromStart
 * must run while a handle is open, since closing the last one deletes the file.
 */
#include "support/win32_handle.h"

#include <windows.h>

#include <array>

#include "platform/win32/system_error_text.h"

namespace vistaro::test {

Handle& Handle::operator=(Handle&& other) noexcept {
    // Without this test a self-move would close the handle and lose it.
    if (this != &other) {
        Reset();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

bool Handle::ok() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

void Handle::Reset() {
    if (ok()) ::CloseHandle(handle_);
    handle_ = nullptr;
}

Handle InheritedTemporaryFile(std::string& failure) {
    const auto failed = [&failure](const char* what) {
        failure = std::string(what) + ": " + SystemErrorText(::GetLastError());
    };
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
        ::GetTempFileNameW(folder, L"vrp", 0, name) == 0) {
        failed("a temporary file's name");
        return Handle();
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // GetTempFileNameW has already created the file, so CREATE_ALWAYS is needed here; CREATE_NEW
    // would fail.
    Handle file(::CreateFileW(
        name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file.ok()) failed("creating a temporary file");
    return file;
}

std::string ReadFromStart(void* file) {
    std::string bytes;
    // An inherited handle shares its file position, so the child's writes leave it at their end.
    if (::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return bytes;
    std::array<char, 65536> chunk;
    DWORD got = 0;
    while (::ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) &&
           got > 0)
        bytes.append(chunk.data(), got);
    return bytes;
}

}  // namespace vistaro::test
