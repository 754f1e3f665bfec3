// The main window's layout: everything follows the crop size, so that the live picture fills
// the top-left corner at exactly the size of the delivered picture with the controls to its
// right.
#include <array>

#include "imaging/picture_geometry.h"
#include "resources/button_bitmaps.h"
#include "resources/main_dialog.h"
#include "station/kelda_dlg.h"

namespace vistaro {
namespace {

// Arranges the main window around the crop size and tells the display window which part of the
// frame to paint. LayoutWindow reads the crop size and rotation members, so they must be set
// before it runs; it ends with PlaceCut, which shifts the centred margins by what CutOffset
// allows. ShowCaptureControls then swaps the column right of the picture between the two id lists
// here, and ShowConfirmButtons puts a pair of buttons where the capture button was.
constexpr std::array kOperatingControls{IDC_ZOOM_GROUP,
                                        IDC_ZOOMIN,
                                        IDC_ZOOMOUT,
                                        IDC_BRIGHTNESS_GROUP,
                                        IDC_IRIS,
                                        IDC_DARKER,
                                        IDC_SUBJECT_DISTANCE_LABEL,
                                        IDC_SUBJECT_DISTANCE,
                                        IDC_CAPTURE,
                                        IDC_FLASH_GROUP,
                                        IDC_FLASH_OFF,
                                        IDC_FLASH_ON,
                                        IDC_ADJUST,
                                        IDC_PREVIEW_GROUP,
                                        IDC_PREVIEW_NO,
                                        IDC_PREVIEW_YES};

// These occupy the same column as the operating controls, so the two lists are shown in turn.
// IDC_AUTO_WHITE is in neither list and is switched by hand.
constexpr std::array kReviewControls{IDC_RED_SLIDER, IDC_BLUE_SLIDER,  IDC_COLOR_GROUP,
                                     IDC_RED_EDIT,   IDC_BLUE_EDIT,    IDC_RED_LABEL,
                                     IDC_BLUE_LABEL, IDC_COLOR_DEFAULT};

}  // namespace

void CKeldaDlg::SetButtonImages() {
    SetImage(IDC_ZOOMIN, IDB_ZOOM_IN);
    SetImage(IDC_ZOOMOUT, IDB_ZOOM_OUT);
    SetImage(IDC_IRIS, IDB_BRIGHTER);
    SetImage(IDC_DARKER, IDB_DARKER);
}

void CKeldaDlg::LayoutWindow() {
    const int w = m_CropWidth;
    const int h = m_CropHeight;
    // A fifth of the picture height spaces the groups down the column. With h = 480, q is 96:
    // brightness starts at 106, flash at 242, preview at 323 and auto white at 414.
    const int q = h / 5;

    Toolkit& tk = toolkit();
    tk.SetTopmost(*this, true);
    tk.ShowWindow(*this, true);
    // The extra 130 holds the control column, the extra 60 the row under the picture. A height of
    // 480 gives 540; any crop lower than 423 gets a fixed 493.
    tk.ResizeWindow(*this, {w + 130, h + 60 >= 483 ? h + 60 : 493});

    // Place a control, optionally resizing it and making it visible.
    auto place = [&](int id, int x, int y, int width, int height, bool show) {
        if (width < 0)
            MoveTo(id, {x, y});
        else
            Place(id, {x, y, width, height});
        // False does not hide the control; it leaves its visibility as it was.
        if (show) Show(id, true);
    };
    // A negative width makes place move the control and keep its present size; the height is then
    // ignored.
    constexpr int kKeep = -1;
    place(IDC_ZOOM_GROUP, w + 16, 11, 80, 54, false);
    place(IDC_ZOOMIN, w + 22, 33, 25, 25, true);
    place(IDC_ZOOMOUT, w + 61, 33, 25, 25, true);
    place(IDC_BRIGHTNESS_GROUP, w + 5, q + 10, 115, 100, true);
    place(IDC_IRIS, w + 20, q + 30, kKeep, kKeep, false);
    place(IDC_DARKER, w + 58, q + 30, kKeep, kKeep, false);
    place(IDC_SUBJECT_DISTANCE_LABEL, w + 12, q + 60, kKeep, kKeep, false);
    place(IDC_SUBJECT_DISTANCE, w + 25, q + 80, 65, 20, true);
    place(IDC_CAPTURE, 0, h + 1, w, 25, true);
    place(IDC_FLASH_GROUP, w + 14, 2 * q + 50, 93, 55, false);
    place(IDC_FLASH_OFF, w + 20, 2 * q + 65, 75, 16, false);
    place(IDC_FLASH_ON, w + 20, 2 * q + 85, 75, 16, false);
    place(IDC_PREVIEW_GROUP, w + 14, 3 * q + 35, 96, 55, false);
    place(IDC_PREVIEW_NO, w + 20, 3 * q + 50, 38, 16, false);
    place(IDC_PREVIEW_YES, w + 20, 3 * q + 70, 44, 16, false);
    place(IDC_AUTO_WHITE, w + 11, 4 * q + 30, 95, 22, true);
    place(IDC_ADJUST, w + 11, h + 1, 95, 22, true);

    if (Has(IDC_PREVIEW_WINDOW)) {
        Place(IDC_PREVIEW_WINDOW, {0, 0, w, h});
        Show(IDC_PREVIEW_WINDOW, true);
    }

    CDisplayWindow& d = m_Display;
    d.m_PaintWidth = w;
    d.m_PaintHeight = h;
    d.m_Points = {Point{w, 0}, Point{w, h}, Point{0, 0}};
    // Rotation 2 is painted turned counter-clockwise, like its still, so that the operator
    // frames exactly what is delivered; both turned cases cut the 480 x 640 turned area.
    d.m_Rotated = m_RotationAngle == 1 ? 1 : m_RotationAngle == 2 ? 2 : 0;
    // Comes after the paint size and rotation are set, because PlaceCut reads them from the
    // display.
    PlaceCut();
    tk.Invalidate(*this, true);
}

Point CKeldaDlg::CutOffset() const {
    if (!AutoFramingOn()) return {};
    const bool turned = m_RotationAngle == 1 || m_RotationAngle == 2;
    // The stored offsets may exceed what this frame, crop and rotation leave free, so they are
    // limited on each call; the members themselves stay unchanged.
    return CutOffsetRange(FrameOf(m_CameraType), m_CropWidth, m_CropHeight, turned)
        .Clamp({m_XCenterOffset, m_YCenterOffset});
}

void CKeldaDlg::PlaceCut() {
    CDisplayWindow& d = m_Display;
    const CropPlacement margins = PlaceCrop(d.m_PaintWidth, d.m_PaintHeight, d.m_Rotated != 0);
    const Point moved = CutOffset();
    // Turned clockwise, the painted rows run up the frame from the margin on the operator's
    // right: a cut moved right leaves less of it.
    d.m_WidthMargin = margins.widthMargin + (d.m_Rotated == 1 ? -moved.x : moved.x);
    d.m_HeightMargin = margins.heightMargin + moved.y;
}

void CKeldaDlg::SetRotation(int mode) {
    const bool turned = mode == 1 || mode == 2;
    // Any mode other than 1 or 2 counts as unturned and is stored as 0.
    m_RotationAngle = turned ? mode : 0;
    if (Has(IDC_PREVIEW_WINDOW)) {
        Place(IDC_PREVIEW_WINDOW, {0, 0, m_CropWidth, m_CropHeight});
        Show(IDC_PREVIEW_WINDOW, true);
    }
    m_Display.m_Rotated = m_RotationAngle;
}

void CKeldaDlg::ShowCaptureControls(bool normal) {
    for (int id : kOperatingControls) Show(id, normal);
    if (normal) {
        Show(IDC_AUTO_WHITE, true);
        for (int id : kReviewControls) Show(id, false);
    } else {
        Show(IDC_AUTO_WHITE, false);
        // A lock of 1 or more still shows the colour controls, but the sliders and the default
        // button cannot be used.
        const bool unlocked = m_ColorCorrectionLock < 1;
        Enable(IDC_RED_SLIDER, unlocked);
        Enable(IDC_BLUE_SLIDER, unlocked);
        Enable(IDC_COLOR_DEFAULT, unlocked);
        const int w = m_CropWidth;
        // Placed anew each time from the current crop width, and before being shown, so that they
        // do not appear at an old position. The vertical positions are fixed and ignore the crop
        // height.
        Place(IDC_COLOR_GROUP, {w + 22, 10, 85, 470});
        Place(IDC_RED_LABEL, {w + 47, 32, 30, 14});
        Place(IDC_RED_SLIDER, {w + 45, 50, 40, 145});
        MoveTo(IDC_RED_EDIT, {w + 40, 200});
        Place(IDC_BLUE_LABEL, {w + 47, 240, 30, 14});
        Place(IDC_BLUE_SLIDER, {w + 45, 256, 40, 145});
        MoveTo(IDC_BLUE_EDIT, {w + 40, 406});
        Place(IDC_COLOR_DEFAULT, {w + 27, 450, 75, 22});
        for (int id : kReviewControls) Show(id, true);
    }
    toolkit().Invalidate(*this, true);
    toolkit().UpdateWindow(*this);
}

// Splits the capture button's row into save on the left and don't save on the right.
// ShowCaptureControls neither hides this pair nor enables the flash choices again, so going back
// to live operation needs both done separately.
void CKeldaDlg::ShowConfirmButtons() {
    const int w = m_CropWidth;
    const int h = m_CropHeight;
    Enable(IDC_FLASH_OFF, false);
    Enable(IDC_FLASH_ON, false);
    Show(IDC_CAPTURE, false);
    // The halves are whole numbers: a width of 385 gives two buttons of 192 and leaves one pixel
    // free at the right.
    Place(IDC_DONT_SAVE, {w / 2, h, w / 2, 25});
    Show(IDC_DONT_SAVE, true);
    Place(IDC_SAVE, {0, h, w / 2, 25});
    Show(IDC_SAVE, true);
}

void CKeldaDlg::OnPreviewChoice() {
    UpdateData(true);
    // No control keeps the focus, so the arrow keys reach the zoom and focus handling instead
    // of moving between the radio buttons.
    toolkit().SetFocus(*this, kNoControl);
}

}  // namespace vistaro
