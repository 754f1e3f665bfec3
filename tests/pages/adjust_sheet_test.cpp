// "&Adjust": the password gate, the sheet beside the main window, raised when open, closed by
// its close box and opened again with new pages. The station's own pages join the sheet with
// their own suites; here two plain pages stand in for them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "resources/main_dialog.h"
#include "resources/password_dialog.h"
#include "station/pages/my_prop_sheet.h"
#include "station/pass_dlg.h"
#include "support/station_harness.h"

namespace vistaro {
namespace {

using test::StationHarness;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Clicks the station's Adjust button through the harness and checks what the password dialog and
// the property sheet do. A click runs the modal dialog to its end, so a test first stores the
// password, then registers the handler that will answer the dialog, and clicks last. Stub pages
// replace the station's page makers and write their creation and deletion into the fixture's log;
// the toolkit's window state and the timeline show the rest. Tests that need a fresh start for
// each case build their own station, whose stub pages write to the same log.
constexpr std::string_view kKey0 = "Software\\Vistaro";

// Both stub pages share these ids and controls; a control is looked up through its page, so the
// two do not clash.
constexpr int kValueEdit = 10;
constexpr int kMoreButton = 11;
constexpr std::array kStubControls{
    ControlTemplate{kValueEdit, ControlKind::Edit, "", kReadOnly, {10, 10, 60, 20}},
    ControlTemplate{kMoreButton, ControlKind::PushButton, "More", kStyleNone, {80, 10, 60, 20}},
};
// The first page makes the sheet 300 pixels wide outside: 272 + 2 x (7 + 4) + 6.
constexpr DialogTemplate kFirstPage{900, "First", {272, 200}, kStubControls};
// Narrower but taller than the first page: the sheet takes its width from the first and its height
// from this one, 230 + 43 + 25 = 298.
constexpr DialogTemplate kSecondPage{901, "Second", {150, 230}, kStubControls};

// A page that shows one setting of the main dialog, read when its tab first shows, and
// changes it on "More".
class StubPage final : public PropertyPage {
public:
    // The page keeps references to the main dialog and the log, so both must outlive it.
    StubPage(const DialogTemplate& source, CKeldaDlg& mainDlg, std::vector<std::string>& log)
        : PropertyPage(source, mainDlg.toolkit()), main_(mainDlg), log_(log) {
        // The edit is written again here because OnInitDialog runs when the tab first shows and
        // not after a change.
        Bind(kMoreButton, [this] {
            ++main_.m_Sharpness;
            SetText(kValueEdit, std::to_string(main_.m_Sharpness));
        });
    }
    // Caption belongs to the base class, which is still whole while this destructor body runs.
    ~StubPage() override { log_.push_back("delete " + Caption()); }
    void OnInitDialog() override {
        log_.push_back("init " + Caption());
        SetText(kValueEdit, std::to_string(main_.m_Sharpness));
    }

private:
    CKeldaDlg& main_;
    std::vector<std::string>& log_;
};

class AdjustSheet : public ::testing::Test {
protected:
    AdjustSheet() { UseStubPages(h); }

    // Must run before the click that opens the sheet, since the makers are called then. They are
    // called anew at each opening, which is why a reopened sheet has new pages.
    void UseStubPages(StationHarness& station) {
        station.dlg.m_AdjustPageMakers.clear();
        for (const DialogTemplate* page : {&kFirstPage, &kSecondPage}) {
            // The template pointer is captured by value and points to a constant at namespace
            // scope, so it stays valid after the loop. Capturing this ties the makers to the
            // fixture, for its log.
            station.dlg.m_AdjustPageMakers.push_back([this, page](CKeldaDlg& mainDlg) {
                return std::make_unique<StubPage>(*page, mainDlg, log);
            });
        }
    }
    // The settings as the station loads them, with "PassWord" as given (a clear text is
    // hashed as it loads).
    static void LoadPassword(StationHarness& station, const std::string& stored) {
        // The value has to be in the registry before LoadSettings reads it.
        station.registry.PutString(kKey0, "PassWord", stored);
        station.dlg.LoadSettings();
    }
    // The next password dialog: `typed` typed, then `finish` (OK, Enter, Escape, close box).
    static void AnswerPassword(StationHarness& station, std::string typed,
                               std::function<void(StationHarness&, Dialog&)> finish) {
        // The handler runs later, inside the click, when this function has returned: typed and
        // finish are therefore copied, and the station, held by reference, must still exist.
        station.toolkit.HandleModal([&station, typed, finish](Dialog& dialog) {
            if (!typed.empty()) station.Type(dialog, IDC_PASSWORD, typed);
            finish(station, dialog);
        });
    }
    // These four share one signature, so they fit both the plain function pointer in the gate's
    // table and the std::function above.
    static void Ok(StationHarness& s, Dialog& d) { s.ClickOn(d, IDC_PASSWORD_OK); }
    static void Enter(StationHarness& s, Dialog& d) { s.PressKey(d, VK_RETURN); }
    static void Escape(StationHarness& s, Dialog& d) { s.PressKey(d, VK_ESCAPE); }
    static void Close(StationHarness& s, Dialog& d) { s.CloseBox(d); }

    std::vector<std::string> log;  // before the harness: the pages log as the station goes
    StationHarness h;
};

TEST_F(AdjustSheet, ThePasswordGate) {
    // A null finish goes with asked being false; the handler that would call it is then not
    // registered.
    struct Case {
        const char* stored;
        const char* typed;
        void (*finish)(StationHarness&, Dialog&);
        bool asked;
        bool opens;
    };
    // An empty password and exactly "None" open the sheet without asking. All other comparisons
    // are case-sensitive too: "Kelda" refuses "kelda", and Escape or the close box refuses even
    // after the right text was typed.
    const Case cases[] = {
        {"", "", nullptr, false, true},
        {"None", "", nullptr, false, true},
        // Differs from "None" in letter case only: a password like any other.
        {"none", "none", Ok, true, true},
        {"none", "None", Ok, true, false},
        {"Kelda", "Kelda", Ok, true, true},
        {"Kelda", "Kelda", Enter, true, true},
        {"Kelda", "kelda", Ok, true, false},
        {"Kelda", "", Ok, true, false},
        {"Kelda", "Kelda", Escape, true, false},
        {"Kelda", "Kelda", Close, true, false},
    };
    for (const Case& c : cases) {
        // A new station for each case, so that an open sheet or an accepted password does not
        // carry over to the next.
        StationHarness station;
        UseStubPages(station);
        LoadPassword(station, c.stored);
        int focusWhenShown = 0;
        if (c.asked) {
            // Written out instead of using AnswerPassword because the focus must be read before
            // typing starts.
            station.toolkit.HandleModal([&](Dialog& dialog) {
                focusWhenShown = station.toolkit.Window(dialog).focus;
                if (*c.typed != '\0') station.Type(dialog, IDC_PASSWORD, c.typed);
                c.finish(station, dialog);
            });
        }
        station.Click(IDC_ADJUST);

        const std::string what = std::string(c.stored) + "/" + c.typed;
        // Stops the test on a wrong count, as the first dialog is read by index just below.
        ASSERT_EQ(station.toolkit.ModalDialogs().size(), c.asked ? 1u : 0u) << what;
        if (c.asked) {
            EXPECT_EQ(station.toolkit.ModalDialogs()[0].caption, "Dialog");
            EXPECT_EQ(focusWhenShown, IDC_PASSWORD) << what;
            EXPECT_EQ(station.dlg.m_PasswordOK, c.opens ? 1 : 0) << what;
        }
        EXPECT_EQ(station.Sheet().HasWindow(), c.opens) << what;
        EXPECT_EQ(station.toolkit.Window(station.Sheet()).open, c.opens) << what;
        // A wrong password or a cancelled dialog ends the click without a word.
        EXPECT_THAT(station.MessageTexts(), IsEmpty()) << what;
    }
}

TEST_F(AdjustSheet, TheTypedPasswordIsWipedAfterTheCheck) {
    LoadPassword(h, "Kelda");
    // Starting from a question mark makes the test fail if the handler never runs; an empty start
    // would look like a wiped password.
    std::string edit = "?", entered = "?";
    h.toolkit.HandleModal([&](Dialog& dialog) {
        h.Type(dialog, IDC_PASSWORD, "Kelda");
        h.ClickOn(dialog, IDC_PASSWORD_OK);
        // Read after the OK click but still inside the handler, while the dialog object exists.
        edit = dialog.Text(IDC_PASSWORD);
        entered = static_cast<CPass&>(dialog).m_strEntered;
    });
    h.MarkTimeline();
    h.Click(IDC_ADJUST);
    EXPECT_EQ(edit, "");
    EXPECT_EQ(entered, "");
    // The timeline masks the typed text as well: five characters show as five asterisks. It also
    // fixes the order, with the dialog ended before the sheet's window appears.
    EXPECT_EQ(h.Timeline(),
              "dialog Dialog · type 1128 \"*****\" · click 1 · end Dialog OK · window Adjust · "
              "raise Adjust");
}

TEST_F(AdjustSheet, AClickWhileTheSheetIsOpenRaisesTheSameSheetAfterThePassword) {
    LoadPassword(h, "Kelda");
    AnswerPassword(h, "Kelda", Ok);
    h.Click(IDC_ADJUST);
    ASSERT_TRUE(h.Sheet().HasWindow());
    // Kept to compare identity later: the same address, together with a log holding a single init
    // and no delete, shows that the pages were not rebuilt.
    PropertyPage* const first = &h.Sheet().Page(0);
    const int raised = h.toolkit.Window(h.Sheet()).raised;

    // Failed attempts leave the open sheet as it is, not raised.
    AnswerPassword(h, "kelda", Ok);
    h.Click(IDC_ADJUST);
    AnswerPassword(h, "", Escape);
    h.Click(IDC_ADJUST);
    EXPECT_TRUE(h.Sheet().HasWindow());
    // The first click had set this to 1; a failed attempt takes it back, so an earlier success
    // does not count for later clicks.
    EXPECT_EQ(h.dlg.m_PasswordOK, 0);
    EXPECT_EQ(h.toolkit.Window(h.Sheet()).raised, raised);

    AnswerPassword(h, "Kelda", Ok);
    h.MarkTimeline();
    h.Click(IDC_ADJUST);
    // Between the end of the dialog and the raise there is no "window Adjust", so no second window
    // was made.
    EXPECT_THAT(h.Timeline(), ::testing::EndsWith("end Dialog OK · raise Adjust"));
    EXPECT_EQ(h.toolkit.Window(h.Sheet()).raised, raised + 1);
    EXPECT_EQ(&h.Sheet().Page(0), first);
    EXPECT_THAT(log, ElementsAre("init First"));
    // Four clicks, four dialogs: the password is asked again even while the sheet is open.
    EXPECT_EQ(h.toolkit.ModalDialogs().size(), 4u);
}

TEST_F(AdjustSheet, WithoutAPasswordASecondClickOnlyRaises) {
    h.MarkTimeline();
    h.Click(IDC_ADJUST);
    h.Click(IDC_ADJUST);
    // Opening creates the window and raises it; the second click adds just the raise.
    EXPECT_EQ(h.Timeline(), "window Adjust · raise Adjust · raise Adjust");
    EXPECT_THAT(log, ElementsAre("init First"));
}

TEST_F(AdjustSheet, TheSheetGoesLeftOfTheMainWindowOrTheMainWindowMakesRoom) {
    // The first pair is where the main window stands before the click, the second the expected
    // left edges of both windows afterwards.
    struct Case {
        int left, top;
        int mainX, sheetX;
    };
    const Case cases[] = {
        {100, 50, 302, 2},  // 100 - 300 < 0: the main window moves to 300 + 2
        {299, 20, 302, 2},
        {300, 20, 300, 0},  // exactly room
        {700, 40, 700, 400},
    };
    for (const Case& c : cases) {
        StationHarness station;
        UseStubPages(station);
        // Has to be set before the click, because the sheet is placed when it opens. The values
        // are left, top, width and height.
        station.toolkit.Window(station.dlg).rect = {c.left, c.top, 606, 695};
        station.Click(IDC_ADJUST);
        const auto& sheet = station.toolkit.Window(station.Sheet());
        EXPECT_EQ(station.toolkit.WindowRect(station.dlg), (Rect{c.mainX, c.top, 606, 695}))
            << c.left;
        // The sheet is 300 wide, so with the main window at 700 it starts at 400; at 299 it would
        // start at -1, and the main window moves instead. The top edge follows the main window.
        EXPECT_EQ(sheet.rect, (Rect{c.sheetX, c.top, 300, 230 + 43 + 25})) << c.left;
        EXPECT_TRUE(sheet.topmost);
        EXPECT_TRUE(sheet.visible);
    }
}

TEST_F(AdjustSheet, ClosingDeletesThePagesLastFirstAndReopeningShowsTheNewValues) {
    h.dlg.m_Sharpness = 1;
    h.Click(IDC_ADJUST);
    CMyPropSheet* const sheet = &h.Sheet();
    h.ClickOn(sheet->Page(0), kMoreButton);
    // Showing the second tab initialises its page, which puts both pages in the log before the
    // close.
    h.SelectTab(1);
    EXPECT_EQ(h.dlg.m_Sharpness, 2);

    h.MarkTimeline();
    h.CloseBox(*sheet);
    EXPECT_EQ(h.Timeline(), "close Adjust · gone Adjust");
    EXPECT_THAT(log, ElementsAre("init First", "init Second", "delete Second", "delete First"));
    EXPECT_EQ(&h.Sheet(), sheet) << "the sheet object stays";
    EXPECT_FALSE(sheet->HasWindow());
    EXPECT_EQ(sheet->PageCount(), 0);

    log.clear();
    // Changed while the sheet is closed, so a 3 in the edit can only come from a page that read
    // the setting anew.
    h.dlg.m_Sharpness = 3;
    h.Click(IDC_ADJUST);
    ASSERT_EQ(sheet->PageCount(), 2);
    EXPECT_EQ(sheet->ActiveIndex(), 0) << "on the first tab again";
    // The second page exists again but has not been initialised, since its tab has not been shown.
    EXPECT_THAT(log, ElementsAre("init First"));
    EXPECT_EQ(sheet->Page(0).Text(kValueEdit), "3");
}

TEST_F(AdjustSheet, EscapeAndEnterDoNothingInTheSheet) {
    h.Click(IDC_ADJUST);
    // The key is sent to the sheet and to a page separately, as either could have the focus.
    h.PressKey(h.Sheet(), VK_ESCAPE);
    h.PressKey(h.Sheet().Page(0), VK_ESCAPE);
    h.PressKey(h.Sheet().Page(0), VK_RETURN);
    EXPECT_TRUE(h.Sheet().HasWindow());
    EXPECT_THAT(log, ElementsAre("init First"));
}

TEST_F(AdjustSheet, TheStationsOwnPagesAreThoseBuiltSoFarInTheSheetsOrder) {
    // Built without UseStubPages, so it keeps the makers it was constructed with.
    StationHarness station;
    std::vector<std::string> tabs;
    for (const AdjustPage& page : kAdjustPages) tabs.emplace_back(page.tab);
    EXPECT_THAT(tabs, ElementsAre("Flesh Tones", "Advanced", "Capture Type", "Crop"));
    station.Click(IDC_ADJUST);
    ASSERT_TRUE(station.Sheet().HasWindow());
    std::vector<std::string> shown;
    for (const PropertyPage* page : station.Sheet().Pages()) shown.push_back(page->Caption());
    std::vector<std::string> built;
    // An entry without a maker has a tab name but no page, so it is left out of the expected
    // captions; the order of the table is kept.
    for (const AdjustPage& page : kAdjustPages)
        if (page.make != nullptr) built.emplace_back(page.tab);
    EXPECT_EQ(shown, built);
}

TEST_F(AdjustSheet, AHostsAdjustWaitsForThePasswordDialog) {
    LoadPassword(h, "Kelda");
    const HostId host = h.host.Connect();
    // Starts as true so that the test fails if the dialog never appears.
    bool repliedWhileAsking = true;
    h.toolkit.HandleModal([&](Dialog& dialog) {
        // The result is an optional that stays empty until the command has been handled, which
        // here means after the dialog has ended.
        repliedWhileAsking = h.host.ReceivedMessages().back().result.has_value();
        h.Type(dialog, IDC_PASSWORD, "Kelda");
        h.ClickOn(dialog, IDC_PASSWORD_OK);
    });
    h.host.Inject(host, WM_COMMAND, IDC_ADJUST);
    h.toolkit.RunPending();
    EXPECT_FALSE(repliedWhileAsking);
    // Must hold before the result is dereferenced on the next line.
    ASSERT_TRUE(h.host.ReceivedMessages().back().result.has_value());
    EXPECT_EQ(*h.host.ReceivedMessages().back().result, 0);
    EXPECT_TRUE(h.Sheet().HasWindow());
}

TEST_F(AdjustSheet, AHostsAdjustBeforeTheStartUpFindsTheSheetReady) {
    // Nothing loaded yet: no password, and the sheet object is there from construction.
    const HostId host = h.host.Connect();
    h.host.Inject(host, WM_COMMAND, IDC_ADJUST);
    h.toolkit.RunPending();
    EXPECT_TRUE(h.Sheet().HasWindow());
    // The start-up now runs with the sheet already open and must leave it open.
    ASSERT_TRUE(h.dlg.OnInitDialog());
    EXPECT_TRUE(h.Sheet().HasWindow());
}

}  // namespace
}  // namespace vistaro
