// The .reg text format of the settings hive: reading every form an exported file may use,
// writing what the original platform's export writes, and keeping what we do not understand.
#include "settings/registry_hive.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry_support.h"

namespace vistaro {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00\n";
// Held without brackets, since the hive is asked for bare paths. It is also a leading part of the
// sibling path "...\VistaroC", which the layout and deletion tests use to tell a shared prefix
// from a subkey.
constexpr std::string_view kVistaro = "HKEY_CURRENT_USER\\Software\\Vistaro";

// A view, not a copy: the text must outlive the span. A temporary built inside the call's argument
// does, as it lives to the end of the full expression. The length comes from the view, so NUL
// bytes inside the text count.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Adds no terminator. Data with inner NULs must come as a string_view with an explicit length,
// because one built from a bare literal stops at the first NUL.
Bytes B(std::string_view text) { return {text.begin(), text.end()}; }

// Text followed by its terminating NUL, as a REG_SZ holds it.
Bytes Sz(std::string_view text) {
    Bytes bytes = B(text);
    bytes.push_back(0);
    return bytes;
}

// Records a failure with EXPECT and goes on with an empty hive, because a fatal ASSERT_ can't be
// used in a function that returns a value.
Hive ParseOk(std::string_view text) {
    HiveError error;
    std::optional<Hive> hive = ParseHive(AsBytes(text), error);
    EXPECT_TRUE(hive.has_value()) << error.ToString() << "\nin:\n" << text;
    return hive.value_or(Hive());
}

// Binary mode hands over CR LF pairs and UTF-16 units as they are on disk, without line-end
// translation. A file that can't be opened records a failure and yields an empty string.
std::string ReadData(const std::string& name) {
    std::ifstream in(std::string(VISTARO_SOURCE_DIR) + "/tests/settings/data/" + name,
                     std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// getline drops the LF, and a final LF adds no empty last line, so the count is that of the
// written lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// --- reading one value ---

struct ValueCase {
    // Also becomes the test's name once punctuation and spaces are replaced, so two cases must
    // still differ after that.
    const char* what;
    std::string line;  // the value line(s) under [HKEY_CURRENT_USER\Software\Vistaro]
    // The name after unescaping. It is empty for the default value, which the file spells as @.
    std::string name;
    RegType type;
    // The bytes as the hive holds them, not as the file spells them: text is UTF-8 with its NUL,
    // and a dword is little-endian.
    Bytes data;
};
// Test names and failures show what the case is; printed as raw bytes, the padding of the
// struct would be read uninitialised (valgrind says so).
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.what; }

// Carries the parameter alone; a hive is parsed afresh for each case, so cases share no state.
class ParseValueTest : public testing::TestWithParam<ValueCase> {};

// Wraps the case's line in a header and one key, then requires exactly one value there. A
// continuation that was taken for a value of its own would fail the count.
TEST_P(ParseValueTest, ReadsNameKindAndData) {
    const ValueCase& c = GetParam();
    const Hive hive =
        ParseOk(std::string(kHeader) + "\n[" + std::string(kVistaro) + "]\n" + c.line + "\n");
    const HiveKey* key = hive.FindKey(kVistaro);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->Values().size(), 1u);
    const HiveValue* value = key->Values()[0];
    EXPECT_EQ(value->name, c.name);
    EXPECT_EQ(value->type, c.type);
    EXPECT_EQ(value->data, c.data);
}

// Text kinds given in hex arrive as UTF-16LE and are held as UTF-8: the units d83d de00 join into
// one character, stored as f0 9f 98 80. Numbers keep their file bytes: dword:000001e0 is 480,
// stored as e0 01 00 00, while hex(4):01,02 stays two bytes long although its kind is dword.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseValueTest,
    testing::Values(
        ValueCase{"text", R"("PassWord"="None")", "PassWord", RegType::Sz, Sz("None")},
        ValueCase{"empty text", R"("Path"="")", "Path", RegType::Sz, Sz("")},
        ValueCase{"escapes", R"("Image Path"="C:\\Vistaro.JPG \"2\"")", "Image Path", RegType::Sz,
                  Sz(R"(C:\Vistaro.JPG "2")")},
        ValueCase{"escaped name", R"("a\\b\"c"="x")", R"(a\b"c)", RegType::Sz, Sz("x")},
        ValueCase{"text with = and ;", R"("V"="a=b;c")", "V", RegType::Sz, Sz("a=b;c")},
        ValueCase{"dword",
                  R"("CropWidth"=dword:000001e0)",
                  "CropWidth",
                  RegType::Dword,
                  {0xe0, 0x01, 0, 0}},
        ValueCase{
            "dword upper case, short", R"("V"=DWORD:FF)", "V", RegType::Dword, {0xff, 0, 0, 0}},
        ValueCase{"dword all ones",
                  R"("V"=dword:ffffffff)",
                  "V",
                  RegType::Dword,
                  {0xff, 0xff, 0xff, 0xff}},
        ValueCase{"spaces around =", "  \"V\" = dword:1  ", "V", RegType::Dword, {1, 0, 0, 0}},
        ValueCase{"default value", R"(@="station")", "", RegType::Sz, Sz("station")},
        ValueCase{
            "binary", R"("V"=hex:de,ad,BE,ef)", "V", RegType::Binary, {0xde, 0xad, 0xbe, 0xef}},
        ValueCase{"binary, one-digit bytes and spaces",
                  R"("V"=hex: 1, a ,ff)",
                  "V",
                  RegType::Binary,
                  {0x01, 0x0a, 0xff}},
        ValueCase{"empty binary", R"("V"=hex:)", "V", RegType::Binary, {}},
        ValueCase{"continuation lines",
                  "\"V\"=hex:01,02,\\\n  03,\\\n  04",
                  "V",
                  RegType::Binary,
                  {1, 2, 3, 4}},
        ValueCase{
            "continuation after the tag", "\"V\"=hex(3):\\\n  05,06", "V", RegType::Binary, {5, 6}},
        ValueCase{"multi-string from UTF-16", R"("V"=hex(7):61,00,00,00,62,00,00,00,00,00)", "V",
                  RegType::MultiSz, B(std::string_view("a\0b\0\0", 5))},
        ValueCase{"expandable text from UTF-16",
                  R"("V"=hex(2):25,00,54,00,4d,00,50,00,25,00,00,00)", "V", RegType::ExpandSz,
                  Sz("%TMP%")},
        ValueCase{"hex(1) non-ASCII and a surrogate pair", R"("V"=hex(1):e9,00,3d,d8,00,de,00,00)",
                  "V", RegType::Sz, Sz("\xc3\xa9\xf0\x9f\x98\x80")},
        ValueCase{"qword",
                  R"("V"=hex(b):2a,00,00,00,00,00,00,00)",
                  "V",
                  RegType::Qword,
                  {42, 0, 0, 0, 0, 0, 0, 0}},
        ValueCase{"none, empty", R"("V"=hex(0):)", "V", RegType::None, {}},
        ValueCase{
            "dword as hex keeps its bytes", R"("V"=hex(4):01,02)", "V", RegType::Dword, {1, 2}},
        ValueCase{"unknown kind kept",
                  R"("V"=hex(100000):09)",
                  "V",
                  static_cast<RegType>(0x100000),
                  {9}}),
    [](const testing::TestParamInfo<ValueCase>& param) {
        // GoogleTest accepts letters, digits and underscores in a parameter's name, so "dword
        // upper case, short" becomes "dword_upper_case__short".
        std::string name;
        for (const char c : std::string_view(param.param.what)) {
            // The cast matters for bytes above 0x7f: where char is signed they would be negative,
            // which isalnum does not accept.
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// --- faults, with the line they are on ---

struct ErrorCase {
    // A std::string rather than a C string, so that a case can hold a NUL byte by giving its
    // length, as the "NUL byte" and big-endian cases do.
    std::string text;
    // Counted from 1 in physical lines, so a fault inside a continued value names the continuation
    // line and not the line where the value starts.
    std::size_t line;
    const char* reason;  // part of the message
};

TEST(HiveParseErrors, NameTheLineAndTheReason) {
    const std::string head = std::string(kHeader) + "\n[HKEY_CURRENT_USER\\Software\\Vistaro]\n";
    const std::vector<ErrorCase> cases = {
        {"REGEDIT5\n", 1, "missing header"},
        {"\n" + std::string(kHeader), 1, "missing header"},
        {std::string(kHeader) + "\"V\"=dword:1\n", 2, "outside of any key"},
        {head + "\"V\"=\"abc\n", 4, "missing closing quote of the text"},
        {head + "\"V=\"abc\"\n", 4, "missing '='"},
        {head + "\"V\"=\"a\\n\"\n", 4, "unknown escape '\\n'"},
        {head + "\"V\"=\"a\" b\n", 4, "text after the closing quote"},
        {head + "\"V\" dword:1\n", 4, "missing '='"},
        {head + "\"V\"=dword:123456789\n", 4, "1 to 8 hex digits"},
        {head + "\"V\"=dword:\n", 4, "1 to 8 hex digits"},
        {head + "\"V\"=dword:12g4\n", 4, "1 to 8 hex digits"},
        {head + "\"V\"=hex:0g\n", 4, "not a hex byte: '0g'"},
        {head + "\"V\"=hex:123\n", 4, "not a hex byte"},
        {head + "\"V\"=hex:01 02\n", 4, "not a hex byte"},
        {head + "\"V\"=hex:01,,02\n", 4, "empty byte"},
        {head + "\"V\"=hex(zz):01\n", 4, "hex(N)"},
        {head + "\"V\"=hex;01\n", 4, "missing ':'"},
        {head + "\"V\"=str:abc\n", 4, "unknown value kind 'str:abc'"},
        {head + "\"A\"=hex:01,\\\n  02,\\\n  zz\n", 6, "not a hex byte: 'zz'"},
        {head + "\"A\"=hex:01,\\\n  02,\\\n", 5, "continuation line missing"},
        {head + "\"A\"=hex:01,\\\n  02\nbogus\n", 6, "not a key, value or comment: 'bogus'"},
        {head + "[HKEY_CURRENT_USER\\Software\n", 4, "without ']'"},
        {head + "[HKEY_CURRENT_USER\\Software] x\n", 4, "text after the key header"},
        {head + "[]\n", 4, "empty key path"},
        {head + "[-]\n", 4, "empty key path"},
        {head + "[HKEY_CURRENT_USER\\\\Software]\n", 4, "invalid key path"},
        {head + "[HKEY_CURRENT_USER\\Software\\]\n", 4, "invalid key path"},
        {head + "[-HKEY_CURRENT_USER\\Software\\Vistaro]\n\"V\"=dword:1\n", 5,
         "value under a deleted key"},
        {head + "\"V\"=\"caf\xe9\"\n", 4, "not valid UTF-8"},
        {head + "\"V\"=\"a\"\n" + std::string("\"W\"=\"\0\"\n", 8), 5, "NUL byte"},
        {std::string("\xfe\xff\0W", 4), 1, "big-endian"},
    };
    for (const ErrorCase& c : cases) {
        // Made anew for each case, so the line and reason of an earlier fault can't satisfy a
        // later one.
        HiveError error;
        EXPECT_FALSE(ParseHive(AsBytes(c.text), error).has_value()) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.reason.find(c.reason), std::string::npos)
            << "reason: " << error.reason << "\nwanted: " << c.reason << "\nin:\n"
            << c.text;
        EXPECT_EQ(error.ToString(), "line " + std::to_string(c.line) + ": " + error.reason);
    }
}

TEST(HiveParseErrors, CountLinesOfUtf16Files) {
    // On the third line of a UTF-16LE file: an unpaired surrogate, or a NUL character (which
    // the UTF-8 rewrite could not carry).
    const std::pair<std::string, const char*> cases[] = {
        {std::string("\x00\xd8", 2), "not valid UTF-16"},
        {std::string("\x00\x00", 2), "NUL character"},
    };
    for (const auto& [unit, reason] : cases) {
        std::string text = "\xff\xfe";
        // Widens ASCII to UTF-16LE by putting a zero high byte after each character. The bad unit
        // is appended afterwards as raw bytes, since no valid text could be converted into it.
        for (const char c : std::string(kHeader) + "\n; comment ") text += {c, '\0'};
        text += unit;
        HiveError error;
        EXPECT_FALSE(ParseHive(AsBytes(text), error).has_value());
        EXPECT_EQ(error.line, 3u);
        EXPECT_NE(error.reason.find(reason), std::string::npos) << error.reason;
    }
}

// --- encodings, headers and line ends ---

TEST(HiveEncodings, EveryAcceptedFormOfOneFileReadsAlike) {
    // Written just as the serialiser writes, including the hex(7) value broken after its third
    // byte, so the plain UTF-8 form can be checked against itself before it serves as the measure
    // for the others.
    const std::string body =
        "\n[HKEY_CURRENT_USER\\Software\\Vistaro]\n\"Operator\"=\"Zo\xc3\xab\"\n"
        "\"CropWidth\"=dword:000001e0\n\"Pages\"=hex(7):41,00,00,\\\n  00,00,00\n";
    const std::string utf8 = std::string(kHeader) + body;
    std::string crlf;
    // Puts a CR before every LF, including the one inside the continued hex value, so the
    // backslash there is followed by CR LF.
    for (const char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const Bytes utf16 = Utf8ToUtf16Le(crlf);
    // The byte order mark FF FE goes in front of the converted text; the parser is expected to
    // recognise the encoding and drop the mark.
    std::string utf16_file = "\xff\xfe";
    utf16_file.append(utf16.begin(), utf16.end());

    const std::string expected = SerializeHive(ParseOk(utf8));
    EXPECT_EQ(expected, utf8);
    // Hives are compared through their serialised text, which covers keys, values, order and
    // layout in one step. None of the marks or CRs may show up in it.
    for (const std::string& form : {"\xef\xbb\xbf" + utf8, crlf, utf16_file}) {
        EXPECT_EQ(SerializeHive(ParseOk(form)), expected);
    }
}

// Bytes change width twice here. The seven single-byte units of "Archive" become eight bytes in
// the hive, because e9 turns into c3 a9, and are then written as seven UTF-16 units, fourteen hex
// bytes.
TEST(HiveEncodings, Regedit4FilesAreAnsiAndComeBackAsVersion5) {
    // Windows-1252: 0x80 is the euro sign, 0xe9 e-acute; hex(2) data is single-byte there.
    const std::string file =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vistaro]\r\n"
        "\"Price\"=\"\x80 5\"\r\n\"Archive\"=hex(2):25,54,4d,50,25,e9,00\r\n";
    const Hive hive = ParseOk(file);
    const HiveKey* key = hive.FindKey(kVistaro);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->FindValue("Price")->data, Sz("\xe2\x82\xac 5"));
    EXPECT_EQ(key->FindValue("Archive")->type, RegType::ExpandSz);
    EXPECT_EQ(key->FindValue("Archive")->data, Sz("%TMP%\xc3\xa9"));
    EXPECT_EQ(SerializeHive(hive),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
              "\"Price\"=\"\xe2\x82\xac 5\"\n"
              "\"Archive\"=hex(2):25,00,54,00,4d,00,50,00,25,00,e9,00,00,00\n");
}

// A file with nothing but a mark or blank lines needs no header. That differs from a blank line
// followed by the header, which the error cases reject as "missing header".
TEST(HiveEncodings, EmptyFilesAreEmptyHives) {
    for (const std::string_view text : {"", "\n\n", "\xef\xbb\xbf", "\xff\xfe"}) {
        const Hive hive = ParseOk(text);
        EXPECT_TRUE(hive.Keys().empty());
        EXPECT_EQ(SerializeHive(hive), kHeader);
    }
}

// --- a real station's export ---

TEST(HiveRoundTrip, StationExportInUtf16KeepsEveryLine) {
    // The same export in two encodings: the UTF-16 file is what gets read, and the UTF-8 one is
    // the exact text expected back.
    const std::string utf16 = ReadData("station_export.utf16.reg");
    const std::string utf8 = ReadData("station_export.utf8.reg");
    const Hive hive = ParseOk(utf16);

    const HiveKey* key = hive.FindKey(kVistaro);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->FindValue("CropWidth")->data, (Bytes{0xe0, 0x01, 0, 0}));
    EXPECT_EQ(key->FindValue("Image Path")->data, Sz("C:\\Vistaro.JPG"));
    // The text ends in a backslash right before the closing quote. Escaped, that is a doubled
    // backslash and then the quote, so the quote must not be taken as escaped itself.
    EXPECT_EQ(key->FindValue("Path")->data, Sz("C:\\Pictures\\Desk \"2\"\\"));
    EXPECT_EQ(key->FindValue("PassWord")->data, Sz("None"));
    EXPECT_EQ(key->FindValue("Operator")->data, Sz("Zo\xc3\xab M\xc3\xbcller"));
    EXPECT_EQ(key->FindValue("Pages")->type, RegType::MultiSz);
    // 13 bytes: "Adjust" and its NUL are 7, "Crop" and its NUL are 5, and one more NUL ends the
    // list.
    EXPECT_EQ(key->FindValue("Pages")->data, B(std::string_view("Adjust\0Crop\0\0", 13)));
    EXPECT_EQ(key->FindValue("Archive")->data, Sz("%USERPROFILE%\\ID"));
    EXPECT_EQ(key->FindValue("Calibration")->data.size(), 26u);
    // The empty name looks up the key's default value.
    EXPECT_EQ(key->FindValue("")->data, Sz("Vistaro capture station"));
    ASSERT_EQ(hive.Keys().size(), 4u);
    EXPECT_EQ(hive.Keys()[3].Path(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarrow\\Capture Driver");

    // Written back: the same lines, in UTF-8 with LF; and that is a fixed point.
    const std::string written = SerializeHive(hive);
    EXPECT_EQ(written, utf8);
    // Reading our own output and writing it again must change nothing, or a settings file would
    // drift with repeated saves.
    EXPECT_EQ(SerializeHive(ParseOk(written)), written);
}

TEST(HiveRoundTrip, ValuesWrittenAfreshLookLikeTheOriginalExport) {
    // Setting every value again drops the text it was read from: our writer must then produce
    // what the original platform's export produced, wrapping included.
    Hive hive = ParseOk(ReadData("station_export.utf8.reg"));
    // A copy to walk through, so that the loop's keys and value pointers stay untouched while
    // SetValue changes the hive being tested.
    const Hive original = hive;
    for (const HiveKey& key : original.Keys()) {
        HiveKey* target = hive.FindKey(key.Path());
        for (const HiveValue* value : key.Values()) {
            // Setting a value that exists replaces it in place, so the order of lines in the file
            // survives and only their spelling is put to the test.
            target->SetValue(value->name, value->type, value->data);
        }
    }
    EXPECT_EQ(SerializeHive(hive), ReadData("station_export.utf8.reg"));
}

// --- writing ---

TEST(HiveWriting, EachKindTakesItsFormAndReadsBackTheSame) {
    struct Case {
        RegType type;
        Bytes data;
        // The value line expected in the file, without its LF.
        std::string line;
    };
    // The kind alone doesn't choose the form; the data must fit it too. Text is quoted when it
    // ends in its one NUL and has no line break inside; "ab" without a NUL, or with a second NUL
    // in the middle, falls back to hex(1). A dword needs four bytes for dword:, so {1, 2} becomes
    // hex(4):01,02. Either way the bytes read back unchanged.
    const std::vector<Case> cases = {
        {RegType::Sz, Sz(R"(C:\Vistaro.JPG)"), R"("V"="C:\\Vistaro.JPG")"},
        {RegType::Sz, Sz(R"(say "cheese")"), R"("V"="say \"cheese\"")"},
        {RegType::Sz, Sz("Zo\xc3\xab"), "\"V\"=\"Zo\xc3\xab\""},
        {RegType::Sz, B("ab"), R"("V"=hex(1):61,00,62,00)"},  // no terminating NUL
        {RegType::Sz, Sz("a\nb"), R"("V"=hex(1):61,00,0a,00,62,00,00,00)"},
        {RegType::Sz, B(std::string_view("a\0b\0", 4)), R"("V"=hex(1):61,00,00,00,62,00,00,00)"},
        {RegType::Sz, {}, R"("V"=hex(1):)"},
        {RegType::ExpandSz, Sz("%TMP%"), R"("V"=hex(2):25,00,54,00,4d,00,50,00,25,00,00,00)"},
        {RegType::MultiSz, B(std::string_view("a\0\0", 3)), R"("V"=hex(7):61,00,00,00,00,00)"},
        {RegType::Dword, {0x7b, 0, 0, 0}, R"("V"=dword:0000007b)"},
        {RegType::Dword, {1, 2}, R"("V"=hex(4):01,02)"},
        {RegType::Binary, {0xde, 0xad}, R"("V"=hex:de,ad)"},
        {RegType::Binary, {}, R"("V"=hex:)"},
        {RegType::Qword, {1, 0, 0, 0, 0, 0, 0, 0}, R"("V"=hex(b):01,00,00,00,00,00,00,00)"},
        {RegType::None, {}, R"("V"=hex(0):)"},
        {static_cast<RegType>(0x1234), {7}, R"("V"=hex(1234):07)"},
    };
    for (const Case& c : cases) {
        Hive hive;
        hive.CreateKey(kVistaro).SetValue("V", c.type, c.data);
        const std::string text = SerializeHive(hive);
        EXPECT_EQ(text,
                  std::string(kHeader) + "\n[" + std::string(kVistaro) + "]\n" + c.line + "\n");
        // Kept in a variable because the value pointer below points into this hive.
        const Hive reread = ParseOk(text);
        const HiveValue* back = reread.FindKey(kVistaro)->FindValue("V");
        ASSERT_NE(back, nullptr) << c.line;
        EXPECT_EQ(back->type, c.type) << c.line;
        EXPECT_EQ(back->data, c.data) << c.line;
    }
}

// The first line has 15 characters before its bytes: 21 bytes at three each and the backslash make
// 79, and one more byte would pass 80. A continuation has two spaces, 25 bytes and the backslash,
// 78 in all. The remaining 2 of the 48 bytes go on the third line.
TEST(HiveWriting, LongHexValuesWrapLikeRegedit) {
    // From an export of the original platform: 21 bytes on the first line, 25 on the next.
    const std::string expected =
        "\"Settings\"=hex:30,00,00,00,fe,ff,ff,ff,02,00,00,00,03,00,00,00,3e,00,00,00,28,\\\n"
        "  00,00,00,00,00,00,00,d8,03,00,00,80,07,00,00,00,04,00,00,60,00,00,00,01,00,\\\n"
        "  00,00\n";
    const Hive original = ParseOk(std::string(kHeader) + "[HKCU]\n" + expected);
    const HiveValue* value = original.FindKey("HKCU")->FindValue("Settings");
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->data.size(), 48u);

    Hive hive;
    // A fresh hive is needed here: the parsed one would give back the text it read, and the
    // wrapping would go untested.
    hive.CreateKey("HKCU").SetValue("Settings", RegType::Binary, value->data);
    EXPECT_EQ(SerializeHive(hive), std::string(kHeader) + "\n[HKCU]\n" + expected);

    // Whatever the name, no line outgrows 80 columns and every continuation is indented.
    Hive big;
    // The long name leaves the first line little room for bytes, so the break has to depend on the
    // name's length.
    big.CreateKey("HKCU").SetValue(std::string(40, 'n'), RegType::Binary, Bytes(1000, 0xab));
    const std::vector<std::string> lines = Lines(SerializeHive(big));
    // At most 25 bytes fit on a line, so 1000 bytes need at least 40 lines, and the three lines
    // ahead of the value come on top.
    ASSERT_GT(lines.size(), 40u);
    for (std::size_t i = 3; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 80u) << lines[i];
        if (i > 3) {
            EXPECT_EQ(lines[i].substr(0, 2), "  ");
        }
    }
}

// --- names: case folding, spelling kept ---

TEST(HiveNames, MatchIgnoringAsciiCaseAndKeepTheFirstSpelling) {
    Hive hive = ParseOk(std::string(kHeader) +
                        "\n[HKEY_CURRENT_USER\\SOFTWARE\\vistaro]\n\"cropwidth\"=dword:00000001\n"
                        "\"Lock Zoom\"=dword:00000001\n\"LOCK ZOOM\"=dword:00000002\n");
    // Asking to create a key that exists under another casing returns that same key, as the
    // address comparison shows, and doesn't respell it.
    HiveKey& key = hive.CreateKey("hkey_current_user\\software\\VISTARO");
    EXPECT_EQ(&key, hive.FindKey(kVistaro));
    key.SetValue("CropWidth", RegType::Dword, Bytes{0xe0, 1, 0, 0});
    // Named twice in the file: one value, first spelling, last data.
    ASSERT_NE(key.FindValue("lock zoom"), nullptr);
    EXPECT_EQ(key.FindValue("lock zoom")->data, (Bytes{2, 0, 0, 0}));

    // A new key shares the spelling of the part of its path that exists.
    hive.CreateKey("HKEY_CURRENT_USER\\Software\\VistaroC\\Sub");
    // "SOFTWARE" is taken from the existing path, while "VistaroC" keeps the caller's spelling
    // because it is no match for "vistaro". The parent VistaroC gets no section of its own.
    EXPECT_EQ(SerializeHive(hive), std::string(kHeader) +
                                       "\n[HKEY_CURRENT_USER\\SOFTWARE\\vistaro]\n"
                                       "\"cropwidth\"=dword:000001e0\n"
                                       "\"Lock Zoom\"=dword:00000002\n"
                                       "\n[HKEY_CURRENT_USER\\SOFTWARE\\VistaroC\\Sub]\n");
}

// The two names differ in their second byte, 0x84 against 0xa4. That is the same distance of 0x20
// as between ASCII cases, so folding byte by byte without checking for letters would merge them.
TEST(HiveNames, FoldOnlyAsciiLetters) {
    Hive hive;
    HiveKey& key = hive.CreateKey(kVistaro);
    key.SetValue("\xc3\x84", RegType::Dword, Bytes{1, 0, 0, 0});  // A-umlaut
    key.SetValue("\xc3\xa4", RegType::Dword, Bytes{2, 0, 0, 0});  // a-umlaut
    EXPECT_EQ(key.Values().size(), 2u);
}

// --- where new lines go, and what is kept ---

TEST(HiveLayout, NewValuesGoAfterTheLastValueAndCommentsStay) {
    const std::string file = std::string(kHeader) +
                             "; settings of camera type 0\n"
                             "\n[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                             "\"A\"=dword:00000001\n"
                             "; B follows\n"
                             "\"B\"=dword:00000002\n"
                             "\n; the other camera\n"
                             "[HKEY_CURRENT_USER\\Software\\VistaroC]\n";
    Hive hive = ParseOk(file);
    EXPECT_EQ(SerializeHive(hive), file);
    // Goes right behind "B", ahead of the blank line and the comment that introduces the next key.
    hive.CreateKey(kVistaro).SetValue("C", RegType::Dword, Bytes{3, 0, 0, 0});
    // A section with no values yet takes its first one directly below the key header.
    hive.CreateKey(std::string(kVistaro) + "C").SetValue("D", RegType::Dword, Bytes{4, 0, 0, 0});
    // Changed last but written first: an existing value keeps its line.
    hive.CreateKey(kVistaro).SetValue("A", RegType::Dword, Bytes{5, 0, 0, 0});
    EXPECT_EQ(SerializeHive(hive), std::string(kHeader) +
                                       "; settings of camera type 0\n"
                                       "\n[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                       "\"A\"=dword:00000005\n"
                                       "; B follows\n"
                                       "\"B\"=dword:00000002\n"
                                       "\"C\"=dword:00000003\n"
                                       "\n; the other camera\n"
                                       "[HKEY_CURRENT_USER\\Software\\VistaroC]\n"
                                       "\"D\"=dword:00000004\n");
}

// Values inserted before a section's closing comments, or erased before others, move the lines
// behind them: each name must still find its own value afterwards.
TEST(HiveLayout, NamesFindTheirValuesAfterLinesMoved) {
    const std::string file = std::string(kHeader) +
                             "\n[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                             "\"A\"=dword:00000001\n"
                             "; B follows\n"
                             "\"B\"=dword:00000002\n"
                             "\n; the end\n"
                             "\n[HKEY_CURRENT_USER\\Software\\VistaroC]\n";
    Hive hive = ParseOk(file);
    HiveKey& key = hive.CreateKey(kVistaro);
    key.SetValue("C", RegType::Dword, Bytes{3, 0, 0, 0});
    key.SetValue("D", RegType::Dword, Bytes{4, 0, 0, 0});
    // Removes the section's first value, under a different casing, so B, C and D all move up. The
    // three writes that follow must each hit their own value and not a neighbour or a new line.
    EXPECT_TRUE(key.DeleteValue("a"));
    EXPECT_EQ(key.FindValue("A"), nullptr);
    key.SetValue("b", RegType::Dword, Bytes{0x22, 0, 0, 0});
    key.SetValue("c", RegType::Dword, Bytes{0x33, 0, 0, 0});
    key.SetValue("d", RegType::Dword, Bytes{0x44, 0, 0, 0});
    // The same key named again in an imported file: new values go before its closing comments.
    HiveError error;
    // The import adds E, removes C, adds F and then sets E again as "e", so additions and a
    // removal alternate within one section and the last data for E has to win.
    ASSERT_TRUE(ImportHive(
        AsBytes(std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                       "\"E\"=dword:00000005\n\"C\"=-\n\"F\"=dword:00000006\n"
                                       "\"e\"=dword:00000055\n"),
        hive, error))
        << error.ToString();
    const HiveKey* read = hive.FindKey(kVistaro);
    ASSERT_NE(read, nullptr);
    for (const auto& [name, first] : {std::pair{"B", 0x22}, {"D", 0x44}, {"E", 0x55}, {"F", 6}}) {
        SCOPED_TRACE(name);
        const HiveValue* value = read->FindValue(name);
        ASSERT_NE(value, nullptr);
        // The values are all below 256, so the low byte, stored first, tells them apart.
        EXPECT_EQ(value->data[0], first);
    }
    EXPECT_EQ(read->FindValue("C"), nullptr);
    // The comment "; B follows" stays although the A above it is gone: deleting a value takes its
    // own line and leaves the comments around it.
    EXPECT_EQ(SerializeHive(hive), std::string(kHeader) +
                                       "\n[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                       "; B follows\n"
                                       "\"B\"=dword:00000022\n"
                                       "\"D\"=dword:00000044\n"
                                       "\"E\"=dword:00000055\n"
                                       "\"F\"=dword:00000006\n"
                                       "\n; the end\n"
                                       "\n[HKEY_CURRENT_USER\\Software\\VistaroC]\n");
}

TEST(HiveLayout, UnchangedValuesKeepTheirText) {
    // Not how we would write them, but nobody changed them.
    const std::string file = std::string(kHeader) +
                             "\n[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                             "\"A\" = DWORD:7B\n"
                             "\"B\"=hex:01,02,\\\n"
                             "      03\n";
    Hive hive = ParseOk(file);
    EXPECT_EQ(SerializeHive(hive), file);
    // The data is the same as before, yet setting it counts as a change: A's line takes our
    // spelling, while the untouched B keeps its six-space indent.
    hive.FindKey(kVistaro)->SetValue("A", RegType::Dword, Bytes{0x7b, 0, 0, 0});
    EXPECT_NE(SerializeHive(hive).find("\"A\"=dword:0000007b\n\"B\"=hex:01,02,\\\n      03\n"),
              std::string::npos);
}

// --- deletions ---

TEST(HiveDeletions, RemoveKeysWithTheirSubkeysAndNamedValues) {
    // Deletions apply in file order to what was read before them. The lower-case key deletion
    // takes Vistaro and its subkey Service, "c"=- removes "C", and deleting the absent "gone" is
    // not an error.
    const std::string file = std::string(kHeader) +
                             "\n[HKEY_CURRENT_USER\\Software\\Vistaro]\n\"A\"=dword:1\n"
                             "\n[HKEY_CURRENT_USER\\Software\\Vistaro\\Service]\n\"B\"=dword:2\n"
                             "\n[HKEY_CURRENT_USER\\Software\\VistaroC]\n\"C\"=dword:3\n"
                             "\"D\"=dword:4\n"
                             "\n[-hkey_current_user\\software\\vistaro]\n"
                             "\n[HKEY_CURRENT_USER\\Software\\VistaroC]\n\"c\"=-\n\"gone\"=-\n";
    const Hive hive = ParseOk(file);
    EXPECT_EQ(hive.FindKey(kVistaro), nullptr);
    EXPECT_EQ(hive.FindKey(std::string(kVistaro) + "\\Service"), nullptr);
    const HiveKey* other = hive.FindKey(std::string(kVistaro) + "C");  // a prefix, not a subkey
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->Values().size(), 1u);
    EXPECT_EQ(other->Values()[0]->name, "D");
}

TEST(HiveDeletions, ImportAppliesAFileToAHiveOrLeavesItAlone) {
    Hive hive = ParseOk(std::string(kHeader) +
                        "\n[HKEY_CURRENT_USER\\Software\\Vistaro]\n\"A\"=dword:1\n\"B\"=dword:2\n"
                        "\n[HKEY_CURRENT_USER\\Software\\Old]\n");
    const std::string before = SerializeHive(hive);

    HiveError error;
    const std::string broken = std::string(kHeader) + "\n[-HKEY_CURRENT_USER\\Software\\Old]\n" +
                               "[HKEY_CURRENT_USER\\Software\\Vistaro]\n\"A\"=bogus\n";
    EXPECT_FALSE(ImportHive(AsBytes(broken), hive, error));
    EXPECT_EQ(error.line, 5u);
    EXPECT_EQ(SerializeHive(hive), before);

    const std::string patch = std::string(kHeader) + "\n[-HKEY_CURRENT_USER\\Software\\Old]\n" +
                              "\n[HKEY_CURRENT_USER\\Software\\Vistaro]\n\"a\"=-\n" +
                              "\"C\"=dword:00000003\n\"B\"=dword:00000009\n";
    ASSERT_TRUE(ImportHive(AsBytes(patch), hive, error)) << error.ToString();
    // B keeps its place with new data, and C follows it. The last blank line is the one that stood
    // before the deleted Old section; it belongs to the section above and so remains.
    EXPECT_EQ(SerializeHive(hive), std::string(kHeader) +
                                       "\n[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                       "\"B\"=dword:00000009\n"
                                       "\"C\"=dword:00000003\n"
                                       "\n");
}

}  // namespace
}  // namespace vistaro
