// The head's white balance from the main window: its gains read back, and the one-push
// ("Auto White Adjust") balance on a white or grey object that the operator holds up.
#include "station/white_balance.h"

#include <string>
#include <string_view>

#include "head/head_commands.h"
#include "station/kelda_dlg.h"

namespace vistaro {

void CKeldaDlg::ReadGains() {
    // Each gain is asked for twice and only the second answer counts: the first may still be
    // the previous query's. Only the low byte is kept; it becomes the lock gain.
    (void)QueryHead(HeadCmd::ReadRedGain, Millis(30));
    clock_.Wait(Millis(30));
    const std::uint16_t red = QueryHead(HeadCmd::ReadRedGain, Millis(300));
    clock_.Wait(Millis(30));
    m_RedGainRead = static_cast<std::uint8_t>(red);
    LogGainBeyondByte("ReadRedGain", red);

    (void)QueryHead(HeadCmd::ReadBlueGain, Millis(30));
    clock_.Wait(Millis(30));
    const std::uint16_t blue = QueryHead(HeadCmd::ReadBlueGain, Millis(150));
    clock_.Wait(Millis(30));
    m_BlueGainRead = static_cast<std::uint8_t>(blue);
    LogGainBeyondByte("ReadBlueGain", blue);
}

void CKeldaDlg::LogGainBeyondByte(std::string_view query, std::uint16_t answer) {
    // The gains are 8-bit: a larger answer is a head that misunderstood the query, and the lock
    // gain taken from its low byte is likely wrong.
    if (answer <= 0xFF) return;
    LogIf(log_, LogLevel::Warning, "ReadGains", [&] {
        return std::string(query) + " answered " + std::to_string(answer) +
               ", more than 8 bits: its low byte " + std::to_string(answer & 0xFF) + " is kept";
    });
}

void CKeldaDlg::AccurateWhiteBalance() {
    if (m_CameraType == 0) {
        toolkit().MessageBox(this, kOnePushInstructions, kOnePushCaption, MbButtons::Ok,
                             MbIcon::Information);
        SendHeadCommand(HeadCmd::OnePushWhiteMode);
        clock_.Wait(Millis(700));
        SendHeadCommand(HeadCmd::OnePushWhiteTrigger);
        clock_.Wait(Millis(700));
        m_RedPreviewOffset = 0;
        m_BluePreviewOffset = 0;
        toolkit().Beep(1000, Millis(50));  // the object may go
        m_AutoWhite = 1;
        // The gains are read while the head still holds the one-push result, then held.
        ReadGains();
        m_RedLockGain = m_RedGainRead;
        m_BlueLockGain = m_BlueGainRead;
        SendHeadCommand(HeadCmd::WhiteBalanceManual);
        clock_.Wait(Millis(50));
    } else if (m_CameraType == 1) {
        toolkit().MessageBox(this, kOnePushInstructionsType1, kOnePushCaption, MbButtons::Ok,
                             MbIcon::Information);
        SendHeadCommand(HeadCmd::OnePushWhiteMode);
        clock_.Wait(Millis(700));
        SendHeadCommand(HeadCmd::OnePushWhiteTrigger);
        clock_.Wait(Millis(1000));
        toolkit().Beep(300, Millis(500));  // the object may go
        // These heads are held first and read afterwards.
        SendHeadCommand(HeadCmd::WhiteBalanceManual);
        clock_.Wait(Millis(250));
        m_RedPreviewOffset = 0;
        m_BluePreviewOffset = 0;
        m_AutoWhite = 1;
        ReadGains();
        m_RedLockGain = m_RedGainRead;
        m_BlueLockGain = m_BlueGainRead;
    }
    // With the offsets cleared and the balance held, the next live restore sends exactly the
    // gains just read.
}

}  // namespace vistaro
