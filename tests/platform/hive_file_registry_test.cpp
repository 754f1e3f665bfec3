// The hive file on disk: where it lives, when it is written, and that neither two stations
// saving at once, nor a damaged file, nor a crash in the middle of a save loses a value.
#include "platform/posix/hive_file_registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/environment.h"
#include "settings/registry_hive.h"
#include "support/temp_dir.h"
#include "testing/memory_log.h"

namespace vistaro {

// Runs HiveFileRegistry against real files in a temporary folder and checks what is left on disk
// as well as the statuses and reports it gives. The fixture's Station opens a registry on path_
// and collects its reports in messages_. SaveDword and Query work through that registry, while
// ParseFile and DwordIn read the file on their own, so memory and disk can be compared. A change
// reaches the disk when a key is closed, on Flush or when the registry is destroyed, so the tests
// look at the file after one of these. Tests about simultaneous saves and crashes fork real
// processes. PrintTo stands outside the unnamed namespace so that GoogleTest finds it by
// argument-dependent lookup.
static void PrintTo(RegStatus status, std::ostream* out) { *out << ToString(status); }

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Key paths go to the registry without a root. In the file the same key stands under
// HKEY_CURRENT_USER, which DwordIn puts in front itself.
constexpr std::string_view kVistaro = "Software\\Vistaro";
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00\n";

using test::TempDir;
using ::testing::HasSubstr;

// Binary mode keeps each byte as stored, which the exact comparisons need. A file that cannot be
// opened reads as an empty string, so a test that cares about absence asks fs::exists.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes straight into the file, with no lock and no rename, as an outside program would. Taking a
// string_view lets the text hold zero bytes.
void WriteText(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A file that does not parse fails the test here but still returns an empty hive, so the test goes
// on and DwordIn then answers -1.
Hive ParseFile(const std::string& path) {
    const std::string text = ReadText(path);
    HiveError error;
    std::optional<Hive> hive =
        ParseHive({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error);
    EXPECT_TRUE(hive.has_value()) << path << ": " << error.ToString();
    return hive.value_or(Hive());
}

// The 4-byte number a hive holds, or -1 when it holds none under that name.
std::int64_t DwordIn(const Hive& hive, std::string_view key, std::string_view name) {
    const HiveKey* k = hive.FindKey("HKEY_CURRENT_USER\\" + std::string(key));
    const HiveValue* v = k == nullptr ? nullptr : k->FindValue(name);
    // The size check comes before the indexing below and also turns away strings and other
    // lengths. A stored number lies between 0 and 4294967295, so -1 cannot be mistaken for one.
    if (v == nullptr || v->data.size() != 4) return -1;
    // The lowest byte comes first: 480 is stored as e0 01 00 00, and 224 + (1 << 8) gives 480. The
    // top byte is widened to 64 bits before its shift, because a top byte of 0x80 or more would
    // otherwise turn the result negative.
    return v->data[0] | v->data[1] << 8 | v->data[2] << 16 | std::int64_t{v->data[3]} << 24;
}

std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Only the file name is compared, while the result holds full paths. The prefix
        // registry.reg therefore also catches the lock, the temporary and files moved aside.
        const std::string name = entry.path().filename();
        if (name.rfind(prefix, 0) == 0) found.push_back(entry.path());
    }
    // A directory is listed in no particular order, so sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// "registry.reg.damaged-YYYYMMDDTHHMMSS".
bool IsTimestamped(const std::string& name) {
    const std::string prefix = "registry.reg.damaged-";
    // The stamp has 15 characters: eight digits, a T at index 8 and six digits. Anything after the
    // stamp makes the name too long and fails here. Only the form is checked, not whether the
    // digits make a real date.
    if (name.size() != prefix.size() + 15 || name.rfind(prefix, 0) != 0) return false;
    const std::string stamp = name.substr(prefix.size());
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const bool ok =
            i == 8 ? stamp[i] == 'T' : std::isdigit(static_cast<unsigned char>(stamp[i]));
        if (!ok) return false;
    }
    return true;
}

// Stations are locals of the test bodies, so they are destroyed before the fixture's members. That
// order matters because a station's destructor may still save into dir_ and report into messages_.
class HiveFileTest : public testing::Test {
protected:
    // Each call opens a separate registry on the current path_, so two calls act as two stations
    // and a test that wants another place must change path_ first. Written as *Station() in an
    // argument, the registry lives until the end of that statement and is gone before the next
    // one.
    std::unique_ptr<HiveFileRegistry> Station(HiveFileOptions options = {}) {
        // Replaces any sink the caller set but leaves the other options as they are. The text is
        // copied into a string, since the view need not outlive the call.
        options.error_sink = [this](std::string_view message) { messages_.emplace_back(message); };
        return std::make_unique<HiveFileRegistry>(path_, std::move(options));
    }

    // One value written the way the settings code writes: open, set, close.
    static RegStatus SaveDword(Registry& registry, std::string_view key, std::string_view name,
                               std::uint32_t value) {
        RegKey handle;
        if (const RegStatus status = registry.CreateKey(key, handle); status != RegStatus::Ok) {
            return status;
        }
        if (const RegStatus status = registry.SetDword(handle, name, value);
            status != RegStatus::Ok) {
            // The handle is given back, but its status is dropped so that the caller sees the
            // error that came first.
            static_cast<void>(registry.CloseKey(handle));
            return status;
        }
        // Closing is what writes the file, so a failed save shows up in this status and not in the
        // one from SetDword.
        return registry.CloseKey(handle);
    }

    // Answers -2 when the key cannot be opened and -1 when the value is missing or is not 4 bytes
    // long. It opens and closes a handle of its own, and since closing is also what saves, a query
    // made with changes pending may write the file.
    static std::int64_t Query(Registry& registry, std::string_view key, std::string_view name) {
        RegKey handle;
        if (registry.CreateKey(key, handle) != RegStatus::Ok) return -2;
        std::array<std::uint8_t, 4> data{};
        const RegValueInfo info = registry.QueryValue(handle, name, data);
        static_cast<void>(registry.CloseKey(handle));
        if (info.status != RegStatus::Ok || info.size != 4) return -1;
        return data[0] | data[1] << 8 | data[2] << 16 | std::int64_t{data[3]} << 24;
    }

    TempDir dir_;
    // Built from dir_, so it must stay declared after it: members are initialised in the order of
    // declaration.
    std::string path_ = dir_.path() + "/registry.reg";
    std::vector<std::string> messages_;
};

// --- where the hive lives ---

TEST(HivePath, EnvironmentChoosesTheFile) {
    struct Case {
        const char* registry;
        const char* xdg;
        const char* home;
        const char* path;
    };
    // The first column wins as given, even when it is relative, as local.reg shows. A relative
    // second column is passed over for the home folder: relative/cfg with /home/op gives
    // /home/op/.config/vistaro/registry.reg. A trailing slash is not doubled.
    const Case cases[] = {
        {"/srv/desk2.reg", "/x", "/home/op", "/srv/desk2.reg"},
        {"local.reg", "", "/home/op", "local.reg"},
        {"", "/home/op/.cfg", "/home/op", "/home/op/.cfg/vistaro/registry.reg"},
        {"", "/home/op/.cfg/", "/home/op", "/home/op/.cfg/vistaro/registry.reg"},
        {"", "relative/cfg", "/home/op", "/home/op/.config/vistaro/registry.reg"},
        {"", "", "/home/op", "/home/op/.config/vistaro/registry.reg"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HivePathFrom(c.registry, c.xdg, c.home), c.path)
            << c.registry << " | " << c.xdg << " | " << c.home;
    }
}

// The log of a station started without one named, in the XDG state folder.
TEST(StateLogPath, EnvironmentChoosesTheFolder) {
    struct Case {
        std::string_view state, home, expected;
    };
    for (const Case& c : {
             Case{"/srv/state/", "/home/op", "/srv/state/vistaro/vistaro.log"},
             Case{"state", "/home/op", "/home/op/.local/state/vistaro/vistaro.log"},  // relative
             Case{"", "/home/op/", "/home/op/.local/state/vistaro/vistaro.log"},
             Case{"", "", ""},
         }) {
        EXPECT_EQ(StateLogPathFrom(c.state, c.home), c.expected) << c.state << " | " << c.home;
    }
}

TEST(HivePath, DefaultReadsThisProcessEnvironment) {
    const char* saved = std::getenv("VISTARO_REGISTRY");
    // Copied before setenv runs, because that call may invalidate the text getenv points to.
    // Afterwards the pointer is only compared with null, which tells an unset variable from an
    // empty one.
    const std::string before = saved == nullptr ? "" : saved;
    ::setenv("VISTARO_REGISTRY", "/tmp/station-under-test.reg", 1);
    // EXPECT rather than ASSERT, so that a failure still reaches the lines that restore the
    // variable for the tests that follow.
    EXPECT_EQ(DefaultHivePath(), "/tmp/station-under-test.reg");
    if (saved == nullptr) {
        ::unsetenv("VISTARO_REGISTRY");
    } else {
        ::setenv("VISTARO_REGISTRY", before.c_str(), 1);
    }
}

// --- when and how it is written ---

TEST_F(HiveFileTest, FileIsWrittenWhenAKeyIsClosedNotPerValue) {
    auto station = Station();
    RegKey key;
    ASSERT_EQ(station->CreateKey(kVistaro, key), RegStatus::Ok);
    ASSERT_EQ(station->SetDword(key, "CropWidth", 480), RegStatus::Ok);
    ASSERT_EQ(station->SetString(key, "Image Path", "C:\\Vistaro.JPG"), RegStatus::Ok);
    EXPECT_FALSE(fs::exists(path_));
    ASSERT_EQ(station->CloseKey(key), RegStatus::Ok);
    // The whole file is compared. 480 is 0x1e0 and is written with eight digits as 000001e0, and
    // each backslash in a string is doubled.
    EXPECT_EQ(ReadText(path_), std::string(kHeader) +
                                   "\n[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                   "\"CropWidth\"=dword:000001e0\n"
                                   "\"Image Path\"=\"C:\\\\Vistaro.JPG\"\n");
    EXPECT_EQ(station->pending_changes(), 0u);

    // What is still pending when the registry goes is saved then.
    ASSERT_EQ(station->CreateKey(kVistaro, key), RegStatus::Ok);
    ASSERT_EQ(station->SetDword(key, "Top", 2), RegStatus::Ok);
    station.reset();
    EXPECT_EQ(DwordIn(ParseFile(path_), kVistaro, "Top"), 2);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(HiveFileTest, MissingFoldersAreCreatedPrivate) {
    path_ = dir_.path() + "/config/vistaro/registry.reg";
    auto station = Station();
    ASSERT_EQ(SaveDword(*station, kVistaro, "Brightness", 124), RegStatus::Ok);
    for (const std::string& folder : {dir_.path() + "/config", dir_.path() + "/config/vistaro"}) {
        struct stat st;
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        // The mask drops the file type bits from st_mode and leaves the permissions: both folders
        // the save had to create are open to their owner only.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    struct stat st;
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HiveFileTest, AnUnchangedHiveIsNotRewritten) {
    ASSERT_EQ(SaveDword(*Station(), kVistaro, "Brightness", 124), RegStatus::Ok);
    struct stat before;
    ASSERT_EQ(::stat(path_.c_str(), &before), 0);

    // The next start writes back what it read, as the settings save does.
    auto station = Station();
    ASSERT_EQ(SaveDword(*station, kVistaro, "Brightness", 124), RegStatus::Ok);
    RegKey key;
    ASSERT_EQ(station->CreateKey(kVistaro, key), RegStatus::Ok);
    ASSERT_EQ(station->CloseKey(key), RegStatus::Ok);
    struct stat after;
    ASSERT_EQ(::stat(path_.c_str(), &after), 0);
    // A save renames a new file over the hive, which would give the path another inode. The same
    // inode shows that neither writing an equal value nor closing an untouched key caused a save.
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// --- several stations on one file ---

TEST_F(HiveFileTest, TwoStationsSavingKeepEachOthersValues) {
    WriteText(path_, std::string(kHeader) +
                         "\n; desk 2\n[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                         "\"PassWord\"=\"None\"\n");
    auto first = Station();
    auto second = Station();
    RegKey a, b, c;
    // Both stations have read the file before either of them saves, so each one's copy lacks what
    // the other is about to write.
    ASSERT_EQ(first->CreateKey(kVistaro, a), RegStatus::Ok);
    ASSERT_EQ(second->CreateKey(kVistaro, b), RegStatus::Ok);
    ASSERT_EQ(second->CreateKey("Software\\VistaroC", c), RegStatus::Ok);
    ASSERT_EQ(first->SetDword(a, "CropWidth", 480), RegStatus::Ok);
    ASSERT_EQ(second->SetString(b, "PassWord", "1234"), RegStatus::Ok);
    ASSERT_EQ(second->SetDword(c, "Brightness", 100), RegStatus::Ok);
    ASSERT_EQ(first->SetDword(a, "Top", 10), RegStatus::Ok);
    ASSERT_EQ(second->SetDword(b, "Top", 20), RegStatus::Ok);
    // Meanwhile somebody edits the file by hand.
    WriteText(path_, ReadText(path_) + "\n[HKEY_CURRENT_USER\\Software\\Other]\n\"X\"=dword:7\n");

    // Each save must read the file again and lay only its own changes over it; writing out a
    // station's whole copy would lose the rest. After this close the file holds CropWidth 480, Top
    // 10 and the hand-made X 7. The second station's save then puts Top 20 and the new PassWord
    // over that.
    ASSERT_EQ(first->CloseKey(a), RegStatus::Ok);
    ASSERT_EQ(second->CloseKey(b), RegStatus::Ok);
    ASSERT_EQ(second->CloseKey(c), RegStatus::Ok);

    const Hive hive = ParseFile(path_);
    EXPECT_EQ(DwordIn(hive, kVistaro, "CropWidth"), 480);
    EXPECT_EQ(DwordIn(hive, "Software\\VistaroC", "Brightness"), 100);
    EXPECT_EQ(DwordIn(hive, kVistaro, "Top"), 20);  // the later save wins
    EXPECT_EQ(DwordIn(hive, "Software\\Other", "X"), 7);
    // A string is held with its closing zero byte, so 1234 takes five bytes.
    EXPECT_EQ(hive.FindKey("HKEY_CURRENT_USER\\Software\\Vistaro")->FindValue("PassWord")->data,
              (Bytes{'1', '2', '3', '4', 0}));
    EXPECT_NE(ReadText(path_).find("; desk 2\n"), std::string::npos);
    // And each station now reads what the other saved.
    EXPECT_EQ(Query(*first, "Software\\VistaroC", "Brightness"), 100);
    EXPECT_EQ(Query(*second, kVistaro, "CropWidth"), 480);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(HiveFileTest, DeletionsAreReplayedOntoWhatOthersSaved) {
    auto importer = Station();
    auto station = Station();
    ASSERT_EQ(SaveDword(*station, kVistaro, "Brightness", 150), RegStatus::Ok);
    ASSERT_EQ(SaveDword(*station, "Software\\VistaroC", "Contrast", 64), RegStatus::Ok);
    RegKey key;
    ASSERT_EQ(importer->CreateKey(kVistaro, key), RegStatus::Ok);
    // Another station saves after the importer read the file: its value must survive.
    ASSERT_EQ(SaveDword(*station, kVistaro, "Contrast", 70), RegStatus::Ok);
    // The name was saved as Brightness and is deleted as brightness: value names match whatever
    // their case.
    ASSERT_EQ(importer->DeleteValue(key, "brightness"), RegStatus::Ok);
    ASSERT_EQ(importer->DeleteKey("Software\\VistaroC"), RegStatus::Ok);
    EXPECT_EQ(Query(*importer, kVistaro, "Brightness"), -1);  // seen at once
    ASSERT_EQ(importer->CloseKey(key), RegStatus::Ok);

    const Hive hive = ParseFile(path_);
    EXPECT_EQ(hive.FindKey("HKEY_CURRENT_USER\\Software\\Vistaro")->FindValue("Brightness"),
              nullptr);
    EXPECT_EQ(hive.FindKey("HKEY_CURRENT_USER\\Software\\VistaroC"), nullptr);
    EXPECT_EQ(DwordIn(hive, kVistaro, "Contrast"), 70);
    EXPECT_EQ(importer->DeleteValue(RegKey{999}, "x"), RegStatus::InvalidHandle);
    // The path in this literal has two backslashes in a row, so one of its parts is empty and it
    // is refused.
    EXPECT_EQ(importer->DeleteKey("bad\\\\path"), RegStatus::InvalidArgument);
}

TEST_F(HiveFileTest, StationsSavingAtTheSameTimeLoseNothing) {
    constexpr int kStations = 3;
    constexpr int kSaves = 20;
    std::vector<pid_t> children;
    for (int s = 0; s < kStations; ++s) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // From here to _exit the code runs in the child. Without that exit the child would
            // carry on with the loop, fork more children and run the parent's checks as well.
            int failures = 0;
            {
                // The inner braces destroy the station before _exit, which runs no destructors for
                // locals.
                HiveFileRegistry station(path_);
                for (int i = 0; i < kSaves; ++i) {
                    // Each name is used once, from s0-0 to s2-19, so all 60 values must be in the
                    // file at the end. A save that overwrote another station's work would leave a
                    // gap.
                    const std::string name = "s" + std::to_string(s) + "-" + std::to_string(i);
                    if (SaveDword(station, kVistaro, name, static_cast<std::uint32_t>(i)) !=
                        RegStatus::Ok) {
                        ++failures;
                    }
                }
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const Hive hive = ParseFile(path_);
    for (int s = 0; s < kStations; ++s) {
        for (int i = 0; i < kSaves; ++i) {
            EXPECT_EQ(DwordIn(hive, kVistaro, "s" + std::to_string(s) + "-" + std::to_string(i)),
                      i);
        }
    }
    // A station that had read a half-written hive would have moved it aside, so no such file may
    // exist.
    EXPECT_TRUE(FilesStartingWith(dir_.path(), "registry.reg.damaged").empty());
}

// --- damage ---

TEST_F(HiveFileTest, DamagedFileIsMovedAsideReportedAndDefaultsUsed) {
    const std::string damaged = std::string(kHeader) +
                                "\n[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
                                "\"CropWidth\"=dword:1e0\n"
                                "\"Crop";  // cut off in the middle
    WriteText(path_, damaged);
    auto station = Station();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(path_), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[0].find("line 5: missing closing quote"), std::string::npos)
        << messages_[0];
    EXPECT_NE(messages_[0].find("starting from the defaults"), std::string::npos) << messages_[0];

    const std::vector<std::string> aside = FilesStartingWith(dir_.path(), "registry.reg.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(IsTimestamped(fs::path(aside[0]).filename().string())) << aside[0];
    EXPECT_NE(messages_[0].find(aside[0]), std::string::npos) << messages_[0];
    EXPECT_EQ(ReadText(aside[0]), damaged);
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ(Query(*station, kVistaro, "CropWidth"), -1);

    // The station goes on with a good file; a second damage in the same second is kept too.
    ASSERT_EQ(SaveDword(*station, kVistaro, "CropWidth", 635), RegStatus::Ok);
    EXPECT_EQ(DwordIn(ParseFile(path_), kVistaro, "CropWidth"), 635);
    WriteText(path_, "garbage\n");
    // Opening the registry is enough to move the file aside; no key has to be opened or saved.
    Station();
    EXPECT_EQ(FilesStartingWith(dir_.path(), "registry.reg.damaged-").size(), 2u);
    EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(HiveFileTest, AReportAlsoReachesTheLogAsAWarning) {
    // The log outlives the registry, whose destruction may still save and report.
    MemoryLog log;
    WriteText(path_, "garbage\n");
    HiveFileOptions options;
    options.log = &log;
    auto station = Station(std::move(options));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("moved it to"), std::string::npos) << messages_[0];
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_EQ(log.Lines()[0].operation, "settings hive");
    EXPECT_EQ(log.Lines()[0].text, messages_[0]);
}

TEST_F(HiveFileTest, FileDamagedWhileRunningIsMovedAsideAtTheNextSave) {
    ASSERT_EQ(SaveDword(*Station(), kVistaro, "Brightness", 124), RegStatus::Ok);
    auto station = Station();
    RegKey key;
    ASSERT_EQ(station->CreateKey(kVistaro, key), RegStatus::Ok);
    // The first two bytes mark UTF-16LE and the next two make the unit 0xD800, a high surrogate
    // with nothing after it. The length is given because the third byte is zero and would
    // otherwise end the text after two bytes.
    WriteText(path_, std::string_view("\xff\xfe\x00\xd8", 4));  // an unpaired surrogate
    ASSERT_EQ(station->SetDword(key, "Contrast", 64), RegStatus::Ok);
    ASSERT_EQ(station->CloseKey(key), RegStatus::Ok);

    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("writing this station's copy"), std::string::npos) << messages_[0];
    ASSERT_EQ(FilesStartingWith(dir_.path(), "registry.reg.damaged-").size(), 1u);
    const Hive hive = ParseFile(path_);
    // The damaged file can no longer supply this value; it comes from the copy the station read at
    // its start. Damage found at the start leaves only the defaults, as there is no such copy yet.
    EXPECT_EQ(DwordIn(hive, kVistaro, "Brightness"), 124);
    EXPECT_EQ(DwordIn(hive, kVistaro, "Contrast"), 64);
}

// --- crash and I/O faults ---

TEST_F(HiveFileTest, CrashBetweenWriteAndRenameLeavesTheOldFile) {
    ASSERT_EQ(SaveDword(*Station(), kVistaro, "Old", 1), RegStatus::Ok);
    const std::string before = ReadText(path_);

    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipe_fds[0]);
        HiveFileOptions options;
        // The hook runs once the temporary file is written and before it is renamed over the hive,
        // which is the moment this test has to stop at.
        options.before_rename = [&](const std::string&) {
            // Tell the parent where we are, then wait here, the lock held, to be killed.
            const char ready = 'r';
            static_cast<void>(::write(pipe_fds[1], &ready, 1));
            while (true) ::pause();
        };
        HiveFileRegistry station(path_, options);
        static_cast<void>(SaveDword(station, kVistaro, "New", 2));
        ::_exit(3);  // never reached when the hook ran
    }
    ::close(pipe_fds[1]);
    char ready = 0;
    // Blocks until the child reports from the hook. If the child ends without getting there, the
    // read returns 0, but only because the parent has closed its own write end; otherwise it would
    // wait forever.
    const ssize_t got = ::read(pipe_fds[0], &ready, 1);
    ::close(pipe_fds[0]);
    ASSERT_EQ(got, 1) << "the child did not reach the point between write and rename";

    // Mid-save: the new content sits in the temporary file, the hive is untouched.
    EXPECT_NE(ReadText(path_ + ".tmp").find("\"New\"=dword:00000002"), std::string::npos);
    EXPECT_EQ(ReadText(path_), before);
    // SIGKILL cannot be caught, so the child runs no destructor and cleans nothing up, as in a
    // real crash.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(ReadText(path_), before);
    auto station = Station();
    // The temporary file left behind holds New, but opening the hive must not pick it up: that
    // save was not completed.
    EXPECT_EQ(Query(*station, kVistaro, "New"), -1);
    // The dead station's lock went with it: the next save goes through.
    ASSERT_EQ(SaveDword(*station, kVistaro, "After", 3), RegStatus::Ok);
    const Hive hive = ParseFile(path_);
    EXPECT_EQ(DwordIn(hive, kVistaro, "Old"), 1);
    EXPECT_EQ(DwordIn(hive, kVistaro, "After"), 3);
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(HiveFileTest, ChangesStayPendingWhileTheFileCannotBeWritten) {
    // A plain file where the folder should be: nobody, not even root, can save there.
    const std::string blocker = dir_.path() + "/config";
    WriteText(blocker, "");
    path_ = blocker + "/registry.reg";
    auto station = Station();
    RegKey key;
    ASSERT_EQ(station->CreateKey(kVistaro, key), RegStatus::Ok);
    ASSERT_EQ(station->SetDword(key, "Zoom Position", 340), RegStatus::Ok);
    // Setting the value succeeded because it only touched memory; the failure to write comes out
    // at the close.
    EXPECT_EQ(station->CloseKey(key), RegStatus::IoError);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("cannot create " + blocker), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[0].find("the changes stay pending"), std::string::npos) << messages_[0];
    EXPECT_EQ(Query(*station, kVistaro, "Zoom Position"), 340);

    fs::remove(blocker);
    // With the blocker gone, the flush creates the folder and writes the value set earlier,
    // without it being set again.
    EXPECT_EQ(station->Flush(), RegStatus::Ok);
    EXPECT_EQ(DwordIn(ParseFile(path_), kVistaro, "Zoom Position"), 340);
}

// A hive larger than the station reads would be moved aside at the next start, every setting
// in it with it: such a save is refused and the file kept as it was.
TEST_F(HiveFileTest, ASaveThatWouldOutgrowTheReadableSizeIsRefused) {
    ASSERT_EQ(SaveDword(*Station(), kVistaro, "Zoom Position", 340), RegStatus::Ok);
    const std::string before = ReadText(path_);
    auto station = Station();
    RegKey key;
    ASSERT_EQ(station->CreateKey(kVistaro, key), RegStatus::Ok);
    // The value alone is as long as the limit, so with the header, the key line and the quotes the
    // file must exceed it. Setting it still succeeds, since the size is checked when saving.
    ASSERT_EQ(station->SetString(key, "JPG File Name", std::string(kMaxHiveBytes, 'x')),
              RegStatus::Ok);
    EXPECT_EQ(station->CloseKey(key), RegStatus::IoError);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("it would be larger than 16 MiB, which is not read back; the "
                                "changes stay pending"),
              std::string::npos)
        << messages_[0];
    // Compared inside EXPECT_TRUE, so a failure does not print the contents of the files.
    EXPECT_TRUE(ReadText(path_) == before);
}

// A FIFO, a folder or a device where the hive belongs is not the station's to replace or move
// aside: it runs on the defaults in memory, says so once, and saves nothing.
TEST_F(HiveFileTest, AnythingButARegularFileIsLeftAloneAndNothingIsSaved) {
    struct Case {
        const char* kind;
        std::function<std::string(const std::string& folder)> make;
    };
    const Case cases[] = {
        {"a FIFO",
         [](const std::string& folder) {
             const std::string path = folder + "/registry.reg";
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             return path;
         }},
        {"a folder",
         [](const std::string& folder) {
             fs::create_directory(folder + "/registry.reg");
             return folder + "/registry.reg";
         }},
        {"a device", [](const std::string&) { return std::string("/dev/null"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        path_ = c.make(dir.path());
        struct stat before {};
        // stat looks at the path without opening it. That matters for the FIFO, where a plain open
        // for reading waits until some writer appears.
        ASSERT_EQ(::stat(path_.c_str(), &before), 0);
        // All cases share the fixture's list, so reports from the case before, its station's
        // destruction included, must not be counted here.
        messages_.clear();
        auto station = Station();
        EXPECT_EQ(Query(*station, kVistaro, "CropWidth"), -1) << "the defaults";
        EXPECT_EQ(SaveDword(*station, kVistaro, "CropWidth", 635), RegStatus::IoError);
        EXPECT_EQ(SaveDword(*station, kVistaro, "CropHeight", 476), RegStatus::IoError);
        EXPECT_EQ(Query(*station, kVistaro, "CropWidth"), 635) << "kept in memory";
        // Two saves failed but only the first was reported; the other message came from reading at
        // the start.
        ASSERT_EQ(messages_.size(), 2u) << "one when read, one when first saved";
        for (const std::string& message : messages_)
            EXPECT_THAT(message, HasSubstr(std::string("not a regular file but ") + c.kind));
        struct stat after {};
        ASSERT_EQ(::stat(path_.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        for (const char* beside : {".tmp", ".lock"})
            EXPECT_FALSE(fs::exists(path_ + beside)) << beside;
        // The device lies outside the temporary folder, so the count applies to the FIFO and the
        // folder only. There the one match is the object itself, with no lock, temporary or moved
        // file beside it.
        if (path_.rfind(dir.path(), 0) == 0) {
            EXPECT_EQ(FilesStartingWith(dir.path(), "registry.reg").size(), 1u);
        }
    }
}

// What the registry names as its files are the ones a save uses: the station keeps pictures
// off exactly these.
TEST_F(HiveFileTest, ItsFilesAreTheHiveTheLockAndTheTemporaryASaveWrites) {
    HiveFileOptions options;
    std::string temporary;
    options.before_rename = [&](const std::string& path) { temporary = path; };
    HiveFileRegistry station(path_, options);
    ASSERT_EQ(SaveDword(station, kVistaro, "CropWidth", 635), RegStatus::Ok);
    // The temporary's name comes from the hook of a save that really ran, so the list is checked
    // against what was used and not against a name spelled out here. The order is also fixed:
    // hive, lock, temporary.
    EXPECT_EQ(station.files(), (std::vector<std::string>{path_, path_ + ".lock", temporary}));
    EXPECT_TRUE(fs::exists(path_ + ".lock"));
    EXPECT_TRUE(HiveFileRegistry("").files().empty());
}

TEST_F(HiveFileTest, AStaleTemporaryIsGoneAfterTheNextSave) {
    WriteText(path_ + ".tmp", "left by a save that was killed");
    ASSERT_EQ(SaveDword(*Station(), kVistaro, "CropWidth", 635), RegStatus::Ok);
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
    EXPECT_EQ(DwordIn(ParseFile(path_), kVistaro, "CropWidth"), 635);
}

// --- a file exported on the original platform ---

TEST_F(HiveFileTest, ExportFromTheOriginalPlatformIsUsedAndRewrittenAsUtf8) {
    const std::string data = std::string(VISTARO_SOURCE_DIR) + "/tests/settings/data/";
    // The station rewrites its hive, so it works on a copy and the test data stays as it is.
    fs::copy_file(data + "station_export.utf16.reg", path_);
    auto station = Station();
    EXPECT_EQ(Query(*station, kVistaro, "CropWidth"), 480);
    RegKey key;
    ASSERT_EQ(station->CreateKey(kVistaro, key), RegStatus::Ok);
    std::array<std::uint8_t, 255> text{};
    const RegValueInfo info = station->QueryValue(key, "image path", text);
    ASSERT_EQ(info.status, RegStatus::Ok);
    // The path has 14 characters and its closing zero makes 15. The length is passed because a
    // plain literal would stop before that zero.
    EXPECT_EQ(std::string(text.begin(), text.begin() + info.size),
              std::string("C:\\Vistaro.JPG\0", 15));
    ASSERT_EQ(station->SetDword(key, "CropWidth", 624), RegStatus::Ok);
    ASSERT_EQ(station->CloseKey(key), RegStatus::Ok);

    std::string expected = ReadText(data + "station_export.utf8.reg");
    const std::string old_line = "\"CropWidth\"=dword:000001e0";
    // 624 is 0x270. Only this line of the UTF-8 twin changes, so everything else in the export
    // must come through the rewrite byte for byte. Should the old line be missing from the data,
    // find gives npos and replace throws.
    expected.replace(expected.find(old_line), old_line.size(), "\"CropWidth\"=dword:00000270");
    EXPECT_EQ(ReadText(path_), expected);
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace vistaro
