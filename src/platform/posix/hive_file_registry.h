// The registry port on POSIX: the current user's keys in a hive file (the text form of
// registry exports, see settings/registry_hive.h).
//
// Queries answer from this process's view: the file as last read plus this session's changes.
// The file is read again when another process has replaced it (checked whenever a key is
// opened). Changes reach the file only when a key is closed or the registry flushed: under an
// exclusive lock on "<hive>.lock" the file is read again, this session's changes are replayed
// onto it in the order they were made, and the result replaces the file atomically (a
// temporary file in the same folder, written and synced, renamed over the hive, the folder
// synced). Two stations saving at once therefore keep each other's values, and a crash leaves
// either the old file or the new one. A file that cannot be parsed is renamed to
// "<hive>.damaged-YYYYMMDDTHHMMSS" (local time) and reported; the station then runs on its
// defaults, and nothing of the damaged file is lost.
//
// One object serves one thread (the station's user-interface thread); processes, and several
// objects in one process, may share a hive file freely.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "platform/registry.h"
#include "settings/registry_hive.h"

namespace vistaro {

// Receives one complete message per fault of the hive file (no line end).
using RegistryErrorSink = std::function<void(std::string_view message)>;

// The hive's path from the environment's values (empty means unset): `registry`
// (VISTARO_REGISTRY) as given, else `xdg_config_home`/vistaro/registry.reg when that is an
// absolute path, else `home`/.config/vistaro/registry.reg. Empty when none applies.
std::string HivePathFrom(std::string_view registry, std::string_view xdg_config_home,
                         std::string_view home);
// HivePathFrom applied to this process's environment; HOME falls back to the password database.
std::string DefaultHivePath();

struct HiveFileOptions {
    // Where faults of the file go; by default standard error, prefixed "vistaro: ".
    RegistryErrorSink error_sink;
    // The diagnostic log, which receives each fault as a warning ("settings hive") as well as
    // the sink above; none by default. It must outlive the registry, whose destruction saves.
    Log* log = nullptr;
    // Called during a save once the temporary file is written and synced, before it is renamed
    // over the hive. Tests stop or kill the process here to play a crash in mid-save.
    std::function<void(const std::string& temporary_path)> before_rename;
};

class HiveFileRegistry final : public Registry {
public:
    // `path` is the hive file; a relative path is taken from the current folder now. An empty
    // path (no home known) gives a registry whose every CreateKey fails with IoError.
    explicit HiveFileRegistry(std::string path, HiveFileOptions options = {});
    // Writes out what is still pending, reporting failures to the sink.
    ~HiveFileRegistry() override;
    HiveFileRegistry(const HiveFileRegistry&) = delete;
    HiveFileRegistry& operator=(const HiveFileRegistry&) = delete;

    RegStatus CreateKey(std::string_view path, RegKey& key) override;
    RegValueInfo QueryValue(RegKey key, std::string_view name,
                            std::span<std::uint8_t> data) override;
    RegStatus SetValue(RegKey key, std::string_view name, RegType type,
                       std::span<const std::uint8_t> data) override;
    RegStatus CloseKey(RegKey key) override;
    RegStatus Flush() override;

    // Deletions, for imports of registry exports ([-KEY] and "Name"=-). Not part of the port:
    // the station itself never deletes. Like every change they reach the file at the next
    // flush, replayed in order onto the file's content under the lock.
    // Removes the key at `path` (under the current user) with its subkeys; Ok when absent.
    RegStatus DeleteKey(std::string_view path);
    // Removes a value of an open key; Ok when absent.
    RegStatus DeleteValue(RegKey key, std::string_view name);

    const std::string& path() const { return path_; }
    // Every file this registry writes: the hive, the lock beside it and the temporary a save
    // writes before its rename. Nothing else may write them; a picture over any of them would
    // lose the settings or let two saves run at once.
    std::vector<std::string> files() const {
        if (path_.empty()) return {};
        return {path_, path_ + ".lock", path_ + ".tmp"};
    }
    // This process's view: the file as last read plus the pending changes.
    const Hive& view() const { return view_; }
    std::size_t pending_changes() const { return journal_.size(); }

private:
    // One change of this session, replayed onto the file's content at the next save.
    struct Change {
        enum class Kind : std::uint8_t { CreateKey, SetValue, DeleteKey, DeleteValue };
        std::string key;  // full hive path
        Kind kind = Kind::CreateKey;
        std::string name;
        RegType type = RegType::None;
        std::vector<std::uint8_t> data;
    };
    // What identifies one version of the file, to notice that another process replaced it.
    struct FileStamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::timespec modified{};
        bool operator==(const FileStamp&) const;
    };
    static FileStamp StampOf(const struct stat& st);
    // Fills `stamp` from the file at `path` (a missing file is a stamp too); answers the errno
    // of any other failure.
    static int Stat(const std::string& path, FileStamp& stamp);
    enum class ReadResult : std::uint8_t { Ok, Missing, Damaged, Failed };

    void Report(const std::string& message) const;
    void RefreshIfChanged();
    ReadResult ReadFile(Hive& hive, std::string& bytes, FileStamp& stamp, HiveError& error) const;
    // Renames the damaged hive aside and reports it; the lock must be held.
    bool MoveAsideLocked(const HiveError& error, std::string_view consequence);
    void RebuildView();
    static void Apply(Hive& hive, const Change& change);
    RegStatus WriteAtomically(const std::string& text);
    std::string FullPath(std::string_view path) const;
    const std::string* OpenPath(RegKey key) const;

    std::string path_;
    HiveFileOptions options_;
    Hive file_;  // the file's content as last read (or written) by us
    FileStamp stamp_;
    Hive view_;  // file_ with journal_ applied
    std::vector<Change> journal_;
    std::map<std::uint32_t, std::string> open_;  // handle -> full hive path
    std::uint32_t next_handle_ = 1;
    bool not_regular_reported_ = false;  // said once, not at every save
};

}  // namespace vistaro
