// Zoom from the keyboard and from the "ZOOMIN"/"ZOOM OUT" buttons, and the arrow keys.
//
// Keypad plus and minus start a zoom on their first key-down and stop it on their key-up; Shift
// and Ctrl change the speed of a running key zoom. The buttons cannot use their click: while
// the left button is held the button captures the mouse and nothing arrives, so a zoom starts
// on the cursor update of the press and stops on the first cursor update after the release.
#include "head/head_commands.h"
#include "resources/main_dialog.h"
#include "station/kelda_dlg.h"

namespace vistaro {
namespace {

// The key-up pause lets the head finish the step before the next key-down arrives.
constexpr Millis kKeyUpPause{85};
// An arrow key counts its first key-downs; the Up arrow sends a step for each of them.
constexpr int kCountedArrowKeyDowns = 4;

constexpr std::string_view kZoomLockedCaption = "Zoom Locked";
// The two spellings are both in the field; the "ZOOM OUT" button has its own.
constexpr std::string_view kZoomLocked = "Zoom is locked, See administrator";
constexpr std::string_view kZoomOutButtonLocked = "Zoom is locked. See administrator.";

bool IsHeadKey(int virtualKey) {
    switch (virtualKey) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_ADD:
        case VK_SUBTRACT: return true;
        default: return false;
    }
}

}  // namespace

bool CKeldaDlg::PreTranslateKey(bool down, int virtualKey, bool repeat) {
    const bool consumed = down ? OnHeadKeyDown(virtualKey) : OnHeadKeyUp(virtualKey);
    return consumed || Dialog::PreTranslateKey(down, virtualKey, repeat);
}

bool CKeldaDlg::ArrowKeyHeld() const {
    return m_UpKeyDown != 0 || m_DownKeyDown != 0 || m_LeftKeyDown != 0 || m_RightKeyDown != 0;
}

// Answers true when the key is consumed. Auto-repeat delivers key-downs without key-ups in
// between; the flags make the first one act and the rest do nothing.
bool CKeldaDlg::OnHeadKeyDown(int virtualKey) {
    switch (virtualKey) {
        case VK_SHIFT:
        case VK_CONTROL: {
            const bool shift = virtualKey == VK_SHIFT;
            int& held = shift ? m_ShiftDown : m_CtrlDown;
            if (held != 0) return false;
            held = 1;
            // A running key zoom changes speed at once, unless an arrow key is in play.
            const ZoomSpeed speed = shift ? ZoomSpeed::Slow : ZoomSpeed::Fast;
            if (!ArrowKeyHeld()) {
                if (m_ZoomInKeyDown != 0)
                    SendHeadCommand(ZoomCode(ZoomDirection::In, speed));
                else if (m_ZoomOutKeyDown != 0)
                    SendHeadCommand(ZoomCode(ZoomDirection::Out, speed));
            }
            return false;
        }
        case VK_UP:
            if (m_KeyRepeatCount < kCountedArrowKeyDowns && m_HeadClass == kHeadFull) {
                ++m_KeyRepeatCount;
                SendHeadCommand(HeadCmd::UpStep);
                m_UpKeyDown = 0;
                return false;
            }
            m_UpKeyDown = 1;
            return false;
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT: {
            int& flag = virtualKey == VK_DOWN   ? m_DownKeyDown
                        : virtualKey == VK_LEFT ? m_LeftKeyDown
                                                : m_RightKeyDown;
            if (m_KeyRepeatCount < kCountedArrowKeyDowns && m_HeadClass == kHeadFull) {
                ++m_KeyRepeatCount;
                flag = 0;
                return false;
            }
            if (flag != 0) return true;
            flag = 1;
            // With Shift or Ctrl held the arrow goes on to the window's own key handling.
            return m_ShiftDown == 0 && m_CtrlDown == 0;
        }
        case VK_ADD: return OnZoomKeyDown(true);
        case VK_SUBTRACT: return OnZoomKeyDown(false);
        default: return false;
    }
}

bool CKeldaDlg::OnZoomKeyDown(bool zoomIn) {
    if (m_LockZoom == 1) {
        // Shown for every key-down that gets here, auto-repeat included.
        toolkit().MessageBox(this, kZoomLocked, kZoomLockedCaption, MbButtons::Ok, MbIcon::None);
        return false;
    }
    int& running = zoomIn ? m_ZoomInKeyDown : m_ZoomOutKeyDown;
    if (running != 0) return true;
    const ZoomDirection direction = zoomIn ? ZoomDirection::In : ZoomDirection::Out;
    // On the keys Shift wins over Ctrl (on the buttons it is the other way round). A zoom at
    // the operator's own speed consumes the key; one with a modifier passes it on.
    if (m_ShiftDown != 0) {
        SendHeadCommand(ZoomCode(direction, ZoomSpeed::Slow));
        running = 1;
        return false;
    }
    if (m_CtrlDown != 0) {
        SendHeadCommand(ZoomCode(direction, ZoomSpeed::Fast));
        running = 1;
        return false;
    }
    SendHeadCommand(ZoomCode(direction, ZoomSpeedFor(m_PTZSpeed)));
    running = 1;
    return true;
}

bool CKeldaDlg::OnHeadKeyUp(int virtualKey) {
    switch (virtualKey) {
        case VK_SHIFT:
        case VK_CONTROL:
            (virtualKey == VK_SHIFT ? m_ShiftDown : m_CtrlDown) = 0;
            // Back to medium, whatever the operator's speed setting says.
            if (!ArrowKeyHeld()) {
                if (m_ZoomInKeyDown != 0)
                    SendHeadCommand(HeadCmd::ZoomInMedium);
                else if (m_ZoomOutKeyDown != 0)
                    SendHeadCommand(HeadCmd::ZoomOutMedium);
            }
            return false;
        case VK_UP:
            toolkit().SetFocus(*this, kNoControl);
            m_UpKeyDown = 0;
            clock_.Wait(kKeyUpPause);
            m_KeyRepeatCount = 0;
            return true;
        case VK_DOWN:
            m_DownKeyDown = 0;
            clock_.Wait(kKeyUpPause);
            m_KeyRepeatCount = 0;
            return true;
        case VK_LEFT:
            clock_.Wait(kKeyUpPause);
            m_LeftKeyDown = 0;
            m_KeyRepeatCount = 0;
            return true;
        case VK_RIGHT:
            // Releasing Right clears the Left flag as well: a Left held across it then acts
            // on its next key-down again.
            m_LeftKeyDown = 0;
            clock_.Wait(kKeyUpPause);
            m_RightKeyDown = 0;
            m_KeyRepeatCount = 0;
            return true;
        case VK_ADD:
        case VK_SUBTRACT:
            (virtualKey == VK_ADD ? m_ZoomInKeyDown : m_ZoomOutKeyDown) = 0;
            clock_.Wait(kKeyUpPause);
            SendHeadCommand(HeadCmd::ZoomStop);
            m_KeyRepeatCount = 0;
            return true;
        default: return false;
    }
}

void CKeldaDlg::OnKeyDown(int virtualKey) {
    // Only a key that reached the window itself, and that the keyboard handling above has not
    // already dealt with, whether it consumed the key or passed it on.
    if (IsHeadKey(virtualKey)) return;
    // With the desktop's default caption: on Windows that is not the main window's own.
    toolkit().MessageBox(this, "Key Down", "", MbButtons::Ok, MbIcon::None);
}

bool CKeldaDlg::OnSetCursor(int windowId, int mouseMessage) {
    const bool zoomButton = windowId == IDC_ZOOMIN || windowId == IDC_ZOOMOUT;
    if (zoomButton && mouseMessage == WM_LBUTTONDOWN) {
        StartButtonZoom(windowId == IDC_ZOOMIN);
        return true;
    }
    if (zoomButton && mouseMessage == WM_MOUSEMOVE) {
        // The first move over either zoom button after the release.
        if (m_ZoomButtonActive != 0) {
            m_ZoomButtonActive = 0;
            clock_.Wait(Millis(75));
            SendHeadCommand(HeadCmd::ZoomStop);
        }
        return true;
    }
    // Anywhere else over the window: the button was released elsewhere, stop there.
    if (m_ZoomButtonActive != 0) {
        SendHeadCommand(HeadCmd::ZoomStop);
        clock_.Wait(Millis(100));
        m_ZoomButtonActive = 0;
        m_KeyRepeatCount = 0;
    }
    return Dialog::OnSetCursor(windowId, mouseMessage);
}

void CKeldaDlg::StartButtonZoom(bool zoomIn) {
    if (m_LockZoom == 1) {
        toolkit().MessageBox(this, zoomIn ? kZoomLocked : kZoomOutButtonLocked, kZoomLockedCaption,
                             MbButtons::Ok, MbIcon::None);
        return;
    }
    // A second press without a move in between would otherwise restart the same zoom.
    if (m_ZoomButtonActive != 0) return;
    const ZoomSpeed speed = m_CtrlDown != 0    ? ZoomSpeed::Fast
                            : m_ShiftDown != 0 ? ZoomSpeed::Slow
                                               : ZoomSpeedFor(m_PTZSpeed);
    SendHeadCommand(ZoomCode(zoomIn ? ZoomDirection::In : ZoomDirection::Out, speed));
    m_ZoomButtonActive = 1;
}

}  // namespace vistaro
