/*
 * Holds the text and buffer rules that registry implementations share. One strict UTF-8 decoder
 * serves both the validity checks, which refuse bad text, and the conversion to UTF-16, which
 * replaces it with U+FFFD. The path, name and value checks build on each other, and the functions
 * keep no state between calls.
 */
#include "platform/registry_support.h"

#include <algorithm>
#include <limits>

namespace vistaro {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at the start of `text`. Returns its length, or 0 when the bytes
// there are not a valid sequence (then `cp` means nothing).
std::size_t DecodeUtf8(std::string_view text, char32_t& cp) {
    // Reads the first byte unchecked, so `text` must not be empty; both callers loop only while
    // text remains.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    std::size_t length;
    // The smallest code point that needs this length. It exposes overlong forms: C0 80 decodes to
    // 0, below the two-byte minimum 0x80, and is refused.
    char32_t min;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    // Must precede the loop, which would otherwise read past the end of a truncated sequence.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

// Expects a code point up to 0x10FFFF and does not check it. The lead byte carries the length and
// the top bits, each following byte six more: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

void AppendUtf16Unit(std::vector<std::uint8_t>& out, std::uint16_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

}  // namespace

const char* ToString(RegStatus status) {
    // Without a default label a compiler can warn about an unhandled status; a number outside the
    // enum falls through to the text below.
    switch (status) {
        case RegStatus::Ok: return "ok";
        case RegStatus::NotFound: return "not found";
        case RegStatus::MoreData: return "more data";
        case RegStatus::InvalidHandle: return "invalid handle";
        case RegStatus::InvalidArgument: return "invalid argument";
        case RegStatus::IoError: return "i/o error";
    }
    return "unknown status";
}

bool NamesEqual(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal takes its length from `a` alone and would run
    // past a shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldAscii(x) == FoldAscii(y);
           });
}

std::string FoldName(std::string_view name) {
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldAscii);
    return folded;
}

bool IsValidUtf8(std::string_view text) {
    while (!text.empty()) {
        char32_t cp;
        const std::size_t length = DecodeUtf8(text, cp);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

bool IsValidKeyPath(std::string_view path) {
    if (path.empty() || !IsValidUtf8(path) || HasControlCharacter(path)) return false;
    std::size_t start = 0;
    while (true) {
        // Searching for the byte is sound in UTF-8, since no byte of a multi-byte character equals
        // a backslash. For "A\\B" the first name spans 0 to 1 and the next search starts at 2; a
        // trailing backslash leaves start equal to the size, an empty name.
        const std::size_t end = path.find('\\', start);
        const std::size_t stop = end == std::string_view::npos ? path.size() : end;
        if (stop == start) return false;  // empty name: leading, trailing or doubled backslash
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

bool IsValidValueName(std::string_view name) {
    return IsValidUtf8(name) && !HasControlCharacter(name);
}

bool IsValidValue(std::string_view name, RegType type, std::span<const std::uint8_t> data) {
    if (!IsValidValueName(name)) return false;
    // RegValueInfo reports sizes in 32 bits, so CopyValueOut's cast relies on this limit.
    if (data.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    if (IsTextType(type)) {
        const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        return IsValidUtf8(text);
    }
    return true;
}

RegValueInfo CopyValueOut(RegType type, std::span<const std::uint8_t> stored,
                          std::span<std::uint8_t> out) {
    RegValueInfo info;
    info.type = type;
    // Set before the fit is tested, so both outcomes report it. An exact fit counts as fitting,
    // and an empty value answers Ok even to an empty span.
    info.size = static_cast<std::uint32_t>(stored.size());
    if (stored.size() > out.size()) {
        info.status = RegStatus::MoreData;
        return info;
    }
    std::copy(stored.begin(), stored.end(), out.begin());
    info.status = RegStatus::Ok;
    return info;
}

std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes, std::size_t* bad_at) {
    std::string out;
    out.reserve(bytes.size() / 2);
    std::size_t first_bad = std::string::npos;
    const auto replace = [&] {
        // Taken before appending, so it is a byte offset into the UTF-8 result: 41 00 00 D8 gives
        // "A" and then a replacement at 1.
        if (first_bad == std::string::npos) first_bad = out.size();
        AppendUtf8(out, kReplacement);
    };
    const std::size_t units = bytes.size() / 2;
    const auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char16_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits of the value above 0x10000: D83D DE00 gives 0x3D <<
                // 10 plus 0x200, hence U+1F600. The extra ++i skips the low half, which would
                // otherwise be replaced as unpaired.
                AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A high surrogate without its partner is replaced alone; the unit after it is still
        // decoded on its own.
        if (u >= 0xD800 && u <= 0xDFFF) {
            replace();
        } else {
            AppendUtf8(out, u);
        }
    }
    if (bytes.size() % 2 != 0) replace();
    if (bad_at != nullptr) *bad_at = first_bad;
    return out;
}

std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 2);
    while (!text.empty()) {
        char32_t cp;
        std::size_t length = DecodeUtf8(text, cp);
        if (length == 0) {
            cp = kReplacement;
            // Skips a single byte, so the loop advances and decoding resumes at the next one. A
            // truncated E2 82 therefore yields two replacements.
            length = 1;
        }
        text.remove_prefix(length);
        if (cp >= 0x10000) {
            // The remaining 20 bits split into two halves of ten: U+1F600 leaves 0xF600, which
            // gives D83D and DE00.
            cp -= 0x10000;
            AppendUtf16Unit(out, static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            AppendUtf16Unit(out, static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            AppendUtf16Unit(out, static_cast<std::uint16_t>(cp));
        }
    }
    return out;
}

}  // namespace vistaro
