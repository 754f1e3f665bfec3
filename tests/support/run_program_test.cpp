// The process runner: arguments reach the program exactly, on both systems, with no shell.
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vistaro::test {
namespace {

namespace fs = std::filesystem;

fs::path EchoProgram() { return BuiltProgram("tests", "vistaro_test_echo"); }

// Ends every argument with a zero byte, so the boundaries stay visible: {"a b"} and {"a", "b"}
// give different texts, and an empty argument still leaves one byte.
std::string Zeroed(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += argument + '\0';
    return text;
}

struct ArgumentsCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* command_line;  // what CreateProcessW receives after the program's name
};

class RunProgramArguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(RunProgramArguments, ArriveAsGiven) {
    const ArgumentsCase& c = GetParam();
    // The quoting is plain text work, so it is checked on every platform, also where RunProgram
    // does not use it.
    EXPECT_EQ(WindowsCommandLine("C:\\a b\\p.exe", c.arguments),
              std::string("\"C:\\a b\\p.exe\"") + c.command_line);
    const ProgramRun run = RunProgram(EchoProgram(), c.arguments);
    // The echo program is expected to exit with the number of arguments it got, so a split or lost
    // argument shows here even before the texts are compared.
    EXPECT_EQ(run.status, static_cast<int>(c.arguments.size())) << run.err;
    EXPECT_EQ(run.out, Zeroed(c.arguments));
    EXPECT_EQ(run.err, "");
}

// In "Backslashes", the two before the inner quote become 2 * 2 + 1 = 5, four for the pair and one
// to escape the quote. The folder ending in a backslash stays bare, since it holds no space or
// quote.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunProgramArguments,
    ::testing::Values(
        ArgumentsCase{"None", {}, ""},
        ArgumentsCase{"Plain", {"decode", "in.jpg", "-x"}, " decode in.jpg -x"},
        ArgumentsCase{"Empty", {"", "a", ""}, " \"\" a \"\""},
        ArgumentsCase{"Spaces",
                      {"a b", " lead", "tab\there", "line\nend"},
                      " \"a b\" \" lead\" \"tab\there\" \"line\nend\""},
        ArgumentsCase{
            "Quotes", {"say \"hi\"", "\"", "x\"y"}, " \"say \\\"hi\\\"\" \"\\\"\" \"x\\\"y\""},
        // Backslashes are literal unless a quote follows them, the closing quote included.
        ArgumentsCase{"Backslashes",
                      {"C:\\dir\\", "C:\\dir\\ x", "a\\\\\"b", "\\\\server\\share"},
                      " C:\\dir\\ \"C:\\dir\\ x\" \"a\\\\\\\\\\\"b\" \\\\server\\share"},
        ArgumentsCase{"ShellCharacters",
                      {"$HOME", "*", "a;b", "'q'", "%PATH%", "a|b>c"},
                      " $HOME * a;b 'q' %PATH% a|b>c"},
        ArgumentsCase{"NotAscii", {"Фото Анна", "写真", "Müller"}, " \"Фото Анна\" 写真 Müller"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RunProgram, FeedsInputAndSetsTheEnvironment) {
    // The input passes through while the same bytes come back on standard error, so the runner has
    // to write and read by turns; feeding everything first could block both sides.
    std::string input(300000, 'x');  // more than a pipe holds at once
    input += "\nend Фото";
    const ProgramRun run =
        RunProgram(EchoProgram(), {"one"},
                   {.environment = {{"VISTARO_ECHO_VARIABLE", "写真 ok"}}, .input = input});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, Zeroed({"one"}));
    // The sizes are compared first, so a cut-off output also shows up as two short numbers beside
    // the very long texts.
    EXPECT_EQ(run.err.size(), input.size() + std::string("写真 ok").size());
    EXPECT_EQ(run.err, input + "写真 ok");
}

TEST(RunProgram, RunsAProgramFromAFolderNamedInAnyScript) {
    TempDir dir;
    const fs::path folder = U8Path(dir.path()) / U8Path("Фото Анна") / U8Path("写真");
    fs::create_directories(folder);
    // The copy keeps its file name, including the ".exe" that BuiltProgram adds on Windows.
    // Program path and argument both hold non-ASCII names, which tests the two routes in one run.
    const fs::path copy = folder / EchoProgram().filename();
    fs::copy_file(EchoProgram(), copy);
    const ProgramRun run = RunProgram(copy, {U8Text(folder / U8Path("о.jpg"))});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, Zeroed({U8Text(folder / U8Path("о.jpg"))}));
}

TEST(RunProgram, AProgramThatIsNotThereDoesNotStart) {
    TempDir dir;
    const ProgramRun run = RunProgram(U8Path(dir.path()) / "missing", {"a"});
    // This is the initial value of ProgramRun::status, which RunProgram leaves alone when it
    // returns early; the reason is then in err.
    EXPECT_EQ(run.status, -1);
    EXPECT_NE(run.err, "");
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace vistaro::test
