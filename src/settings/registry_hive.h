// The settings hive in the text form of registry exports (".reg" files), so that settings
// exported from a station on the original platform import as they are and ours open there.
//
//   Windows Registry Editor Version 5.00
//
//   ; a comment
//   [HKEY_CURRENT_USER\Software\Vistaro]
//   "CropWidth"=dword:000001e0
//   "Image Path"="C:\\Vistaro.JPG"
//   "Pages"=hex(7):41,00,00,00,00,00
//   @="the key's default value"
//
// Reading accepts UTF-8 (with or without BOM) and UTF-16LE with BOM, LF or CRLF line ends,
// the "Windows Registry Editor Version 5.00" and "REGEDIT4" headers, "text" values with \\ and
// \" escapes, dword:, hex: and hex(N): values with continuation lines (a trailing backslash),
// @ for the default value, ; comment lines, and the deletions [-KEY] (the key and every key
// below it) and "Name"=- applied in file order. Writing produces UTF-8, LF line ends and the
// 5.00 header. Text kinds hold UTF-8 here; in hex(1), hex(2) and hex(7) values they are
// UTF-16LE (single-byte ANSI under a REGEDIT4 header) and are converted both ways.
//
// Nothing that is read is dropped on write: keys of other roots, values of kinds we never
// use, comments and blank lines keep their place, and a value nobody changed is written back
// exactly as it was read. Key paths and value names compare with ASCII case folding and keep
// the spelling they were first written with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry.h"

namespace vistaro {

// The root under which the port's key paths live.
inline constexpr std::string_view kHiveCurrentUser = "HKEY_CURRENT_USER";

// The largest hive file the station reads, far beyond what any settings honestly need: a larger
// file is not taken for settings but moved aside, so nothing may write one (the settings tool
// refuses an import that would). kMaxHiveText says it in messages.
inline constexpr std::size_t kMaxHiveBytes = std::size_t{16} << 20;
inline constexpr std::string_view kMaxHiveText = "16 MiB";
static_assert(kMaxHiveBytes == 16 * 1024 * 1024, "kMaxHiveText names the limit");

class Hive;

struct HiveValue {
    std::string name;  // "" is the key's default value, written as @
    RegType type = RegType::None;
    std::vector<std::uint8_t> data;  // text kinds hold UTF-8
};

class HiveKey {
public:
    explicit HiveKey(std::string path) : path_(std::move(path)) {}

    // The full path, root included, as first written.
    const std::string& Path() const { return path_; }

    const HiveValue* FindValue(std::string_view name) const;
    // Creates or replaces a value. A replaced value keeps its place and the spelling of its name;
    // a new one goes after the key's last value (before the blank line and comments that close
    // a key in an exported file).
    void SetValue(std::string_view name, RegType type, std::span<const std::uint8_t> data);
    bool DeleteValue(std::string_view name);

    // The values in file order.
    std::vector<const HiveValue*> Values() const;

private:
    friend class HiveReader;
    friend std::string SerializeHive(const Hive& hive);

    // One line (or, for a value with continuations, several) of the key's section.
    struct Item {
        bool is_value = false;
        HiveValue value;
        // A comment or blank line as read; for a value, the text it was read from (without the
        // last line end), or empty when the value was set since and is written afresh.
        std::string text;
    };

    // Sets a value as read from a file: a new value goes to the end of the section.
    void SetValueAsRead(HiveValue value, std::string text);
    void AppendLine(std::string text) { items_.push_back(Item{false, {}, std::move(text)}); }
    // Points the index at the values from item `first` on, after items there were inserted or
    // erased.
    void ReindexFrom(std::size_t first);

    std::string path_;
    std::vector<Item> items_;
    std::unordered_map<std::string, std::size_t> index_;  // folded value name -> item
};

class Hive {
public:
    const HiveKey* FindKey(std::string_view path) const;
    HiveKey* FindKey(std::string_view path);
    // Opens or creates a key by its full path (a valid path: see IsValidKeyPath). A new key takes
    // the spelling of the keys already present for the part of its path they share ("SOFTWARE"
    // stays "SOFTWARE") and goes to the end of the hive.
    HiveKey& CreateKey(std::string_view path);
    // Deletes the key and every key below it; answers how many keys went.
    std::size_t DeleteKey(std::string_view path);

    // The keys in file order.
    const std::vector<HiveKey>& Keys() const { return keys_; }

private:
    friend class HiveReader;
    friend std::string SerializeHive(const Hive& hive);

    HiveKey& CreateKeyAsRead(std::string_view path);
    void Reindex();

    std::vector<std::string> preamble_;  // comment and blank lines between header and first key
    std::vector<HiveKey> keys_;
    std::unordered_map<std::string, std::size_t> index_;  // folded path -> key
};

struct HiveError {
    std::size_t line = 0;  // 1-based; 0 when the fault concerns the file as a whole
    std::string reason;
    // "line 12: unknown value kind 'str:'".
    std::string ToString() const;
};

// Reads a whole file into a fresh hive. On failure `error` says where and why.
std::optional<Hive> ParseHive(std::span<const std::uint8_t> bytes, HiveError& error);
// Applies a file to an existing hive (its keys and values set, its deletions done). On failure
// `hive` is left as it was.
[[nodiscard]] bool ImportHive(std::span<const std::uint8_t> bytes, Hive& hive, HiveError& error);
// The hive as a UTF-8 file with LF line ends.
std::string SerializeHive(const Hive& hive);

}  // namespace vistaro
