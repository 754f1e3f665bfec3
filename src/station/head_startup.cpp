// Head identification, the start-up checks and restores, and the colour moves between live view
// and a flash picture. Every pause is part of the head's protocol: the head needs it between an
// argument and its command and between a query and its answer.
#include <algorithm>
#include <string>

#include "head/head_commands.h"
#include "station/kelda_dlg.h"

namespace vistaro {
namespace {

// How often the start-up checks ask again before they tell the operator.
constexpr int kReadyRepeats = 9;
constexpr int kFocusRepeats = 10;

constexpr int kWarningBeepHz = 200;
constexpr Millis kWarningBeep{500};

}  // namespace

void CKeldaDlg::DetectHead() {
    m_CameraType = 0;
    // The first answer after power-on may still be the register's previous content; only the
    // second query counts.
    const std::uint16_t first = QueryHead(HeadCmd::ReadModel, Millis(200));
    clock_.Wait(Millis(50));
    const std::uint16_t answer = QueryHead(HeadCmd::ReadModel, Millis(200));
    const HeadModel model = ClassifyHeadModel(answer);
    if (model.headClass == kHeadNone)
        LogIf(log_, LogLevel::Warning, "DetectHead", [&] {
            return "the model answer " + std::to_string(answer) +
                   " is no head the station knows (first answer " + std::to_string(first) + ")";
        });
    m_HeadClass = model.headClass;
    m_CameraType = model.cameraType;

    if (m_FlashCapture == 1)
        UpdateSubjectDistance();
    else
        m_SubjectDistance = "NA";
}

void CKeldaDlg::HeadStartup() {
    clock_.Wait(Millis(50));

    // Readiness. A head that stays unready gets a warning, and start-up goes on: the operator
    // may still get a picture once it wakes.
    std::uint16_t answer = QueryHead(HeadCmd::ReadyCheck, Millis(100));
    clock_.Wait(Millis(100));
    int checks = 1;
    for (; checks <= kReadyRepeats && answer != kHeadReadyAnswer; ++checks)
        answer = QueryHead(HeadCmd::ReadyCheck, Millis(100));
    if (answer != kHeadReadyAnswer) {
        LogIf(log_, LogLevel::Warning, "HeadStartup", [&] {
            return "not ready after " + std::to_string(checks) + " ReadyChecks: the last answer " +
                   std::to_string(answer) + ", not " + std::to_string(kHeadReadyAnswer);
        });
        toolkit().Beep(kWarningBeepHz, kWarningBeep);
        toolkit().MessageBox(this, "Error 101 in Init_Camera", "Error 101", MbButtons::Ok,
                             MbIcon::None);
    } else if (checks > 1) {
        LogIf(log_, LogLevel::Debug, "HeadStartup",
              [&] { return "ready at ReadyCheck " + std::to_string(checks); });
    }

    // Automatic focus, asked for again until the head confirms it. Here the box comes before
    // the beep, unlike the readiness warning.
    answer = QueryHead(HeadCmd::ReadFocusMode, Millis(100));
    clock_.Wait(Millis(100));
    int focusCommands = 0;
    for (; focusCommands < kFocusRepeats && answer != kFocusAutoAnswer; ++focusCommands) {
        SendHeadCommand(HeadCmd::FocusAuto);
        clock_.Wait(Millis(100));
        answer = QueryHead(HeadCmd::ReadFocusMode, Millis(100));
        clock_.Wait(Millis(5));
    }
    if (answer != kFocusAutoAnswer) {
        LogIf(log_, LogLevel::Warning, "HeadStartup", [&] {
            return "focus not automatic after " + std::to_string(focusCommands) +
                   " FocusAuto commands: the last mode answer " + std::to_string(answer) +
                   ", not " + std::to_string(kFocusAutoAnswer);
        });
        toolkit().MessageBox(this, "Auto Focus Off", "OFF", MbButtons::Ok, MbIcon::None);
        toolkit().Beep(kWarningBeepHz, kWarningBeep);
    } else if (focusCommands > 0) {
        LogIf(log_, LogLevel::Debug, "HeadStartup", [&] {
            return "focus automatic after " + std::to_string(focusCommands) + " FocusAuto commands";
        });
    }

    RestoreLiveColor();
    RestorePicture();

    if (m_CameraType < kFlashBaseGains.size()) {
        m_RedFlashBase = kFlashBaseGains[m_CameraType].red;
        m_BlueFlashBase = kFlashBaseGains[m_CameraType].blue;
    }
    // The flash delay is saved but never loaded; it runs from its default until the Flesh
    // Tones page's defaults set it.
    m_FlashDelay = m_DefaultFlashDelay;

    RestoreZoomPosition();
}

void CKeldaDlg::RestoreLiveColor() {
    // Manual first, so that a head in automatic balance stops drifting before the gains arrive.
    SendHeadCommand(HeadCmd::WhiteBalanceManual);
    clock_.Wait(Millis(200));
    switch (m_AutoWhite) {
        case 0:
            SendHeadCommand(HeadCmd::WhiteBalanceAuto);
            clock_.Wait(Millis(150));
            break;
        case 1:
        case 2: {
            // Lock gain plus the operator's offset, 8 bits wide as the page sends it: 250 + 10
            // goes out as 4. Each gain is written twice, as the head expects it.
            const std::int32_t red = LiveGain(m_RedLockGain, m_RedPreviewOffset);
            for (int i = 0; i < 2; ++i) {
                SendHeadCommandWith(HeadCmd::SetRedGain, red, Millis(100));
                clock_.Wait(Millis(50));
            }
            const std::int32_t blue = LiveGain(m_BlueLockGain, m_BluePreviewOffset);
            for (int i = 0; i < 2; ++i) {
                SendHeadCommandWith(HeadCmd::SetBlueGain, blue, Millis(100));
                clock_.Wait(Millis(50));
            }
            break;
        }
        default:  // any other mode leaves the head as it is
            break;
    }
    if (m_CameraType == 1) {
        SendHeadCommandWith(HeadCmd::SetColorLevel, m_ChromaLevel, Millis(50));
        clock_.Wait(Millis(100));
    }
}

void CKeldaDlg::RestorePicture() {
    // Camera type 0 heads keep their own picture settings.
    if (m_CameraType == 0) return;
    SendHeadCommandWith(HeadCmd::SetBrightness, m_Brightness, Millis(50));
    SendHeadCommandWith(HeadCmd::SetContrast, m_Contrast, Millis(50));
    // The clamped level is kept, so it is also what the settings save later.
    m_Aperature = std::clamp<std::int32_t>(m_Aperature, 1, 4);
    SendHeadCommandWith(HeadCmd::SetApertureCode,
                        kApertureCodesRestore[static_cast<std::size_t>(m_Aperature)], Millis(50));
}

void CKeldaDlg::SetupFlashColor() {
    SendHeadCommand(HeadCmd::WhiteBalanceManual);
    clock_.Wait(Millis(50));

    std::int32_t red = m_RedFlashBase + m_RedFlashOffset;
    std::int32_t blue = m_BlueFlashBase + m_BlueFlashOffset;
    // The fluorescent corrections are known for full heads and flash classes 1..8 only; a
    // basic head, or a class outside the table, gets base plus offset as without correction.
    if (m_HeadClass == kHeadFull && m_FlashColorCorrection == 1 && m_FlashClass >= 1 &&
        m_FlashClass <= static_cast<int>(kFluorescentFlashCorrections.size())) {
        const FlashGains& correction =
            kFluorescentFlashCorrections[static_cast<std::size_t>(m_FlashClass - 1)];
        red += correction.red;
        blue += correction.blue;
    }
    SendHeadCommandWith(HeadCmd::SetRedGain, red, Millis(50));
    clock_.Wait(Millis(50));
    SendHeadCommandWith(HeadCmd::SetBlueGain, blue, Millis(50));
    clock_.Wait(Millis(100));
    if (m_CameraType == 1)
        SendHeadCommandWith(HeadCmd::SetColorLevel, m_FlashChromaLevel, Millis(50));
    clock_.Wait(Millis(100));
}

void CKeldaDlg::ResumeLive(bool forceColorRestore) {
    if (m_FlashCapture == 1) {
        // The ready check wakes the head out of flash mode; its answer does not matter here.
        SendHeadCommand(HeadCmd::ReadyCheck);
        clock_.Wait(Millis(100));
        SendHeadCommand(HeadCmd::FlashDisarm);
    }
    (void)link_.CamSetProperty(CamPropStream, 0, 4);
    (void)link_.CamSetProperty(CamPropCompressedTransfer, 1, 4);
    (void)link_.CamSetProperty(CamPropJpegQuality, 75, 4);
    (void)link_.CamSetProperty(CamPropStream, 1, 4);
    if (m_FlashCapture == 1 || forceColorRestore) {
        clock_.Wait(Millis(100));
        RestoreLiveColor();
    }
}

void CKeldaDlg::PresetFineStill() {
    (void)link_.CamSetProperty(CamPropCompressedTransfer, 1, 4);
    (void)link_.CamSetProperty(CamPropJpegQuality, 100, 4);
}

void CKeldaDlg::PresetRawStill() { (void)link_.CamSetProperty(CamPropCompressedTransfer, 0, 4); }

void CKeldaDlg::ReadZoomPositionToSettings() {
    m_ZoomPosition = QueryHead(HeadCmd::ReadZoomPosition, Millis(100));
    clock_.Wait(Millis(100));
}

void CKeldaDlg::RestoreZoomPosition() {
    SendHeadCommandWith(HeadCmd::SetZoomPosition, m_ZoomPosition, Millis(100));
    clock_.Wait(Millis(100));
}

}  // namespace vistaro
