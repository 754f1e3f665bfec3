// The settings store as the station sees it: keys under the current user, found by a
// backslash-separated path ("Software\\Vistaro"), each holding typed values.
//
// The calls mirror the original platform's registry so that the settings code reads like the
// operations it performs: create-or-open a key, query a value into the caller's buffer, set a
// value, close the key. Text on our side is UTF-8. Key paths and value names match with ASCII
// case folding ("CropWidth" and "cropwidth" are one value) and keep the spelling they were
// first written with; whether other letters fold ("Ä" and "ä") is the store's own (the Windows
// registry folds them, the others do not). The empty value name is the key's default value.
//
// Implementations: MemoryRegistry (tests), HiveFileRegistry (a text hive file on POSIX) and
// WinRegistry (the Windows registry).
// No call throws; every result is a RegStatus.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vistaro {

// Value kinds, numbered as the registry numbers them. Any other number is a valid kind too: a
// value keeps whatever kind it was written with.
enum class RegType : std::uint32_t {
    None = 0,
    Sz = 1,        // UTF-8 text, stored with its terminating NUL
    ExpandSz = 2,  // the same, with %VARIABLES% left unexpanded
    Binary = 3,
    Dword = 4,    // 32-bit number, 4 bytes little-endian
    MultiSz = 7,  // NUL-terminated texts followed by one more NUL
    Qword = 11,   // 64-bit number, 8 bytes little-endian
};

// True for the kinds whose data is text (UTF-8 on our side, UTF-16 in exported files).
constexpr bool IsTextType(RegType type) {
    return type == RegType::Sz || type == RegType::ExpandSz || type == RegType::MultiSz;
}

enum class [[nodiscard]] RegStatus : std::uint8_t{
    Ok,
    NotFound,         // no such value
    MoreData,         // the data does not fit the caller's buffer; the size needed is reported
    InvalidHandle,    // the key is not open (never opened, or already closed)
    InvalidArgument,  // malformed key path or value name, or text data that is not UTF-8
    IoError,          // the backing store could not be read or written (reported by the store)
};

const char* ToString(RegStatus status);

// An open key. Zero is never a valid handle.
enum class RegKey : std::uint32_t {};
inline constexpr RegKey kNoRegKey{0};

// What a query found. `size` is the data's size in bytes: on Ok the bytes copied, on MoreData
// the buffer size needed. `type` is valid on Ok and MoreData.
struct RegValueInfo {
    RegStatus status = RegStatus::NotFound;
    RegType type = RegType::None;
    std::uint32_t size = 0;
};

class Registry {
public:
    virtual ~Registry() = default;

    // Opens the key at `path` under the current user, creating it (and its parents) when absent.
    // A path is one or more non-empty names separated by single backslashes, without control
    // characters, in UTF-8.
    virtual RegStatus CreateKey(std::string_view path, RegKey& key) = 0;

    // Copies the value's data into `data` when it fits. A value larger than `data` answers
    // MoreData with the size needed and leaves `data` untouched; an empty span thus asks for the
    // kind and size only.
    [[nodiscard]] virtual RegValueInfo QueryValue(RegKey key, std::string_view name,
                                                  std::span<std::uint8_t> data) = 0;

    // Sets (creates or replaces) a value: its kind and exactly these bytes. Text kinds must be
    // UTF-8 (embedded NULs allowed). The change is seen at once by queries of this registry;
    // a persistent store writes it out at the next CloseKey or Flush.
    virtual RegStatus SetValue(RegKey key, std::string_view name, RegType type,
                               std::span<const std::uint8_t> data) = 0;

    // Closes the handle and writes out pending changes (as Flush). The handle is gone even
    // when writing fails; the changes then stay pending for the next flush.
    virtual RegStatus CloseKey(RegKey key) = 0;

    // Writes out every pending change of this registry.
    virtual RegStatus Flush() = 0;

    // REG_SZ: the text followed by its terminating NUL.
    RegStatus SetString(RegKey key, std::string_view name, std::string_view text) {
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        return SetValue(key, name, RegType::Sz, bytes);
    }

    // REG_DWORD: four bytes, least significant first.
    RegStatus SetDword(RegKey key, std::string_view name, std::uint32_t value) {
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        return SetValue(key, name, RegType::Dword, bytes);
    }
};

// An open key that is closed when the scope ends. The close's result is dropped there; call
// Close() to see it.
class ScopedRegKey {
public:
    ScopedRegKey(Registry& registry, std::string_view path) : registry_(&registry) {
        status_ = registry.CreateKey(path, key_);
        if (status_ != RegStatus::Ok) key_ = kNoRegKey;
    }
    ~ScopedRegKey() { static_cast<void>(Close()); }
    ScopedRegKey(const ScopedRegKey&) = delete;
    ScopedRegKey& operator=(const ScopedRegKey&) = delete;
    ScopedRegKey(ScopedRegKey&& other) noexcept
        : registry_(other.registry_), key_(other.key_), status_(other.status_) {
        other.key_ = kNoRegKey;
    }
    ScopedRegKey& operator=(ScopedRegKey&&) = delete;

    // The result of opening; Ok when the key is usable.
    RegStatus status() const { return status_; }
    bool is_open() const { return key_ != kNoRegKey; }
    RegKey get() const { return key_; }

    RegStatus Close() {
        if (key_ == kNoRegKey) return RegStatus::InvalidHandle;
        const RegKey key = key_;
        key_ = kNoRegKey;
        return registry_->CloseKey(key);
    }

private:
    Registry* registry_;
    RegKey key_ = kNoRegKey;
    RegStatus status_;
};

}  // namespace vistaro
