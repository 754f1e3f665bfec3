#include "station/pages/prop_adjust.h"

#include <algorithm>
#include <array>
#include <string>

#include "head/head_commands.h"
#include "resources/flesh_tones_page.h"
#include "station/kelda_dlg.h"
#include "station/white_balance.h"

namespace vistaro {
namespace {

struct SpinRange {
    int spin;
    int min;
    int max;
};

// The page's up-downs and what they offer.
constexpr SpinRange kLiveRed{IDC_FT_LIVE_RED_SPIN, -25, 25};
constexpr SpinRange kLiveBlue{IDC_FT_LIVE_BLUE_SPIN, -25, 25};
constexpr SpinRange kLiveColor{IDC_FT_LIVE_COLOR_SPIN, 20, 100};
constexpr SpinRange kFlashRed{IDC_FT_FLASH_RED_SPIN, -25, 25};
constexpr SpinRange kFlashBlue{IDC_FT_FLASH_BLUE_SPIN, -25, 50};
constexpr SpinRange kFlashColor{IDC_FT_FLASH_COLOR_SPIN, 20, 100};
constexpr std::array kSpins{kLiveRed, kLiveBlue, kLiveColor, kFlashRed, kFlashBlue, kFlashColor};

// The colour level the automatic balance starts from, and the flash delay of the defaults.
constexpr std::int32_t kAutoWhiteColorLevel = 72;
constexpr std::int32_t kDefaultFlashDelay = 500;

// An up-down handler's answer: it has moved the up-down itself, to the value now in force.
constexpr int kClickTaken = 1;

// Where the page asks to go when there is no room left of the main window: this far from the
// screen's left edge, with the main window moved to the same gap right of it.
constexpr int kScreenEdgeGap = 2;

constexpr int kWhiteBalanceAuto = 0;
constexpr int kWhiteBalanceHeld = 1;

// One click: one step the click's way (down for a step of -1, up for any other), never out of
// the up-down's range.
constexpr int Stepped(int value, const UpDownNotice& notice, const SpinRange& range) {
    return std::clamp(value + (notice.delta == -1 ? -1 : 1), range.min, range.max);
}

// The range of up-down `spin`.
constexpr const SpinRange& RangeOf(int spin) {
    for (const SpinRange& range : kSpins)
        if (range.spin == spin) return range;
    return kSpins.front();  // every up-down of the page has its row
}

static_assert(RangeOf(IDC_FT_FLASH_BLUE_SPIN).max == 50);
static_assert(Stepped(3, {3, 1}, kLiveRed) == 4);
static_assert(Stepped(25, {25, 1}, kLiveRed) == 25 && Stepped(-25, {-25, -1}, kLiveRed) == -25);
static_assert(LiveGain(253, 6) == 3 && LiveGain(10, -25) == 241 && LiveGain(128, 4) == 132);

}  // namespace

CPropAdjust::CPropAdjust(Toolkit& toolkit) : PropertyPage(kFleshTonesPageTemplate, toolkit) {
    BindUpDown(IDC_FT_LIVE_RED_SPIN, [this](const UpDownNotice& n) { return OnLiveRedSpin(n); });
    BindUpDown(IDC_FT_LIVE_BLUE_SPIN, [this](const UpDownNotice& n) { return OnLiveBlueSpin(n); });
    BindUpDown(IDC_FT_LIVE_COLOR_SPIN,
               [this](const UpDownNotice& n) { return OnLiveColorSpin(n); });
    BindUpDown(IDC_FT_FLASH_RED_SPIN, [this](const UpDownNotice& n) { return OnFlashRedSpin(n); });
    BindUpDown(IDC_FT_FLASH_BLUE_SPIN,
               [this](const UpDownNotice& n) { return OnFlashBlueSpin(n); });
    BindUpDown(IDC_FT_FLASH_COLOR_SPIN,
               [this](const UpDownNotice& n) { return OnFlashColorSpin(n); });
    Bind(IDC_FT_AUTO_WHITE, [this] { OnAutoWhite(); });
    Bind(IDC_FT_MANUAL_WHITE, [this] { OnManual(); });
    Bind(IDC_FT_ACCURATE, [this] { OnAccurate(); });
    Bind(IDC_FT_PAGE_DEFAULTS, [this] { OnPageDefaults(); });
    Bind(IDC_FT_SPEED_SLOW, [this] { OnSpeed(0); });
    Bind(IDC_FT_SPEED_MED, [this] { OnSpeed(1); });
    Bind(IDC_FT_SPEED_FAST, [this] { OnSpeed(2); });
    Bind(IDC_FT_CORRECTION_DEFAULT, [this] { OnFlashCorrection(0); });
    Bind(IDC_FT_CORRECTION_FLUORESCENT, [this] { OnFlashCorrection(1); });
}

void CPropAdjust::DoDataExchange(DataExchange& exchange) {
    exchange.Int(IDC_FT_LIVE_RED, m_LiveRed);
    exchange.Int(IDC_FT_LIVE_BLUE, m_LiveBlue);
    exchange.Int(IDC_FT_LIVE_COLOR, m_LiveColor);
    exchange.Int(IDC_FT_FLASH_RED, m_FlashRed);
    exchange.Int(IDC_FT_FLASH_BLUE, m_FlashBlue);
    exchange.Int(IDC_FT_FLASH_COLOR, m_FlashColor);
    exchange.Radio(IDC_FT_AUTO_WHITE, m_WhiteBalanceChoice);
    exchange.Radio(IDC_FT_CORRECTION_DEFAULT, m_FlashCorrectionChoice);
    exchange.Radio(IDC_FT_SPEED_SLOW, m_SpeedChoice);
}

void CPropAdjust::OnInitDialog() {
    CKeldaDlg& main = *m_pMainDlg;
    for (const SpinRange& range : kSpins) SetRange(range.spin, range.min, range.max);
    SetPosition(kFlashColor.spin, main.m_FlashChromaLevel);
    m_FlashColor = main.m_FlashChromaLevel;
    SetPosition(kLiveColor.spin, main.m_ChromaLevel);
    m_LiveColor = main.m_ChromaLevel;

    if (main.m_HeadClass != kHeadFull) {
        // A basic head takes no flash gains; its live gains follow the balance mode below.
        for (int spin : {kFlashRed.spin, kFlashBlue.spin, kLiveRed.spin, kLiveBlue.spin})
            Enable(spin, false);
    } else {
        SetPosition(kFlashRed.spin, main.m_RedFlashOffset);
        SetPosition(kFlashBlue.spin, main.m_BlueFlashOffset);
        SetPosition(kFlashColor.spin, main.m_FlashChromaLevel);
        m_FlashRed = main.m_RedFlashOffset;
        m_FlashBlue = main.m_BlueFlashOffset;
        m_FlashColor = main.m_FlashChromaLevel;
        SetPosition(kLiveRed.spin, main.m_RedPreviewOffset);
        SetPosition(kLiveBlue.spin, main.m_BluePreviewOffset);
        SetPosition(kLiveColor.spin, main.m_ChromaLevel);
        m_LiveRed = main.m_RedPreviewOffset;
        m_LiveBlue = main.m_BluePreviewOffset;
        m_LiveColor = main.m_ChromaLevel;
    }

    m_FlashDelayCopy = main.m_FlashDelay;
    m_SpeedChoice = main.m_PTZSpeed;
    m_WhiteBalanceChoice = main.m_AutoWhite;

    if (main.m_AutoWhite == 0) {
        // While the head balances by itself there is nothing to offset.
        ClearLiveOffsets();
    } else {
        m_LiveRed = main.m_RedPreviewOffset;
        m_LiveBlue = main.m_BluePreviewOffset;
        SetPosition(kLiveRed.spin, m_LiveRed);
        SetPosition(kLiveBlue.spin, m_LiveBlue);
        // Held gains take offsets, on a basic head too.
        Enable(kLiveRed.spin, true);
        Enable(kLiveBlue.spin, true);
    }

    m_FlashCorrectionChoice = main.m_FlashColorCorrection;
    UpdateData(false);
    PlaceBesideMainWindow();
}

void CPropAdjust::PlaceBesideMainWindow() {
    // The page asks to stand left of the main window, moving the main window right when there
    // is no room. The sheet places its pages itself and does not honour the page's request;
    // the main window's move stands, and the sheet then places itself beside it.
    CKeldaDlg& main = *m_pMainDlg;
    const Rect mainRect = toolkit().WindowRect(main);
    const int width = toolkit().WindowRect(*this).width;
    int x = mainRect.x - width;
    if (x < 0) {
        toolkit().MoveWindow(main, {width + kScreenEdgeGap, mainRect.y});
        x = kScreenEdgeGap;
    }
    toolkit().MoveWindow(*this, {x, mainRect.y});
}

void CPropAdjust::ClearLiveOffsets() {
    CKeldaDlg& main = *m_pMainDlg;
    main.m_RedPreviewOffset = 0;
    main.m_BluePreviewOffset = 0;
    m_LiveRed = 0;
    m_LiveBlue = 0;
    for (int spin : {kLiveRed.spin, kLiveBlue.spin}) {
        ShowSpin(spin, 0);
        Enable(spin, false);
    }
}

// ---------------------------------------------------------------- up-downs

int CPropAdjust::StepLiveGain(const UpDownNotice& notice, int spin, int& value,
                              std::int32_t& offset, std::uint8_t lockGain, std::uint16_t command) {
    UpdateData(true);
    value = Stepped(value, notice, RangeOf(spin));
    offset = value;
    m_pMainDlg->SendHeadCommandWith(command, LiveGain(lockGain, value), Millis(0));
    ShowSpin(spin, value);
    return kClickTaken;
}

int CPropAdjust::OnLiveRedSpin(const UpDownNotice& notice) {
    CKeldaDlg& main = *m_pMainDlg;
    return StepLiveGain(notice, kLiveRed.spin, m_LiveRed, main.m_RedPreviewOffset,
                        main.m_RedLockGain, HeadCmd::SetRedGain);
}

int CPropAdjust::OnLiveBlueSpin(const UpDownNotice& notice) {
    CKeldaDlg& main = *m_pMainDlg;
    return StepLiveGain(notice, kLiveBlue.spin, m_LiveBlue, main.m_BluePreviewOffset,
                        main.m_BlueLockGain, HeadCmd::SetBlueGain);
}

int CPropAdjust::OnLiveColorSpin(const UpDownNotice& notice) {
    // From the up-down's own position: the colour level is not collected from the edit.
    CKeldaDlg& main = *m_pMainDlg;
    main.m_ChromaLevel = Stepped(notice.position, notice, kLiveColor);
    m_LiveColor = main.m_ChromaLevel;
    main.SendHeadCommandWith(HeadCmd::SetColorLevel, main.m_ChromaLevel, Millis(0));
    ShowSpin(kLiveColor.spin, m_LiveColor);
    return kClickTaken;
}

// The flash values go to no head now: the next flash picture sets the head up with them.
int CPropAdjust::StepFlashValue(const UpDownNotice& notice, int spin, int& value,
                                std::int32_t& setting) {
    UpdateData(true);
    value = Stepped(value, notice, RangeOf(spin));
    setting = value;
    ShowSpin(spin, value);
    return kClickTaken;
}

int CPropAdjust::OnFlashRedSpin(const UpDownNotice& notice) {
    return StepFlashValue(notice, kFlashRed.spin, m_FlashRed, m_pMainDlg->m_RedFlashOffset);
}

int CPropAdjust::OnFlashBlueSpin(const UpDownNotice& notice) {
    return StepFlashValue(notice, kFlashBlue.spin, m_FlashBlue, m_pMainDlg->m_BlueFlashOffset);
}

int CPropAdjust::OnFlashColorSpin(const UpDownNotice& notice) {
    return StepFlashValue(notice, kFlashColor.spin, m_FlashColor, m_pMainDlg->m_FlashChromaLevel);
}

// ---------------------------------------------------------------- buttons

void CPropAdjust::OnAutoWhite() {
    CKeldaDlg& main = *m_pMainDlg;
    main.m_AutoWhite = kWhiteBalanceAuto;
    m_WhiteBalanceChoice = kWhiteBalanceAuto;
    main.SendHeadCommand(HeadCmd::WhiteBalanceAuto);
    main.StationClock().Wait(Millis(200));
    ClearLiveOffsets();
    // The colour level starts again from the neutral one; the head hears of it with the next
    // colour level it is sent.
    main.m_ChromaLevel = kAutoWhiteColorLevel;
    ShowSpin(kLiveColor.spin, kAutoWhiteColorLevel);
    Enable(kLiveColor.spin, true);
    m_LiveColor = kAutoWhiteColorLevel;
    UpdateData(false);
}

void CPropAdjust::OnManual() {
    UpdateData(true);
    CKeldaDlg& main = *m_pMainDlg;
    main.m_AutoWhite = kWhiteBalanceHeld;
    m_WhiteBalanceChoice = kWhiteBalanceHeld;
    main.ReadGains();
    // The lock gains leave out the offsets shown, so that lock gain plus offset gives back the
    // gains the head has reached. Both are 8 bits wide and wrap.
    main.m_RedLockGain = static_cast<std::uint8_t>(main.m_RedGainRead - m_LiveRed);
    main.m_BlueLockGain = static_cast<std::uint8_t>(main.m_BlueGainRead - m_LiveBlue);
    main.SendHeadCommand(HeadCmd::WhiteBalanceManual);
    main.StationClock().Wait(Millis(50));
    Enable(kLiveRed.spin, true);
    Enable(kLiveBlue.spin, true);
    UpdateData(false);
}

void CPropAdjust::OnAccurate() {
    CKeldaDlg& main = *m_pMainDlg;
    // The operator holds a white or grey object up and clicks OK.
    toolkit().MessageBox(this, kOnePushInstructions, kOnePushCaption, MbButtons::Ok,
                         MbIcon::Information);
    main.SendHeadCommand(HeadCmd::OnePushWhiteMode);
    main.StationClock().Wait(Millis(700));
    main.SendHeadCommand(HeadCmd::OnePushWhiteTrigger);
    main.StationClock().Wait(Millis(700));
    ClearLiveOffsets();
    toolkit().Beep(1000, Millis(50));  // the object may go
    m_WhiteBalanceChoice = kWhiteBalanceHeld;
    // Held where the one-push left the head.
    OnManual();
}

void CPropAdjust::OnPageDefaults() {
    CKeldaDlg& main = *m_pMainDlg;
    main.m_AutoWhite = kWhiteBalanceAuto;
    m_WhiteBalanceChoice = kWhiteBalanceAuto;
    main.SendHeadCommand(HeadCmd::WhiteBalanceAuto);
    main.StationClock().Wait(Millis(200));
    ClearLiveOffsets();

    // The head and the setting get the neutral level; the page shows the stored default.
    main.m_ChromaLevel = kAutoWhiteColorLevel;
    Enable(kLiveColor.spin, true);
    m_LiveColor = main.m_DefaultChromaPreviewLevel;
    ShowSpin(kLiveColor.spin, m_LiveColor);
    main.SendHeadCommandWith(HeadCmd::SetColorLevel, main.m_ChromaLevel, Millis(10));
    main.StationClock().Wait(Millis(100));
    // The stored default preview level is written to the head parameter without a command:
    // the head keeps the level it was just sent.
    main.SetHeadParam(main.m_DefaultChromaPreviewLevel);
    main.StationClock().Wait(Millis(50));
    main.StationClock().Wait(Millis(100));

    main.m_RedFlashOffset = main.m_DefaultRedFlashOffset;
    main.m_BlueFlashOffset = main.m_DefaultBlueFlashOffset;
    main.m_FlashChromaLevel = main.m_DefaultChromaFlashLevel;
    m_FlashRed = main.m_RedFlashOffset;
    m_FlashBlue = main.m_BlueFlashOffset;
    m_FlashColor = main.m_FlashChromaLevel;
    ShowSpin(kFlashRed.spin, m_FlashRed);
    ShowSpin(kFlashBlue.spin, m_FlashBlue);
    ShowSpin(kFlashColor.spin, m_FlashColor);

    // No control shows the flash delay; the defaults set it all the same.
    main.m_FlashDelay = kDefaultFlashDelay;
    m_FlashDelayCopy = kDefaultFlashDelay;
    // The zoom speed and the flash colour correction keep their choices.
    UpdateData(false);
}

void CPropAdjust::OnSpeed(int speed) {
    // For the next zoom; nothing goes to the head now.
    m_pMainDlg->m_PTZSpeed = speed;
    m_SpeedChoice = speed;
}

void CPropAdjust::OnFlashCorrection(int choice) {
    // For the next flash picture.
    m_pMainDlg->m_FlashColorCorrection = choice;
    m_FlashCorrectionChoice = choice;
    UpdateData(false);
}

std::unique_ptr<PropertyPage> MakeFleshTonesPage(CKeldaDlg& mainDlg) {
    auto page = std::make_unique<CPropAdjust>(mainDlg.toolkit());
    page->SetMainDialog(&mainDlg);
    return page;
}

}  // namespace vistaro
