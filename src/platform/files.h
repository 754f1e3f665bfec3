// The two steps of an all-or-nothing file write whose system calls differ between platforms:
// creating a new file beside the target, and putting it in the target's place in one step.
// Paths are std::filesystem paths, so a name the operator typed in UTF-8 reaches Windows as
// wide characters and is never squeezed through the ANSI code page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace vistaro {

enum class NewFile {
    Written,  // every byte reached the file, and it closed cleanly
    Exists,   // the name is taken: nothing was opened or changed
    Failed,   // `failure` says which step failed and why; the caller removes what is left
};

// Creates `path`, which must not exist yet (never someone else's file), and writes `bytes`.
[[nodiscard]] NewFile WriteNewFile(const std::filesystem::path& path,
                                   std::span<const std::uint8_t> bytes, std::string& failure);

// Puts `from` in place of `to`, replacing a file there in one step, so readers see the old
// file or the new one: rename on POSIX, MoveFileExW with replace and write-through on Windows.
// False, with `failure` saying why, leaves both names as they were.
[[nodiscard]] bool MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to,
                                 std::string& failure);

// A path from UTF-8 text (an option's value, a setting): wide at the system on Windows, the
// same bytes on POSIX. std::filesystem::path(std::string) would read the text in the ANSI
// code page on Windows.
inline std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// A path as UTF-8 text, for messages on every platform.
inline std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace vistaro
