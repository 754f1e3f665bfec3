// vistaro-settings as a user runs it: the built program, on a hive in a temporary folder on
// POSIX, and on the registry's own keys on Windows (Wine's registry in the build's private
// prefix; the station's keys are saved before each test, removed for it and put back after).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry_support.h"
#include "settings/password_hash.h"
#include "settings/registry_hive.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#ifdef _WIN32
#include <windows.h>

#include "platform/win32/win_registry.h"
#include "vistaro-settings/settings_import.h"
#else
#include "platform/posix/hive_file_registry.h"
#include "platform/posix/station_socket.h"
#endif

namespace vistaro {
namespace {

namespace fs = std::filesystem;
using test::U8Path;
using ::testing::HasSubstr;
using ::testing::StartsWith;

#ifdef _WIN32
// On Windows nothing is translated: the defaults name C:\ itself.
constexpr const char* kJpgType0 = "C:\\Vistaro.JPG";
constexpr const char* kJpgType1 = "C:\\Tarrow USB.JPG";
constexpr const char* kPictures = "C:\\";
#else
// On POSIX these follow from the XDG_PICTURES_DIR that Tool() hands to the program, so the
// expected defaults don't depend on the home folder of whoever runs the tests.
constexpr const char* kJpgType0 = "/home/op/Pictures/Vistaro.JPG";
constexpr const char* kJpgType1 = "/home/op/Pictures/Tarrow USB.JPG";
constexpr const char* kPictures = "/home/op/Pictures/";
#endif

fs::path ToolPath() { return test::BuiltProgram("tools", "vistaro-settings"); }

// Binary mode keeps the byte order mark and CRs that ExportAsHiveText checks. A file that can't be
// opened reads as an empty string, so on POSIX Stored() is "" until something has been stored.
std::string ReadFile(const std::string& path) {
    std::ifstream in(U8Path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The stream is a temporary that closes at the end of the statement,
// so a program started next finds the whole text on disk.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(U8Path(path), std::ios::binary) << text;
}

// A final newline adds no empty last element, so the size of the result is the number of lines
// printed and can be compared with the number of settings.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An export as the hive file's text (UTF-8, LF): on Windows the tool writes regedit's form,
// UTF-16LE after a byte order mark with CRLF line ends, which is checked on the way.
std::string ExportAsHiveText(const std::string& exported) {
#ifdef _WIN32
    if (exported.size() < 2 || exported.compare(0, 2, "\xff\xfe") != 0) {
        ADD_FAILURE() << "no UTF-16LE byte order mark";
        return exported;
    }
    const std::string_view wide = std::string_view(exported).substr(2);
    const std::string text =
        Utf16LeToUtf8({reinterpret_cast<const std::uint8_t*>(wide.data()), wide.size()});
    std::string lf;
    // The CR before a line feed was already appended one step earlier, so it is taken off again
    // here: "a\r\n" grows to "a\r", shrinks to "a" and ends as "a\n". A CR elsewhere stays in the
    // result and shows up when the text is compared with Stored().
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a line end without CR at " << i;
            if (!lf.empty() && lf.back() == '\r') lf.pop_back();
        }
        lf += text[i];
    }
    return lf;
#else
    return exported;
#endif
}

// Gives each test an empty store and a way to run the tool on it. On POSIX the store is a hive
// file in the test's own temporary folder; on Windows it is the real station keys, which SetUp
// saves and clears and TearDown puts back. Tests change settings through Tool() and look at the
// outcome through Stored() and AnythingStored(), so the same expectations hold on both platforms.
class SettingsTool : public testing::Test {
protected:
    // A failed ASSERT here skips the test body, but gtest still calls TearDown, which therefore
    // has to cope with a setup that stopped halfway.
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        ASSERT_TRUE(fs::exists(ToolPath())) << ToolPath() << ": build the vistaro-settings target";
#ifdef _WIN32
        // The snapshot goes into a local first and reaches saved_ once the read has succeeded. If
        // the read fails, saved_ stays empty and the user's keys are neither cleared here nor
        // touched in TearDown.
        Hive saved;
        ASSERT_EQ(tool::ReadStationKeys(registry_, saved), RegStatus::Ok);
        saved_ = std::move(saved);
        ClearStationKeys();
#endif
    }
    void TearDown() override {
#ifdef _WIN32
        // The keys are cleared first because the difference from an empty hive to the saved one
        // holds just the saved content; values a test had added would otherwise survive the
        // restore.
        if (saved_) {
            ClearStationKeys();
            EXPECT_EQ(tool::ApplyImport(tool::DiffHives(Hive(), *saved_), registry_),
                      RegStatus::Ok);
        }
#endif
    }

    // Runs the tool on this test's settings with `args`, feeding `input`.
    test::ProgramRun Tool(std::vector<std::string> args, const std::string& input = "",
                          test::RunOptions options = {}) {
#ifndef _WIN32
        // The option goes in front of the command, so a test's arguments read as a user would type
        // them after it. The empty argument list in PathAndUsage therefore runs as `--registry
        // <hive>` with no command.
        args.insert(args.begin(), {"--registry", hive_});
        options.environment.emplace_back("XDG_PICTURES_DIR", "/home/op/Pictures");
#endif
        // Replaces any input already set in `options`; what the program reads on standard input
        // comes from the `input` parameter.
        options.input = input;
        return test::RunProgram(ToolPath(), args, options);
    }
    // Returns the full path, ready to pass to the tool. Using the same name again in one test
    // overwrites the earlier file, which the loops over bad inputs rely on.
    std::string File(const std::string& name, const std::string& text) {
        WriteFile(dir_.path() + "/" + name, text);
        return dir_.path() + "/" + name;
    }

    // The settings as the hive file's text: the file itself on POSIX, the station's keys read
    // from the registry and written in that form on Windows.
    std::string Stored() {
#ifdef _WIN32
        // Read afresh on each call, so a copy taken before a command can be compared with the
        // state after it.
        Hive hive;
        EXPECT_EQ(tool::ReadStationKeys(registry_, hive), RegStatus::Ok);
        return SerializeHive(hive);
#else
        return ReadFile(hive_);
#endif
    }
    // False while the tool has stored nothing at all.
    bool AnythingStored() {
#ifdef _WIN32
        Hive hive;
        EXPECT_EQ(tool::ReadStationKeys(registry_, hive), RegStatus::Ok);
        return !hive.Keys().empty();
#else
        return fs::exists(hive_);
#endif
    }

    // Has to stay declared above hive_, whose initializer uses the folder's path; members are
    // initialized in order of declaration.
    test::TempDir dir_{"vistaro-tool"};
    // Just a name at first: the file isn't created here, so each test starts with a missing hive,
    // and its later existence is what AnythingStored() reports.
    std::string hive_ = dir_.path() + "/registry.reg";
#ifdef _WIN32
    // Counts on DeleteKey answering Ok for a key that isn't there: after a test that stored
    // nothing, TearDown clears keys that SetUp had already removed.
    void ClearStationKeys() {
        for (const std::string_view key : tool::StationKeys()) {
            EXPECT_EQ(registry_.DeleteKey(*tool::PortPath(key)), RegStatus::Ok);
        }
    }
    WinRegistry registry_{HKEY_CURRENT_USER};
    // Holds a value once the station's keys have been read completely; TearDown takes that as its
    // permission to delete and restore.
    std::optional<Hive> saved_;
#endif
};

constexpr const char* kHeader = "Windows Registry Editor Version 5.00\n\n";

TEST_F(SettingsTool, ShowsTheDefaultsOfAMissingHiveAndCreatesNothing) {
    const test::ProgramRun run = Tool({"show"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // An ASSERT, because the checks below index up to lines[58] and would read past the end of a
    // shorter output.
    ASSERT_EQ(lines.size(), 59u);
    EXPECT_EQ(lines[0], "JPG File Name = \"" + std::string(kJpgType0) + "\" (default)");
    EXPECT_EQ(lines[1], "Path = \"" + std::string(kPictures) + "\" (default)");
    EXPECT_EQ(lines[2], "PassWord = (none) (default)");
    EXPECT_EQ(lines[12], "DefaultAperature = 7 (default)");
    // Names are expected exactly as `show` prints them, prefix and spelling included, in the fixed
    // order of the settings.
    EXPECT_EQ(lines[36], "m_PanReverse = 0 (default)");
    EXPECT_EQ(lines[58], "CropHeight = 635 (default)");
    EXPECT_FALSE(AnythingStored());

    // Without an argument `show` gave camera type 0; type 1 has its own defaults, seen here in the
    // picture name and in a crop width of 468.
    const test::ProgramRun type1 = Tool({"show", "1"});
    ASSERT_EQ(type1.status, 0) << type1.err;
    EXPECT_EQ(Lines(type1.out)[0], "JPG File Name = \"" + std::string(kJpgType1) + "\" (default)");
    EXPECT_EQ(Lines(type1.out)[57], "CropWidth = 468 (default)");
    EXPECT_FALSE(AnythingStored());
}

TEST_F(SettingsTool, ImportThenShowAsTheStationWouldLoadWithoutWritingAnything) {
    // Each value exercises one step of loading: text escapes, a clear password, a negative number,
    // a large one, and numbers that don't fit their setting. In the file the path reads D:\\Fotos
    // \"neu\", which stands for D:\Fotos "neu".
    const std::string import = File("in.reg", std::string(kHeader) +
                                                  "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                                  "\"Brightness\"=dword:00000096\n"
                                                  "\"Path\"=\"D:\\\\Fotos \\\"neu\\\"\"\n"
                                                  "\"PassWord\"=\"geheim\"\n"
                                                  "\"Top\"=dword:fffffffb\n"
                                                  "\"Left\"=dword:00001388\n"
                                                  "\"Red Lock Gain\"=dword:000001ff\n"
                                                  "\"RedLiveCorrection\"=dword:000000fe\n"
                                                  "\"Aperature\"=dword:00000010\n");
    const test::ProgramRun imported = Tool({"import", import});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_THAT(imported.out, HasSubstr("values set: 8"));

    // The clear password of an older station arrives as its hash.
    const std::string stored = Stored();
    // The clear text must be nowhere in the store, not merely absent from the PassWord value.
    EXPECT_EQ(stored.find("geheim"), std::string::npos);
    EXPECT_THAT(stored, HasSubstr("\"PassWord\"=\"$argon2id$"));

    const test::ProgramRun run = Tool({"show", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 59u);
    // `show` prints the text as it is, without putting the escapes back. The missing "(default)"
    // mark tells that the value comes from the store.
    EXPECT_EQ(lines[1], "Path = \"D:\\Fotos \"neu\"\"");
    EXPECT_EQ(lines[2], "PassWord = (set)");
    // The stored fffffffb is -5 when read as a signed 32-bit number, which is below the bound.
    EXPECT_EQ(lines[16], "Top = 2");      // lower bound applied
    EXPECT_EQ(lines[17], "Left = 5000");  // no screen, no upper bound
    EXPECT_EQ(lines[26], "Brightness = 150");
    // The stored 0x10 is 16, but 7 is shown. That equals the default of type 0, yet the line has
    // no "(default)" mark because a value is stored.
    EXPECT_EQ(lines[28], "Aperature = 7");
    // The stored 0x1ff is 511, more than a byte holds, and comes out as 255.
    EXPECT_EQ(lines[43], "Red Lock Gain = 255");
    // The stored 0xfe is read as a signed byte: 254 - 256 = -2.
    EXPECT_EQ(lines[48], "RedLiveCorrection = -2");
    EXPECT_EQ(lines[3], "Zoom Position = 0 (default)");
    // Nothing written back: the settings are as the import left them.
    EXPECT_EQ(Stored(), stored);
}

TEST_F(SettingsTool, ExportReimportsWithoutChangesFromFoldersOfAnyName) {
    // Fills just the key of camera type 1, so the round trip also covers a station whose type 0
    // key doesn't exist.
    ASSERT_EQ(Tool({"import", File("in.reg", std::string(kHeader) +
                                                 "[HKEY_CURRENT_USER\\Software\\VistaroC]\n"
                                                 "\"CropWidth\"=dword:000001e0\n")})
                  .status,
              0);
    // Folders whose names pass through no 8-bit code page.
    for (const std::string folder :
         {"\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe \xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0",
          "\xe5\x86\x99\xe7\x9c\x9f"}) {
        SCOPED_TRACE(folder);
        const std::string out = dir_.path() + "/" + folder + "/out.reg";
        // The folder is made by the test beforehand, so the export has to deal with its name and
        // not with a missing folder.
        fs::create_directories(U8Path(dir_.path() + "/" + folder));
        const test::ProgramRun exported = Tool({"export", out});
        ASSERT_EQ(exported.status, 0) << exported.err;
        // On POSIX this compares the bytes as written; on Windows the UTF-16 form is first brought
        // back to the hive's text.
        EXPECT_EQ(ExportAsHiveText(ReadFile(out)), Stored());

        const std::string before = Stored();
        const test::ProgramRun again = Tool({"import", out});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_THAT(again.out, HasSubstr("nothing to change"));
        EXPECT_EQ(Stored(), before);
    }
    // The name "-" sends the export to standard output in the same form as to a file, so the same
    // conversion applies.
    const test::ProgramRun stdoutExport = Tool({"export", "-"});
    EXPECT_EQ(ExportAsHiveText(stdoutExport.out), Stored());
}

// An import is all or nothing. Three of the four bad files also hold a line that would be
// acceptable by itself, a new Contrast or a deletion of Brightness, so a tool that applied lines
// as it read them would change the store and fail the comparison with `before`.
TEST_F(SettingsTool, AFailedImportLeavesTheHiveAsItWas) {
    ASSERT_EQ(Tool({"import", File("good.reg", std::string(kHeader) +
                                                   "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                                   "\"Brightness\"=dword:00000096\n")})
                  .status,
              0);
    const std::string before = Stored();
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"unparsable",
         std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                "\"Contrast\"=dword:00000040\n"
                                "\"Brightness\"=dword:xyz\n",
         "line 5"},
        {"no header", "[HKEY_CURRENT_USER\\Software\\Vistaro]\n", "line 1"},
        {"unknown key",
         std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                "\"Contrast\"=dword:00000040\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarrow]\n"
                                "\"Driver\"=dword:00000001\n",
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarrow"},
        {"deletion beside an unknown key",
         std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                "\"Brightness\"=-\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarrow]\n"
                                "\"Driver\"=dword:00000001\n",
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarrow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ProgramRun run = Tool({"import", File("bad.reg", c.text)});
        // 65 stands for input that was read but can't be accepted; a file that can't be opened
        // gives 66 below, and wrong usage gives 64 in PathAndUsage.
        EXPECT_EQ(run.status, 65);
        EXPECT_THAT(run.err, HasSubstr("bad.reg"));
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_THAT(run.err, HasSubstr("nothing imported"));
        EXPECT_EQ(Stored(), before);
    }
    const test::ProgramRun missing = Tool({"import", dir_.path() + "/nowhere.reg"});
    EXPECT_EQ(missing.status, 66);
    EXPECT_THAT(missing.err, HasSubstr("nowhere.reg"));
    EXPECT_EQ(Stored(), before);
}

TEST_F(SettingsTool, ImportAppliesDeletionsOfValuesAndKeys) {
    // Contrast differs between the two keys, 0x40 and 0x41, so the last check can tell which of
    // them survived.
    ASSERT_EQ(Tool({"import", File("first.reg", std::string(kHeader) +
                                                    "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                                    "\"Brightness\"=dword:00000096\n"
                                                    "\"Contrast\"=dword:00000040\n"
                                                    "[HKEY_CURRENT_USER\\Software\\VistaroC]\n"
                                                    "\"Contrast\"=dword:00000041\n")})
                  .status,
              0);
    // In this format a value set to "-" is deleted, and a key with "-" after its opening bracket
    // is deleted whole.
    const test::ProgramRun run =
        Tool({"import", File("delete.reg", std::string(kHeader) +
                                               "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                               "\"Brightness\"=-\n"
                                               "[-HKEY_CURRENT_USER\\Software\\VistaroC]\n")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The Contrast that goes away with VistaroC isn't counted as a deleted value: one value and
    // one key are reported.
    EXPECT_THAT(run.out, HasSubstr("values deleted: 1, keys deleted: 1"));
    const std::string hive = Stored();
    EXPECT_EQ(hive.find("Brightness"), std::string::npos) << hive;
    EXPECT_EQ(hive.find("VistaroC"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"Contrast\"=dword:00000040"), std::string::npos) << hive;
}

TEST_F(SettingsTool, PasswordSetFromStandardInputAndClear) {
    // A long password, verified in full below, so one that was cut short on the way in would not
    // match.
    const std::string typed(254, 'k');
    const test::ProgramRun set = Tool({"password", "set", "--stdin"}, typed + "\n");
    ASSERT_EQ(set.status, 0) << set.err;
    // The line ends in CRLF here and in LF above. That "other" verifies below shows that neither
    // line end becomes part of the password.
    const test::ProgramRun set1 =
        Tool({"password", "set", "--camera", "1", "--stdin"}, "other\r\n");
    ASSERT_EQ(set1.status, 0) << set1.err;

    // Finds a key's section and returns the raw text of the first PassWord after it, or an empty
    // string if either is missing. The closing bracket in the search keeps "Vistaro" from matching
    // "VistaroC". The search doesn't stop at the next key, so it suits this test, where both keys
    // hold a password whenever it is called.
    const auto storedHash = [&](const std::string& key) {
        const std::string text = Stored();
        const std::size_t section = text.find("[HKEY_CURRENT_USER\\Software\\" + key + "]");
        const std::size_t at = text.find("\"PassWord\"=\"", section);
        if (section == std::string::npos || at == std::string::npos) return std::string();
        // 12 is the length of "PassWord"=" with its three quotes and the equals sign, so `start`
        // is the first character of the value.
        const std::size_t start = at + 12;
        return text.substr(start, text.find('"', start) - start);
    };
    EXPECT_TRUE(VerifyPassword(storedHash("Vistaro"), typed));
    EXPECT_TRUE(VerifyPassword(storedHash("VistaroC"), "other"));
    EXPECT_EQ(Stored().find(typed), std::string::npos);
    // The newline right after "(set)" rules out a "(default)" mark.
    EXPECT_THAT(Tool({"show"}).out, HasSubstr("PassWord = (set)\n"));

    const test::ProgramRun cleared = Tool({"password", "clear"});
    ASSERT_EQ(cleared.status, 0) << cleared.err;
    // Clearing stores the word None instead of removing the value, and without --camera it touches
    // type 0 alone; the password of type 1 still verifies.
    EXPECT_EQ(storedHash("Vistaro"), "None");
    EXPECT_TRUE(VerifyPassword(storedHash("VistaroC"), "other"));

    // An empty line isn't taken as a wish for no password. It is refused with a pointer to
    // `password clear`, and the stored None stays.
    const test::ProgramRun empty = Tool({"password", "set", "--stdin"}, "\n");
    EXPECT_EQ(empty.status, 65);
    EXPECT_THAT(empty.err, HasSubstr("password clear"));
    EXPECT_EQ(storedHash("Vistaro"), "None");
}

TEST_F(SettingsTool, PathAndUsage) {
    const test::ProgramRun path = Tool({"path"});
    EXPECT_EQ(path.status, 0);
#ifdef _WIN32
    EXPECT_EQ(path.out, "HKEY_CURRENT_USER\\Software\\Vistaro\n");
#else
    EXPECT_EQ(path.out, hive_ + "\n");
#endif

    const test::ProgramRun help = Tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, StartsWith("usage: vistaro-settings"));

    // Each entry breaks the usage in its own way: no command, an unknown one, a camera type other
    // than 0 and 1, a missing or surplus argument, or an option that the command doesn't take. All
    // must end in status 64 with the usage text on standard error.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"frobnicate"},
        {"show", "2"},
        {"show", "0", "1"},
        {"export"},
        {"path", "extra"},
        {"password"},
        {"password", "set", "--camera", "2", "--stdin"},
        {"show", "--camera", "1"},
        {"password", "clear", "--stdin"},
        {"--bogus", "show"},
        {"import", "a", "b"}};
    for (const std::vector<std::string>& args : wrong) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const test::ProgramRun run = Tool(args);
        EXPECT_EQ(run.status, 64);
        EXPECT_THAT(run.err, HasSubstr("usage:"));
    }
    // Asking on a terminal needs one.
    EXPECT_EQ(Tool({"password", "set"}).status, 64);
    // Covers the whole test: neither `path`, the help, nor any refused command may leave something
    // in the store.
    EXPECT_FALSE(AnythingStored());
}

#ifdef _WIN32

// The registry's own tools, as Wine (or Windows) provides them: reg.exe in the system folder,
// regedit.exe in the Windows folder.
fs::path SystemProgram(const char* name) {
    // On success the returned length leaves out the terminating NUL, so it is the exact length of
    // the string built from the buffer.
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    return fs::path(std::wstring(folder, length)) / name;
}
fs::path Regedit() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH);
    return fs::path(std::wstring(folder, length)) / "regedit.exe";
}

TEST_F(SettingsTool, TheExportIsWhatRegQuerySeesAndWhatRegeditImports) {
    // The Operator value has a letter outside ASCII. It isn't looked for by name below but is part
    // of Stored(), so the comparison after regedit's import fails if it gets damaged.
    ASSERT_EQ(Tool({"import", File("in.reg", std::string(kHeader) +
                                                 "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                                 "\"Brightness\"=dword:00000096\n"
                                                 "\"Path\"=\"D:\\\\Fotos\\\\\"\n"
                                                 "\"Operator\"=\"Zo\xc3\xab\"\n"
                                                 "[HKEY_CURRENT_USER\\Software\\VistaroC]\n"
                                                 "\"CropWidth\"=dword:000001e0\n")})
                  .status,
              0);
    const std::string exported = dir_.path() + "/\xe5\x86\x99\xe7\x9c\x9f.reg";  // 写真.reg
    ASSERT_EQ(Tool({"export", exported}).status, 0);
    const std::string bytes = ReadFile(exported);
    EXPECT_THAT(ExportAsHiveText(bytes), StartsWith(kHeader));
    const std::string before = Stored();

    // Wine's reg.exe reads the same values (its output goes through the console's code page,
    // so the values checked here are ASCII).
    const test::ProgramRun query =
        test::RunProgram(SystemProgram("reg.exe"), {"query", "HKCU\\Software\\Vistaro"});
    ASSERT_EQ(query.status, 0) << query.err;
    EXPECT_THAT(query.out, HasSubstr("Brightness    REG_DWORD    0x96"));
    // Single backslashes here: the doubling belongs to the file format, not to the stored value.
    EXPECT_THAT(query.out, HasSubstr("Path    REG_SZ    D:\\Fotos\\"));
    const test::ProgramRun queryC =
        test::RunProgram(SystemProgram("reg.exe"), {"query", "HKCU\\Software\\VistaroC"});
    EXPECT_THAT(queryC.out, HasSubstr("CropWidth    REG_DWORD    0x1e0"));

    // regedit takes the export back as it is, after the keys are gone.
    for (const std::string_view key : tool::StationKeys()) {
        ASSERT_EQ(registry_.DeleteKey(*tool::PortPath(key)), RegStatus::Ok);
    }
    // Without this the comparison below could pass on keys that had been left in place instead of
    // on what regedit imported.
    ASSERT_FALSE(AnythingStored());
    // /s imports without asking; a confirmation dialog would leave the test waiting.
    const test::ProgramRun regedit = test::RunProgram(Regedit(), {"/s", exported});
    ASSERT_EQ(regedit.status, 0) << regedit.err;
    EXPECT_EQ(Stored(), before);

    // And an export that regedit wrote imports into nothing new.
    const std::string own = dir_.path() + "/\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe.reg";  // Фото.reg
    ASSERT_EQ(
        test::RunProgram(Regedit(), {"/e", own, "HKEY_CURRENT_USER\\Software\\Vistaro"}).status, 0);
    // regedit exported the Vistaro key alone, so the file says nothing about VistaroC, which still
    // exists. "Nothing to change" therefore also shows that an import leaves alone what its file
    // doesn't mention.
    const test::ProgramRun again = Tool({"import", own});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_THAT(again.out, HasSubstr("nothing to change"));
}

TEST_F(SettingsTool, AHiveFileHasNoMeaningOnWindows) {
    // Spelled out here because on Windows Tool() doesn't add the option itself.
    const test::ProgramRun option = Tool({"--registry", dir_.path() + "/hive.reg", "show"});
    EXPECT_EQ(option.status, 64);
    EXPECT_THAT(option.err, HasSubstr("--registry has no meaning here"));

    test::RunOptions environment;
    environment.environment.emplace_back("VISTARO_REGISTRY", dir_.path() + "/hive.reg");
    const test::ProgramRun variable = Tool({"path"}, "", environment);
    EXPECT_EQ(variable.status, 64);
    EXPECT_THAT(variable.err, HasSubstr("VISTARO_REGISTRY has no meaning here"));
    EXPECT_FALSE(fs::exists(U8Path(dir_.path() + "/hive.reg")));
}

// A running station is its top-level window captioned "Vistaro".
TEST_F(SettingsTool, APasswordChangeSaysWhenAStationIsRunning) {
    // With no station running, standard error must be empty, so the message expected later can be
    // put down to the window.
    const test::ProgramRun alone = Tool({"password", "set", "--stdin"}, "secret\n");
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.err, "");

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VistaroToolTestStation";
    ASSERT_NE(::RegisterClassW(&windowClass), 0);
    // The test process plays the station. The class name is its own; the caption is what makes the
    // window count as one. It is created without WS_VISIBLE and isn't shown afterwards, so the
    // tool has to notice a hidden window too.
    const HWND station =
        ::CreateWindowExW(0, windowClass.lpszClassName, L"Vistaro", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                          100, nullptr, nullptr, windowClass.hInstance, nullptr);
    // GTEST_SKIP returns from the test at once, so the class is unregistered before it.
    if (station == nullptr) {
        ::UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
        // Wine makes windows only with a display; the portable suites run without one.
        GTEST_SKIP() << "no window can be made here (Wine without a display)";
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"password", "set", "--stdin"},
          std::vector<std::string>{"password", "clear"}}) {
        const test::ProgramRun changed = Tool(args, "other\n");
        ASSERT_EQ(changed.status, 0) << changed.err;
        // The change itself goes through with status 0; the running station is a remark on
        // standard error, not a reason to refuse.
        EXPECT_THAT(changed.err, HasSubstr("a station is running; it keeps the password it "
                                           "loaded until it is started again"));
    }
    ::DestroyWindow(station);
    ::UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}

#else  // POSIX: the hive file and the station socket

TEST_F(SettingsTool, ShowRefusesADamagedHiveAndLeavesItInPlace) {
    // Written straight to the hive path, because an import would refuse such text.
    WriteFile(hive_, "not a hive\n");
    const test::ProgramRun run = Tool({"show"});
    EXPECT_EQ(run.status, 65);
    EXPECT_THAT(run.err, HasSubstr(hive_ + ": line 1"));
    EXPECT_EQ(ReadFile(hive_), "not a hive\n");
}

// One limit for the station's read and the tool's import: a hive of exactly kMaxHiveBytes is
// imported and read, one byte more is refused at import and moved aside by the station.
TEST_F(SettingsTool, TheHiveGrowsNoLargerThanTheStationReads) {
    // A file in the hive's own form, which an import into no hive stores byte for byte.
    const auto hiveOf = [](std::size_t size) {
        // The head is 92 bytes and the tail 6, so size - 98 filler characters make the file
        // exactly `size` bytes long; `size` must be at least 98. The .JPG is among those 98 bytes
        // but belongs to the value, which is why the expected value size below adds 5 again: four
        // characters and the NUL.
        const std::string head =
            std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\Vistaro]\n\"JPG File Name\"=\"";
        const std::string tail = ".JPG\"\n";
        return head + std::string(size - head.size() - tail.size(), 'x') + tail;
    };
    // Opens the hive in this process with the station's own registry class and returns the size in
    // bytes of the JPG File Name value, 0 if there is none. The empty buffer asks for the size
    // without fetching the data. This isn't a harmless look: opening a hive that is too large
    // moves the file aside. `complaints` is emptied first, so it holds the messages of one call.
    const auto stationReads = [&](const std::string& path, std::string& complaints) {
        complaints.clear();
        HiveFileOptions options;
        options.error_sink = [&](std::string_view message) { complaints += message; };
        HiveFileRegistry station(path, options);
        RegKey key = kNoRegKey;
        EXPECT_EQ(station.CreateKey("Software\\Vistaro", key), RegStatus::Ok);
        return station.QueryValue(key, "JPG File Name", {}).size;
    };

    const std::string largest = hiveOf(kMaxHiveBytes);
    const test::ProgramRun accepted = Tool({"import", File("largest.reg", largest)});
    ASSERT_EQ(accepted.status, 0) << accepted.err;
    // Compared with == inside ASSERT_TRUE, so a mismatch doesn't print two texts of 16 MiB each.
    ASSERT_TRUE(Stored() == largest);
    std::string complaints;
    // All of it: the file but its 98 bytes of header, key and quotes, and the value's NUL.
    EXPECT_EQ(stationReads(hive_, complaints), kMaxHiveBytes - 98 + 5);
    EXPECT_EQ(complaints, "");

    // Growing it by a byte, or by a second value, is refused and leaves the hive as it was.
    const std::string value = "\"Path\"=\"" + std::string(9u << 20, 'p') + "\"\n";
    // The first file replaces the stored value with one that is a byte longer. The second is about
    // 9 MiB, well within the limit by itself, and is refused because the existing 16 MiB plus its
    // Path would exceed it: the limit applies to the resulting hive, not to the imported file.
    for (const std::string& text :
         {hiveOf(kMaxHiveBytes + 1),
          std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\Vistaro]\n" + value}) {
        const test::ProgramRun refused = Tool({"import", File("larger.reg", text)});
        EXPECT_EQ(refused.status, 65);
        EXPECT_THAT(refused.err, HasSubstr("larger.reg: the settings would grow to "));
        EXPECT_THAT(refused.err, HasSubstr("more than the 16 MiB (16777216 bytes) the station "
                                           "reads; nothing imported"));
        EXPECT_TRUE(Stored() == largest);
    }

    // A larger hive put there otherwise: show says what the station does with it, and does it
    // not itself; the station then moves it aside.
    const std::string larger = hiveOf(kMaxHiveBytes + 1);
    // Bypasses the tool, whose import would refuse this size.
    WriteFile(hive_, larger);
    const test::ProgramRun show = Tool({"show"});
    EXPECT_EQ(show.status, 65);
    EXPECT_EQ(show.out, "");
    EXPECT_THAT(show.err, HasSubstr(hive_ + ": larger than 16 MiB (the station will move this "
                                            "file aside unread and start from its defaults)"));
    // Has to be checked before the next stationReads call, which moves the file away.
    EXPECT_TRUE(ReadFile(hive_) == larger);
    EXPECT_EQ(stationReads(hive_, complaints), 0u);
    EXPECT_THAT(complaints, HasSubstr("(larger than 16 MiB); moved it to " + hive_ + ".damaged-"));
    std::vector<std::string> aside;
    // The end of the new name isn't known in advance, so the folder is searched by prefix. Exactly
    // one file must turn up, holding every byte of the hive that was set aside.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.path())) {
        if (entry.path().filename().string().starts_with("registry.reg.damaged-")) {
            aside.push_back(ReadFile(entry.path().string()));
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0] == larger);
}

TEST_F(SettingsTool, APasswordChangeSaysWhenAStationIsRunning) {
    const std::string run = dir_.path() + "/run";
    fs::create_directories(run);
    // Sets the mode to owner-only explicitly; create_directories would leave it to the process's
    // umask.
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    const std::string socket = run + "/station.sock";
    test::RunOptions environment;
    // Points the tool at a socket in this test's folder, so a station really running on the
    // machine can't influence the result.
    environment.environment.emplace_back("VISTARO_SOCKET", socket);

    const test::ProgramRun alone = Tool({"password", "set", "--stdin"}, "secret\n", environment);
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.err, "");

    // From here on the test process itself listens as the station would. `station` stays in scope
    // to the end of the test, past both password commands.
    const ListenResult station = StationSocket::Listen(socket);
    ASSERT_EQ(station.status, ListenStatus::Ok) << station.error;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"password", "set", "--stdin"},
          std::vector<std::string>{"password", "clear"}}) {
        const test::ProgramRun changed = Tool(args, "other\n", environment);
        ASSERT_EQ(changed.status, 0) << changed.err;
        // The message is conditional because an answering socket tells that a station runs, not
        // which hive it has loaded; hence both paths are named.
        EXPECT_THAT(changed.err,
                    HasSubstr("a station is running (" + socket + "); if it uses " + hive_ +
                              ", it keeps the password it loaded until it is started again"));
    }
}

// Doesn't use the fixture, because its Tool() adds --registry on POSIX, and the variable is to be
// seen working without the option. `path` just prints the location, so no hive has to exist there.
TEST(SettingsToolEnvironment, TheHiveComesFromVistaroRegistryWithoutTheOption) {
    test::RunOptions options;
    options.environment.emplace_back("VISTARO_REGISTRY", "/srv/station/hive.reg");
    const test::ProgramRun run = test::RunProgram(ToolPath(), {"path"}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "/srv/station/hive.reg\n");
}

#endif  // _WIN32

}  // namespace
}  // namespace vistaro
