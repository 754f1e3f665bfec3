// Rules shared by every Registry implementation and by the hive file format: how names
// compare, which paths and names are valid, how a query fills the caller's buffer, and the
// UTF-8 / UTF-16LE conversions at the edge of exported files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace vistaro {

// Name comparison of keys and values: ASCII letters fold, everything else compares byte for
// byte. The original platform folds all of Unicode; the station's names are ASCII, and an
// exported file with non-ASCII names in two spellings is not worth a Unicode table.
constexpr char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool NamesEqual(std::string_view a, std::string_view b);
// The folded form of a name, for use as a lookup key.
std::string FoldName(std::string_view name);

// Structurally valid UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// One or more non-empty names separated by single backslashes; UTF-8; no control characters.
bool IsValidKeyPath(std::string_view path);
// Any UTF-8 text without control characters; empty is the default value.
bool IsValidValueName(std::string_view name);
// The checks SetValue applies to its arguments (name, and UTF-8 for text kinds, and a size that
// a 32-bit length can carry).
bool IsValidValue(std::string_view name, RegType type, std::span<const std::uint8_t> data);

// Answers a query for a stored value: copies it into `out` when it fits, otherwise MoreData with
// the size needed.
RegValueInfo CopyValueOut(RegType type, std::span<const std::uint8_t> stored,
                          std::span<std::uint8_t> out);

// UTF-16 little-endian bytes to UTF-8. Unpaired surrogates and an odd last byte become U+FFFD;
// `bad_at` (when given) receives the position in the result of the first such replacement, or
// npos when the conversion was exact.
std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes, std::size_t* bad_at = nullptr);
void AppendUtf8(std::string& out, char32_t cp);

// UTF-8 to UTF-16 little-endian. Invalid sequences become U+FFFD (the port refuses such text
// before it gets here).
std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view text);

}  // namespace vistaro
