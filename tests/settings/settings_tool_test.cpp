// vistaro-settings as a user runs it: the built program on a hive in a temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/station_socket.h"
#include "settings/password_hash.h"

namespace vistaro {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string ToolPath() {
    const char* dir = std::getenv("VISTARO_BINARY_DIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : VISTARO_BINARY_DIR) +
           "/tools/vistaro-settings";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

class SettingsTool : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vistaro-tool-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        hive_ = dir_ + "/registry.reg";
        ASSERT_TRUE(fs::exists(ToolPath())) << ToolPath() << ": build the vistaro-settings target";
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }

    // Runs the tool on this test's hive with `args` (shell words), feeding `input`; `env` is
    // put before the command ("NAME='value' ").
    ToolRun Tool(const std::string& args, const std::string& input = "",
                 const std::string& env = "") {
        WriteFile(dir_ + "/stdin", input);
        const std::string command = env + "XDG_PICTURES_DIR=/home/op/Pictures '" + ToolPath() +
                                    "' --registry '" + hive_ + "' " + args + " <'" + dir_ +
                                    "/stdin' >'" + dir_ + "/stdout' 2>'" + dir_ + "/stderr'";
        const int raw = std::system(command.c_str());
        ToolRun run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadFile(dir_ + "/stdout");
        run.err = ReadFile(dir_ + "/stderr");
        return run;
    }
    std::string File(const std::string& name, const std::string& text) {
        WriteFile(dir_ + "/" + name, text);
        return "'" + dir_ + "/" + name + "'";
    }

    std::string dir_;
    std::string hive_;
};

constexpr const char* kHeader = "Windows Registry Editor Version 5.00\n\n";

TEST_F(SettingsTool, ShowsTheDefaultsOfAMissingHiveAndCreatesNothing) {
    const ToolRun run = Tool("show");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 59u);
    EXPECT_EQ(lines[0], "JPG File Name = \"/home/op/Pictures/Vistaro.JPG\" (default)");
    EXPECT_EQ(lines[1], "Path = \"/home/op/Pictures/\" (default)");
    EXPECT_EQ(lines[2], "PassWord = (none) (default)");
    EXPECT_EQ(lines[12], "DefaultAperature = 7 (default)");
    EXPECT_EQ(lines[36], "m_PanReverse = 0 (default)");
    EXPECT_EQ(lines[58], "CropHeight = 635 (default)");
    EXPECT_FALSE(fs::exists(hive_));

    const ToolRun type1 = Tool("show 1");
    ASSERT_EQ(type1.status, 0) << type1.err;
    EXPECT_EQ(Lines(type1.out)[0],
              "JPG File Name = \"/home/op/Pictures/Tarrow USB.JPG\" (default)");
    EXPECT_EQ(Lines(type1.out)[57], "CropWidth = 468 (default)");
}

TEST_F(SettingsTool, ImportThenShowAsTheStationWouldLoadWithoutWritingAnything) {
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
    const ToolRun imported = Tool("import " + import);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_THAT(imported.out, HasSubstr("values set: 8"));

    // The clear password of an older station arrives as its hash.
    const std::string stored = ReadFile(hive_);
    EXPECT_EQ(stored.find("geheim"), std::string::npos);
    EXPECT_THAT(stored, HasSubstr("\"PassWord\"=\"$argon2id$"));

    const ToolRun run = Tool("show 0");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 59u);
    EXPECT_EQ(lines[1], "Path = \"D:\\Fotos \"neu\"\"");
    EXPECT_EQ(lines[2], "PassWord = (set)");
    EXPECT_EQ(lines[16], "Top = 2");      // lower bound applied
    EXPECT_EQ(lines[17], "Left = 5000");  // no screen, no upper bound
    EXPECT_EQ(lines[26], "Brightness = 150");
    EXPECT_EQ(lines[28], "Aperature = 7");
    EXPECT_EQ(lines[43], "Red Lock Gain = 255");
    EXPECT_EQ(lines[48], "RedLiveCorrection = -2");
    EXPECT_EQ(lines[3], "Zoom Position = 0 (default)");
    // Nothing written back: the file is as the import left it.
    EXPECT_EQ(ReadFile(hive_), stored);
}

TEST_F(SettingsTool, ExportReimportsWithoutChanges) {
    ASSERT_EQ(Tool("import " +
                   File("in.reg", std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\VistaroC]\n"
                                                         "\"CropWidth\"=dword:000001e0\n"))
                  .status,
              0);
    const ToolRun exported = Tool("export '" + dir_ + "/out.reg'");
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(ReadFile(dir_ + "/out.reg"), ReadFile(hive_));
    const ToolRun stdoutExport = Tool("export -");
    EXPECT_EQ(stdoutExport.out, ReadFile(hive_));

    const std::string before = ReadFile(hive_);
    const ToolRun again = Tool("import '" + dir_ + "/out.reg'");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_THAT(again.out, HasSubstr("nothing to change"));
    EXPECT_EQ(ReadFile(hive_), before);
}

TEST_F(SettingsTool, AFailedImportLeavesTheHiveAsItWas) {
    ASSERT_EQ(Tool("import " + File("good.reg", std::string(kHeader) +
                                                    "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                                    "\"Brightness\"=dword:00000096\n"))
                  .status,
              0);
    const std::string before = ReadFile(hive_);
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
        const ToolRun run = Tool("import " + File("bad.reg", c.text));
        EXPECT_EQ(run.status, 65);
        EXPECT_THAT(run.err, HasSubstr("bad.reg"));
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_THAT(run.err, HasSubstr("nothing imported"));
        EXPECT_EQ(ReadFile(hive_), before);
    }
    const ToolRun missing = Tool("import '" + dir_ + "/nowhere.reg'");
    EXPECT_EQ(missing.status, 66);
    EXPECT_THAT(missing.err, HasSubstr("nowhere.reg"));
    EXPECT_EQ(ReadFile(hive_), before);
}

TEST_F(SettingsTool, ImportAppliesDeletionsOfValuesAndKeys) {
    ASSERT_EQ(Tool("import " + File("first.reg", std::string(kHeader) +
                                                     "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                                     "\"Brightness\"=dword:00000096\n"
                                                     "\"Contrast\"=dword:00000040\n"
                                                     "[HKEY_CURRENT_USER\\Software\\VistaroC]\n"
                                                     "\"Contrast\"=dword:00000041\n"))
                  .status,
              0);
    const ToolRun run =
        Tool("import " + File("delete.reg", std::string(kHeader) +
                                                "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                                "\"Brightness\"=-\n"
                                                "[-HKEY_CURRENT_USER\\Software\\VistaroC]\n"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("values deleted: 1, keys deleted: 1"));
    const std::string hive = ReadFile(hive_);
    EXPECT_EQ(hive.find("Brightness"), std::string::npos) << hive;
    EXPECT_EQ(hive.find("VistaroC"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"Contrast\"=dword:00000040"), std::string::npos) << hive;
}

TEST_F(SettingsTool, ShowRefusesADamagedHiveAndLeavesItInPlace) {
    WriteFile(hive_, "not a hive\n");
    const ToolRun run = Tool("show");
    EXPECT_EQ(run.status, 65);
    EXPECT_THAT(run.err, HasSubstr(hive_ + ": line 1"));
    EXPECT_EQ(ReadFile(hive_), "not a hive\n");
}

TEST_F(SettingsTool, PasswordSetFromStandardInputAndClear) {
    const std::string typed(254, 'k');
    const ToolRun set = Tool("password set --stdin", typed + "\n");
    ASSERT_EQ(set.status, 0) << set.err;
    const ToolRun set1 = Tool("password set --camera 1 --stdin", "other\r\n");
    ASSERT_EQ(set1.status, 0) << set1.err;

    const auto storedHash = [&](const std::string& key) {
        const std::string text = ReadFile(hive_);
        const std::size_t section = text.find("[HKEY_CURRENT_USER\\Software\\" + key + "]");
        const std::size_t at = text.find("\"PassWord\"=\"", section);
        if (section == std::string::npos || at == std::string::npos) return std::string();
        const std::size_t start = at + 12;
        return text.substr(start, text.find('"', start) - start);
    };
    EXPECT_TRUE(VerifyPassword(storedHash("Vistaro"), typed));
    EXPECT_TRUE(VerifyPassword(storedHash("VistaroC"), "other"));
    EXPECT_EQ(ReadFile(hive_).find(typed), std::string::npos);
    EXPECT_THAT(Tool("show").out, HasSubstr("PassWord = (set)\n"));

    const ToolRun cleared = Tool("password clear");
    ASSERT_EQ(cleared.status, 0) << cleared.err;
    EXPECT_EQ(storedHash("Vistaro"), "None");
    EXPECT_TRUE(VerifyPassword(storedHash("VistaroC"), "other"));

    const ToolRun empty = Tool("password set --stdin", "\n");
    EXPECT_EQ(empty.status, 65);
    EXPECT_THAT(empty.err, HasSubstr("password clear"));
    EXPECT_EQ(storedHash("Vistaro"), "None");
}

TEST_F(SettingsTool, APasswordChangeSaysWhenAStationIsRunning) {
    const std::string run = dir_ + "/run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    const std::string socket = run + "/station.sock";
    const std::string env = "VISTARO_SOCKET='" + socket + "' ";

    const ToolRun alone = Tool("password set --stdin", "secret\n", env);
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.err, "");

    const ListenResult station = StationSocket::Listen(socket);
    ASSERT_EQ(station.status, ListenStatus::Ok) << station.error;
    for (const char* args : {"password set --stdin", "password clear"}) {
        const ToolRun changed = Tool(args, "other\n", env);
        ASSERT_EQ(changed.status, 0) << changed.err;
        EXPECT_THAT(changed.err,
                    HasSubstr("a station is running (" + socket + "); if it uses " + hive_ +
                              ", it keeps the password it loaded until it is started again"))
            << args;
    }
}

TEST_F(SettingsTool, PathAndUsage) {
    const ToolRun path = Tool("path");
    EXPECT_EQ(path.status, 0);
    EXPECT_EQ(path.out, hive_ + "\n");

    const ToolRun help = Tool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, StartsWith("usage: vistaro-settings"));

    for (const char* args : {"", "frobnicate", "show 2", "show 0 1", "export", "path extra",
                             "password", "password set --camera 2 --stdin", "show --camera 1",
                             "password clear --stdin", "--bogus show", "import a b"}) {
        SCOPED_TRACE(args);
        const ToolRun run = Tool(args);
        EXPECT_EQ(run.status, 64);
        EXPECT_THAT(run.err, HasSubstr("usage:"));
    }
    // Asking on a terminal needs one.
    EXPECT_EQ(Tool("password set").status, 64);
    EXPECT_FALSE(fs::exists(hive_));
}

TEST(SettingsToolEnvironment, TheHiveComesFromVistaroRegistryWithoutTheOption) {
    const std::string command = "VISTARO_REGISTRY=/srv/station/hive.reg '" + ToolPath() + "' path";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256] = {};
    const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(std::string(buffer, got), "/srv/station/hive.reg\n");
}

}  // namespace
}  // namespace vistaro
