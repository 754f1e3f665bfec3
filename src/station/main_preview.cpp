// The live preview: a one-shot timer that grabs a frame straight into the display bitmap and
// asks the display window to paint it.
#include "resources/main_dialog.h"
#include "station/kelda_dlg.h"

namespace vistaro {
namespace {

constexpr int kPreviewTimer = 1;
constexpr Millis kPreviewPeriod{25};
// The still's resolution: dots per inch times 39.4, truncated, in pixels per metre.
int PixelsPerMeter(int dpi) { return static_cast<int>(dpi * 39.4); }

}  // namespace

void CKeldaDlg::StartPreview() { toolkit().SetTimer(*this, kPreviewTimer, kPreviewPeriod); }

void CKeldaDlg::StopPreview() { toolkit().KillTimer(*this, kPreviewTimer); }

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
    if (m_Display.HasBitmap()) {
        // A failed grab is not reported: the bitmap keeps the last frame and shows it again.
        std::uint32_t returned = 0;
        if (link_.CamGrabFrame(m_Display.Bits(),
                               static_cast<std::uint32_t>(m_Display.m_FrameWidth) * 480 * 3,
                               &returned) == CAM_OK)
            ++m_Display.m_FramesShown;
    }
    InvalidateControl(IDC_PREVIEW_WINDOW);
    StartPreview();
}

void CKeldaDlg::BuildPreviewWindow() {
    const bool turned = m_RotationAngle == 1 || m_RotationAngle == 2;
    AddControl(kPreviewWindowControl, turned ? Rect{0, 0, 480, 640} : Rect{0, 0, 640, 480});
}

void CKeldaDlg::BuildStillBitmap() {
    m_StillDib.Create(m_CameraType == 1 ? 640 : 720, 480, PixelsPerMeter(m_HorizontalDPI),
                      PixelsPerMeter(m_VerticalDPI));
}

}  // namespace vistaro
