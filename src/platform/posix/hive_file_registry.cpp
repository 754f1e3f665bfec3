#include "platform/posix/hive_file_registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/posix/environment.h"
#include "platform/registry_support.h"
#include "settings/hive_registry.h"

namespace vistaro {

namespace {

constexpr mode_t kFileMode = 0600;

std::string ErrnoText(int error) { return std::generic_category().message(error); }

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and answers the close's errno (0 when it succeeded).
    int Reset() {
        int error = 0;
        if (fd_ >= 0 && ::close(fd_) != 0) error = errno;
        fd_ = -1;
        return error;
    }

private:
    int fd_;
};

// An exclusive flock on the lock file beside the hive, held for the object's life. The lock
// lives on its own file so that renaming a new hive into place cannot drop it.
class FileLock {
public:
    // On failure `error` holds the errno and the lock is not held.
    FileLock(const std::string& path, int& error)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode)) {
        error = 0;
        if (!fd_.valid()) {
            error = errno;
            return;
        }
        while (::flock(fd_.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                error = errno;
                fd_.Reset();
                return;
            }
        }
    }
    bool held() const { return fd_.valid(); }

private:
    UniqueFd fd_;  // closing it releases the lock
};

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "something else";
}

std::string ParentFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string LocalTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%S", &local);
    return buffer;
}

void WriteToStandardError(std::string_view message) {
    std::fprintf(stderr, "vistaro: %.*s\n", static_cast<int>(message.size()), message.data());
}

std::string StripTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

}  // namespace

std::string HivePathFrom(std::string_view registry, std::string_view xdg_config_home,
                         std::string_view home) {
    constexpr std::string_view kTail = "/vistaro/registry.reg";
    if (!registry.empty()) return std::string(registry);
    // XDG rules: a relative XDG_CONFIG_HOME is to be ignored.
    if (!xdg_config_home.empty() && xdg_config_home.front() == '/') {
        return StripTrailingSlashes(xdg_config_home) + std::string(kTail);
    }
    if (!home.empty()) return StripTrailingSlashes(home) + "/.config" + std::string(kTail);
    return {};
}

std::string DefaultHivePath() {
    return HivePathFrom(EnvironmentValue("VISTARO_REGISTRY"), EnvironmentValue("XDG_CONFIG_HOME"),
                        HomeFolder());
}

bool HiveFileRegistry::FileStamp::operator==(const FileStamp& other) const {
    if (exists != other.exists) return false;
    if (!exists) return true;
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

HiveFileRegistry::FileStamp HiveFileRegistry::StampOf(const struct stat& st) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    return stamp;
}

int HiveFileRegistry::Stat(const std::string& path, FileStamp& stamp) {
    struct stat st;
    stamp = {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    stamp = StampOf(st);
    return 0;
}

HiveFileRegistry::HiveFileRegistry(std::string path, HiveFileOptions options)
    : path_(std::move(path)), options_(std::move(options)) {
    if (!path_.empty() && path_.front() != '/') {
        // Fixed now, so that a later change of the current folder cannot move the hive.
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) != nullptr) path_ = std::string(cwd) + "/" + path_;
    }
    // A stamp no real file has, so that the first look reads the file.
    stamp_.exists = true;
    stamp_.inode = static_cast<ino_t>(-1);
    RefreshIfChanged();
}

HiveFileRegistry::~HiveFileRegistry() {
    if (!journal_.empty()) static_cast<void>(Flush());
}

void HiveFileRegistry::Report(const std::string& message) const {
    if (options_.log != nullptr)
        LogIf(*options_.log, LogLevel::Warning, "settings hive", [&] { return message; });
    if (options_.error_sink) {
        options_.error_sink(message);
    } else {
        WriteToStandardError(message);
    }
}

std::string HiveFileRegistry::FullPath(std::string_view path) const {
    return std::string(kHiveCurrentUser) + "\\" + std::string(path);
}

const std::string* HiveFileRegistry::OpenPath(RegKey key) const {
    const auto it = open_.find(static_cast<std::uint32_t>(key));
    return it == open_.end() ? nullptr : &it->second;
}

HiveFileRegistry::ReadResult HiveFileRegistry::ReadFile(Hive& hive, std::string& bytes,
                                                        FileStamp& stamp, HiveError& error) const {
    bytes.clear();
    stamp = {};
    // O_NONBLOCK: a FIFO put where the hive belongs must not hang the station waiting for a
    // writer; on a regular file it changes nothing.
    UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        if (errno == ENOENT) return ReadResult::Missing;
        error = {0, ErrnoText(errno)};
        return ReadResult::Failed;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        error = {0, ErrnoText(errno)};
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        // Never moved aside or replaced: it is not ours to touch. The station keeps to what it
        // has in memory and saves nothing while it is there.
        error = {0, std::string("it is not a regular file but ") + KindOf(st.st_mode) +
                        "; nothing is saved there"};
        return ReadResult::Failed;
    }
    stamp = StampOf(st);
    // A bigger file is not ours: no settings hive grows that large.
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxHiveBytes) {
        error = {0, "larger than " + std::string(kMaxHiveText)};
        return ReadResult::Damaged;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (true) {
        if (done == bytes.size()) bytes.resize(done + 4096);  // it may have grown meanwhile
        const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = {0, ErrnoText(errno)};
            return ReadResult::Failed;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    std::optional<Hive> parsed = ParseHive(span, error);
    if (!parsed) return ReadResult::Damaged;
    hive = std::move(*parsed);
    return ReadResult::Ok;
}

bool HiveFileRegistry::MoveAsideLocked(const HiveError& error, std::string_view consequence) {
    const std::string base = path_ + ".damaged-" + LocalTimestamp();
    std::string aside = base;
    for (int n = 2; Exists(aside); ++n) aside = base + "-" + std::to_string(n);
    if (::rename(path_.c_str(), aside.c_str()) != 0) {
        Report("cannot read the settings hive " + path_ + " (" + error.ToString() +
               ") and cannot move it aside to " + aside + ": " + ErrnoText(errno) +
               "; leaving it in place");
        return false;
    }
    Report("cannot read the settings hive " + path_ + " (" + error.ToString() + "); moved it to " +
           aside + "; " + std::string(consequence));
    return true;
}

void HiveFileRegistry::RebuildView() {
    view_ = file_;
    for (const Change& change : journal_) Apply(view_, change);
}

void HiveFileRegistry::Apply(Hive& hive, const Change& change) {
    switch (change.kind) {
        case Change::Kind::CreateKey: hive.CreateKey(change.key); break;
        case Change::Kind::SetValue:
            hive.CreateKey(change.key).SetValue(change.name, change.type, change.data);
            break;
        case Change::Kind::DeleteKey: hive.DeleteKey(change.key); break;
        case Change::Kind::DeleteValue:
            if (HiveKey* key = hive.FindKey(change.key)) key->DeleteValue(change.name);
            break;
    }
}

RegStatus HiveFileRegistry::DeleteKey(std::string_view path) {
    if (!IsValidKeyPath(path)) return RegStatus::InvalidArgument;
    if (path_.empty()) return RegStatus::IoError;
    RefreshIfChanged();
    journal_.push_back(Change{FullPath(path), Change::Kind::DeleteKey, {}, RegType::None, {}});
    Apply(view_, journal_.back());
    return RegStatus::Ok;
}

RegStatus HiveFileRegistry::DeleteValue(RegKey key, std::string_view name) {
    const std::string* path = OpenPath(key);
    if (path == nullptr) return RegStatus::InvalidHandle;
    journal_.push_back(
        Change{*path, Change::Kind::DeleteValue, std::string(name), RegType::None, {}});
    Apply(view_, journal_.back());
    return RegStatus::Ok;
}

void HiveFileRegistry::RefreshIfChanged() {
    if (path_.empty()) return;
    FileStamp now;
    if (Stat(path_, now) != 0 || now == stamp_) return;

    Hive hive;
    std::string bytes;
    FileStamp stamp;
    HiveError error;
    ReadResult result = ReadFile(hive, bytes, stamp, error);
    if (result == ReadResult::Damaged) {
        // Move it aside only under the lock: a save in progress elsewhere may be about to
        // replace it with a good file, which we must not move away instead.
        int lock_error = 0;
        FileLock lock(path_ + ".lock", lock_error);
        if (!lock.held()) {
            Report("cannot read the settings hive " + path_ + " (" + error.ToString() +
                   ") nor lock it to move it aside: " + ErrnoText(lock_error));
            stamp_ = stamp;
            return;
        }
        result = ReadFile(hive, bytes, stamp, error);
        if (result == ReadResult::Damaged) {
            MoveAsideLocked(error, file_.Keys().empty() ? "starting from the defaults"
                                                        : "keeping the settings read before");
            Stat(path_, stamp_);
            return;
        }
    }
    switch (result) {
        case ReadResult::Ok:
            file_ = std::move(hive);
            stamp_ = stamp;
            break;
        case ReadResult::Missing:
            // Gone: somebody reset the settings on purpose.
            file_ = Hive();
            stamp_ = {};
            break;
        case ReadResult::Damaged:
        case ReadResult::Failed:
            Report("cannot read the settings hive " + path_ + ": " + error.ToString());
            stamp_ = now;  // report once per version of the file
            return;
    }
    RebuildView();
}

RegStatus HiveFileRegistry::CreateKey(std::string_view path, RegKey& key) {
    key = kNoRegKey;
    if (!IsValidKeyPath(path)) return RegStatus::InvalidArgument;
    if (path_.empty()) return RegStatus::IoError;
    RefreshIfChanged();
    std::string full = FullPath(path);
    if (view_.FindKey(full) == nullptr) {
        journal_.push_back(Change{full, Change::Kind::CreateKey, {}, RegType::None, {}});
        Apply(view_, journal_.back());
    }
    const std::uint32_t handle = next_handle_++;
    open_.emplace(handle, std::move(full));
    key = RegKey{handle};
    return RegStatus::Ok;
}

RegValueInfo HiveFileRegistry::QueryValue(RegKey key, std::string_view name,
                                          std::span<std::uint8_t> data) {
    return QueryHiveValue(view_, OpenPath(key), name, data);
}

RegStatus HiveFileRegistry::SetValue(RegKey key, std::string_view name, RegType type,
                                     std::span<const std::uint8_t> data) {
    const std::string* path = OpenPath(key);
    if (path == nullptr) return RegStatus::InvalidHandle;
    if (!IsValidValue(name, type, data)) return RegStatus::InvalidArgument;
    journal_.push_back(
        Change{*path, Change::Kind::SetValue, std::string(name), type, {data.begin(), data.end()}});
    Apply(view_, journal_.back());
    return RegStatus::Ok;
}

RegStatus HiveFileRegistry::CloseKey(RegKey key) {
    if (open_.erase(static_cast<std::uint32_t>(key)) == 0) return RegStatus::InvalidHandle;
    return Flush();
}

RegStatus HiveFileRegistry::Flush() {
    if (journal_.empty()) return RegStatus::Ok;
    if (path_.empty()) return RegStatus::IoError;
    // Something that is not a regular file where the hive belongs (a FIFO, a device, a folder)
    // is not ours: no lock file or temporary is made beside it, nothing is written.
    if (struct stat st; ::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (!not_regular_reported_)
            Report("cannot save the settings hive " + path_ + ": it is not a regular file but " +
                   KindOf(st.st_mode) + "; the settings stay in memory and nothing is saved");
        not_regular_reported_ = true;
        return RegStatus::IoError;
    }
    const auto fail = [&](const std::string& what, int error) {
        Report("cannot save the settings hive " + path_ + ": " + what + ": " + ErrnoText(error) +
               "; the changes stay pending");
        return RegStatus::IoError;
    };

    std::string failed_folder;
    if (const int error = MakePrivateFolders(ParentFolder(path_), failed_folder); error != 0) {
        return fail("cannot create " + failed_folder, error);
    }
    int lock_error = 0;
    FileLock lock(path_ + ".lock", lock_error);
    if (!lock.held()) return fail("cannot lock " + path_ + ".lock", lock_error);
    // A save killed before its rename left its temporary; only the lock holder touches it.
    ::unlink((path_ + ".tmp").c_str());

    Hive merged;
    std::string bytes;
    FileStamp stamp;
    HiveError error;
    const ReadResult read = ReadFile(merged, bytes, stamp, error);
    switch (read) {
        case ReadResult::Ok: break;
        case ReadResult::Missing: merged = Hive(); break;
        case ReadResult::Damaged:
            if (!MoveAsideLocked(error, "writing this station's copy of the settings instead")) {
                return RegStatus::IoError;
            }
            merged = file_;
            break;
        case ReadResult::Failed:
            Report("cannot save the settings hive " + path_ +
                   ": cannot read it first: " + error.ToString() + "; the changes stay pending");
            return RegStatus::IoError;
    }
    for (const Change& change : journal_) Apply(merged, change);
    const std::string text = SerializeHive(merged);
    if (text.size() > kMaxHiveBytes) {
        // Written, it would be moved aside at the next read and every setting in it lost.
        Report("cannot save the settings hive " + path_ + ": it would be larger than " +
               std::string(kMaxHiveText) + ", which is not read back; the changes stay pending");
        return RegStatus::IoError;
    }

    if (read != ReadResult::Ok || text != bytes) {
        if (const RegStatus status = WriteAtomically(text); status != RegStatus::Ok) {
            return status;
        }
    }
    Stat(path_, stamp_);
    journal_.clear();
    file_ = std::move(merged);
    view_ = file_;
    return RegStatus::Ok;
}

RegStatus HiveFileRegistry::WriteAtomically(const std::string& text) {
    const std::string temporary = path_ + ".tmp";
    const auto fail = [&](const std::string& what, int error) {
        ::unlink(temporary.c_str());
        Report("cannot save the settings hive " + path_ + ": " + what + ": " + ErrnoText(error) +
               "; the changes stay pending");
        return RegStatus::IoError;
    };

    // Keep the permissions someone gave the hive; a new one is private to the user.
    mode_t mode = kFileMode;
    struct stat st;
    if (::stat(path_.c_str(), &st) == 0) mode = st.st_mode & 0777;

    // Only the lock holder writes the temporary file, so one left by a crashed save is simply
    // overwritten.
    UniqueFd fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd.valid()) return fail("cannot create " + temporary, errno);
    if (::fchmod(fd.get(), mode) != 0) return fail("cannot set the mode of " + temporary, errno);
    if (const int error = WriteAll(fd.get(), text); error != 0) {
        return fail("cannot write " + temporary, error);
    }
    if (::fsync(fd.get()) != 0) return fail("cannot sync " + temporary, errno);
    if (const int error = fd.Reset(); error != 0) return fail("cannot close " + temporary, error);

    if (options_.before_rename) options_.before_rename(temporary);

    if (::rename(temporary.c_str(), path_.c_str()) != 0) {
        return fail("cannot rename " + temporary + " over it", errno);
    }
    // The rename is durable only once the folder is synced. It is in place already, so a
    // failure here is reported but does not undo the save.
    const std::string folder = ParentFolder(path_);
    UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_fd.valid() || (::fsync(folder_fd.get()) != 0 && errno != EINVAL)) {
        Report("saved the settings hive " + path_ + " but cannot sync its folder " + folder + ": " +
               ErrnoText(errno));
    }
    return RegStatus::Ok;
}

}  // namespace vistaro
