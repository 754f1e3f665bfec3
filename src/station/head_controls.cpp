// The main window's head controls: "IRIS" and "DARKER" in both flash modes, the flash radio
// pair, "Auto White Adjust", and the command identifiers that no control of the window carries
// but a host or tool may post to it.
#include <algorithm>
#include <array>
#include <string>

#include "head/head_commands.h"
#include "resources/main_dialog.h"
#include "station/kelda_dlg.h"

namespace vistaro {
namespace {

// Identifiers that each send one fixed command and nothing else.
struct DirectHeadCommand {
    int id;
    std::uint16_t code;
};
constexpr std::array<DirectHeadCommand, 8> kDirectHeadCommands{{
    {1010, HeadCmd::Aux8},
    {1013, HeadCmd::FocusAuto},
    {1014, HeadCmd::FocusManual},
    {1018, HeadCmd::FlashArm},
    {1019, HeadCmd::FlashDisarm},
    {1022, HeadCmd::ReadyCheck},  // the answer is not read
    {1041, HeadCmd::SetRedGain},  // no argument first: the head takes what the parameter holds
    {1079, HeadCmd::AutoFlashAdjust},
}};

constexpr int kWhiteBalancePulse = 1009;
constexpr int kRefreshAfterRead = 1012;
constexpr int kIrisOpenStep = 1032;
constexpr int kIrisCloseStep = 1034;
constexpr int kReadRedGain = 1043;

}  // namespace

void CKeldaDlg::BindHeadControls() {
    Bind(IDC_IRIS, [this] { OnIris(); });
    Bind(IDC_DARKER, [this] { OnDarker(); });
    Bind(IDC_FLASH_OFF, [this] { OnFlashOff(); });
    Bind(IDC_FLASH_ON, [this] { OnFlashOn(); });
    Bind(IDC_AUTO_WHITE, [this] { AccurateWhiteBalance(); });

    for (const DirectHeadCommand& direct : kDirectHeadCommands)
        Bind(direct.id, [this, code = direct.code] { SendHeadCommand(code); });
    Bind(kWhiteBalancePulse, [this] {
        // A moment of automatic balance, then held where it settled.
        SendHeadCommand(HeadCmd::WhiteBalanceAuto);
        clock_.Wait(Millis(250));
        SendHeadCommand(HeadCmd::WhiteBalanceManual);
        clock_.Wait(Millis(20));
    });
    Bind(kRefreshAfterRead, [this] {
        (void)ReadHeadReply();
        UpdateData(false);
    });
    Bind(kReadRedGain, [this] {
        SendHeadCommand(HeadCmd::ReadRedGain);
        (void)ReadHeadReply();
    });
    Bind(kIrisOpenStep, [this] {
        if (m_FlashCapture != 0) {
            StepFlashIrisLevel(+1);
            // This path shows the bare level, not the distance.
            m_SubjectDistance = std::to_string(m_FlashIrisLevel);
            UpdateData(false);
        }
        SendHeadCommand(HeadCmd::IrisOpen);
    });
    Bind(kIrisCloseStep, [this] {
        if (m_FlashCapture != 0) {
            StepFlashIrisLevel(-1);
            UpdateSubjectDistance();
        }
        SendHeadCommand(HeadCmd::IrisClose);
    });
}

void CKeldaDlg::StepFlashIrisLevel(int step) {
    // A stored level outside 0..32 is corrected only as far as the step goes: a negative one
    // starts from 0, a stored 40 drops to 39 with "DARKER" and to 32 with "IRIS".
    m_FlashIrisLevel = std::max<std::int32_t>(m_FlashIrisLevel, 0) + step;
    if (step > 0)
        m_FlashIrisLevel = std::min(m_FlashIrisLevel, kFlashIrisLevelMax);
    else
        m_FlashIrisLevel = std::max<std::int32_t>(m_FlashIrisLevel, 0);
}

void CKeldaDlg::PutBasicIrisUnderManualControl() {
    // Once after start-up and after every flash picture (the capture clears the flag), before
    // the first live iris step of a basic head.
    if (m_IrisManualSent != 0) return;
    SendHeadCommand(HeadCmd::IrisManualBasic);
    clock_.Wait(Millis(75));
    m_IrisManualSent = 1;
}

bool CKeldaDlg::IrisLocked() {
    if (m_LockIris != 1) return false;
    toolkit().MessageBox(this, "Iris is Locked, see Administrator", "Notice", MbButtons::Ok,
                         MbIcon::None);
    return true;
}

void CKeldaDlg::OnIris() {
    if (IrisLocked()) return;
    if (m_FlashCapture != 0) {
        // With the flash on the buttons only choose the level the next flash picture uses.
        StepFlashIrisLevel(+1);
        UpdateSubjectDistance();
    } else if (m_HeadClass == kHeadFull) {
        SendHeadCommand(HeadCmd::IrisOpen);
    } else if (m_HeadClass == kHeadBasic) {
        PutBasicIrisUnderManualControl();
        SendHeadCommand(HeadCmd::IrisOpenBasic);
    }
}

void CKeldaDlg::OnDarker() {
    if (IrisLocked()) return;
    if (m_FlashCapture != 0) {
        StepFlashIrisLevel(-1);
        UpdateSubjectDistance();
    } else if (m_HeadClass == kHeadFull) {
        SendHeadCommand(HeadCmd::IrisClose);
    } else if (m_HeadClass == kHeadBasic) {
        // Basic heads have no darker step; the button only puts the iris under manual control.
        PutBasicIrisUnderManualControl();
    }
}

void CKeldaDlg::OnFlashOff() {
    UpdateData(true);
    // The keyboard focus goes to no window at all, away from the radio button.
    toolkit().SetFocus(*this, kNoControl);
    SetText(IDC_BRIGHTNESS_GROUP, "Live Brightness");
    m_SubjectDistance = "NA";
    UpdateData(false);
}

void CKeldaDlg::OnFlashOn() {
    UpdateData(true);
    toolkit().SetFocus(*this, kNoControl);
    SetText(IDC_BRIGHTNESS_GROUP, "Flash Brightness");
    UpdateSubjectDistance();
    UpdateData(false);
}

void CKeldaDlg::SetStartupFlashClass() {
    if (m_HeadClass != kHeadFull) return;
    if (const std::optional<int> flashClass = StartupFlashClass(m_FlashIrisLevel))
        m_FlashClass = *flashClass;
}

}  // namespace vistaro
