// The camera head's command set and the fixed tables the head operations work from.
//
// The head sits behind the capture device and is reached through three registers only: a
// command register (a write makes the head carry out one command), the head parameter and the
// second head parameter (an argument written before a command, an answer read after a pause).
// Which parameter carries which argument or answer differs per command, and getting it wrong
// fails silently (the head uses whatever the other register held), so every sequence looks the
// register up here instead of naming it by hand.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vistaro {

// Command codes, written as the value of the head command register. A plain enum inside a
// struct, so that the codes read as HeadCmd::ZoomStop and pass as the 16-bit word they are.
struct HeadCmd {
    enum Code : std::uint16_t {
        ZoomInMedium = 1,
        ZoomOutMedium = 2,
        ZoomStop = 3,
        IrisClose = 5,
        IrisOpen = 6,
        WhiteBalanceAuto = 7,
        Aux8 = 8,
        FocusAuto = 9,
        FocusManual = 10,
        WhiteBalanceManual = 12,
        ZoomInSlow = 21,
        ZoomOutSlow = 22,
        ZoomInFast = 23,
        ZoomOutFast = 24,
        IrisOpenBasic = 27,
        IrisManualBasic = 29,
        AutoFlashAdjust = 32,
        OnePushWhiteMode = 34,
        OnePushWhiteTrigger = 35,
        FlashIrisFirst = 99,  // FlashIris is a family: base + level, see FlashIrisCode
        FlashIrisLast = 132,
        ReadyCheck = 137,
        FlashArm = 140,
        FlashDisarm = 141,
        SetRedGain = 142,
        SetBlueGain = 143,
        ReadRedGain = 144,
        ReadBlueGain = 145,
        SetColorLevel = 146,
        SetBrightness = 147,
        SetContrast = 148,
        SetApertureCode = 151,
        ReadModel = 152,
        ReadZoomPosition = 155,
        SetZoomPosition = 157,
        UpStep = 161,
        ReadFocusMode = 170,
        SetApertureLevel = 178,
    };
};

// The register that carries a command's argument or answer.
enum class HeadRegister : std::uint8_t { None, Param, Param2 };

struct HeadCommandInfo {
    std::uint16_t code;
    std::string_view name;
    HeadRegister argument;
    HeadRegister answer;
    std::uint16_t count = 1;  // a family covers code .. code + count - 1
};

// Every code the station ever writes to the head. Nothing else goes to the command register
// after the link's own initial 125.
inline constexpr std::array<HeadCommandInfo, 38> kHeadCommands{{
    {HeadCmd::ZoomInMedium, "ZoomInMedium", HeadRegister::None, HeadRegister::None},
    {HeadCmd::ZoomOutMedium, "ZoomOutMedium", HeadRegister::None, HeadRegister::None},
    {HeadCmd::ZoomStop, "ZoomStop", HeadRegister::None, HeadRegister::None},
    {HeadCmd::IrisClose, "IrisClose", HeadRegister::None, HeadRegister::None},
    {HeadCmd::IrisOpen, "IrisOpen", HeadRegister::None, HeadRegister::None},
    {HeadCmd::WhiteBalanceAuto, "WhiteBalanceAuto", HeadRegister::None, HeadRegister::None},
    {HeadCmd::Aux8, "Aux8", HeadRegister::None, HeadRegister::None},
    {HeadCmd::FocusAuto, "FocusAuto", HeadRegister::None, HeadRegister::None},
    {HeadCmd::FocusManual, "FocusManual", HeadRegister::None, HeadRegister::None},
    {HeadCmd::WhiteBalanceManual, "WhiteBalanceManual", HeadRegister::None, HeadRegister::None},
    {HeadCmd::ZoomInSlow, "ZoomInSlow", HeadRegister::None, HeadRegister::None},
    {HeadCmd::ZoomOutSlow, "ZoomOutSlow", HeadRegister::None, HeadRegister::None},
    {HeadCmd::ZoomInFast, "ZoomInFast", HeadRegister::None, HeadRegister::None},
    {HeadCmd::ZoomOutFast, "ZoomOutFast", HeadRegister::None, HeadRegister::None},
    {HeadCmd::IrisOpenBasic, "IrisOpenBasic", HeadRegister::None, HeadRegister::None},
    {HeadCmd::IrisManualBasic, "IrisManualBasic", HeadRegister::None, HeadRegister::None},
    {HeadCmd::AutoFlashAdjust, "AutoFlashAdjust", HeadRegister::None, HeadRegister::None},
    {HeadCmd::OnePushWhiteMode, "OnePushWhiteMode", HeadRegister::None, HeadRegister::None},
    {HeadCmd::OnePushWhiteTrigger, "OnePushWhiteTrigger", HeadRegister::None, HeadRegister::None},
    {HeadCmd::FlashIrisFirst, "FlashIris", HeadRegister::None, HeadRegister::None,
     HeadCmd::FlashIrisLast - HeadCmd::FlashIrisFirst + 1},
    {HeadCmd::ReadyCheck, "ReadyCheck", HeadRegister::None, HeadRegister::Param2},
    {HeadCmd::FlashArm, "FlashArm", HeadRegister::None, HeadRegister::None},
    {HeadCmd::FlashDisarm, "FlashDisarm", HeadRegister::None, HeadRegister::None},
    {HeadCmd::SetRedGain, "SetRedGain", HeadRegister::Param, HeadRegister::None},
    {HeadCmd::SetBlueGain, "SetBlueGain", HeadRegister::Param2, HeadRegister::None},
    {HeadCmd::ReadRedGain, "ReadRedGain", HeadRegister::None, HeadRegister::Param},
    {HeadCmd::ReadBlueGain, "ReadBlueGain", HeadRegister::None, HeadRegister::Param2},
    {HeadCmd::SetColorLevel, "SetColorLevel", HeadRegister::Param, HeadRegister::None},
    {HeadCmd::SetBrightness, "SetBrightness", HeadRegister::Param, HeadRegister::None},
    {HeadCmd::SetContrast, "SetContrast", HeadRegister::Param, HeadRegister::None},
    {HeadCmd::SetApertureCode, "SetApertureCode", HeadRegister::Param, HeadRegister::None},
    {HeadCmd::ReadModel, "ReadModel", HeadRegister::None, HeadRegister::Param},
    {HeadCmd::ReadZoomPosition, "ReadZoomPosition", HeadRegister::None, HeadRegister::Param},
    {HeadCmd::SetZoomPosition, "SetZoomPosition", HeadRegister::Param, HeadRegister::None},
    {HeadCmd::UpStep, "UpStep", HeadRegister::None, HeadRegister::None},
    {HeadCmd::ReadFocusMode, "ReadFocusMode", HeadRegister::None, HeadRegister::Param},
    {HeadCmd::SetApertureLevel, "SetApertureLevel", HeadRegister::Param, HeadRegister::None},
}};

// The entry for `code`, or null for a code the station never sends.
constexpr const HeadCommandInfo* FindHeadCommand(std::uint16_t code) {
    for (const HeadCommandInfo& info : kHeadCommands)
        if (code >= info.code && code - info.code < info.count) return &info;
    return nullptr;
}

// The answers the station relies on.
inline constexpr std::uint16_t kHeadReadyAnswer = 175;  // ReadyCheck, in the second parameter
inline constexpr std::uint16_t kFocusAutoAnswer = 2;    // ReadFocusMode

// Head classes as m_HeadClass holds them.
inline constexpr int kHeadNone = 0;
inline constexpr int kHeadFull = 3;
inline constexpr int kHeadBasic = -1;

struct HeadModel {
    std::uint16_t answer;  // what ReadModel answers
    int headClass;
    std::uint8_t cameraType;
};

// The models the station knows. Any other answer, 0 and the untouched 125 included, is no head.
inline constexpr std::array<HeadModel, 9> kHeadModels{{
    {62, kHeadFull, 1},
    {64, kHeadFull, 0},
    {2, kHeadBasic, 0},
    {8, kHeadBasic, 0},
    {13, kHeadBasic, 0},
    {14, kHeadBasic, 0},
    {26, kHeadBasic, 0},
    {27, kHeadBasic, 0},
    {63, kHeadBasic, 0},
}};

constexpr HeadModel ClassifyHeadModel(std::uint16_t answer) {
    for (const HeadModel& model : kHeadModels)
        if (model.answer == answer) return model;
    return {answer, kHeadNone, 0};
}

// Zoom speed setting (m_PTZSpeed): 0 "Slow", 1 "Med", 2 "Fast"; anything else counts as medium.
enum class ZoomDirection : std::uint8_t { In, Out };
enum class ZoomSpeed : std::uint8_t { Slow, Medium, Fast };

constexpr ZoomSpeed ZoomSpeedFor(std::int32_t setting) {
    return setting == 0 ? ZoomSpeed::Slow : setting == 2 ? ZoomSpeed::Fast : ZoomSpeed::Medium;
}

// [direction][speed]
inline constexpr std::array<std::array<std::uint16_t, 3>, 2> kZoomCodes{{
    {HeadCmd::ZoomInSlow, HeadCmd::ZoomInMedium, HeadCmd::ZoomInFast},
    {HeadCmd::ZoomOutSlow, HeadCmd::ZoomOutMedium, HeadCmd::ZoomOutFast},
}};

constexpr std::uint16_t ZoomCode(ZoomDirection direction, ZoomSpeed speed) {
    return kZoomCodes[static_cast<std::size_t>(direction)][static_cast<std::size_t>(speed)];
}

// The FlashIris code that hands a flash iris level (0..32) to the head: the two camera types
// number the same levels from different bases.
inline constexpr std::uint16_t kFlashIrisBaseType0 = 99;
inline constexpr std::uint16_t kFlashIrisBaseOther = 100;

constexpr std::uint16_t FlashIrisCode(std::uint8_t cameraType, std::int32_t level) {
    return static_cast<std::uint16_t>(
        (cameraType == 0 ? kFlashIrisBaseType0 : kFlashIrisBaseOther) + level);
}

// Camera sharpness codes of camera type 1 (SetApertureCode), indexed by m_Aperature. The start-up
// restore and the Advanced page's "Page Defaults" use the first table (after the restore has
// clamped the level to 1..4); the Advanced page's spin button uses the second. The two really
// differ from level 2 on.
inline constexpr std::array<std::uint16_t, 6> kApertureCodesRestore{0x90, 0x97, 0x96,
                                                                    0x95, 0x93, 0x91};
inline constexpr std::array<std::uint16_t, 5> kApertureCodesSpin{0x90, 0x97, 0x95, 0x93, 0x91};

// The live red and blue gains of the head are 8 bits wide: the lock gain plus the operator's
// offset goes out modulo 256, so that a lock gain that wrapped when the balance was held gives
// back the gain the head had. Every path that sends the sum (the Flesh Tones page's clicks, the
// restores at start-up and after a flash picture) sends it through here.
constexpr std::int32_t LiveGain(std::uint8_t lockGain, std::int32_t offset) {
    return (lockGain + offset) & 0xFF;
}
static_assert(LiveGain(250, 10) == 4 && LiveGain(0, -3) == 253 && LiveGain(128, 25) == 153);

// Base red and blue gains for a flash picture, by camera type.
struct FlashGains {
    std::int32_t red;
    std::int32_t blue;
};
inline constexpr std::array<FlashGains, 2> kFlashBaseGains{{{150, 135}, {210, 155}}};

// Gain corrections for fluorescent ambient light on a full head, by flash class 1..8.
inline constexpr std::array<FlashGains, 8> kFluorescentFlashCorrections{{
    {-1, +1},
    {-1, +3},
    {-1, +5},
    {-2, +7},
    {-2, +9},
    {-3, +13},
    {-3, +15},
    {-4, +17},
}};

// The flash class a full head starts with, by the stored flash iris level: the first level of
// each class, classes 1..8. The ranges are not the subject distance table's (level 17 is class 3
// here and 4 there); the table takes over at the first step of the level.
inline constexpr std::array<std::int32_t, 8> kStartupFlashClassFirstLevel{0,  12, 16, 19,
                                                                          22, 25, 28, 30};
inline constexpr std::int32_t kFlashIrisLevelMax = 32;

constexpr std::optional<int> StartupFlashClass(std::int32_t level) {
    if (level < 0 || level > kFlashIrisLevelMax) return std::nullopt;
    int flashClass = 0;
    for (std::int32_t first : kStartupFlashClassFirstLevel)
        if (level >= first) ++flashClass;
    return flashClass;
}

}  // namespace vistaro
