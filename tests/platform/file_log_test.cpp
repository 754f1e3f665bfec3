// The diagnostic log's file sink: the line formats of the file and of standard error, which
// levels go where, repeats collapsed into a count, and a file that cannot be opened.
#include "platform/file_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace vistaro {
namespace {

using test::TempDir;
using ::testing::HasSubstr;

// Reads the bytes exactly as they lie on disk: binary mode keeps Windows from turning line ends
// into something the expected strings don't hold. A file that cannot be opened comes back as an
// empty string, not as a failure, so a missing log shows up as a text mismatch.
std::string ReadText(const std::string& path) {
    std::ifstream in(test::U8Path(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A log whose clock the test sets and whose standard error is a file.
class FileLogTest : public ::testing::Test {
protected:
    // A failed assertion here stops the test body from running. With an empty folder name the
    // paths below would begin at the root of the disk.
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
    // The clock passed in holds `this`, so a log made here must not outlive the fixture. The open
    // is checked with EXPECT because an ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<FileLog> MakeLog() {
        FileLog::Options options;
        // Read anew at each call: a test that changes `now_` between two writes gives them
        // different times.
        options.now = [this] { return now_; };
        std::string error;
        EXPECT_TRUE(options.errors.Open(ErrorsPath(), AppendFile::Start::Empty, error)) << error;
        return std::make_unique<FileLog>(std::move(options));
    }
    std::string LogPath() const { return dir_.path() + "/station.log"; }
    std::string ErrorsPath() const { return dir_.path() + "/stderr.txt"; }

    TempDir dir_;
    // Year, month, day, hour, minute, second, millisecond. The small values are there for the
    // padding: month 3 must print as 03 and millisecond 42 as .042.
    WallTime now_{2026, 3, 1, 14, 5, 9, 42};
};

// The two formats differ: a file line carries the time and the level, a standard error line the
// program's name and the level but no time. Debug and Info must be absent from the second.
TEST_F(FileLogTest, EveryLevelGoesToTheFileWarningsAndErrorsAlsoToStandardError) {
    auto log = MakeLog();
    std::string error;
    ASSERT_TRUE(log->OpenFile(LogPath(), error)) << error;
    for (const LogLevel level :
         {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error})
        EXPECT_TRUE(log->Enabled(level));

    log->Write(LogLevel::Debug, "CamReadRegister", "register 16: 0x0040");
    // Later in every field but the milliseconds, where a single digit has to become .007.
    now_ = {2026, 12, 31, 23, 59, 59, 7};
    log->Write(LogLevel::Warning, "CamReadRegister", "register 16: status 1");
    log->Write(LogLevel::Info, "picture save", "/home/op/Pictures/Vistaro.JPG");
    log->Write(LogLevel::Error, "settings load", "hive moved aside");
    // The log is destroyed before its files are read, so that whatever it still holds back, such
    // as a count of repeats, has been written.
    log.reset();

    EXPECT_EQ(ReadText(LogPath()),
              "2026-03-01 14:05:09.042 debug CamReadRegister: register 16: 0x0040\n"
              "2026-12-31 23:59:59.007 warning CamReadRegister: register 16: status 1\n"
              "2026-12-31 23:59:59.007 info picture save: /home/op/Pictures/Vistaro.JPG\n"
              "2026-12-31 23:59:59.007 error settings load: hive moved aside\n");
    EXPECT_EQ(ReadText(ErrorsPath()),
              "vistaro: warning: CamReadRegister: register 16: status 1\n"
              "vistaro: error: settings load: hive moved aside\n");
}

// `Write` is called for the Info line although `Enabled` says no: the log itself has to drop it,
// not rely on its callers asking first.
TEST_F(FileLogTest, WithoutAFileOnlyWarningsAndErrorsAreOnAndWritten) {
    auto log = MakeLog();
    EXPECT_FALSE(log->Enabled(LogLevel::Debug));
    EXPECT_FALSE(log->Enabled(LogLevel::Info));
    EXPECT_TRUE(log->Enabled(LogLevel::Warning));
    EXPECT_TRUE(log->Enabled(LogLevel::Error));
    log->Write(LogLevel::Info, "start", "device sim");
    log->Write(LogLevel::Warning, "head", "unexpected answer 7");
    log.reset();
    EXPECT_EQ(ReadText(ErrorsPath()), "vistaro: warning: head: unexpected answer 7\n");
}

// The first line of a run is written as it comes and the rest are counted. Four equal events at
// .001 to .004 give the line at .001 and "repeated 3 times" at .004, even though it is the "close"
// event at .005 that ends the run.
TEST_F(FileLogTest, ImmediateRepeatsBecomeOneCountAtTheTimeOfTheLastRepeat) {
    // The three parts that together decide whether an event repeats the one before; a difference
    // in one of them makes it a new line.
    struct Event {
        LogLevel level;
        const char* operation;
        const char* text;
    };
    const Event readFailed{LogLevel::Warning, "CamGrabFrame", "read failed"};
    struct Case {
        const char* what;
        std::vector<Event> events;  // the Nth at millisecond N
        std::string file;
    };
    const Case cases[] = {
        {"a run, then another line",
         {readFailed, readFailed, readFailed, readFailed, {LogLevel::Info, "close", "done"}},
         "2026-03-01 14:05:09.001 warning CamGrabFrame: read failed\n"
         "2026-03-01 14:05:09.004 warning CamGrabFrame: previous line repeated 3 times\n"
         "2026-03-01 14:05:09.005 info close: done\n"},
        {"a run still going when the log goes",
         {readFailed, readFailed},
         "2026-03-01 14:05:09.001 warning CamGrabFrame: read failed\n"
         "2026-03-01 14:05:09.002 warning CamGrabFrame: previous line repeated 1 time\n"},
        {"interleaved lines are no repeats",
         {readFailed, {LogLevel::Debug, "CamGrabFrame", "retry"}, readFailed},
         "2026-03-01 14:05:09.001 warning CamGrabFrame: read failed\n"
         "2026-03-01 14:05:09.002 debug CamGrabFrame: retry\n"
         "2026-03-01 14:05:09.003 warning CamGrabFrame: read failed\n"},
        {"another level, operation or text is another line",
         {readFailed,
          {LogLevel::Error, "CamGrabFrame", "read failed"},
          {LogLevel::Error, "CamOpen", "read failed"},
          {LogLevel::Error, "CamOpen", "read failed twice"}},
         "2026-03-01 14:05:09.001 warning CamGrabFrame: read failed\n"
         "2026-03-01 14:05:09.002 error CamGrabFrame: read failed\n"
         "2026-03-01 14:05:09.003 error CamOpen: read failed\n"
         "2026-03-01 14:05:09.004 error CamOpen: read failed twice\n"},
    };
    // The cases share one path and `OpenFile` appends, so the old file is removed first; otherwise
    // each case would also read the lines of those before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(LogPath().c_str());
        auto log = MakeLog();
        std::string error;
        ASSERT_TRUE(log->OpenFile(LogPath(), error)) << error;
        // Raised before each write, so the first event falls at .001. Without the reset a case
        // would carry on from the time where the last one stopped.
        now_.millisecond = 0;
        for (const Event& e : c.events) {
            ++now_.millisecond;
            log->Write(e.level, e.operation, e.text);
        }
        // Ends a run that no other line has ended, which the second case depends on: its count is
        // written when the log goes.
        log.reset();
        EXPECT_EQ(ReadText(LogPath()), c.file);
    }
}

// Each output has to remember its own last line. Standard error sees 500 equal warnings in a row,
// while in the file a debug line stands between each two of them.
TEST_F(FileLogTest, StandardErrorCollapsesItsOwnRepeatsAndFlushEndsARun) {
    auto log = MakeLog();
    std::string error;
    ASSERT_TRUE(log->OpenFile(LogPath(), error)) << error;
    for (int i = 0; i < 500; ++i) {
        log->Write(LogLevel::Warning, "CamReadRegister", "register 6: status 1");
        // Between the warnings, lines that only the file takes.
        log->Write(LogLevel::Debug, "preview", "tick");
    }
    // Writes the pending count of 499 and forgets the run, so the same warning afterwards is
    // printed in full instead of counted as one more repeat.
    log->Flush();
    log->Write(LogLevel::Warning, "CamReadRegister", "register 6: status 1");
    // The log is still open here: a warning must be readable in the file as soon as `Write`
    // returns, without another flush.
    EXPECT_EQ(ReadText(ErrorsPath()),
              "vistaro: warning: CamReadRegister: register 6: status 1\n"
              "vistaro: warning: CamReadRegister: previous line repeated 499 times\n"
              "vistaro: warning: CamReadRegister: register 6: status 1\n");
    log.reset();
    std::istringstream lines(ReadText(LogPath()));
    int count = 0;
    for (std::string line; std::getline(lines, line);) ++count;
    // 500 warnings and 500 debug lines, then the one warning after the flush.
    EXPECT_EQ(count, 1001) << "the file's lines alternate, so none of them repeats";
}

// Control characters are written as escapes: the short forms for newline, return and tab, two
// upper-case hex digits for others such as 0x7F. A backslash already in the text stays single, so
// the escaping cannot be reversed with certainty.
TEST_F(FileLogTest, AnEventIsOneLineWhateverItsTextHolds) {
    auto log = MakeLog();
    std::string error;
    ASSERT_TRUE(log->OpenFile(LogPath(), error)) << error;
    log->Write(LogLevel::Error, "picture save", "/tmp/a\nb\r\tc\x01\x7f.jpg: Software\\Vistaro");
    log.reset();
    EXPECT_EQ(ReadText(LogPath()),
              "2026-03-01 14:05:09.042 error picture save: "
              "/tmp/a\\nb\\r\\tc\\x01\\x7F.jpg: Software\\Vistaro\n");
}

TEST_F(FileLogTest, TheFileIsAppendedToAndCreatedReadableByAll) {
#ifndef _WIN32
    // The mask belongs to the whole process and limits the mode of a new file. Under a stricter
    // one such as 077 the 0644 expected below could not come out, so it is fixed for the creation
    // and then put back.
    const mode_t umaskBefore = ::umask(022);
#endif
    {
        auto log = MakeLog();
        std::string error;
        ASSERT_TRUE(log->OpenFile(LogPath(), error)) << error;
        log->Write(LogLevel::Info, "start", "first run");
    }
#ifndef _WIN32
    ::umask(umaskBefore);
    struct stat info {};
    ASSERT_EQ(::stat(LogPath().c_str(), &info), 0);
    // The mask 07777 drops the file type bits that `st_mode` also holds.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
#endif

    auto log = MakeLog();
    std::string error;
    ASSERT_TRUE(log->OpenFile(LogPath(), error)) << error;
    log->Write(LogLevel::Info, "start", "second run");
    log.reset();
    EXPECT_EQ(ReadText(LogPath()),
              "2026-03-01 14:05:09.042 info start: first run\n"
              "2026-03-01 14:05:09.042 info start: second run\n");
}

// A file kept to a size: moved aside as FILE.1 once the lines written reach the bound (one old
// copy, the older replaced), and at the open when a file from before is already that large.
TEST_F(FileLogTest, AFileKeptToASizeIsMovedAsideWithOneOldCopy) {
    // The file takes Info and above, up to a bound of 100 bytes. Two lines stay below it and the
    // third passes it, so a file is complete after three.
    const FileLog::FileRules rules{LogLevel::Info, 100};  // each line below is 44 bytes
    const auto line = [](int n) {
        return "2026-03-01 14:05:09.042 info start: line " + std::to_string(n) + "\n";
    };
    {
        auto log = MakeLog();
        std::string error;
        ASSERT_TRUE(log->OpenFile(LogPath(), error, rules)) << error;
        EXPECT_FALSE(log->Enabled(LogLevel::Debug));
        for (int n = 1; n <= 7; ++n) {
            log->Write(LogLevel::Debug, "CamReadRegister", "not kept");
            log->Write(LogLevel::Info, "start", "line " + std::to_string(n));
        }
    }
    EXPECT_EQ(ReadText(LogPath() + ".1"), line(4) + line(5) + line(6));
    EXPECT_EQ(ReadText(LogPath()), line(7));
    EXPECT_EQ(ReadText(ErrorsPath()), "");

    // Below the bound, the next run appends; at it, the next run starts a new file.
    {
        auto log = MakeLog();
        std::string error;
        ASSERT_TRUE(log->OpenFile(LogPath(), error, rules)) << error;
        log->Write(LogLevel::Info, "start", "line 8");
    }
    EXPECT_EQ(ReadText(LogPath()), line(7) + line(8));
    {
        // Binary, so that Windows writes the newline as the log does: one byte.
        std::ofstream(test::U8Path(LogPath()), std::ios::app | std::ios::binary)
            << std::string(200, 'x') << "\n";
        auto log = MakeLog();
        std::string error;
        ASSERT_TRUE(log->OpenFile(LogPath(), error, rules)) << error;
        log->Write(LogLevel::Info, "start", "line 10");
    }
    EXPECT_EQ(ReadText(LogPath() + ".1"), line(7) + line(8) + std::string(200, 'x') + "\n");
    EXPECT_EQ(ReadText(LogPath()), line(10));
}

// A log in a folder named in a script outside the ANSI code page: the name reaches the system
// whole, on Windows as wide characters.
TEST_F(FileLogTest, AFolderNamedInAnyScriptTakesTheLog) {
    for (const std::string folder : {"Фото Анна", "写真"}) {
        SCOPED_TRACE(folder);
        const std::string path = dir_.path() + "/" + folder + "/station.log";
        // The log does not create folders: a path in a missing one is refused, as the test after
        // this one expects.
        std::filesystem::create_directories(test::U8Path(dir_.path() + "/" + folder));
        auto log = MakeLog();
        std::string error;
        ASSERT_TRUE(log->OpenFile(path, error)) << error;
        log->Write(LogLevel::Info, "picture save", path);
        log.reset();
        // The path is also the event's text: letters outside ASCII must come through as they are,
        // unlike control characters.
        EXPECT_EQ(ReadText(path), "2026-03-01 14:05:09.042 info picture save: " + path + "\n");
    }
}

TEST_F(FileLogTest, AFileThatCannotBeOpenedIsRefusedWithTheReasonAndTheLogGoesOn) {
    struct Case {
        std::string path;
        std::string reason;  // the system's own words; the path is in every message
    };
#ifdef _WIN32
    const Case cases[] = {
        {dir_.path() + "/missing/station.log", ""},
        {dir_.path(), ""},
    };
#else
    // Opening a pipe for writing normally waits until somebody reads it. A non-blocking open fails
    // at once instead, with the "No such device or address" expected below.
    const std::string fifo = dir_.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Case cases[] = {
        {dir_.path() + "/missing/station.log", "No such file or directory"},
        {dir_.path(), "Is a directory"},
        // Nobody reads it: refused at once rather than hanging the start.
        {fifo, "No such device or address"},
    };
#endif
    // One log for all the cases: a refused open must leave it able to try the next path.
    auto log = MakeLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(log->OpenFile(c.path, error));
        EXPECT_THAT(error, HasSubstr(c.path));
        EXPECT_THAT(error, HasSubstr(c.reason));
    }
    // After the refusals it behaves like a log that was never given a file: Info is off and
    // warnings still reach standard error.
    EXPECT_FALSE(log->Enabled(LogLevel::Info));
    log->Write(LogLevel::Warning, "start", "without a file");
    log.reset();
    EXPECT_EQ(ReadText(ErrorsPath()), "vistaro: warning: start: without a file\n");
}

// A log on a full disk loses lines; the operator hears of it once on standard error.
TEST_F(FileLogTest, AFileThatCannotBeWrittenIsToldOnStandardErrorOnce) {
    // A Linux device that opens normally but fails every write with ENOSPC, which stands in for a
    // full disk.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    auto log = MakeLog();
    std::string error;
    ASSERT_TRUE(log->OpenFile("/dev/full", error)) << error;
    // The texts differ so that the lines aren't collapsed as repeats and several writes really
    // fail. The message below must then appear once, without a "previous line repeated" count
    // after it.
    for (int i = 0; i < 3; ++i) log->Write(LogLevel::Info, "capture", "line " + std::to_string(i));
    log.reset();
    EXPECT_EQ(ReadText(ErrorsPath()),
              "vistaro: error: log: cannot write to the log file /dev/full: " +
                  std::string(std::strerror(ENOSPC)) +
                  "; its lines are lost until it can be written again\n");
}

// Uses the machine's real clock, so just ranges can be checked. They still catch the raw fields of
// the C library's `tm`, where months count from 0 and years from 1900.
TEST(LocalWallTime, IsADateAndATimeOfDay) {
    const WallTime t = LocalWallTime();
    EXPECT_GE(t.year, 2024);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12);
    EXPECT_TRUE(t.day >= 1 && t.day <= 31);
    EXPECT_TRUE(t.hour >= 0 && t.hour <= 23);
    EXPECT_TRUE(t.millisecond >= 0 && t.millisecond <= 999);
}

}  // namespace
}  // namespace vistaro
