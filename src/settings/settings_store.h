// Loading and saving the settings record against the registry port: one key per camera type,
// 59 values read in a fixed order with their defaults and corrections, 47 written in another
// order, some under other names than they are read. The stored format is shared with the
// stations already in the field, so every name, order and quirk here is deliberate; the table
// in settings_store.cpp is the one place that states them.
//
// The main dialog wires these to its window (screen size, group caption, control refresh,
// window position); the vistaro-settings tool uses them without one.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/geometry.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "settings/settings_record.h"

namespace vistaro {

inline constexpr std::size_t kLoadedSettingCount = 59;
inline constexpr std::size_t kSavedSettingCount = 47;

// A stored text is read into a buffer of this size, its NUL included: at most 254 bytes of
// UTF-8 survive a load.
inline constexpr std::size_t kSettingTextBuffer = 255;

inline constexpr std::string_view kSettingsKeyType0 = "Software\\Vistaro";
inline constexpr std::string_view kSettingsKeyType1 = "Software\\VistaroC";

// The key of a camera type; empty for any type but 0 and 1, which the station never touches.
constexpr std::string_view SettingsKeyPath(std::uint8_t cameraType) {
    return cameraType == 0 ? kSettingsKeyType0
                           : (cameraType == 1 ? kSettingsKeyType1 : std::string_view());
}

enum class SettingKind : std::uint8_t {
    Text,  // REG_SZ with its NUL
    Int,   // REG_DWORD, a signed 32-bit number
    Byte,  // REG_DWORD whose low byte is the value: written zero-extended, only that byte read
};

// The member a value is kept in; its type says how a Byte value is taken (signed corrections,
// unsigned locks and gains).
using SettingMember = std::variant<std::string SettingsRecord::*, std::int32_t SettingsRecord::*,
                                   std::uint8_t SettingsRecord::*, std::int8_t SettingsRecord::*>;

// Where a value's default comes from, for one camera type.
struct SettingDefault {
    enum class Source : std::uint8_t {
        Number,      // `number`
        Member,      // what `member` holds by then (loaded earlier, corrections applied)
        ByRotation,  // `number` with "RotationAngle" 0, `rotated` with any other rotation
        Text,        // `text`
        InPictures,  // `text` as a name in the pictures folder; "" is the folder itself
    };
    Source source = Source::Number;
    std::int32_t number = 0;
    std::int32_t rotated = 0;
    std::int32_t SettingsRecord::*member = nullptr;
    std::string_view text;
};

// One correction of a loaded number.
struct SettingLimit {
    enum class Kind : std::uint8_t {
        None,
        Below,              // below `bound` becomes `becomes`
        Above,              // above `bound` becomes `becomes`
        AboveScreenHeight,  // above the screen's height becomes that height + `becomes`
        AboveScreenWidth,   // above the screen's width becomes that width + `becomes`
    };
    Kind kind = Kind::None;
    std::int32_t bound = 0;
    std::int32_t becomes = 0;
};

// The corrections of one value for one camera type, applied in order after the value is read
// or defaulted. They change the member only; the registry keeps what it held until the next
// save.
struct SettingCheck {
    bool byRotation = false;  // `limits` with rotation 0, `rotatedLimits` otherwise
    std::array<SettingLimit, 2> limits{};
    std::array<SettingLimit, 2> rotatedLimits{};
};

// One loaded value.
struct SettingSpec {
    std::string_view name;  // as the load reads it and writes a missing value back
    SettingKind kind;
    SettingMember member;
    std::array<SettingDefault, 2> defaults;  // by camera type
    std::array<SettingCheck, 2> checks;      // by camera type
};

// One saved value.
struct SavedSetting {
    std::string_view name;  // as the save writes it
    SettingMember member;
};

// The 59 loaded values in load order, and the 47 saved values in save order.
std::span<const SettingSpec, kLoadedSettingCount> LoadedSettings();
std::span<const SavedSetting, kSavedSettingCount> SavedSettings();

// The user's pictures folder, from the environment's values (empty means unset):
// `xdgPicturesDir` when it is an absolute path, else `home`/Pictures; always ending with "/".
// Empty when neither is known.
std::string PicturesFolderFrom(std::string_view xdgPicturesDir, std::string_view home);

// The pictures folder that the desktop's user-dirs.dirs (`text`, the file's content) names in
// its last well-formed XDG_PICTURES_DIR="..." line: "$HOME/..." (or "$HOME" alone) under
// `home`, or an absolute path, as xdg-user-dirs writes them, with \ escaping the next
// character. Empty when no line names one (or a "$HOME" line and no `home`).
std::string PicturesDirFromUserDirs(std::string_view text, std::string_view home);

// What the load needs from the window it runs for, if any.
struct SettingsLoadHooks {
    // The screen the main window is on. Without one only the lower bounds of "Top" and "Left"
    // apply.
    std::optional<Size> screen;
    // Right after "FlashCapture" is read and corrected (the subject distance and brightness
    // caption follow the flash choice).
    std::function<void()> afterFlashCapture;
    // Right after "RotationAngle" is read (the data-bound controls are refreshed).
    std::function<void()> afterRotationAngle;
};

struct SettingsLoadReport {
    bool knownCameraType = false;  // false: nothing was read or set
    bool keyOpened = false;        // false: every value took its default
    // By position in LoadedSettings(): the value was absent or unusable (a text over 254 bytes
    // or not UTF-8, a number whose data is not 4 bytes), so the member took its default and,
    // with the key open, the default was written back.
    std::bitset<kLoadedSettingCount> defaulted;
    // What "PassWord" holds in the registry after the load: the text read, or the default the
    // load wrote back; before a clear password is hashed. Nothing when the key did not open.
    std::optional<std::string> passwordInRegistry;
};

// Reads the key of `cameraType` into `record`. `picturesFolder` replaces the original
// platform's "C:\" in the defaults of "JPG File Name" and "Path" (empty: the current folder).
// Registry failures are not errors here: a value that cannot be read takes its default, and a
// key that cannot be opened leaves every value at its default with nothing written.
// A clear password found in "PassWord" is replaced by its hash in `record` (the registry gets
// the hash at the next save).
// `log` records, under "settings load", each value corrected (name, value read or defaulted,
// value used) and each unusable value replaced by its default as info, each missing value
// defaulted as debug, and a key that cannot be opened as a warning.
SettingsLoadReport LoadSettingsRecord(Registry& registry, std::uint8_t cameraType,
                                      std::string_view picturesFolder, SettingsRecord& record,
                                      const SettingsLoadHooks& hooks = {}, Log& log = NullLog());

// Writes the 47 saved values of `record` to the key of `cameraType` and closes it. Answers the
// first failure (InvalidArgument for an unknown camera type); the station ignores it, as a
// failed save is never the operator's problem, but the tool reports it. The password is only
// ever written as "None", empty or a hash, and not at all when it is `passwordInRegistry`
// (what the load found): a password set in the registry meanwhile (vistaro-settings while a
// station runs) is not overwritten with the one the station loaded.
[[nodiscard]] RegStatus SaveSettingsRecord(
    Registry& registry, std::uint8_t cameraType, const SettingsRecord& record,
    const std::optional<std::string>& passwordInRegistry = std::nullopt);

}  // namespace vistaro
