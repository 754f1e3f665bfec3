/*
 * Converts text between UTF-8 and UTF-16 by measuring first and filling second, and words a
 * Windows error code by passing the system's wide message through Narrow.
 */
#include "platform/win32/system_error_text.h"

#include <windows.h>

#include <cstdio>

namespace vistaro {

std::wstring Widen(std::string_view utf8) {
    // The conversion call fails on a zero length, so empty text is answered here.
    if (utf8.empty()) return {};
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    // With an explicit length no NUL is needed or counted: L"é" is one unit in, two bytes out.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                          nullptr, nullptr);
    return utf8;
}

std::string SystemErrorText(std::uint32_t error) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, so the address of the pointer is passed; inserts such as %1
    // stay as written because no arguments are given.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    if (!text.empty()) return Narrow(text);
    char code[32];
    // Eight digits, zero-padded: 5 gives "error 0x00000005".
    std::snprintf(code, sizeof code, "error 0x%08lx", static_cast<unsigned long>(error));
    return code;
}

}  // namespace vistaro
