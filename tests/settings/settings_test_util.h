// Helpers shared by the settings tests: the hand-written defaults of a fresh station, and a
// readable print of a settings record for failure messages.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "settings/settings_record.h"
#include "settings/settings_store.h"

namespace vistaro {

// gtest prints a record that differs member by member, named as the registry names them.
inline void PrintTo(const SettingsRecord& record, std::ostream* out) {
    for (const SettingSpec& spec : LoadedSettings()) {
        *out << "\n  " << spec.name << " = ";
        std::visit(
            [&](auto SettingsRecord::*member) {
                const auto& value = record.*member;
                if constexpr (sizeof(value) == 1) {
                    *out << static_cast<int>(value);
                } else {
                    *out << value;
                }
            },
            spec.member);
    }
    *out << "\n  FlashDelay = " << record.m_FlashDelay;
}

namespace test {

inline constexpr const char* kPictures = "/home/op/Pictures/";

// A fresh station of `cameraType` as the settings load must leave it, written out member by
// member so that it does not lean on the table it checks.
inline SettingsRecord FreshRecord(int cameraType) {
    const bool c = cameraType == 1;
    SettingsRecord r;
    r.m_JPGFileName = c ? "/home/op/Pictures/Tarrow USB.JPG" : "/home/op/Pictures/Vistaro.JPG";
    r.m_Path = "/home/op/Pictures/";
    r.m_PassWord = "None";
    r.m_ZoomPosition = 0;
    r.m_AutoFocus = 1;
    r.m_DefaultSharpness = 2;
    r.m_DefaultRedPreviewOffset = 0;
    r.m_DefaultBluePreviewOffset = 0;
    r.m_DefaultRedFlashOffset = 0;
    r.m_DefaultBlueFlashOffset = 0;
    r.m_DefaultChromaPreviewLevel = 72;
    r.m_DefaultChromaFlashLevel = 80;
    r.m_DefaultAperature = c ? 3 : 7;
    r.m_DefaultFlashDelay = 500;
    r.m_ChromaLevel = 72;
    r.m_FlashChromaLevel = 80;
    r.m_Top = 0;
    r.m_Left = 0;
    r.m_FlashIrisLevel = 17;
    r.m_PreviewCapture = 1;
    r.m_FlashCapture = 0;
    r.m_Sharpness = 2;
    r.m_RedPreviewOffset = 0;
    r.m_RedFlashOffset = 0;
    r.m_BluePreviewOffset = 0;
    r.m_BlueFlashOffset = 0;
    r.m_Brightness = 124;
    r.m_Contrast = 64;
    r.m_Aperature = c ? 3 : 7;
    r.m_PTZSpeed = 1;
    r.m_CompressionLevel = 75;
    r.m_CropSelect = 0;
    r.m_LiveCapture = 1;
    r.m_ZoomAutoPosition = 0;
    r.m_AutoPositionEnabled = 0;
    r.m_CalibrationError = 60;
    r.m_PanReverse = 0;
    r.m_TiltReverse = 0;
    r.m_XCenterOffset = 0;
    r.m_YCenterOffset = 0;
    r.m_LockZoom = 0;
    r.m_LockIris = 0;
    r.m_AutoWhite = 0;
    r.m_RedLockGain = 0;
    r.m_BlueLockGain = 0;
    r.m_FlashColorCorrection = 1;
    r.m_RedFlashCorrection = 0;
    r.m_BlueFlashCorrection = 0;
    r.m_RedLiveCorrection = 0;
    r.m_BlueLiveCorrection = 0;
    r.m_ColorCorrectionLock = 0;
    r.m_CaptureType = 0;
    r.m_CompressionFactor = 10;
    r.m_SaveFileType = 0;
    r.m_HorizontalDPI = 96;
    r.m_VerticalDPI = 96;
    r.m_RotationAngle = 1;
    r.m_CropWidth = c ? 468 : 476;
    r.m_CropHeight = c ? 624 : 635;
    return r;
}

}  // namespace test
}  // namespace vistaro
