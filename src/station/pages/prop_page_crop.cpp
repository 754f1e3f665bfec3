#include "station/pages/prop_page_crop.h"

#include "resources/crop_page.h"
#include "station/kelda_dlg.h"
#include "station/pages/crop_sizes.h"

namespace vistaro {
namespace {

// The pause between the two rotation switches of "0" and "90": the live picture's window has
// been moved once before it is placed again for the new size.
constexpr Millis kRotationSettle{30};
constexpr int kCorvelHead = 3;  // m_HeadClass of a full head

}  // namespace

CPropPageCrop::CPropPageCrop(Toolkit& toolkit) : PropertyPage(kCropPageTemplate, toolkit) {
    Bind(IDC_CROP_RESIZE, [this] { OnResize(); });
    Bind(IDC_CROP_NONE, [this] { OnCropChoice(kCropNone); });
    Bind(IDC_CROP_4_5, [this] { OnCropChoice(kCrop4x5); });
    Bind(IDC_CROP_3_4, [this] { OnCropChoice(kCrop3x4); });
    Bind(IDC_CROP_2_3, [this] { OnCropChoice(kCrop2x3); });
    Bind(IDC_CROP_CUSTOM, [this] { OnCustom(); });
    Bind(IDC_ROTATION_0, [this] { OnRotation0(); });
    Bind(IDC_ROTATION_90, [this] { OnRotation90(); });
    // "270" has no handler: choosing it changes only the radio group, and the next "Resize"
    // holds the sizes to the turned bounds.
}

void CPropPageCrop::DoDataExchange(DataExchange& exchange) {
    exchange.Text(IDC_CROP_WIDTH, m_strWidth);
    exchange.Text(IDC_CROP_HEIGHT, m_strHeight);
    exchange.Radio(IDC_CROP_NONE, m_nCropSelect);
    exchange.Text(IDC_CROP_CAMERA_TYPE, m_strCameraType);
    exchange.Radio(IDC_ROTATION_0, m_nRotation);
}

void CPropPageCrop::OnInitDialog() {
    CKeldaDlg& main = *m_pMainDlg;
    m_strWidth = std::to_string(main.m_CropWidth);
    m_strHeight = std::to_string(main.m_CropHeight);
    // Whatever the stored choice, the sizes are typed only after "Custom".
    SetReadOnly(IDC_CROP_WIDTH, true);
    SetReadOnly(IDC_CROP_HEIGHT, true);
    m_nCropSelect = main.m_CropSelect;
    m_strCameraType = main.m_HeadClass == kCorvelHead ? "Corvel" : "Other";
    m_nRotation = main.m_RotationAngle;
    UpdateData(false);
}

void CPropPageCrop::OnResize() {
    UpdateData(true);
    CKeldaDlg& main = *m_pMainDlg;
    // Held to the page's rotation choice, which after "270" differs from the station's: the
    // lower bounds keep the layout and the finishing from an empty crop, and the edits show
    // the size in force.
    const CropBounds bounds = ResizeBounds(m_nRotation);
    main.m_CropWidth = TypedCropSize(m_strWidth, bounds.min.width, bounds.max.width);
    main.m_CropHeight = TypedCropSize(m_strHeight, bounds.min.height, bounds.max.height);
    m_strWidth = std::to_string(main.m_CropWidth);
    m_strHeight = std::to_string(main.m_CropHeight);
    UpdateData(false);
    main.LayoutWindow();
}

void CPropPageCrop::OnCropChoice(int choice) {
    CKeldaDlg& main = *m_pMainDlg;
    if (main.m_CameraType > 1) return;  // the table knows two camera types
    m_nCropSelect = choice;
    const CropSize size = CropTableSize(choice, main.m_CameraType, main.m_RotationAngle);
    m_strWidth = std::to_string(size.width);
    m_strHeight = std::to_string(size.height);
    SetReadOnly(IDC_CROP_WIDTH, true);
    SetReadOnly(IDC_CROP_HEIGHT, true);
    main.m_CropSelect = choice;
    UpdateData(false);
    OnResize();
}

void CPropPageCrop::OnCustom() {
    // The choice itself is stored only with a table size; typed sizes count from "Resize".
    SetReadOnly(IDC_CROP_WIDTH, false);
    SetReadOnly(IDC_CROP_HEIGHT, false);
}

void CPropPageCrop::OnRotation0() {
    CKeldaDlg& main = *m_pMainDlg;
    main.m_RotationAngle = 0;
    m_nRotation = 0;
    m_nCropSelect = kCropNone;
    main.m_CropSelect = kCropNone;
    const CropSize size = CropTableSize(kCropNone, 0, 0);
    m_strWidth = std::to_string(size.width);
    m_strHeight = std::to_string(size.height);
    SetReadOnly(IDC_CROP_WIDTH, true);
    UpdateData(false);
    main.SetRotation(0);
    main.StationClock().Wait(kRotationSettle);
    main.SetRotation(0);
    OnResize();
    UpdateData(false);
}

void CPropPageCrop::OnRotation90() {
    CKeldaDlg& main = *m_pMainDlg;
    main.m_RotationAngle = 1;
    m_nRotation = 1;
    m_nCropSelect = kCropNone;
    main.m_CropSelect = kCropNone;
    // Upright the two camera types share their sizes; turned each has its own (a camera type
    // the table does not know takes the second's).
    const CropSize size = CropTableSize(kCropNone, main.m_CameraType == 0 ? 0 : 1, 1);
    m_strWidth = std::to_string(size.width);
    m_strHeight = std::to_string(size.height);
    SetReadOnly(IDC_CROP_WIDTH, true);
    UpdateData(false);
    main.SetRotation(1);
    OnResize();
    main.StationClock().Wait(kRotationSettle);
    main.SetRotation(1);
    OnResize();
    UpdateData(false);
}

std::unique_ptr<PropertyPage> MakeCropPage(CKeldaDlg& mainDlg) {
    auto page = std::make_unique<CPropPageCrop>(mainDlg.toolkit());
    page->SetMainDialog(&mainDlg);
    return page;
}

}  // namespace vistaro
