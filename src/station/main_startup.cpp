// The main window's start-up and close routines.
#include <string>

#include "imaging/picture_geometry.h"
#include "resources/main_dialog.h"
#include "station/about_dlg.h"
#include "station/kelda_dlg.h"
#include "station/startup_exit.h"

namespace vistaro {
namespace {

constexpr Millis kFirstTick{20};
constexpr Millis kHeadPowerSettle{500};

}  // namespace

bool CKeldaDlg::OnInitDialog() {
    // The start-up blocks for seconds of the camera head's waits, before the window shows and
    // while it lays out: the pointer says so until the station takes input.
    BusyPointer busy(toolkit());
    UpdateData(false);  // no radio button selected, empty subject distance
    m_CtrlDown = m_ShiftDown = m_UpKeyDown = m_DownKeyDown = 0;
    m_RightKeyDown = m_LeftKeyDown = m_ZoomInKeyDown = m_ZoomOutKeyDown = 0;
    m_IrisManualSent = 0;
    for (int slider : {IDC_RED_SLIDER, IDC_BLUE_SLIDER}) {
        SetRange(slider, -50, 50);
        SetPosition(slider, 0);
    }
    m_HeadClass = 0;

    if (link_.CamOpen() != CAM_OK) {
        busy.Lift();  // the process ends here, unwound by nothing
        toolkit().MessageBox(this, "Failure to start device", "Error 0", MbButtons::Ok,
                             MbIcon::None);
        toolkit().ExitProcess(kExitNoDevice);
    }
    (void)link_.CamSetProperty(CamPropHeadPower, 1, 4);
    clock_.Wait(kHeadPowerSettle);

    DetectHead();
    if (m_HeadClass == 0) DetectHead();
    if (m_HeadClass == 0) {
        // The device stays open and the head powered: the process ends here and the system
        // releases the device.
        busy.Lift();
        toolkit().MessageBox(this, "Camera not found, Close and restart application ", "",
                             MbButtons::Ok, MbIcon::None);
        toolkit().ExitProcess(kExitNoHead);
    }

    ConfigureStream();
    m_ZoomButtonActive = 0;
    LoadSettings();
    toolkit().MoveWindow(*this, {m_Left, m_Top});
    SetButtonImages();
    HeadStartup();
    ResumeLive(true);
    LayoutWindow();
    SetStartupFlashClass();

    m_BuildPreview = true;
    toolkit().SetTimer(*this, kPreviewTimer, kFirstTick);
    return true;
}

std::string CKeldaDlg::ReconnectCamera() {
    // The handle of a device that was pulled stays dead: it is let go before a new one is made.
    link_.CamClose();
    if (link_.CamOpen() != CAM_OK) return "The camera is not connected.";
    (void)link_.CamSetProperty(CamPropHeadPower, 1, 4);
    clock_.Wait(kHeadPowerSettle);

    // The settings, the window and the frame size are those of the camera type the station
    // started with; a head of another type, or none, is told and the device let go, so that
    // the next look starts over.
    const std::uint8_t cameraType = m_CameraType;
    const int headClass = m_HeadClass;
    DetectHead();
    if (m_HeadClass == 0) DetectHead();
    std::string problem;
    if (m_HeadClass == 0)
        problem = "The camera head does not answer.";
    else if (m_CameraType != cameraType)
        problem = "A camera of another type is connected: restart the station to use it.";
    if (!problem.empty()) {
        m_CameraType = cameraType;
        m_HeadClass = headClass;
        link_.CamClose();
        return problem;
    }
    ConfigureStream();
    HeadStartup();
    ResumeLive(true);
    return {};
}

void CKeldaDlg::ConfigureStream() {
    const FrameGeometry frame = FrameOf(m_CameraType);
    const auto width = static_cast<std::uint16_t>(frame.width);
    const auto height = static_cast<std::uint16_t>(frame.height);
    const std::pair<CamProp, std::int32_t> settings[] = {
        {CamPropFrameWidth, width},
        {CamPropFrameHeight, height},
        {CamPropWindowWidth, width},
        {CamPropWindowHeight, height},
        {CamPropWindowLeft, 0},
        {CamPropWindowTop, 0},
        {CamPropFrameFormat, CAM_FORMAT_BGR24},
        {CamPropCompressedTransfer, 1},
        {CamPropJpegQuality, 75},
        {CamPropStream, 1},
    };
    for (const auto& [id, value] : settings) (void)link_.CamSetProperty(id, value, 4);
}

void CKeldaDlg::OnClose() {
    ReadZoomPositionToSettings();
    link_.CamClose();
    if (SettingsLoaded()) SaveSettings();
    // The host learns that the station has gone; a host that has gone itself, or hangs, does
    // not keep the station from closing.
    NotifyHost(WM_STATIONCLOSED);
    // Ends the dialog, and with it the station.
    toolkit().EndModal(*this, IDCANCEL);
}

}  // namespace vistaro

namespace vistaro {

void CKeldaDlg::OnSysCommand(int command) {
    switch (command & 0xFFF0) {
        case IDM_ABOUTBOX: {
            CAboutDlg about(toolkit(), aboutCaption_);
            toolkit().RunModal(about, this);
            break;
        }
        case IDM_FRAMINGGUIDES: OnFramingGuides(); break;
        case IDM_FRAMESUBJECT: OnFrameSubject(); break;
        default: break;
    }
}

}  // namespace vistaro
