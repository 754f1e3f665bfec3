// Finishing a still: sharpened, turned when the camera lies on its side, cut to the crop
// around the centre the live preview shows; a flash picture of camera type 1 first has its
// bright field extracted and stretched back to full height. Colour corrections are applied
// from the pristine copy, so the operator can change them again and again.
#include <algorithm>
#include <array>
#include <vector>

#include "resources/main_dialog.h"
#include "station/kelda_dlg.h"

namespace vistaro {
namespace {

// The 640 x 480 picture area lies 40 columns into camera type 0's 720-wide frame.
constexpr int kFrameOffsetType0 = 40;
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

// Sharpening strengths by the "Sharpness" setting 0..3.
constexpr std::array<int, 4> kSharpenStrength{200, 250, 600, 900};

// A flash frame of camera type 1: the flash lights one field, the rows of one parity. The
// field is 239 rows of the 480; sample rows 100 and 101 tell which one is bright.
constexpr int kFieldRows = 239;
constexpr int kSampleRow = 100;
constexpr int kSampleColumn = 320;

int Brightness(ImgColor c) { return ImgRed(c) + ImgGreen(c) + ImgBlue(c); }

std::uint8_t Clamped(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

void CKeldaDlg::FinishPicture() {
    if (m_CameraType == 0) {
        SharpenPicture();
        CropPicture(kFrameOffsetType0);
    } else if (m_FlashCapture == 0) {
        SharpenPicture();
        CropPicture(0);
    } else {
        FinishFlashStill();
        SharpenPicture();
    }
}

void CKeldaDlg::SharpenPicture() {
    if (m_Sharpness < 0 || m_Sharpness >= static_cast<int>(kSharpenStrength.size())) return;
    (void)ImgSharpen(m_Picture, kSharpenStrength[static_cast<std::size_t>(m_Sharpness)]);
}

void CKeldaDlg::CropPicture(int frameOffset) {
    const int w = m_CropWidth;
    const int h = m_CropHeight;
    int x = 0;
    int y = 0;
    switch (m_RotationAngle) {
        case 1:
        case 2:
            (void)ImgRotate(m_Picture, m_RotationAngle == 1 ? 9000 : -9000, kImgRotateResize, 0);
            x = (kPictureHeight - w) / 2;
            y = (kPictureWidth - h) / 2;
            break;
        default:
            m_RotationAngle = 0;  // an unknown rotation counts as none, and is saved so
            x = (kPictureWidth - w) / 2;
            y = (kPictureHeight - h) / 2;
            break;
    }
    // The picture area's offset in the wider frame lies along the height once turned.
    (m_RotationAngle != 0 ? y : x) += frameOffset;

    // The settings bound the crop to the picture area; what still reaches here outside the
    // frame is cut to the frame rather than left uncut.
    const int cutW = std::min(w, m_Picture.width);
    const int cutH = std::min(h, m_Picture.height);
    x = std::clamp(x, 0, m_Picture.width - cutW);
    y = std::clamp(y, 0, m_Picture.height - cutH);
    (void)ImgTrim(m_Picture, x, y, cutW, cutH);
}

void CKeldaDlg::FinishFlashStill() {
    const bool oddBrighter = Brightness(ImgGetPixel(m_Picture, kSampleRow + 1, kSampleColumn)) >
                             Brightness(ImgGetPixel(m_Picture, kSampleRow, kSampleColumn));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(kPictureWidth) * 3);
    if (oddBrighter) {
        for (int k = 0; k < kFieldRows; ++k) {
            (void)ImgGetRow(m_Picture, row, 2 * k + 1, row.size());
            (void)ImgPutRow(m_Picture, row, k, row.size());
        }
    } else {
        for (int k = 1; k < kFieldRows; ++k) {  // row 0 is already in place
            (void)ImgGetRow(m_Picture, row, 2 * k, row.size());
            (void)ImgPutRow(m_Picture, row, k, row.size());
        }
    }
    (void)ImgTrim(m_Picture, 0, 0, kPictureWidth, kFieldRows);
    (void)ImgResize(m_Picture, kPictureWidth, kPictureHeight, kImgResizeResample);
    CropPicture(0);
}

void CKeldaDlg::ApplyColorCorrection() {
    if (!m_PixelCopy) return;
    const bool flash = m_FlashCapture != 0;
    const int red = flash ? m_RedFlashCorrection : m_RedLiveCorrection;
    const int blue = flash ? m_BlueFlashCorrection : m_BlueLiveCorrection;
    const PixelCopy& copy = *m_PixelCopy;
    const ImgColor* value = copy.values.data();
    for (int y = 0; y < copy.height; ++y)
        for (int x = 0; x < copy.width; ++x, ++value)
            (void)ImgPutPixel(m_Picture, y, x,
                              ImgRgb(Clamped(ImgRed(*value) + red), ImgGreen(*value),
                                     Clamped(ImgBlue(*value) + blue)));
    if (m_PreviewCapture != 0) {
        // The preview is stopped: the corrected picture stays in the window until the review
        // ends, and is painted again whenever the window is.
        (void)ImgPaint(m_Display.m_Review, m_Picture, Rect{0, 0, copy.width, copy.height});
        m_Display.m_ShowingReview = true;
        InvalidateControl(IDC_PREVIEW_WINDOW);
    }
}

}  // namespace vistaro
