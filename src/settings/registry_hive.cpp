#include "settings/registry_hive.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/registry_support.h"

namespace vistaro {

namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
// Accepted on reading only. It marks a file whose hex text values are in an ANSI code page, where
// the newer header means UTF-16.
constexpr std::string_view kHeader4 = "REGEDIT4";
// Long hex values continue on lines that start with two spaces.
constexpr std::size_t kWrapColumn = 77;
constexpr std::string_view kContinuationIndent = "  ";
constexpr std::string_view kHexDigits = "0123456789abcdef";

// Windows-1252 for 0x80..0x9F, the only range where it differs from Latin-1. The five unused
// codes map to the C1 controls of the same number, as the original platform converts them.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Cannot fail, as every byte has a character: 0x80 becomes U+20AC, three bytes in UTF-8, and 0xE9
// stays U+00E9, two bytes.
std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        AppendUtf8(out, (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char32_t{b});
    }
    return out;
}

constexpr bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool IsBlank(std::string_view line) { return TrimLeft(line).empty(); }

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && NamesEqual(text.substr(0, prefix.size()), prefix);
}

// Gives 0 to 15, or -1 for any other character; folding lets one range serve both cases, so 'F'
// and 'f' are both 15.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char f = FoldAscii(c);
    if (f >= 'a' && f <= 'f') return f - 'a' + 10;
    return -1;
}

// 1 to `max_digits` hex digits, the whole of `text`.
std::optional<std::uint32_t> ParseHex(std::string_view text, std::size_t max_digits) {
    // The length limit is also the overflow guard: callers pass 8 at most, and eight digits of
    // four bits just fill 32.
    if (text.empty() || text.size() > max_digits) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::string Quote(std::string_view text) {
    constexpr std::size_t kShown = 24;
    std::string shown(text.substr(0, kShown));
    if (text.size() > kShown) shown += "...";
    return "'" + shown + "'";
}

// The inverse of ReadQuoted, which accepts these two escapes and no other: C:\a becomes C:\\a.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (const char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Counts characters by skipping UTF-8 continuation bytes, so a two-byte letter in a value name
// takes one column of the wrap limit, not two.
std::size_t Columns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<std::uint8_t>(c) & 0xC0) != 0x80;
    }));
}

// The type's number goes into the file as N, and ReadHexValue casts it back. The longest tag, with
// eight digits, has 14 characters and fits the buffer with its NUL.
std::string TypeTag(RegType type) {
    if (type == RegType::Binary) return "hex:";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<unsigned>(type));
    return buffer;
}

// A REG_SZ that can be written as "text": exactly one NUL, at the end, and nothing that would
// break the line.
bool WritableAsText(const HiveValue& value) {
    const auto& data = value.data;
    if (value.type != RegType::Sz || data.empty() || data.back() != 0) return false;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size() - 1);
    // The length 3 is given because the list starts with a NUL, at which a plain C string would
    // end. Text refused here is written in the hex form.
    return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos &&
           IsValidUtf8(text);
}

// Tries the forms from the most readable to the most general: quoted text, dword, then hex bytes.
// An empty name is the key's default value and is written as @. A dword that is not four bytes
// long falls through to the hex form, which keeps its length.
std::string FormatValue(const HiveValue& value) {
    std::string line = value.name.empty() ? std::string("@") : "\"" + Escape(value.name) + "\"";
    line += '=';
    if (WritableAsText(value)) {
        const std::string_view text(reinterpret_cast<const char*>(value.data.data()),
                                    value.data.size() - 1);
        return line + "\"" + Escape(text) + "\"";
    }
    if (value.type == RegType::Dword && value.data.size() == 4) {
        const auto& d = value.data;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "dword:%08x",
                      static_cast<unsigned>(d[0] | d[1] << 8 | d[2] << 16 | d[3] << 24));
        return line + buffer;
    }
    std::vector<std::uint8_t> bytes;
    // Text is held as UTF-8 but stands as UTF-16 in the file under the header SerializeHive
    // writes, so it is converted here and back in ReadHexValue.
    if (IsTextType(value.type)) {
        bytes = Utf8ToUtf16Le(
            std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
    } else {
        bytes = value.data;
    }
    line += TypeTag(value.type);
    // Regedit's rule: after a byte and its comma, a line that has reached 77 columns ends in a
    // backslash; lines thus stay within 80 columns.
    std::size_t column = Columns(line);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        line += kHexDigits[bytes[i] >> 4];
        line += kHexDigits[bytes[i] & 0xF];
        // The last byte gets neither comma nor wrap; a backslash there would ask for a line that
        // does not follow.
        if (i + 1 == bytes.size()) break;
        line += ',';
        // Two digits and a comma. A continuation line starts at 2 and reaches 2 + 25 * 3 = 77
        // after 25 bytes, so it wraps there. From 76, one more byte gives 79 and the backslash
        // makes 80.
        column += 3;
        if (column >= kWrapColumn) {
            line += "\\\n";
            line += kContinuationIndent;
            column = kContinuationIndent.size();
        }
    }
    return line;
}

}  // namespace

// --- HiveKey ---

const HiveValue* HiveKey::FindValue(std::string_view name) const {
    // The result points into items_, so it is good only until a value or line is added to or
    // removed from this key.
    const auto it = index_.find(FoldName(name));
    return it == index_.end() ? nullptr : &items_[it->second].value;
}

void HiveKey::SetValue(std::string_view name, RegType type, std::span<const std::uint8_t> data) {
    const auto it = index_.find(FoldName(name));
    if (it != index_.end()) {
        Item& item = items_[it->second];
        item.value.type = type;
        item.value.data.assign(data.begin(), data.end());
        item.text.clear();
        return;
    }
    // Searched from the end: only the comments that close the section lie behind the last
    // value, so that setting many new values costs time in proportion to their number.
    std::size_t position = items_.size();
    while (position > 0 && !items_[position - 1].is_value) --position;
    Item item{true, HiveValue{std::string(name), type, {data.begin(), data.end()}}, {}};
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
    ReindexFrom(position);
}

bool HiveKey::DeleteValue(std::string_view name) {
    const auto it = index_.find(FoldName(name));
    if (it == index_.end()) return false;
    const std::size_t position = it->second;
    index_.erase(it);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    ReindexFrom(position);
    return true;
}

std::vector<const HiveValue*> HiveKey::Values() const {
    std::vector<const HiveValue*> values;
    for (const Item& item : items_) {
        if (item.is_value) values.push_back(&item.value);
    }
    return values;
}

void HiveKey::ReindexFrom(std::size_t first) {
    for (std::size_t i = first; i < items_.size(); ++i) {
        if (items_[i].is_value) index_.insert_or_assign(FoldName(items_[i].value.name), i);
    }
}

// --- Hive ---

const HiveKey* Hive::FindKey(std::string_view path) const {
    const auto it = index_.find(FoldName(path));
    return it == index_.end() ? nullptr : &keys_[it->second];
}

HiveKey* Hive::FindKey(std::string_view path) {
    return const_cast<HiveKey*>(static_cast<const Hive*>(this)->FindKey(path));
}

// Adds the key with the spelling given, unlike CreateKey, and does not add its parent keys. A path
// that differs from an existing one only in case returns that key with its old spelling.
HiveKey& Hive::CreateKeyAsRead(std::string_view path) {
    const std::string folded = FoldName(path);
    const auto it = index_.find(folded);
    if (it != index_.end()) return keys_[it->second];
    index_.emplace(folded, keys_.size());
    keys_.emplace_back(std::string(path));
    return keys_.back();
}

HiveKey& Hive::CreateKey(std::string_view path) {
    if (HiveKey* key = FindKey(path)) return *key;
    // Take the spelling of the longest leading part of the path that an existing key spells.
    std::string spelled(path);
    // Example: with HKEY_CURRENT_USER\Software\Abc in the hive, hkey_current_user\software\New
    // shares two names, 17 + 1 + 8 = 26 bytes. Those are copied over, and the new key is spelled
    // HKEY_CURRENT_USER\Software\New.
    std::size_t best = 0;
    for (const HiveKey& key : keys_) {
        const std::string& other = key.Path();
        std::size_t shared = 0;  // length of the common leading names, in bytes
        for (std::size_t i = 0;; ++i) {
            const bool end_a = i == other.size() || other[i] == '\\';
            const bool end_b = i == spelled.size() || spelled[i] == '\\';
            // Only whole names count: shared moves on when both paths end a name at the same byte,
            // so Soft and Software do not match.
            if (end_a && end_b) {
                shared = i;
                if (i == other.size() || i == spelled.size()) break;
            } else if (end_a || end_b || FoldAscii(other[i]) != FoldAscii(spelled[i])) {
                break;
            }
        }
        if (shared > best) {
            // Both parts have the same length, as the paths are compared byte for byte, so the
            // offsets hold for the keys still to come. Among equally long matches the first key in
            // the hive wins.
            spelled.replace(0, shared, other, 0, shared);
            best = shared;
        }
    }
    return CreateKeyAsRead(spelled);
}

std::size_t Hive::DeleteKey(std::string_view path) {
    const auto doomed = [&](const HiveKey& key) {
        const std::string_view p = key.Path();
        // The backslash test spares siblings: deleting A\B also takes A\B\C but leaves A\BC.
        return NamesEqual(p, path) || (p.size() > path.size() && p[path.size()] == '\\' &&
                                       NamesEqual(p.substr(0, path.size()), path));
    };
    const auto first = std::remove_if(keys_.begin(), keys_.end(), doomed);
    const auto removed = static_cast<std::size_t>(keys_.end() - first);
    keys_.erase(first, keys_.end());
    if (removed != 0) Reindex();
    return removed;
}

void Hive::Reindex() {
    index_.clear();
    for (std::size_t i = 0; i < keys_.size(); ++i) index_.emplace(FoldName(keys_[i].Path()), i);
}

std::string HiveError::ToString() const {
    return line == 0 ? reason : "line " + std::to_string(line) + ": " + reason;
}

// --- reading ---

class HiveReader {
public:
    // Whether this is a merge is settled before the first line is read, since reading adds to the
    // same hive. A failed read can leave that hive half changed, so callers pass one they can
    // discard.
    HiveReader(Hive& hive, HiveError& error)
        : hive_(hive), error_(error), merging_(!hive.keys_.empty() || !hive.preamble_.empty()) {}

    bool Read(std::span<const std::uint8_t> bytes) {
        std::string text;
        if (!Decode(bytes, text)) return false;
        SplitLines(text);
        std::size_t first = 0;
        while (first < lines_.size() && IsBlank(lines_[first])) ++first;
        if (first == lines_.size()) return true;  // an empty file is an empty hive
        const std::string_view header = TrimRight(lines_[0]);
        if (header == kHeader5) {
            ansi_ = false;
        } else if (header == kHeader4) {
            ansi_ = true;
        } else {
            return Fail(1, "missing header: the first line must be '" + std::string(kHeader5) +
                               "' or '" + std::string(kHeader4) + "'");
        }
        if (!ansi_ && !CheckUtf8()) return false;
        // A REGEDIT4 file that is already valid UTF-8 is left alone. Otherwise the text is
        // converted and split again, because the lines are views into the old text.
        if (ansi_ && !IsValidUtf8(text)) {
            // An old export in the machine's ANSI code page: take it as Windows-1252.
            SplitLines(Cp1252ToUtf8(text));
        }
        // The loop has no step of its own: next_ is moved on before ReadLine is called, and
        // ReadHexValue moves it further over continuation lines. The reported number is one more
        // than the index.
        for (next_ = 1; next_ < lines_.size();) {
            const std::size_t number = next_ + 1;
            const std::string_view line = lines_[next_++];
            if (!ReadLine(line, number)) return false;
        }
        return true;
    }

private:
    bool Fail(std::size_t line, std::string reason) {
        error_.line = line;
        error_.reason = std::move(reason);
        return false;
    }

    static std::size_t LineAt(std::string_view text, std::size_t position) {
        return 1 + static_cast<std::size_t>(std::count(
                       text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
    }

    bool Decode(std::span<const std::uint8_t> bytes, std::string& text) {
        const auto starts = [&](std::initializer_list<std::uint8_t> bom) {
            return bytes.size() >= bom.size() && std::equal(bom.begin(), bom.end(), bytes.begin());
        };
        if (starts({0xFF, 0xFE})) {
            std::size_t bad = std::string::npos;
            text = Utf16LeToUtf8(bytes.subspan(2), &bad);
            if (bad != std::string::npos) {
                return Fail(LineAt(text, bad),
                            "not valid UTF-16 (unpaired surrogate or odd length)");
            }
            // A NUL has no place in a text file, and our UTF-8 rewrite could not be read back.
            const std::size_t nul = text.find('\0');
            if (nul != std::string::npos)
                return Fail(LineAt(text, nul), "NUL character in the text");
            return true;
        }
        if (starts({0xFE, 0xFF})) return Fail(1, "UTF-16 big-endian files are not supported");
        if (starts({0xEF, 0xBB, 0xBF})) bytes = bytes.subspan(3);
        text.assign(bytes.begin(), bytes.end());
        const std::size_t nul = text.find('\0');
        if (nul != std::string::npos) {
            return Fail(LineAt(text, nul),
                        "NUL byte in the text (a UTF-16 file without its byte-order mark?)");
        }
        return true;
    }

    void SplitLines(std::string text) {
        // lines_ holds views into text_, so text_ must not be touched until the next split.
        text_ = std::move(text);
        lines_.clear();
        std::string_view rest = text_;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            // Every CR before the LF belongs to the line end (CR CR LF is what a CRLF file
            // becomes after one more text-mode copy). Kept, one would come back as part of the
            // line end after the next save, which writes LF alone, and the text would change.
            while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines_.push_back(line);
            // A final line feed opens no further line: two lines are two lines whether or not the
            // last one ends in a line feed.
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }

    bool CheckUtf8() {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (!IsValidUtf8(lines_[i])) return Fail(i + 1, "not valid UTF-8");
        }
        return true;
    }

    // Where comments and blank lines go: the current key; before the first key header, the
    // lines after the file header; after a deletion, the last key (blank lines there only
    // separated the deletion and are dropped).
    void KeepLine(std::string_view line) {
        if (current_ != nullptr) {
            Insert(HiveKey::Item{false, {}, std::string(line)});
        } else if (!seen_key_header_ || hive_.keys_.empty()) {
            auto& preamble = hive_.preamble_;
            // Importing into a hive that has content: do not pile up the blank line that
            // follows every file header.
            if (merging_ && IsBlank(line) && !preamble.empty() && IsBlank(preamble.back())) return;
            preamble.emplace_back(line);
        } else if (!IsBlank(line)) {
            hive_.keys_.back().AppendLine(std::string(line));
        }
    }

    void Insert(HiveKey::Item item) {
        auto& items = current_->items_;
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(cursor_), std::move(item));
        // Only the lines from the cursor on moved (at most the comments closing a section that
        // is named again), so the index is mended there alone.
        current_->ReindexFrom(cursor_);
        ++cursor_;
    }

    bool ReadLine(std::string_view line, std::size_t number) {
        const std::string_view body = TrimLeft(line);
        if (body.empty() || body.front() == ';') {
            KeepLine(line);
            return true;
        }
        if (body.front() == '[') return ReadKeyHeader(body, number);
        if (body.front() == '"' || body.front() == '@') return ReadValue(line, body, number);
        return Fail(number, "not a key, value or comment: " + Quote(body));
    }

    bool ReadKeyHeader(std::string_view body, std::size_t number) {
        seen_key_header_ = true;
        // The last bracket closes the header, as a key name may itself contain one: [A\b]c] names
        // A\b]c.
        const std::size_t close = body.rfind(']');
        if (close == std::string_view::npos) return Fail(number, "key header without ']'");
        if (!TrimLeft(body.substr(close + 1)).empty()) {
            return Fail(number, "text after the key header's ']'");
        }
        std::string_view path = body.substr(1, close - 1);
        const bool deletion = !path.empty() && path.front() == '-';
        if (deletion) path.remove_prefix(1);
        if (!IsValidKeyPath(path)) {
            return Fail(number, path.empty() ? std::string("empty key path")
                                             : "invalid key path " + Quote(path) +
                                                   " (empty name or control character)");
        }
        if (deletion) {
            hive_.DeleteKey(path);
            // The deleted key may have been the current one, and the keys behind it have moved.
            // Values are refused until the next key header.
            current_ = nullptr;
            deleted_section_ = true;
            return true;
        }
        const bool existed = hive_.FindKey(path) != nullptr;
        current_ = &hive_.CreateKeyAsRead(path);
        deleted_section_ = false;
        cursor_ = current_->items_.size();
        if (existed) {
            // Lines of a key that is named again go after its last value.
            cursor_ = 0;
            // Items value, comment, value, blank give 3, in front of the blank; without a value it
            // stays 0.
            for (std::size_t i = 0; i < current_->items_.size(); ++i) {
                if (current_->items_[i].is_value) cursor_ = i + 1;
            }
        }
        return true;
    }

    // A quoted name or text: reads up to the closing quote and undoes the \\ and \" escapes.
    bool ReadQuoted(std::string_view& rest, std::string& out, std::size_t number,
                    const char* what) {
        rest.remove_prefix(1);  // the opening quote
        out.clear();
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const char c = rest[i];
            if (c == '"') {
                rest.remove_prefix(i + 1);
                return true;
            }
            if (c == '\\') {
                if (i + 1 == rest.size()) break;
                const char next = rest[++i];
                // A path has to be written with doubled backslashes: C:\temp fails here on the t,
                // while C:\\temp reads as C:\temp.
                if (next != '\\' && next != '"') {
                    return Fail(number, std::string("unknown escape '\\") + next + "' in " + what);
                }
                out.push_back(next);
            } else {
                out.push_back(c);
            }
        }
        return Fail(number, std::string("missing closing quote of the ") + what);
    }

    bool ReadValue(std::string_view line, std::string_view body, std::size_t number) {
        if (current_ == nullptr) {
            return Fail(number, deleted_section_ ? "value under a deleted key"
                                                 : "value outside of any key");
        }
        HiveValue value;
        std::string_view rest = body;
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else if (!ReadQuoted(rest, value.name, number, "value name")) {
            return false;
        }
        rest = TrimLeft(rest);
        if (rest.empty() || rest.front() != '=') return Fail(number, "missing '=' after the name");
        rest = TrimRight(TrimLeft(rest.substr(1)));

        // Kept with its indent and spacing, so a value that is not changed is written back just as
        // it was read.
        std::string source(line);
        if (rest == "-") {
            const auto it = current_->index_.find(FoldName(value.name));
            if (it != current_->index_.end()) {
                // Deleting a value ahead of cursor_ moves the rest down by one. With cursor_ at 3
                // and the value at 1, cursor_ becomes 2 and still stands before the same item.
                // This comes first, as DeleteValue rebuilds the index and leaves the iterator
                // invalid.
                if (it->second < cursor_) --cursor_;
                current_->DeleteValue(value.name);
            }
            return true;
        }
        if (!rest.empty() && rest.front() == '"') {
            std::string text;
            if (!ReadQuoted(rest, text, number, "text")) return false;
            if (!TrimLeft(rest).empty()) return Fail(number, "text after the closing quote");
            value.type = RegType::Sz;
            value.data.assign(text.begin(), text.end());
            // The stored data includes the terminating NUL, which WritableAsText expects when the
            // value is written.
            value.data.push_back(0);
        } else if (StartsWithFolded(rest, "dword:")) {
            const auto number_value = ParseHex(rest.substr(6), 8);
            if (!number_value) {
                return Fail(number, "dword needs 1 to 8 hex digits, not " + Quote(rest.substr(6)));
            }
            // Low byte first, whatever the machine's byte order: dword:2a gives 2a 00 00 00.
            for (int shift = 0; shift < 32; shift += 8) {
                value.data.push_back(static_cast<std::uint8_t>(*number_value >> shift));
            }
            value.type = RegType::Dword;
        } else if (StartsWithFolded(rest, "hex")) {
            if (!ReadHexValue(rest.substr(3), number, value, source)) return false;
        } else {
            return Fail(number, "unknown value kind " + Quote(rest));
        }
        return Store(std::move(value), std::move(source));
    }

    bool ReadHexValue(std::string_view rest, std::size_t number, HiveValue& value,
                      std::string& source) {
        value.type = RegType::Binary;
        if (!rest.empty() && rest.front() == '(') {
            const std::size_t close = rest.find(')');
            const auto kind = close == std::string_view::npos
                                  ? std::nullopt
                                  : ParseHex(rest.substr(1, close - 1), 8);
            if (!kind) return Fail(number, "hex(N) needs 1 to 8 hex digits as N");
            // The number is not checked against the named types, so an unfamiliar one is kept and
            // TypeTag can write it back.
            value.type = static_cast<RegType>(*kind);
            rest.remove_prefix(close + 1);
        }
        if (rest.empty() || rest.front() != ':') return Fail(number, "missing ':' after hex");
        rest.remove_prefix(1);

        // Gather the continuation lines, keeping which line each part came from.
        std::vector<std::pair<std::string_view, std::size_t>> parts;
        std::size_t line_number = number;
        while (true) {
            // Blanks after the backslash are dropped first, or it would not be seen as a
            // continuation.
            rest = TrimRight(rest);
            const bool continues = !rest.empty() && rest.back() == '\\';
            if (continues) rest.remove_suffix(1);
            parts.emplace_back(rest, line_number);
            if (!continues) break;
            if (next_ == lines_.size()) {
                return Fail(line_number, "continuation line missing at the end of the file");
            }
            line_number = next_ + 1;
            // source collects the lines with their breaks, so an unchanged value keeps its
            // wrapping on saving.
            source += '\n';
            source += lines_[next_];
            // Moves next_ past the line, so that Read does not take it for a line of its own.
            rest = TrimLeft(lines_[next_++]);
        }

        // Bytes are separated by commas; a part may end in one before its continuation (and,
        // as regedit accepts, the last part too).
        std::vector<std::uint8_t> bytes;
        for (const auto& [part, part_line] : parts) {
            std::string_view list = TrimLeft(part);
            while (!list.empty()) {
                const std::size_t comma = list.find(',');
                const std::string_view token = TrimRight(list.substr(0, comma));
                // Catches 01,,02. A comma at the end of a part leaves the list empty instead,
                // which ends the loop; hex: with nothing after it gives a value of no bytes.
                if (token.empty()) return Fail(part_line, "empty byte in a hex list");
                const auto byte = ParseHex(token, 2);
                if (!byte) return Fail(part_line, "not a hex byte: " + Quote(token));
                bytes.push_back(static_cast<std::uint8_t>(*byte));
                if (comma == std::string_view::npos) break;
                list = TrimLeft(list.substr(comma + 1));
            }
        }

        if (IsTextType(value.type)) {
            const std::string text =
                ansi_ ? Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                      bytes.size()))
                      : Utf16LeToUtf8(bytes);
            value.data.assign(text.begin(), text.end());
            // Under REGEDIT4 the bytes were ANSI; written back under our header they must become
            // UTF-16, so the value is written afresh.
            if (ansi_) source.clear();
        } else {
            value.data = std::move(bytes);
        }
        return true;
    }

    bool Store(HiveValue value, std::string source) {
        const auto it = current_->index_.find(FoldName(value.name));
        if (it != current_->index_.end()) {
            // Named twice: the last data wins, at the first place and spelling.
            HiveKey::Item& item = current_->items_[it->second];
            // The source line spells the name differently; without it the value is written by
            // FormatValue with the first spelling.
            if (item.value.name != value.name) source.clear();
            item.value.type = value.type;
            item.value.data = std::move(value.data);
            item.text = std::move(source);
            return true;
        }
        Insert(HiveKey::Item{true, std::move(value), std::move(source)});
        return true;
    }

    Hive& hive_;
    HiveError& error_;
    std::string text_;
    std::vector<std::string_view> lines_;
    std::size_t next_ = 0;  // index of the next line to read
    bool ansi_ = false;
    HiveKey* current_ = nullptr;
    std::size_t cursor_ = 0;  // where the current key's next new line goes
    bool deleted_section_ = false;
    bool seen_key_header_ = false;
    const bool merging_;  // reading into a hive that already had content
};

bool ImportHive(std::span<const std::uint8_t> bytes, Hive& hive, HiveError& error) {
    // Works on a copy, so a file that fails half way leaves the caller's hive as it was.
    Hive result = hive;
    HiveReader reader(result, error);
    if (!reader.Read(bytes)) return false;
    hive = std::move(result);
    return true;
}

std::optional<Hive> ParseHive(std::span<const std::uint8_t> bytes, HiveError& error) {
    Hive hive;
    HiveReader reader(hive, error);
    if (!reader.Read(bytes)) return std::nullopt;
    return hive;
}

// --- writing ---

std::string SerializeHive(const Hive& hive) {
    std::string out;
    // A key header follows a blank line or a comment (which then belongs to it), never
    // directly a value or the file header.
    bool separate = false;
    const auto put = [&](std::string_view line, bool content) {
        out += line;
        out += '\n';
        separate = content;
    };
    // Saved files carry this header even if they were read from REGEDIT4, which is why
    // ReadHexValue drops the source of ANSI hex text.
    put(kHeader5, true);
    for (const std::string& line : hive.preamble_) put(line, false);
    for (const HiveKey& key : hive.keys_) {
        if (separate) put("", false);
        put("[" + key.Path() + "]", true);
        for (const HiveKey::Item& item : key.items_) {
            if (!item.is_value) {
                put(item.text, false);
            } else if (item.text.empty()) {
                // An empty text marks a value that was set or respelled since it was first read,
                // or converted from ANSI.
                put(FormatValue(item.value), true);
            } else {
                put(item.text, true);
            }
        }
    }
    return out;
}

}  // namespace vistaro
