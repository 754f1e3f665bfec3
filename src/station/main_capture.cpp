// Taking a picture: "&CAPTURE" prepares the head and the transfer for a live or a flash
// picture, grabs one frame into the still bitmap, has it finished, and delivers it at once or
// shows it for review with the colour sliders until "Save" or "Don't Save".
//
// The whole flow runs on the user-interface thread with fixed waits that give the head and the
// stream time to settle; ticks, clicks and host messages wait until it returns, except while a
// box or dialog of the delivery is open.
#include <string>

#include "head/head_commands.h"
#include "imaging/picture_geometry.h"
#include "resources/main_dialog.h"
#include "station/kelda_dlg.h"

namespace vistaro {
namespace {

enum LiveCaptureTransfer : std::int32_t { kFastest = 0, kFineJpeg = 1, kUncompressed = 2 };

constexpr Millis kFineStillSettle{150};
constexpr Millis kRawStillSettle{100};
constexpr Millis kFlashIrisSettle{600};
constexpr Millis kFlashColorSettle{600};
constexpr Millis kFlashArmSettle{300};
constexpr Millis kStreamSettle{200};
constexpr Millis kAfterGrab{100};
constexpr Millis kBeforeFinishing{125};

constexpr const char* kNoPictureText = "No picture was received from the camera.";

// Grabs of a live still before a capture gives up: a damaged frame now and then costs a frame
// time, a camera that sends nothing whole ends in the "no picture" box.
constexpr int kLiveStillAttempts = 4;

// What DeliverPicture's result says: 1 or more delivered, 0 the name cancelled, below 0 failed.
CKeldaDlg::CaptureOutcome DeliveryOutcome(int delivered) {
    using Outcome = CKeldaDlg::CaptureOutcome;
    return delivered >= 1   ? Outcome::Delivered
           : delivered == 0 ? Outcome::Cancelled
                            : Outcome::DeliveryFailed;
}

}  // namespace

void CKeldaDlg::OnCapture() {
    // Only a box or dialog of the delivery lets a second command in while one is handled.
    if (m_Capturing) return;
    m_Capturing = true;

    UpdateData(true);
    // Framing never keeps a picture from being taken: one that cannot frame leaves the
    // picture as it is, and says why.
    if (AutoFramingOn() && OffersFramingGuides())
        static_cast<void>(FrameSubject());  // shown and logged; the picture is taken anyway
    if (m_FlashCapture == 0) {
        if (m_LiveCapture == kFineJpeg) {
            PresetFineStill();
            clock_.Wait(kFineStillSettle);
        } else if (m_LiveCapture == kUncompressed) {
            PresetRawStill();
            clock_.Wait(kRawStillSettle);
        }
        (void)link_.CamSetProperty(CamPropStream, 0, 4);
    } else {
        // The stream keeps running: the flash picture's transfer takes effect on the restart.
        m_IrisManualSent = 0;
        Enable(IDC_CAPTURE, false);
        SendHeadCommand(FlashIrisCode(m_CameraType, m_FlashIrisLevel));
        (void)link_.CamSetProperty(CamPropCompressedTransfer, 0, 4);
        clock_.Wait(kFlashIrisSettle);
        SetupFlashColor();
        clock_.Wait(kFlashColorSettle);
        SendHeadCommand(HeadCmd::FlashArm);
        clock_.Wait(kFlashArmSettle);
    }
    (void)link_.CamSetProperty(CamPropStream, 1, 4);
    clock_.Wait(kStreamSettle);

    const CamStatus grabbed = GrabStill();
    clock_.Wait(kAfterGrab);
    if (grabbed == CAM_OK) {
        ProcessStill();
        if (m_PreviewCapture != 0) ShowConfirmButtons();
    } else {
        // Nothing is delivered, and the host hears of no picture; a picture under review stays.
        m_LastCapture = CaptureOutcome::NoFrame;
        toolkit().MessageBox(this, kNoPictureText, "", MbButtons::Ok, MbIcon::Warning);
        if (m_FlashCapture != 0) {
            ResumeLive(false);
            if (!m_UnderReview) Enable(IDC_CAPTURE, true);
        }
    }
    if (m_LiveCapture > kFastest && m_FlashCapture == 0) ResumeLive(false);
    m_Capturing = false;
}

CamStatus CKeldaDlg::GrabStill() {
    // A full frame of the camera type.
    const std::uint32_t size = (m_CameraType == 0 ? kFrameType0 : kFrameType1).Bytes();
    if (m_StillDib.bits.size() < size) BuildStillBitmap();
    // A still is made only from a whole frame. The grab answers CAM_OK for any frame that
    // decodes, and a damaged one decodes too (into colour-shifted blocks or a flat field where
    // its data ran out), so the link's verdict on the frame decides. A damaged frame of a live
    // picture is followed by a good one a frame time later, so the grab is tried again a few
    // times; a flash picture is not, for its flash fired with the first frame only.
    const int attempts = m_FlashCapture != 0 ? 1 : kLiveStillAttempts;
    CamStatus status = CAM_ERROR;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        std::uint32_t returned = 0;
        status = link_.CamGrabFrame(m_StillDib.bits.data(), size, &returned);
        if (status == CAM_OK && returned != 0 && link_.LastGrabWhole()) return CAM_OK;
        LogIf(log_, LogLevel::Error, "capture", [&] {
            return "no picture from the camera (grab " + std::to_string(attempt) + " of " +
                   std::to_string(attempts) + "): " +
                   (status != CAM_OK || returned == 0
                        ? "CamGrabFrame answered " + std::to_string(status) + " with " +
                              std::to_string(returned) + " bytes"
                        : link_.LastGrabFault());
        });
    }
    return status == CAM_OK ? CAM_ERROR : status;
}

void CKeldaDlg::ProcessStill() {
    clock_.Wait(kBeforeFinishing);
    // The host collects pictures from the clipboard: a clipboard that another program holds
    // is worth a warning tone before the picture is finished.
    if (!toolkit().ClipboardAvailable()) toolkit().Beep(100, Millis(500));

    // A new picture replaces one that was under review.
    if (m_Picture.Allocated()) {
        ImgFree(m_Picture);
        m_PixelCopy.reset();
    }
    (void)ImgConvertFromDib(m_Picture, m_StillDib);
    FinishPicture();

    m_PixelCopy = CopyPixels(m_Picture);

    if (m_PreviewCapture != 0) {
        ShowCorrections();
        ShowCaptureControls(false);
    }
    StopPreview();
    ApplyColorCorrection();

    if (m_PreviewCapture == 0) {
        const int delivered = DeliverPicture();
        (void)link_.CamSetProperty(CamPropStream, 1, 4);
        StartPreview();
        NotifyPictureReady();
        m_PixelCopy.reset();
        m_LastCapture = DeliveryOutcome(delivered);
        if (m_FlashCapture != 0) {
            ResumeLive(false);
            Enable(IDC_CAPTURE, true);
        }
    } else {
        m_UnderReview = true;
        m_LastCapture = CaptureOutcome::UnderReview;
    }
}

void CKeldaDlg::OnSave() {
    if (!m_UnderReview) return;
    m_PixelCopy.reset();
    if (m_FlashCapture != 0) ResumeLive(false);
    const int delivered = DeliverPicture();
    m_LastCapture = DeliveryOutcome(delivered);
    toolkit().Invalidate(*this, true);
    toolkit().UpdateWindow(*this);
    Show(IDC_DONT_SAVE, false);
    Show(IDC_SAVE, false);
    Show(IDC_CAPTURE, true);
    NotifyPictureReady();
    EndReview();
}

void CKeldaDlg::OnDontSave() {
    if (!m_UnderReview) return;
    m_PixelCopy.reset();
    if (m_FlashCapture != 0) ResumeLive(false);
    if (m_Picture.Allocated()) ImgFree(m_Picture);
    m_LastCapture = CaptureOutcome::Dropped;
    Show(IDC_DONT_SAVE, false);
    Show(IDC_SAVE, false);
    Show(IDC_CAPTURE, true);
    EndReview();
}

void CKeldaDlg::EndReview() {
    m_UnderReview = false;
    m_Display.ClearReview();
    Enable(IDC_FLASH_OFF, true);
    Enable(IDC_FLASH_ON, true);
    Enable(IDC_CAPTURE, true);
    ShowCaptureControls(true);
    StartPreview();
}

// --- the colour sliders of the review ---

void CKeldaDlg::ShowCorrections() {
    const bool flash = m_FlashCapture != 0;
    const std::int8_t red = flash ? m_RedFlashCorrection : m_RedLiveCorrection;
    const std::int8_t blue = flash ? m_BlueFlashCorrection : m_BlueLiveCorrection;
    SetText(IDC_RED_EDIT, std::to_string(red));
    SetText(IDC_BLUE_EDIT, std::to_string(blue));
    // The top of a slider is its minimum, and the top means more colour.
    SetPosition(IDC_RED_SLIDER, -red);
    SetPosition(IDC_BLUE_SLIDER, -blue);
}

void CKeldaDlg::StoreCorrection(int sliderId, std::int8_t value) {
    const bool flash = m_FlashCapture != 0;
    if (sliderId == IDC_RED_SLIDER)
        (flash ? m_RedFlashCorrection : m_RedLiveCorrection) = value;
    else
        (flash ? m_BlueFlashCorrection : m_BlueLiveCorrection) = value;
}

void CKeldaDlg::OnVScroll(int id, int code, int position) {
    (void)code, (void)position;
    if (id != IDC_RED_SLIDER && id != IDC_BLUE_SLIDER) return;
    const auto value = static_cast<std::int8_t>(-Control(id).position);
    SetText(id == IDC_RED_SLIDER ? IDC_RED_EDIT : IDC_BLUE_EDIT, std::to_string(value));
    StoreCorrection(id, value);
    ApplyColorCorrection();
    UpdateData(false);
}

void CKeldaDlg::OnColorDefault() {
    StoreCorrection(IDC_RED_SLIDER, 0);
    StoreCorrection(IDC_BLUE_SLIDER, 0);
    ShowCorrections();
    ApplyColorCorrection();
}

}  // namespace vistaro
