/*
 * Moves a settings record between memory and the registry, driven by two constexpr tables: one of
 * values to load with their defaults and corrections, one of names to save. A load walks the first
 * table in row order, and a value that cannot be read takes its default, which is also written
 * back to the open key. Row order matters because some defaults and corrections read members
 * filled by earlier rows; static_asserts check that at build time. Once the rows are done, a clear
 * password is replaced by its hash, and the text as read is reported so that the save can tell
 * whether the password changed. The save carries on past a failing value and answers the first
 * failure.
 */
#include "settings/settings_store.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/registry_support.h"
#include "settings/password_hash.h"

namespace vistaro {

namespace {

using R = SettingsRecord;
using Source = SettingDefault::Source;
using LimitKind = SettingLimit::Kind;

constexpr std::string_view kLoadOperation = "settings load";

// --- the vocabulary of the table ---

constexpr SettingDefault Num(std::int32_t number) {
    // The fields a source does not use stay zero, null or empty; DefaultNumber and DefaultText
    // look at `source` to know which one counts.
    return {Source::Number, number, 0, nullptr, {}};
}
// Holds a pointer to member, not a number, so the fallback is looked up in the record at the
// moment the row is loaded.
constexpr SettingDefault From(std::int32_t R::*member) {
    return {Source::Member, 0, 0, member, {}};
}
// `number` carries the unrotated figure and `rotated` the other one. DefaultNumber chooses between
// them by whether m_RotationAngle is 0.
constexpr SettingDefault ByRotation(std::int32_t unrotated, std::int32_t rotated) {
    return {Source::ByRotation, unrotated, rotated, nullptr, {}};
}
constexpr SettingDefault Txt(std::string_view text) { return {Source::Text, 0, 0, nullptr, text}; }
// Only the file name is kept here; DefaultText puts the folder in front during the load. An empty
// name therefore yields the folder itself, as "Path" uses it.
constexpr SettingDefault InPictures(std::string_view name) {
    return {Source::InPictures, 0, 0, nullptr, name};
}

// The bound itself is allowed: Below(0, 2) turns -1 into 2 but leaves 0 alone.
constexpr SettingLimit Below(std::int32_t bound, std::int32_t becomes) {
    return {LimitKind::Below, bound, becomes};
}
constexpr SettingLimit Above(std::int32_t bound, std::int32_t becomes) {
    return {LimitKind::Above, bound, becomes};
}
// The margin is stored negated because Corrected adds `becomes` to the screen height. It shapes
// the result, not the test: with a margin of 2 on a screen 1080 high, 1080 stays and 1081 becomes
// 1078.
constexpr SettingLimit AboveScreenHeightLess(std::int32_t margin) {
    return {LimitKind::AboveScreenHeight, 0, -margin};
}
// Works like the height limit: with a margin of 10 on a screen 1920 wide, 1920 stays and 1921
// becomes 1910.
constexpr SettingLimit AboveScreenWidthLess(std::int32_t margin) {
    return {LimitKind::AboveScreenWidth, 0, -margin};
}

constexpr SettingCheck kNoCheck{};
// A limit left out stays at kind None, which Corrected steps over. The rotated pair stays empty
// because byRotation is false.
constexpr SettingCheck Limits(SettingLimit first, SettingLimit second = {}) {
    return {false, {first, second}, {}};
}
// A value outside min..max becomes `becomes`.
constexpr SettingCheck Outside(std::int32_t min, std::int32_t max, std::int32_t becomes) {
    // Both limits run one after the other, so `becomes` must itself lie within min..max, or the
    // second limit could change what the first one set. Outside(0, 4, 3) turns -1 and 5 into 3 and
    // keeps 0 and 4.
    return Limits(Below(min, becomes), Above(max, becomes));
}
// Shares its name with the default helper above; the argument types decide which is meant. Two
// numbers make a default, two pairs of limits make a check.
constexpr SettingCheck ByRotation(std::array<SettingLimit, 2> unrotated,
                                  std::array<SettingLimit, 2> rotated) {
    return {true, unrotated, rotated};
}

// Takes one default per camera type, at index 0 and 1. Corrections work on numbers, so a text row
// has none.
constexpr SettingSpec Text(std::string_view name, std::string R::*member, SettingDefault type0,
                           SettingDefault type1) {
    return {name, SettingKind::Text, member, {type0, type1}, {kNoCheck, kNoCheck}};
}
// Stores the same default and check under both camera types. A row whose types differ needs
// IntByType.
constexpr SettingSpec Int(std::string_view name, std::int32_t R::*member, SettingDefault both,
                          SettingCheck check = kNoCheck) {
    return {name, SettingKind::Int, member, {both, both}, {check, check}};
}
constexpr SettingSpec IntByType(std::string_view name, std::int32_t R::*member,
                                SettingDefault type0, SettingDefault type1, SettingCheck check0,
                                SettingCheck check1) {
    return {name, SettingKind::Int, member, {type0, type1}, {check0, check1}};
}
// Member is a template parameter so that both uint8 and int8 members fit. These rows default to 0
// and take no check, since LoadOne cuts them to their low byte instead of correcting them.
template <typename Member>
constexpr SettingSpec Byte(std::string_view name, Member R::*member) {
    return {name, SettingKind::Byte, member, {Num(0), Num(0)}, {kNoCheck, kNoCheck}};
}

// --- the 59 values in load order ---
//
// Defaults that name a member fall back to that member as just loaded (and corrected).
// The crop defaults and bounds follow the rotation, which is loaded just before them. Beyond
// the stations in the field, "CropHeight" below 1 loads as 1: the layout and the finishing
// must never see an empty or negative picture.
constexpr std::array<SettingSpec, kLoadedSettingCount> kLoaded{{
    Text("JPG File Name", &R::m_JPGFileName, InPictures("Vistaro.JPG"),
         InPictures("Tarrow USB.JPG")),
    Text("Path", &R::m_Path, InPictures(""), InPictures("")),
    Text("PassWord", &R::m_PassWord, Txt(kNoPassword), Txt(kNoPassword)),
    Int("Zoom Position", &R::m_ZoomPosition, Num(0)),
    Int("AutoFocus", &R::m_AutoFocus, Num(1)),
    Int("DefaultSharpness", &R::m_DefaultSharpness, Num(2)),
    Int("DefaultRedPreviewOffset", &R::m_DefaultRedPreviewOffset, Num(0)),
    Int("DefaultBluePreviewOffset", &R::m_DefaultBluePreviewOffset, Num(0)),
    Int("DefaultRedFlashOffset", &R::m_DefaultRedFlashOffset, Num(0)),
    Int("DefaultBlueFlashOffset", &R::m_DefaultBlueFlashOffset, Num(0)),
    Int("DefaultChromaPreviewLevel", &R::m_DefaultChromaPreviewLevel, Num(72)),
    Int("DefaultChromaFlashLevel", &R::m_DefaultChromaFlashLevel, Num(80)),
    IntByType("DefaultAperature", &R::m_DefaultAperature, Num(7), Num(3), Limits(Below(7, 7)),
              kNoCheck),
    Int("DefaultFlashDelay", &R::m_DefaultFlashDelay, Num(500)),
    Int("ChromaLevel", &R::m_ChromaLevel, From(&R::m_DefaultChromaPreviewLevel)),
    Int("FlashChromaLevel", &R::m_FlashChromaLevel, From(&R::m_DefaultChromaFlashLevel)),
    Int("Top", &R::m_Top, Num(0), Limits(Below(0, 2), AboveScreenHeightLess(2))),
    Int("Left", &R::m_Left, Num(0), Limits(Below(0, 0), AboveScreenWidthLess(10))),
    // Kept within the level range the sun buttons keep it in: the flash iris code is 99 + level,
    // and a level of 41 would send 140, which arms the flash.
    Int("FlashIrisLevel", &R::m_FlashIrisLevel, Num(17), Limits(Below(0, 0), Above(32, 32))),
    Int("PreviewCapture", &R::m_PreviewCapture, Num(1), Outside(0, 1, 1)),
    // Out of range means flash on, although a missing value means off.
    Int("FlashCapture", &R::m_FlashCapture, Num(0), Outside(0, 1, 1)),
    Int("Sharpness", &R::m_Sharpness, From(&R::m_DefaultSharpness), Outside(0, 3, 2)),
    Int("RedPreviewOffset", &R::m_RedPreviewOffset, From(&R::m_DefaultRedPreviewOffset)),
    Int("RedFlashOffset", &R::m_RedFlashOffset, From(&R::m_DefaultRedFlashOffset)),
    Int("BluePreviewOffset", &R::m_BluePreviewOffset, From(&R::m_DefaultBluePreviewOffset)),
    Int("BlueFlashOffset", &R::m_BlueFlashOffset, From(&R::m_DefaultBlueFlashOffset)),
    Int("Brightness", &R::m_Brightness, Num(124)),
    Int("Contrast", &R::m_Contrast, Num(64)),
    IntByType("Aperature", &R::m_Aperature, From(&R::m_DefaultAperature),
              From(&R::m_DefaultAperature), Outside(7, 15, 7), Outside(0, 4, 3)),
    Int("PTZSpeed", &R::m_PTZSpeed, Num(1)),
    Int("CompressionLevel", &R::m_CompressionLevel, Num(75)),
    Int("CropSelect", &R::m_CropSelect, Num(0)),
    Int("LiveCapture", &R::m_LiveCapture, Num(1), Outside(0, 2, 1)),
    Int("ZoomAutoPosition", &R::m_ZoomAutoPosition, Num(0)),
    Int("AutoPositionEnabled", &R::m_AutoPositionEnabled, Num(0)),
    Int("CalibrationError", &R::m_CalibrationError, Num(60)),
    // Read under these names, saved as "Pan Reverse" and "Tilt Reverse": the saved copies are
    // never read back.
    Int("m_PanReverse", &R::m_PanReverse, Num(0)),
    Int("m_TiltReverse", &R::m_TiltReverse, Num(0)),
    Int("XCenterOffset", &R::m_XCenterOffset, Num(0)),
    Int("YCenterOffset", &R::m_YCenterOffset, Num(0)),
    Int("Lock Zoom", &R::m_LockZoom, Num(0)),
    Byte("Lock Iris", &R::m_LockIris),
    Int("Auto White", &R::m_AutoWhite, Num(0)),
    Byte("Red Lock Gain", &R::m_RedLockGain),
    Byte("Blue Lock Gain", &R::m_BlueLockGain),
    Int("Flash Color Correction", &R::m_FlashColorCorrection, Num(1)),
    Byte("RedFlashCorrection", &R::m_RedFlashCorrection),
    Byte("BlueFlashCorrection", &R::m_BlueFlashCorrection),
    Byte("RedLiveCorrection", &R::m_RedLiveCorrection),
    Byte("BlueLiveCorrection", &R::m_BlueLiveCorrection),
    Int("ColorCorrectionLock", &R::m_ColorCorrectionLock, Num(0)),
    Int("Capture Type", &R::m_CaptureType, Num(0), Outside(0, 2, 0)),
    Int("Compression Factor", &R::m_CompressionFactor, Num(10)),
    Int("Save File Type", &R::m_SaveFileType, Num(0)),
    Int("Horizontal_DPI", &R::m_HorizontalDPI, Num(96)),
    Int("Vertical_DPI", &R::m_VerticalDPI, Num(96)),
    Int("RotationAngle", &R::m_RotationAngle, Num(1)),
    IntByType("CropWidth", &R::m_CropWidth, ByRotation(635, 476), ByRotation(624, 468),
              ByRotation({Above(640, 640), Below(100, 100)}, {Above(480, 480), Below(100, 100)}),
              ByRotation({Above(640, 640), Below(100, 100)}, {Above(480, 480), Below(100, 100)})),
    IntByType("CropHeight", &R::m_CropHeight, ByRotation(476, 635), ByRotation(468, 624),
              ByRotation({Above(480, 480), Below(1, 1)}, {Above(640, 640), Below(1, 1)}),
              ByRotation({Above(480, 480), Below(1, 1)}, {Above(640, 640), Below(1, 1)})),
}};

// --- the 47 values in save order, under the names the save uses ---
constexpr std::array<SavedSetting, kSavedSettingCount> kSaved{{
    {"Zoom Position", &R::m_ZoomPosition},
    {"CropWidth", &R::m_CropWidth},
    {"CropHeight", &R::m_CropHeight},
    {"AutoFocus", &R::m_AutoFocus},
    {"FlashIrisLevel", &R::m_FlashIrisLevel},
    {"Top", &R::m_Top},
    {"Left", &R::m_Left},
    {"FlashDelay", &R::m_FlashDelay},  // never read back; "DefaultFlashDelay" is read instead
    {"PreviewCapture", &R::m_PreviewCapture},
    {"FlashCapture", &R::m_FlashCapture},
    {"Sharpness", &R::m_Sharpness},
    {"RedPreviewOffset", &R::m_RedPreviewOffset},
    {"RedFlashOffset", &R::m_RedFlashOffset},
    {"BluePreviewOffset", &R::m_BluePreviewOffset},
    {"BlueFlashOffset", &R::m_BlueFlashOffset},
    {"ChromaLevel", &R::m_ChromaLevel},
    {"FlashChromaLevel", &R::m_FlashChromaLevel},
    {"Brightness", &R::m_Brightness},
    {"Contrast", &R::m_Contrast},
    {"Aperature", &R::m_Aperature},
    {"PTZSpeed", &R::m_PTZSpeed},
    {"CompressionLevel", &R::m_CompressionLevel},
    {"CropSelect", &R::m_CropSelect},
    {"PassWord", &R::m_PassWord},
    {"LiveCapture", &R::m_LiveCapture},
    {"AutoPositionEnabled", &R::m_AutoPositionEnabled},
    {"Pan Reverse", &R::m_PanReverse},
    {"Tilt Reverse", &R::m_TiltReverse},
    {"XCenterOffset", &R::m_XCenterOffset},
    {"YCenterOffset", &R::m_YCenterOffset},
    {"Lock Zoom", &R::m_LockZoom},
    {"Lock Iris", &R::m_LockIris},
    {"RotationAngle", &R::m_RotationAngle},
    {"Auto White", &R::m_AutoWhite},
    {"Red Lock Gain", &R::m_RedLockGain},
    {"Blue Lock Gain", &R::m_BlueLockGain},
    {"DefaultRedPreviewOffset", &R::m_DefaultRedPreviewOffset},
    {"Flash Color Correction", &R::m_FlashColorCorrection},
    {"RedFlashCorrection", &R::m_RedFlashCorrection},
    {"BlueFlashCorrection", &R::m_BlueFlashCorrection},
    {"RedLiveCorrection", &R::m_RedLiveCorrection},
    {"BlueLiveCorrection", &R::m_BlueLiveCorrection},
    {"ColorCorrectionLock", &R::m_ColorCorrectionLock},
    {"Capture Type", &R::m_CaptureType},
    {"Compression Factor", &R::m_CompressionFactor},
    {"Path", &R::m_Path},
    {"Save File Type", &R::m_SaveFileType},
}};

// --- what the compiler can check about the tables ---

constexpr std::size_t IndexOf(std::string_view name) {
    // An unknown name answers the table size, an index no row has, so a misspelt name in the
    // constants below fails their static_assert rather than pointing at a wrong row.
    for (std::size_t i = 0; i < kLoaded.size(); ++i) {
        if (kLoaded[i].name == name) return i;
    }
    return kLoaded.size();
}

// Ties `kind` to the order of alternatives in the member variant: text first, int32 second, the
// 8-bit types after them. LoadOne dispatches on the member's type and not on `kind`, so without
// this check the two could drift apart unnoticed.
constexpr bool KindsMatchMembers() {
    for (const SettingSpec& spec : kLoaded) {
        const std::size_t alternative = spec.member.index();
        const bool ok = spec.kind == SettingKind::Text  ? alternative == 0
                        : spec.kind == SettingKind::Int ? alternative == 1
                                                        : alternative >= 2;
        if (!ok) return false;
    }
    return true;
}

// Corrections and defaults from other members exist for numbers only, and a member default
// must be loaded before the value that falls back to it.
constexpr bool DefaultsAndChecksFitTheirValues() {
    for (std::size_t i = 0; i < kLoaded.size(); ++i) {
        const SettingSpec& spec = kLoaded[i];
        for (std::size_t type = 0; type < 2; ++type) {
            const SettingDefault& fallback = spec.defaults[type];
            // A text row must have a text default and a number row a numeric one. DefaultNumber
            // and DefaultText rely on this, as neither reports a source of the wrong sort.
            const bool textual =
                fallback.source == Source::Text || fallback.source == Source::InPictures;
            if (textual != (spec.kind == SettingKind::Text)) return false;
            if (fallback.source == Source::Member) {
                // Looks only at rows before i. A fallback to a later row, or to the row itself,
                // would read whatever the caller's record held before the load.
                bool earlier = false;
                for (std::size_t j = 0; j < i; ++j) {
                    // get_if gives null for text and 8-bit rows, so only an int32 row can serve as
                    // the source of a member default.
                    const auto* member = std::get_if<std::int32_t R::*>(&kLoaded[j].member);
                    earlier = earlier || (member != nullptr && *member == fallback.member);
                }
                if (!earlier) return false;
            }
            const SettingCheck& check = spec.checks[type];
            const bool checked = check.byRotation || check.limits[0].kind != LimitKind::None;
            if (checked && spec.kind != SettingKind::Int) return false;
        }
    }
    return true;
}

// The load calls its two hooks after these rows, so their positions are looked up by name and then
// pinned by the asserts. Adding or removing a row ahead of either one stops the build until the
// numbers are looked at again.
constexpr std::size_t kFlashCaptureIndex = IndexOf("FlashCapture");
constexpr std::size_t kRotationAngleIndex = IndexOf("RotationAngle");
static_assert(kFlashCaptureIndex == 20 && kRotationAngleIndex == 56);
// The crop rows read m_RotationAngle for both their default and their bounds. Loaded before it,
// they would be judged by the rotation left in the record from earlier.
static_assert(IndexOf("CropWidth") == kRotationAngleIndex + 1, "the crop follows the rotation");
static_assert(KindsMatchMembers());
static_assert(DefaultsAndChecksFitTheirValues());

// Merges several lambdas into one callable for std::visit. Overload resolution prefers a lambda
// with an exact member type to the generic `auto` one, so the generic one receives just the types
// that no other names.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Lets Overloaded{...} deduce its parameters from the lambdas, whose types cannot be written out.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// --- reading ---

// What a query found: the value, or why there is none (`problem` empty when the value is simply
// missing, or the key is not open).
template <typename T>
struct Found {
    std::optional<T> value;
    std::string problem;
};

std::string RegistryProblem(RegStatus status) {
    return std::string("the registry answered ") + ToString(status);
}

Found<std::string> QueryText(Registry& registry, const ScopedRegKey& key, std::string_view name) {
    // A key that is not open counts as a missing value with no problem text, so it is logged at
    // Debug level; the load has already given one warning for the whole key.
    if (!key.is_open()) return {};
    std::array<std::uint8_t, kSettingTextBuffer> buffer{};
    const RegValueInfo info = registry.QueryValue(key.get(), name, buffer);
    if (info.status == RegStatus::NotFound) return {};
    if (info.status == RegStatus::MoreData) return {std::nullopt, "longer than 254 bytes"};
    if (info.status != RegStatus::Ok) return {std::nullopt, RegistryProblem(info.status)};
    const auto data = std::span<const std::uint8_t>(buffer).first(info.size);
    // The text ends at the first NUL and anything after it is dropped: the bytes 41 42 00 43 load
    // as "AB". Data without a NUL is taken whole, so 254 bytes are accepted with or without one.
    const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
    // A full buffer without a NUL holds 255 bytes of text: one too many.
    if (end == data.end() && data.size() == buffer.size())
        return {std::nullopt, "longer than 254 bytes"};
    std::string text(data.begin(), end);
    // The record's texts are UTF-8; anything else could not even be saved again.
    if (!IsValidUtf8(text)) return {std::nullopt, "not UTF-8"};
    return {std::move(text), {}};
}

Found<std::uint32_t> QueryNumber(Registry& registry, const ScopedRegKey& key,
                                 std::string_view name) {
    if (!key.is_open()) return {};
    std::array<std::uint8_t, 4> buffer{};
    const RegValueInfo info = registry.QueryValue(key.get(), name, buffer);
    if (info.status == RegStatus::NotFound) return {};
    // Size is tested before status so that a value too long for the buffer and one too short get
    // the same message, naming the size, instead of a bare status.
    if ((info.status == RegStatus::Ok || info.status == RegStatus::MoreData) &&
        info.size != buffer.size())
        return {std::nullopt, std::to_string(info.size) + " bytes of data, not 4"};
    if (info.status != RegStatus::Ok) return {std::nullopt, RegistryProblem(info.status)};
    // The bytes are put together low byte first, whatever the byte order of the machine: E0 01 00
    // 00 gives 0x1E0, which is 480. Widening before the shift keeps a top byte of 0x80 or more out
    // of the sign bit of an int.
    return {static_cast<std::uint32_t>(buffer[0]) | static_cast<std::uint32_t>(buffer[1]) << 8 |
                static_cast<std::uint32_t>(buffer[2]) << 16 |
                static_cast<std::uint32_t>(buffer[3]) << 24,
            {}};
}

// The load's record of a value that took its default: a missing value is routine (a new
// station writes them all), an unusable one is a correction.
template <typename Format>
void LogDefaulted(Log& log, std::string_view name, const std::string& problem,
                  Format&& defaultText) {
    // defaultText is a callable that runs inside the message lambda, so callers must have the
    // default in place before they call this.
    if (problem.empty()) {
        LogIf(log, LogLevel::Debug, kLoadOperation,
              [&] { return '"' + std::string(name) + "\" missing: default " + defaultText(); });
    } else {
        LogIf(log, LogLevel::Info, kLoadOperation, [&] {
            return '"' + std::string(name) + "\" unusable (" + problem + "): default " +
                   defaultText();
        });
    }
}

std::int32_t DefaultNumber(const SettingDefault& fallback, const SettingsRecord& record) {
    switch (fallback.source) {
        // Reads the live record, so the answer includes any correction made when that member's own
        // row was loaded.
        case Source::Member: return record.*fallback.member;
        case Source::ByRotation:
            // Any rotation other than 0 counts as rotated, including the default of 1. With camera
            // type 0 and no stored values, the crop therefore starts at 476 by 635, not 635 by
            // 476.
            return record.m_RotationAngle == 0 ? fallback.number : fallback.rotated;
        // The static_assert on the table keeps text sources out of numeric rows; they are listed
        // so that the switch names every source.
        case Source::Number:
        case Source::Text:
        case Source::InPictures: break;
    }
    return fallback.number;
}

std::string DefaultText(const SettingDefault& fallback, std::string_view folder) {
    // Joins the two without adding a separator, so the folder must already end in one, as
    // DefaultFolder sees to: "./" and "Vistaro.JPG" give "./Vistaro.JPG".
    if (fallback.source == Source::InPictures)
        return std::string(folder) + std::string(fallback.text);
    return std::string(fallback.text);
}

std::int32_t Corrected(std::int32_t value, const SettingCheck& check, std::int32_t rotation,
                       const std::optional<Size>& screen) {
    // The rotated limits need both a check marked byRotation and a rotation other than 0;
    // otherwise the plain pair applies.
    const auto& limits = check.byRotation && rotation != 0 ? check.rotatedLimits : check.limits;
    // Limits run in table order and the second sees what the first left. For an unrotated
    // CropWidth, 700 becomes 640 and then passes the lower bound, while 50 passes the upper one
    // and becomes 100.
    for (const SettingLimit& limit : limits) {
        switch (limit.kind) {
            case LimitKind::None: break;
            case LimitKind::Below:
                if (value < limit.bound) value = limit.becomes;
                break;
            case LimitKind::Above:
                if (value > limit.bound) value = limit.becomes;
                break;
            case LimitKind::AboveScreenHeight:
                // Without a known screen size the value is left as it is. `becomes` is negative
                // here: Top at 1200 on a screen 1080 high becomes 1080 - 2 = 1078.
                if (screen && value > screen->height) value = screen->height + limit.becomes;
                break;
            case LimitKind::AboveScreenWidth:
                if (screen && value > screen->width) value = screen->width + limit.becomes;
                break;
        }
    }
    return value;
}

// The folder the text defaults live in, always ending with a folder separator: "/", or on
// Windows also a backslash, so that the defaults there are C:\Vistaro.JPG and C:\ as they
// stand.
std::string DefaultFolder(std::string_view picturesFolder) {
    // An empty folder means the current directory. Returning here also keeps back() below from
    // being called on an empty string, which is undefined.
    if (picturesFolder.empty()) return "./";
    std::string folder(picturesFolder);
#ifdef _WIN32
    const bool separated = folder.back() == '/' || folder.back() == '\\';
#else
    const bool separated = folder.back() == '/';
#endif
    if (!separated) folder += '/';
    return folder;
}

// Reads one value into its member; false when it took its default.
bool LoadOne(Registry& registry, const ScopedRegKey& key, const SettingSpec& spec, std::size_t type,
             std::string_view folder, const std::optional<Size>& screen, SettingsRecord& record,
             Log& log) {
    const SettingDefault& fallback = spec.defaults[type];
    // Visits by the type of the member pointer: the first lambda takes texts, the generic one the
    // int32 and both 8-bit types.
    return std::visit(
        Overloaded{
            [&](std::string R::*member) {
                Found<std::string> found = QueryText(registry, key, spec.name);
                if (found.value) {
                    record.*member = std::move(*found.value);
                    return true;
                }
                // Set before logging because the message lambda reads the member back.
                record.*member = DefaultText(fallback, folder);
                LogDefaulted(log, spec.name, found.problem,
                             [&] { return '"' + record.*member + '"'; });
                // The default replaces a missing or unusable value in the registry, so the next
                // load finds it there. The result is ignored: if the write fails, the record still
                // holds the default, and the row is reported as defaulted either way.
                if (key.is_open()) {
                    static_cast<void>(registry.SetString(key.get(), spec.name, record.*member));
                }
                return false;
            },
            [&](auto R::*member) {
                using Member = std::remove_reference_t<decltype(record.*member)>;
                const Found<std::uint32_t> found = QueryNumber(registry, key, spec.name);
                const std::optional<std::uint32_t>& stored = found.value;
                std::int32_t value = 0;
                if (stored) {
                    // Modular conversion: the bits as stored, as the platform reads them.
                    value = static_cast<std::int32_t>(*stored);
                } else {
                    // This is the default before correction, and it is what goes to the registry
                    // below. For camera type 1, a stored DefaultAperature of 9 makes a missing
                    // Aperature 9 in the registry, while the record gets 3 from Outside(0, 4, 3).
                    value = DefaultNumber(fallback, record);
                    LogDefaulted(log, spec.name, found.problem,
                                 [&] { return std::to_string(value); });
                    if (key.is_open()) {
                        // An 8-bit value goes through uint8 first so that it is stored
                        // zero-extended, in the same form the save uses: -1 would be written as
                        // 255, not as 0xFFFFFFFF.
                        const auto bits = sizeof(Member) == 1
                                              ? std::uint32_t{static_cast<std::uint8_t>(value)}
                                              : static_cast<std::uint32_t>(value);
                        static_cast<void>(registry.SetDword(key.get(), spec.name, bits));
                    }
                }
                if constexpr (sizeof(Member) == 1) {
                    // Only the low byte counts; int8 members take it as a signed byte.
                    record.*member = static_cast<Member>(static_cast<std::uint8_t>(value));
                    // Tells the log when higher bits were dropped. A stored 510 (0x1FE) has the
                    // low byte 254, which a uint8 member holds as 254 and an int8 member as -2.
                    if (stored && *stored > 0xFF)
                        LogIf(log, LogLevel::Info, kLoadOperation, [&] {
                            // to_string promotes the 8-bit member to int, so the message shows a
                            // number and not a character.
                            return '"' + std::string(spec.name) + "\" read " +
                                   std::to_string(*stored) + ": using its low byte, " +
                                   std::to_string(record.*member);
                        });
                } else {
                    // The correction changes only the record; the registry keeps the value as read
                    // until a save. m_RotationAngle is passed for every row, but only checks
                    // marked byRotation look at it, and those rows come after the rotation.
                    record.*member =
                        Corrected(value, spec.checks[type], record.m_RotationAngle, screen);
                    if (record.*member != value)
                        LogIf(log, LogLevel::Info, kLoadOperation, [&] {
                            return '"' + std::string(spec.name) +
                                   (stored ? "\" read " : "\" default ") + std::to_string(value) +
                                   ": using " + std::to_string(record.*member);
                        });
                }
                // Answers whether a usable value was stored, not whether it was kept as it stood:
                // a value that was corrected or cut to its low byte still counts as loaded.
                return stored.has_value();
            },
        },
        spec.member);
}

// A password carried over in the clear from an older station becomes its hash at once, so
// that it is never written back as it is. Should the hash fail (no memory for it), the text
// stays as it is in memory, still guards the pages, and the save tries again.
void HashClearPassword(SettingsRecord& record, Log& log) {
    // "None", the empty text and an existing hash pass through untouched, so running this on an
    // already converted record changes nothing and never hashes a hash.
    if (IsNoPassword(record.m_PassWord) || IsPasswordHash(record.m_PassWord)) return;
    // The log never carries the password, only what became of it.
    if (std::optional<std::string> hash = HashPassword(record.m_PassWord)) {
        record.m_PassWord = std::move(*hash);
        LogIf(log, LogLevel::Info, kLoadOperation,
              [] { return std::string("\"PassWord\" held a clear password: using its hash"); });
    } else {
        LogIf(log, LogLevel::Warning, kLoadOperation, [] {
            return std::string(
                "\"PassWord\" holds a clear password that could not be hashed: kept in memory "
                "until the save tries again");
        });
    }
}

// The password as it may be stored; nothing when it cannot be made safe to store.
std::optional<std::string> StoredPassword(const std::string& password) {
    // A clear text can still arrive here when hashing failed at load, so hashing is tried again.
    // An empty optional means it failed once more, and the caller must not write the text itself.
    if (IsNoPassword(password) || IsPasswordHash(password)) return password;
    return HashPassword(password);
}

}  // namespace

// Both spans view constant tables with static storage, so they stay valid for the whole run.
std::span<const SettingSpec, kLoadedSettingCount> LoadedSettings() { return kLoaded; }
std::span<const SavedSetting, kSavedSettingCount> SavedSettings() { return kSaved; }

// The explicit setting wins over the home folder. The answer either ends in "/" or is empty when
// neither is usable; DefaultFolder turns an empty folder into "./".
std::string PicturesFolderFrom(std::string_view xdgPicturesDir, std::string_view home) {
    const auto withoutTrailingSlashes = [](std::string_view path) {
        while (!path.empty() && path.back() == '/') path.remove_suffix(1);
        return std::string(path);
    };
    // Like the other XDG locations, a relative setting is ignored.
    if (!xdgPicturesDir.empty() && xdgPicturesDir.front() == '/') {
        // Stripping first and adding one slash back gives a single separator whatever came in:
        // "/data/pics//" becomes "/data/pics/", and "/" becomes empty and then "/" again.
        return withoutTrailingSlashes(xdgPicturesDir) + "/";
    }
    if (!home.empty()) return withoutTrailingSlashes(home) + "/Pictures/";
    return {};
}

// Reads shell-style assignment lines such as XDG_PICTURES_DIR="$HOME/Pictures" and answers the
// folder, or an empty text when no line fits. A line that does not fit is skipped and leaves an
// earlier find in place.
std::string PicturesDirFromUserDirs(std::string_view text, std::string_view home) {
    constexpr std::string_view kKey = "XDG_PICTURES_DIR";
    constexpr std::string_view kHome = "$HOME";
    const auto skipBlanks = [](std::string_view& s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    };
    std::string found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a line end; then everything left is consumed, which is what ends
        // the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        skipBlanks(line);
        // This also drops comment lines, as they start with "#". A longer name beginning with the
        // key gets past here but fails the test for "=" below.
        if (!line.starts_with(kKey)) continue;
        line.remove_prefix(kKey.size());
        skipBlanks(line);
        if (!line.starts_with('=')) continue;
        line.remove_prefix(1);
        skipBlanks(line);
        if (!line.starts_with('"')) continue;
        line.remove_prefix(1);

        std::string value;
        // $HOME must stand as a whole word, followed by "/", the closing quote or the end of the
        // line. "$HOMEDIR/x" is not expanded and, as it does not start with "/", is skipped.
        if (line.starts_with(kHome) && (line.size() == kHome.size() || line[kHome.size()] == '/' ||
                                        line[kHome.size()] == '"')) {
            if (home.empty()) continue;
            value = home;
            while (!value.empty() && value.back() == '/') value.pop_back();
            // The rest of the line keeps its leading slash, so it joins the stripped home
            // directly: a home of "/home/op/" and "$HOME/Pictures" give "/home/op/Pictures".
            line.remove_prefix(kHome.size());
        } else if (!line.starts_with('/')) {
            continue;  // neither form: xdg-user-dirs writes no other, and the desktop ignores it
        }
        // A value counts only once its closing quote is found; a line cut short is ignored.
        // Whatever follows the quote, such as a carriage return, is not looked at.
        bool closed = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') {
                closed = true;
                break;
            }
            // A backslash is dropped and the character after it is taken literally, so an escaped
            // quote becomes part of the path instead of ending it.
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value += line[i];
        }
        // The last line that names one counts; a home of "/" leaves "$HOME" as "/".
        if (closed) found = value.empty() ? "/" : std::move(value);
    }
    return found;
}

SettingsLoadReport LoadSettingsRecord(Registry& registry, std::uint8_t cameraType,
                                      std::string_view picturesFolder, SettingsRecord& record,
                                      const SettingsLoadHooks& hooks, Log& log) {
    SettingsLoadReport report;
    const std::string_view path = SettingsKeyPath(cameraType);
    // For an unknown camera type the record stays untouched, no hook is called and nothing is
    // logged.
    if (path.empty()) return report;
    report.knownCameraType = true;

    const std::string folder = DefaultFolder(picturesFolder);
    // Indexes the two-element defaults and checks of a row, so SettingsKeyPath may answer a path
    // for types 0 and 1 only. A third type needs wider tables first.
    const std::size_t type = cameraType;
    ScopedRegKey key(registry, path);
    report.keyOpened = key.is_open();
    if (!key.is_open())
        LogIf(log, LogLevel::Warning, kLoadOperation, [&] {
            return "cannot open " + std::string(path) + " (" + ToString(key.status()) +
                   "): every value takes its default";
        });
    // Runs even when the key could not be opened; the record is then filled from defaults and both
    // hooks are still called.
    for (std::size_t i = 0; i < kLoaded.size(); ++i) {
        if (!LoadOne(registry, key, kLoaded[i], type, folder, hooks.screen, record, log)) {
            report.defaulted.set(i);
        }
        // The hooks run between rows: when this one is called, FlashCapture and the rows before it
        // are in the record, while Sharpness and the later ones are not loaded yet.
        if (i == kFlashCaptureIndex && hooks.afterFlashCapture) hooks.afterFlashCapture();
        if (i == kRotationAngleIndex && hooks.afterRotationAngle) hooks.afterRotationAngle();
    }
    static_cast<void>(key.Close());
    // Must come before the hashing. A clear password is reported as it was read while the record
    // goes on to hold its hash, so the save sees a difference and writes the hash. Without an open
    // key nothing is reported, and the save then does not treat the password as unchanged.
    if (report.keyOpened) report.passwordInRegistry = record.m_PassWord;
    HashClearPassword(record, log);
    return report;
}

RegStatus SaveSettingsRecord(Registry& registry, std::uint8_t cameraType,
                             const SettingsRecord& record,
                             const std::optional<std::string>& passwordInRegistry) {
    const std::string_view path = SettingsKeyPath(cameraType);
    if (path.empty()) return RegStatus::InvalidArgument;
    ScopedRegKey key(registry, path);
    if (!key.is_open()) return key.status();

    // Keeps the first failure while the loop goes on, so one value that cannot be written does not
    // hold back the ones after it.
    RegStatus first = RegStatus::Ok;
    for (const SavedSetting& saved : kSaved) {
        const RegStatus status = std::visit(
            Overloaded{
                [&](std::string R::*member) {
                    // Comparing member pointers singles out the password whatever name its row
                    // carries; other texts are written as they are.
                    if (member != &R::m_PassWord) {
                        return registry.SetString(key.get(), saved.name, record.*member);
                    }
                    // Unchanged since the load: left alone, unless it is a clear text whose
                    // hash could not be made at load (the save tries again).
                    const std::string& current = record.*member;
                    // Skipping the write means that a password changed in the registry since the
                    // load is not overwritten by an unchanged older one. An empty optional never
                    // equals the current text, so in that case the password is written.
                    if (passwordInRegistry == current &&
                        (IsNoPassword(current) || IsPasswordHash(current)))
                        return RegStatus::Ok;
                    // The record is const here, so a hash made now goes to the registry only and
                    // the record keeps its clear text.
                    const std::optional<std::string> password = StoredPassword(record.*member);
                    // Rather leave the stored value alone than write a clear password.
                    if (!password) return RegStatus::IoError;
                    return registry.SetString(key.get(), saved.name, *password);
                },
                [&](std::int32_t R::*member) {
                    // The sign survives the round trip: -1 is written as 0xFFFFFFFF, and the load
                    // turns those bits back into -1. An int8 member of -2 goes out as 254 through
                    // the generic lambda below and comes back as -2 from its low byte.
                    return registry.SetDword(key.get(), saved.name,
                                             static_cast<std::uint32_t>(record.*member));
                },
                [&](auto R::*member) {
                    // 8-bit members go out zero-extended, whatever their sign.
                    return registry.SetDword(key.get(), saved.name,
                                             static_cast<std::uint8_t>(record.*member));
                },
            },
            saved.member);
        if (first == RegStatus::Ok) first = status;
    }
    // Closed explicitly because its status is part of the answer: when all values were written but
    // the close fails, the caller still learns of it. An earlier write failure takes precedence.
    const RegStatus closed = key.Close();
    return first != RegStatus::Ok ? first : closed;
}

}  // namespace vistaro
