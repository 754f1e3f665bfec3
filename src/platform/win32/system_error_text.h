#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vistaro {

// The system's own wording of a Windows error code, in UTF-8 and without the line end
// FormatMessage adds; the code in hexadecimal when the system has no text for it.
std::string SystemErrorText(std::uint32_t error);

// UTF-8 to UTF-16 and back for the wide-character calls; invalid input becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

}  // namespace vistaro
