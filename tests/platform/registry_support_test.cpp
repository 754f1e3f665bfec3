// The text rules under the registry: which UTF-8 the port accepts, and the UTF-16LE
// conversion at the edge of exported files.
#include "platform/registry_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistaro {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(RegistryText, Utf8ValidityFollowsTheStandard) {
    const struct {
        std::string_view text;
        bool valid;
    } cases[] = {
        {"", true},
        {"C:\\Vistaro.JPG", true},
        {"Zo\xc3\xab", true},
        {"\xe2\x82\xac", true},       // euro sign
        {"\xf0\x9f\x98\x80", true},   // outside the basic plane
        {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF, the last code point
        {"\xc3", false},              // cut short
        {"\xe2\x82", false},          // cut short
        {"\x80", false},              // continuation without a lead
        {"\xc0\xaf", false},          // overlong '/'
        {"\xe0\x80\xaf", false},      // overlong '/'
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xf4\x90\x80\x80", false},  // above U+10FFFF
        {"\xff", false},
        {"ok\xc3(", false},  // lead followed by no continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(RegistryText, Utf16RoundTripsEveryPlane) {
    const struct {
        std::string_view utf8;
        Bytes utf16;
    } cases[] = {
        {"", {}},
        {"A", {0x41, 0}},
        {"Zo\xc3\xab", {0x5a, 0, 0x6f, 0, 0xeb, 0}},
        {"\xe2\x82\xac", {0xac, 0x20}},
        {"\xf0\x9f\x98\x80", {0x3d, 0xd8, 0x00, 0xde}},
        {std::string_view("a\0", 2), {0x61, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16Le(c.utf8), c.utf16) << testing::PrintToString(c.utf8);
        std::size_t bad_at = 0;
        EXPECT_EQ(Utf16LeToUtf8(c.utf16, &bad_at), c.utf8);
        EXPECT_EQ(bad_at, std::string::npos);
    }
}

TEST(RegistryText, BrokenUtf16BecomesReplacementCharactersAndSaysWhere) {
    const std::string kReplacement = "\xef\xbf\xbd";
    const struct {
        Bytes utf16;
        std::string utf8;
        std::size_t bad_at;
    } cases[] = {
        {{0x41, 0, 0x00, 0xd8}, "A" + kReplacement, 1},  // high surrogate at the end
        {{0x00, 0xdc, 0x41, 0}, kReplacement + "A", 0},  // low surrogate alone
        {{0x00, 0xd8, 0x41, 0}, kReplacement + "A", 0},  // high without its low
        {{0x41, 0, 0x42}, "A" + kReplacement, 1},        // odd last byte
    };
    for (const auto& c : cases) {
        std::size_t bad_at = 0;
        EXPECT_EQ(Utf16LeToUtf8(c.utf16, &bad_at), c.utf8);
        EXPECT_EQ(bad_at, c.bad_at);
    }
}

}  // namespace
}  // namespace vistaro
