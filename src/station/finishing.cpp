// Finishing a still, the main window's part: the picture finished by the settings of the
// moment (imaging/still_finishing.h does the work on the bitmap), an unknown rotation saved as
// none, and colour corrections shown in the preview window while the picture is under review.
#include "imaging/picture_geometry.h"
#include "imaging/still_finishing.h"
#include "resources/main_dialog.h"
#include "station/kelda_dlg.h"

namespace vistaro {

void CKeldaDlg::FinishPicture() {
    m_RotationAngle = FinishStill(
        m_Picture, StillFinish{m_CameraType, m_FlashCapture != 0, m_Sharpness, m_CropWidth,
                               m_CropHeight, m_RotationAngle, CutOffset()});
}

void CKeldaDlg::SharpenPicture() { SharpenStill(m_Picture, m_Sharpness); }

void CKeldaDlg::CropPicture(int frameOffset) {
    // An unknown rotation counts as none, and is saved so.
    m_RotationAngle =
        CutStill(m_Picture, m_CropWidth, m_CropHeight, m_RotationAngle, frameOffset, CutOffset());
}

void CKeldaDlg::FinishFlashStill() {
    ExtractFlashField(m_Picture);
    CropPicture(kFrameType1.offset);
}

void CKeldaDlg::ApplyColorCorrection() {
    if (!m_PixelCopy) return;
    const bool flash = m_FlashCapture != 0;
    const int red = flash ? m_RedFlashCorrection : m_RedLiveCorrection;
    const int blue = flash ? m_BlueFlashCorrection : m_BlueLiveCorrection;
    const PixelCopy& copy = *m_PixelCopy;
    CorrectColors(m_Picture, copy, red, blue);
    if (m_PreviewCapture != 0) {
        // The preview is stopped: the corrected picture stays in the window until the review
        // ends, and is painted again whenever the window is.
        (void)ImgPaint(m_Display.m_Review, m_Picture, Rect{0, 0, copy.width, copy.height});
        m_Display.m_ShowingReview = true;
        InvalidateControl(IDC_PREVIEW_WINDOW);
    }
}

}  // namespace vistaro
