// The host application: another process that registers with the station, hides and shows it,
// presses its buttons by number, and hears when a picture is ready and when the station
// closes. Every host message makes the clipboard the delivery target, where the host collects
// its pictures.
#include <string>

#include "head/head_commands.h"
#include "platform/log.h"
#include "resources/main_dialog.h"
#include "station/kelda_dlg.h"

namespace vistaro {
namespace {

constexpr std::int32_t kClipboardTarget = 0;
constexpr Millis kZoomReadSettle{100};

// A host as the log names it.
std::string HostName(HostId host) {
    return "host " + std::to_string(static_cast<std::uint64_t>(host));
}

}  // namespace

std::int64_t CKeldaDlg::OnHostMessage(HostId host, std::uint32_t message, std::int64_t wParam,
                                      std::int64_t lParam) {
    (void)lParam;
    switch (message) {
        case WM_HOSTREGISTER: return OnHostRegister(host, wParam);
        case WM_HOSTHIDE: return OnHostHide(host);
        case WM_HOSTSHOW: return OnHostShow(host);
        case WM_COMMAND:
            // Low word: the control; high word: the notification, 0 for a click. Other
            // notifications have no handler, as on the desktop.
            if (((wParam >> 16) & 0xFFFF) == 0) OnCommand(static_cast<int>(wParam & 0xFFFF));
            return 0;
        case WM_CLOSE:
            LogIf(log_, LogLevel::Info, "host",
                  [&] { return HostName(host) + " closed the station"; });
            OnClose();
            return 0;
        default: return 0;
    }
}

std::int64_t CKeldaDlg::OnHostRegister(HostId host, std::int64_t handle) {
    // A later registration replaces an earlier one: only one host hears the notifications.
    m_HostWnd = host;
    m_HostHandle = handle;
    m_CaptureType = kClipboardTarget;
    LogIf(log_, LogLevel::Info, "host",
          [&] { return HostName(host) + " registered (handle " + std::to_string(handle) + ")"; });
    return 0;
}

std::int64_t CKeldaDlg::OnHostHide(HostId host) {
    LogIf(log_, LogLevel::Info, "host", [&] { return HostName(host) + " hid the station"; });
    m_CaptureType = kClipboardTarget;
    // The hide goes on whatever the device says: the link logs a failed write itself.
    (void)link_.CamSetProperty(CamPropStream, 0, 4);
    toolkit().ShowWindow(*this, false);
    m_HiddenByHost = true;  // no frames are expected until the host shows the station again
    // The preview timer keeps ticking: a hidden station is shown again without a restart.
    SetHeadParam(0);
    m_ZoomPosition = QueryHead(HeadCmd::ReadZoomPosition, kZoomReadSettle);
    SaveSettings();
    return 0;
}

std::int64_t CKeldaDlg::OnHostShow(HostId host) {
    LogIf(log_, LogLevel::Info, "host", [&] { return HostName(host) + " showed the station"; });
    m_CaptureType = kClipboardTarget;
    // A stream that does not restart is logged by the link and shown by the frame watch.
    (void)link_.CamSetProperty(CamPropStream, 1, 4);
    toolkit().ShowWindow(*this, true);
    m_HiddenByHost = false;
    RestartFrameWatch();
    return 0;
}

void CKeldaDlg::NotifyPictureReady() {
    // Synchronous, as the host expects the picture on the clipboard when it hears of it.
    NotifyHost(WM_PICTUREREADY);
}

void CKeldaDlg::NotifyHost(std::uint32_t message) {
    if (host_ == nullptr || m_HostWnd == kNoHost) return;
    const HostReply reply = host_->Send(m_HostWnd, message, 0, 0, kHostReplyTimeout);
    if (reply.replied()) return;
    // A host that has gone, or hangs, is forgotten as a window that no longer exists would
    // be: one bounded wait at most, never one per picture. The channel has closed a hung
    // host's connection, so its late answer cannot be taken for a later notification.
    LogIf(log_, LogLevel::Warning, "host", [&] {
        return "host " + std::to_string(static_cast<std::uint64_t>(m_HostWnd)) + " " +
               ToString(reply.status) + " on message " + std::to_string(message) +
               "; its registration is forgotten";
    });
    m_HostWnd = kNoHost;
    m_HostHandle = 0;
}

}  // namespace vistaro
