#include "station/pages/prop_advanced.h"

#include <string>

#include "head/head_commands.h"
#include "resources/advanced_page.h"
#include "resources/button_bitmaps.h"
#include "station/kelda_dlg.h"

namespace vistaro {
namespace {

// An up-down handler's answer: it has moved the up-down itself, to the value now in force.
constexpr int kClickTaken = 1;

// Image sharpness: the finishing's four levels; a stored level outside them opens as 1.
constexpr std::int32_t kImageSharpnessMax = 3;
constexpr std::int32_t kImageSharpnessOpening = 1;
// The level a stored sharpness stands for: one outside the four would finish pictures with no
// sharpening at all and make the next click jump to the top, so it counts as the opening level.
constexpr std::int32_t ImageSharpnessOf(std::int32_t stored) {
    return stored < 0 || stored > kImageSharpnessMax ? kImageSharpnessOpening : stored;
}
static_assert(ImageSharpnessOf(0) == 0 && ImageSharpnessOf(3) == 3);
static_assert(ImageSharpnessOf(-1) == 1 && ImageSharpnessOf(4) == 1 && ImageSharpnessOf(9) == 1);

// Camera sharpness by camera type. Type 0 heads take the level itself, 7 to 15, from an
// up-down that reaches down to 0 but holds the level at 7; the other heads take a code for a
// level of 0 to 4 (kApertureCodesSpin). A page opening on a level outside `opening` shows the
// fallback instead, and stores it.
struct CameraSharpnessRule {
    std::int32_t spinMax;
    std::int32_t heldMin, heldMax;
    std::int32_t openingMin, openingMax, openingFallback;
};
constexpr CameraSharpnessRule kLevelSharpness{15, 7, 15, 7, 15, 7};
constexpr CameraSharpnessRule kCodedSharpness{4, 0, 4, 1, 4, 3};
static_assert(kCodedSharpness.heldMax + 1 == static_cast<std::int32_t>(kApertureCodesSpin.size()));

constexpr const CameraSharpnessRule& SharpnessRule(std::uint8_t cameraType) {
    return cameraType == 0 ? kLevelSharpness : kCodedSharpness;
}

// The level type 0 heads are reset to.
constexpr std::int32_t kDefaultApertureLevel = 7;
// "Page Defaults" on a coded head: the stored default level, unless the codes of the restore
// have none for it, or (on type 1) it lies beyond what the page's up-down reaches; then 3, the
// factory level of those heads.
constexpr std::int32_t kCodedDefaultFallback = 3;
constexpr std::int32_t CodedDefaultLevel(std::uint8_t cameraType, std::int32_t stored) {
    const std::int32_t top = cameraType == 1
                                 ? kCodedSharpness.heldMax
                                 : static_cast<std::int32_t>(kApertureCodesRestore.size()) - 1;
    return stored < 0 || stored > top ? kCodedDefaultFallback : stored;
}
static_assert(CodedDefaultLevel(1, 0) == 0 && CodedDefaultLevel(1, 4) == 4);
static_assert(CodedDefaultLevel(1, 5) == 3 && CodedDefaultLevel(1, -1) == 3);
static_assert(CodedDefaultLevel(2, 5) == 5 && CodedDefaultLevel(2, 6) == 3);

// The picture settings of coded heads as they leave the factory.
constexpr std::int32_t kDefaultBrightness = 124;
constexpr std::int32_t kDefaultContrast = 64;

static_assert(FineZoomTarget(0, -kFineZoomStep) == 0);
static_assert(FineZoomTarget(150, -kFineZoomStep) == 0);
static_assert(FineZoomTarget(1000, kFineZoomStep) == 1200);
static_assert(FineZoomTarget(65400, kFineZoomStep) == 65535);

constexpr int Step(const UpDownNotice& notice) { return notice.delta == -1 ? -1 : 1; }

}  // namespace

CPropAdvanced::CPropAdvanced(Toolkit& toolkit) : PropertyPage(kAdvancedPageTemplate, toolkit) {
    BindUpDown(IDC_ADV_IMAGE_SHARPNESS_SPIN,
               [this](const UpDownNotice& n) { return OnImageSharpnessSpin(n); });
    BindUpDown(IDC_ADV_CAMERA_SHARPNESS_SPIN,
               [this](const UpDownNotice& n) { return OnCameraSharpnessSpin(n); });
    Bind(IDC_ADV_ZOOM_IN, [this] { OnFineZoom(kFineZoomStep); });
    Bind(IDC_ADV_ZOOM_OUT, [this] { OnFineZoom(-kFineZoomStep); });
    Bind(IDC_ADV_AUTO_FOCUS, [this] { OnFocus(true); });
    Bind(IDC_ADV_MANUAL_FOCUS, [this] { OnFocus(false); });
    Bind(IDC_ADV_LIVE_FASTEST, [this] { OnLiveCapture(0); });
    Bind(IDC_ADV_LIVE_MED, [this] { OnLiveCapture(1); });
    Bind(IDC_ADV_LIVE_BEST, [this] { OnLiveCapture(2); });
    Bind(IDC_ADV_LOCK_ZOOM, [this] { OnLockZoom(); });
    Bind(IDC_ADV_AUTO_FRAMING, [this] { OnAutoFraming(); });
    Bind(IDC_ADV_LOCK_IRIS, [this] { OnLockIris(); });
    Bind(IDC_ADV_LOCK_COLOR, [this] { OnLockColor(); });
    Bind(IDC_ADV_PAGE_DEFAULTS, [this] { OnPageDefaults(); });
}

void CPropAdvanced::DoDataExchange(DataExchange& exchange) {
    // The locks last: should a number not be whole, the collect stops before them and a
    // lock's click leaves its setting as it was.
    exchange.Radio(IDC_ADV_AUTO_FOCUS, m_nFocus);
    exchange.Radio(IDC_ADV_LIVE_FASTEST, m_nLiveCapture);
    exchange.Int(IDC_ADV_IMAGE_SHARPNESS, m_nImageSharpness);
    exchange.Int(IDC_ADV_CAMERA_SHARPNESS, m_nCameraSharpness);
    exchange.Check(IDC_ADV_LOCK_IRIS, m_bLockIris);
    exchange.Check(IDC_ADV_LOCK_ZOOM, m_bLockZoom);
    exchange.Check(IDC_ADV_LOCK_COLOR, m_bLockColor);
    exchange.Check(IDC_ADV_AUTO_FRAMING, m_bAutoFraming);
}

void CPropAdvanced::OnInitDialog() {
    CKeldaDlg& main = *m_pMainDlg;
    const CameraSharpnessRule& rule = SharpnessRule(main.m_CameraType);
    SetRange(IDC_ADV_IMAGE_SHARPNESS_SPIN, 0, kImageSharpnessMax);
    SetRange(IDC_ADV_CAMERA_SHARPNESS_SPIN, 0, rule.spinMax);
    main.m_Sharpness = ImageSharpnessOf(main.m_Sharpness);
    if (main.m_Aperature < rule.openingMin || main.m_Aperature > rule.openingMax)
        main.m_Aperature = rule.openingFallback;
    m_nCameraSharpness = main.m_Aperature;
    m_nImageSharpness = main.m_Sharpness;
    SetPosition(IDC_ADV_CAMERA_SHARPNESS_SPIN, main.m_Aperature);
    SetPosition(IDC_ADV_IMAGE_SHARPNESS_SPIN, main.m_Sharpness);

    // The head is told the focus mode the page opens with.
    if (main.m_AutoFocus == 1) {
        main.SendHeadCommand(HeadCmd::FocusAuto);
        m_nFocus = 0;
    } else {
        main.SendHeadCommand(HeadCmd::FocusManual);
        m_nFocus = 1;
    }
    m_nLiveCapture = main.m_LiveCapture;
    m_bLockZoom = main.m_LockZoom;
    m_bLockIris = main.m_LockIris;
    m_bLockColor = main.m_ColorCorrectionLock;
    m_bAutoFraming = main.m_AutoFraming;
    // Framing needs the face finder, which not every station has.
    Show(IDC_ADV_AUTO_FRAMING, main.OffersFramingGuides());
    UpdateData(false);

    SetImage(IDC_ADV_ZOOM_IN, IDB_ZOOM_IN);
    SetImage(IDC_ADV_ZOOM_OUT, IDB_ZOOM_OUT);
    ReadZoomPosition();
}

void CPropAdvanced::ReadZoomPosition() {
    CKeldaDlg& main = *m_pMainDlg;
    main.SetHeadParam(0);
    main.StationClock().Wait(Millis(100));
    m_nZoomPosition = main.QueryHead(HeadCmd::ReadZoomPosition, Millis(250));
    UpdateData(false);
}

int CPropAdvanced::OnImageSharpnessSpin(const UpDownNotice& notice) {
    // Applied when a still is finished; nothing goes to the head.
    CKeldaDlg& main = *m_pMainDlg;
    main.m_Sharpness = std::clamp(main.m_Sharpness + Step(notice), 0, kImageSharpnessMax);
    m_nImageSharpness = main.m_Sharpness;
    ShowSpin(IDC_ADV_IMAGE_SHARPNESS_SPIN, main.m_Sharpness);
    return kClickTaken;
}

int CPropAdvanced::OnCameraSharpnessSpin(const UpDownNotice& notice) {
    CKeldaDlg& main = *m_pMainDlg;
    if (main.m_CameraType > 1) return kClickTaken;  // no head of the kind takes it
    const CameraSharpnessRule& rule = SharpnessRule(main.m_CameraType);
    main.m_Aperature = std::clamp(main.m_Aperature + Step(notice), rule.heldMin, rule.heldMax);
    if (main.m_CameraType == 0) {
        main.SendHeadCommandWith(HeadCmd::SetApertureLevel, main.m_Aperature, Millis(20));
        main.StationClock().Wait(Millis(20));
    } else {
        main.SendHeadCommandWith(HeadCmd::SetApertureCode,
                                 kApertureCodesSpin[static_cast<std::size_t>(main.m_Aperature)],
                                 Millis(50));
    }
    m_nCameraSharpness = main.m_Aperature;
    ShowSpin(IDC_ADV_CAMERA_SHARPNESS_SPIN, main.m_Aperature);
    return kClickTaken;
}

void CPropAdvanced::OnFineZoom(std::int32_t step) {
    // From where the head says the zoom is now, not from where it was last sent.
    ReadZoomPosition();
    CKeldaDlg& main = *m_pMainDlg;
    m_nZoomPosition = FineZoomTarget(m_nZoomPosition, step);
    main.m_ZoomAutoPosition = m_nZoomPosition;
    main.SendHeadCommandWith(HeadCmd::SetZoomPosition, m_nZoomPosition, Millis(0));
}

void CPropAdvanced::OnFocus(bool automatic) {
    CKeldaDlg& main = *m_pMainDlg;
    main.SendHeadCommand(automatic ? HeadCmd::FocusAuto : HeadCmd::FocusManual);
    main.m_AutoFocus = automatic ? 1 : 0;
}

void CPropAdvanced::OnLiveCapture(int choice) {
    // For the next live still (its transfer preset).
    m_pMainDlg->m_LiveCapture = choice;
    UpdateData(true);
}

// The locks take effect in the main window: its zoom keys and buttons, "IRIS" and "DARKER",
// and the colour sliders of a picture under review.
void CPropAdvanced::OnLockZoom() {
    if (!UpdateData(true)) return;
    m_pMainDlg->m_LockZoom = m_bLockZoom != 0 ? 1 : 0;
}

void CPropAdvanced::OnAutoFraming() {
    if (!UpdateData(true)) return;
    m_pMainDlg->SetAutoFraming(m_bAutoFraming != 0);
}

void CPropAdvanced::OnLockIris() {
    if (!UpdateData(true)) return;
    m_pMainDlg->m_LockIris = m_bLockIris != 0 ? 1 : 0;
}

void CPropAdvanced::OnLockColor() {
    if (!UpdateData(true)) return;
    m_pMainDlg->m_ColorCorrectionLock = m_bLockColor != 0 ? 1 : 0;
}

void CPropAdvanced::OnPageDefaults() {
    CKeldaDlg& main = *m_pMainDlg;
    if (main.m_CameraType == 0) {
        // Always the factory level, whatever the stored default says.
        main.m_DefaultAperature = kDefaultApertureLevel;
        main.m_Aperature = kDefaultApertureLevel;
        m_nCameraSharpness = main.m_Aperature;
        main.SendHeadCommandWith(HeadCmd::SetApertureLevel, kDefaultApertureLevel, Millis(20));
        main.StationClock().Wait(Millis(50));
    } else {
        main.m_Brightness = kDefaultBrightness;
        main.SendHeadCommandWith(HeadCmd::SetBrightness, kDefaultBrightness, Millis(20));
        main.StationClock().Wait(Millis(50));
        main.m_Contrast = kDefaultContrast;
        main.SendHeadCommandWith(HeadCmd::SetContrast, kDefaultContrast, Millis(20));
        main.StationClock().Wait(Millis(50));
        main.m_Aperature = CodedDefaultLevel(main.m_CameraType, main.m_DefaultAperature);
        m_nCameraSharpness = main.m_Aperature;
        // The restore's codes: the up-down's differ from level 2 on.
        main.SendHeadCommandWith(HeadCmd::SetApertureCode,
                                 kApertureCodesRestore[static_cast<std::size_t>(main.m_Aperature)],
                                 Millis(20));
        main.StationClock().Wait(Millis(50));
    }
    main.m_Sharpness = ImageSharpnessOf(main.m_DefaultSharpness);
    m_nImageSharpness = main.m_Sharpness;
    // The up-downs go with the values, so that the next click starts from what is shown.
    ShowSpin(IDC_ADV_IMAGE_SHARPNESS_SPIN, m_nImageSharpness);
    ShowSpin(IDC_ADV_CAMERA_SHARPNESS_SPIN, m_nCameraSharpness);
    UpdateData(false);
}

std::unique_ptr<PropertyPage> MakeAdvancedPage(CKeldaDlg& mainDlg) {
    auto page = std::make_unique<CPropAdvanced>(mainDlg.toolkit());
    page->SetMainDialog(&mainDlg);
    return page;
}

}  // namespace vistaro
