// The main window's start-up and close routines.
#include "resources/main_dialog.h"
#include "ui/kelda_dlg.h"

namespace vistaro {
namespace {

constexpr Millis kFirstTick{20};

}  // namespace

bool CKeldaDlg::OnInitDialog() {
    UpdateData(false);  // no radio button selected, empty subject distance
    for (int slider : {IDC_RED_SLIDER, IDC_BLUE_SLIDER}) {
        SetRange(slider, -50, 50);
        SetPosition(slider, 0);
    }
    m_HeadClass = 0;

    // A failed open shows the box first, then ends the program with status 1, the exit table's
    // NoDevice code, so the requests below are made on an open link.
    if (link_.CamOpen() != CAM_OK) {
        toolkit().MessageBox(this, "Failure to start device", "Error 0", MbButtons::Ok, MbIcon::None);
        toolkit().ExitProcess(1);
    }
    (void)link_.CamSetProperty(CamPropHeadPower, 1, 4);
    clock_.Wait(Millis(500));

    ConfigureStream();
    LoadSettings();
    toolkit().MoveWindow(*this, {m_Left, m_Top});
    SetButtonImages();
    LayoutWindow();

    // Set before the timer starts, so the first tick, 20 ms later, finds it true.
    m_BuildPreview = true;
    toolkit().SetTimer(*this, 1, kFirstTick);
    return true;
}

void CKeldaDlg::ConfigureStream() {
    // Camera type 1 gets 640 by 480; any other value gets 720 by 480.
    const std::uint16_t width = m_CameraType == 1 ? 640 : 720;
    const std::uint16_t height = 480;
    // Sent in table order, so CamPropStream goes out after the sizes and the format.
    const std::pair<CamProp, std::int32_t> settings[] = {
        {CamPropFrameWidth, width},   {CamPropFrameHeight, height},
        {CamPropWindowWidth, width},  {CamPropWindowHeight, height},
        {CamPropWindowLeft, 0},       {CamPropWindowTop, 0},
        {CamPropFrameFormat, CAM_FORMAT_BGR24}, {CamPropCompressedTransfer, 1},
        {CamPropJpegQuality, 75},     {CamPropStream, 1},
    };
    // Results are dropped, so a refused property does not stop those after it.
    for (const auto& [id, value] : settings) (void)link_.CamSetProperty(id, value, 4);
}

void CKeldaDlg::OnClose() {
    link_.CamClose();
    SaveSettings();
    toolkit().EndModal(*this, IDCANCEL);
}

}  // namespace vistaro
