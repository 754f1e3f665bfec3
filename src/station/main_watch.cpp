// A camera that stops: the live view watches whether the frames it grabs are whole. A cable
// pulled, a device that stalls or a link that damages every frame leaves the window looking
// exactly like a working station that shows a still subject, so the loss is shown in the
// picture itself and said once in the log; a device that is gone is looked for again until it
// is back, and the station never ends over it mid-run.
#include <string>

#include "camera/cam_types.h"
#include "resources/main_dialog.h"
#include "station/kelda_dlg.h"

namespace vistaro {
namespace {

// About a second without a whole frame: forty ticks of the live view, longer than any
// stutter of a working device.
constexpr Millis kNoPictureAfter{1000};
// How often a device whose register requests fail is looked for and opened again.
constexpr Millis kReconnectPeriod{2000};

}  // namespace

void CKeldaDlg::WatchFrames(bool whole) {
    // Frames stopped on purpose are no failure: a window a host has hidden has its stream off,
    // a picture under review stops the preview, a capture owns the stream.
    if (m_HiddenByHost || m_UnderReview || m_Capturing) {
        RestartFrameWatch();
        return;
    }
    const Millis now = clock_.Now();
    if (whole) {
        if (m_Display.m_NoPicture) {
            LogIf(log_, LogLevel::Warning, "live view", [&] {
                return "pictures from the camera again after " +
                       std::to_string((now - m_FramesLostSince.value_or(now)).count()) + " ms";
            });
            m_Display.m_NoPicture = false;
            m_Display.m_NoPictureReason.clear();
        }
        m_FramesLostSince.reset();
        return;
    }
    if (!m_FramesLostSince) m_FramesLostSince = now;
    if (!m_Display.m_NoPicture) {
        if (now - *m_FramesLostSince < kNoPictureAfter) return;
        m_Display.m_NoPicture = true;
        m_Display.m_NoPictureReason.clear();
        m_NextReconnect = now;
        LogIf(log_, LogLevel::Warning, "live view", [&] {
            return std::string(CDisplayWindow::kNoPictureText) + " for " +
                   std::to_string((now - *m_FramesLostSince).count()) +
                   " ms: " + link_.LastGrabFault();
        });
    }
    if (now < m_NextReconnect) return;
    m_NextReconnect = now + kReconnectPeriod;
    // A device that still answers its registers is there: its frames may come back by
    // themselves, and opening it again would change nothing.
    std::uint16_t probe = 0;
    if (link_.IsOpen() && link_.CamReadRegister(reg::kStream, &probe) == CAM_OK) return;
    std::string reason = ReconnectCamera();
    if (reason != m_Display.m_NoPictureReason && !reason.empty())
        LogIf(log_, LogLevel::Warning, "live view",
              [&] { return "the camera could not be brought back: " + reason; });
    m_Display.m_NoPictureReason = std::move(reason);
    // The waits of the camera's start-up are no time without frames.
    m_NextReconnect = clock_.Now() + kReconnectPeriod;
}

}  // namespace vistaro
