// The persisted settings of the station: the working copy the main dialog holds as its m_
// members, one set per camera type, loaded once at start-up and saved at close.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vistaro {

struct SettingsRecord {
    // --- the administrator password that guards the settings pages ---
    // m_PassWord holds "None" or the empty text when there is none, otherwise an argon2id hash
    // of it (libsodium's crypto_pwhash_str form). A clear password met in a hive written by an
    // older station is hashed as it is loaded (see LoadSettingsRecord).

    // True when a password is set: m_PassWord is neither exactly "None" nor empty.
    bool HasPassword() const;
    // True when the settings pages may open for `typed`: no password is set, or `typed` is it.
    // Byte-wise and case-sensitive, as the operator typed it.
    bool CheckPassword(std::string_view typed) const;
    // Replaces the password by the hash of `password`. False (and nothing changed) when the hash
    // cannot be made (out of memory).
    [[nodiscard]] bool SetPassword(std::string_view password);
    // No password: the settings pages open for everybody.
    void ClearPassword();

    bool operator==(const SettingsRecord&) const = default;

    // Texts (at most 254 bytes of UTF-8 each).
    std::string m_JPGFileName;
    std::string m_Path;
    std::string m_PassWord;  // "None", empty, or a password hash; never a clear password

    // Numbers, in load order.
    std::int32_t m_ZoomPosition = 0;
    std::int32_t m_AutoFocus = 0;
    std::int32_t m_DefaultSharpness = 0;
    std::int32_t m_DefaultRedPreviewOffset = 0;
    std::int32_t m_DefaultBluePreviewOffset = 0;
    std::int32_t m_DefaultRedFlashOffset = 0;
    std::int32_t m_DefaultBlueFlashOffset = 0;
    std::int32_t m_DefaultChromaPreviewLevel = 0;
    std::int32_t m_DefaultChromaFlashLevel = 0;
    std::int32_t m_DefaultAperature = 0;
    std::int32_t m_DefaultFlashDelay = 0;
    std::int32_t m_ChromaLevel = 0;
    std::int32_t m_FlashChromaLevel = 0;
    std::int32_t m_Top = 0;
    std::int32_t m_Left = 0;
    std::int32_t m_FlashIrisLevel = 0;
    std::int32_t m_PreviewCapture = -1;  // data-bound to the "No"/"Yes" radio pair
    std::int32_t m_FlashCapture = -1;    // data-bound to the "Flash Off"/"Flash On" radio pair
    std::int32_t m_Sharpness = 0;
    std::int32_t m_RedPreviewOffset = 0;
    std::int32_t m_RedFlashOffset = 0;
    std::int32_t m_BluePreviewOffset = 0;
    std::int32_t m_BlueFlashOffset = 0;
    std::int32_t m_Brightness = 0;
    std::int32_t m_Contrast = 0;
    std::int32_t m_Aperature = 0;
    std::int32_t m_PTZSpeed = 0;
    std::int32_t m_CompressionLevel = 0;
    std::int32_t m_CropSelect = 0;
    std::int32_t m_LiveCapture = 0;
    std::int32_t m_ZoomAutoPosition = 0;
    std::int32_t m_AutoPositionEnabled = 0;
    std::int32_t m_CalibrationError = 0;
    std::int32_t m_PanReverse = 0;
    std::int32_t m_TiltReverse = 0;
    std::int32_t m_XCenterOffset = 0;
    std::int32_t m_YCenterOffset = 0;
    std::int32_t m_LockZoom = 0;
    std::uint8_t m_LockIris = 0;
    std::int32_t m_AutoWhite = 0;
    std::uint8_t m_RedLockGain = 0;
    std::uint8_t m_BlueLockGain = 0;
    std::int32_t m_FlashColorCorrection = 0;
    std::int8_t m_RedFlashCorrection = 0;
    std::int8_t m_BlueFlashCorrection = 0;
    std::int8_t m_RedLiveCorrection = 0;
    std::int8_t m_BlueLiveCorrection = 0;
    std::int32_t m_ColorCorrectionLock = 0;
    std::int32_t m_CaptureType = 0;
    std::int32_t m_CompressionFactor = 0;
    std::int32_t m_SaveFileType = 0;
    std::int32_t m_HorizontalDPI = 0;
    std::int32_t m_VerticalDPI = 0;
    std::int32_t m_RotationAngle = 0;
    std::int32_t m_CropWidth = 0;
    std::int32_t m_CropHeight = 0;

    // Saved ("FlashDelay") but never loaded.
    std::int32_t m_FlashDelay = 0;

    // The framing switches (framing_switches.h): read with the record, written when switched.
    std::int32_t m_FramingGuides = 0;
    std::int32_t m_AutoFraming = 0;
};

}  // namespace vistaro
