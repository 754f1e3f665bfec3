// The live preview: a one-shot timer that grabs a frame straight into the display bitmap and
// asks the display window to paint it.
#include "imaging/picture_geometry.h"
#include "resources/main_dialog.h"
#include "station/kelda_dlg.h"

namespace vistaro {
namespace {

constexpr Millis kPreviewPeriod{25};
// The still's resolution: dots per inch times 39.4, truncated, in pixels per metre.
int PixelsPerMeter(int dpi) { return static_cast<int>(dpi * 39.4); }

}  // namespace

void CKeldaDlg::StartPreview() { toolkit().SetTimer(*this, kPreviewTimer, kPreviewPeriod); }

void CKeldaDlg::StopPreview() {
    toolkit().KillTimer(*this, kPreviewTimer);
    RestartFrameWatch();  // a preview stopped on purpose expects no frames meanwhile
}

void CKeldaDlg::OnTimer(int) {
    // Killed first and re-armed when done, so a slow grab never lets ticks pile up.
    toolkit().KillTimer(*this, kPreviewTimer);
    if (m_BuildPreview) {
        BuildPreviewWindow();
        m_Display.BuildDisplayBitmap(m_CameraType);
        BuildStillBitmap();
        StartPreview();
        m_BuildPreview = false;
        return;
    }
    // A station a host has hidden has its stream off: there is nothing to grab until the host
    // shows it again, and every grab from the stopped stream would fail as a broken camera's.
    if (m_Display.HasBitmap() && !m_HiddenByHost) {
        // A failed grab leaves the bitmap with the last frame, shown again; a damaged frame is
        // shown as it decodes. Either way the watch counts the time without a whole frame.
        std::uint32_t returned = 0;
        const bool grabbed = GrabLiveFrame(returned);
        if (grabbed) ++m_Display.m_FramesShown;
        WatchFrames(grabbed && link_.LastGrabWhole());
        if (!m_Display.m_FramingNote.empty() && clock_.Now() >= m_FramingNoteUntil)
            m_Display.m_FramingNote.clear();
        TrackFace();
    }
    InvalidateControl(IDC_PREVIEW_WINDOW);
    StartPreview();
}

bool CKeldaDlg::GrabLiveFrame(std::uint32_t& returned) {
    const FrameGeometry shown{m_Display.m_FrameWidth, kPictureHeight, m_Display.m_FrameOffset};
    return link_.CamGrabFrame(m_Display.Bits(), shown.Bytes(), &returned) == CAM_OK;
}

void CKeldaDlg::BuildPreviewWindow() {
    const bool turned = m_RotationAngle == 1 || m_RotationAngle == 2;
    AddControl(kPreviewWindowControl, PreviewRect(turned));
}

void CKeldaDlg::BuildStillBitmap() {
    const FrameGeometry frame = FrameOf(m_CameraType);
    m_StillDib.Create(frame.width, frame.height, PixelsPerMeter(m_HorizontalDPI),
                      PixelsPerMeter(m_VerticalDPI));
}

}  // namespace vistaro
