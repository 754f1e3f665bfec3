// Property sheets and pages on the fake desktop: size, the first tab, initialisation the first
// time a tab is shown after the sheet opens, the destroy steps, the close box.
#include "ui/property_sheet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "testing/fake_toolkit.h"
#include "testing/virtual_clock.h"

namespace vistaro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::array kPageControls{
    ControlTemplate{10, ControlKind::PushButton, "Go", kDefaultButton, {}},
};
constexpr DialogTemplate kWide{1, "Wide", {300, 120}, kPageControls};
constexpr DialogTemplate kTall{2, "Tall", {200, 250}, kPageControls};
constexpr DialogTemplate kSmall{3, "Small", {100, 100}, kPageControls};

// A page that writes down what happens to it.
class LoggedPage : public PropertyPage {
public:
    LoggedPage(const DialogTemplate& source, Toolkit& toolkit, std::vector<std::string>& log)
        : PropertyPage(source, toolkit), log_(log) {
        Bind(10, [this] { log_.push_back("go " + Caption()); });
    }
    void OnInitDialog() override { log_.push_back("init " + Caption()); }
    void OnDestroy() override { log_.push_back("destroy " + Caption()); }

private:
    std::vector<std::string>& log_;
};

class Sheet : public PropertySheet {
public:
    Sheet(Toolkit& toolkit, std::vector<std::string>& log, int startPage = 0)
        : PropertySheet("Settings", toolkit, startPage), log_(log) {}
    ~Sheet() override {
        if (HasWindow()) DestroyWindow();
    }

protected:
    void PostNcDestroy() override { log_.push_back("after " + std::to_string(PageCount())); }

private:
    std::vector<std::string>& log_;
};

class PropertySheets : public ::testing::Test {
protected:
    std::vector<std::string> Journal() const {
        std::vector<std::string> entries;
        for (const auto& entry : toolkit.Journal()) entries.push_back(entry.text);
        return entries;
    }

    VirtualClock clock;
    FakeToolkit toolkit{clock};
    std::vector<std::string> log;
    LoggedPage wide{kWide, toolkit, log};
    LoggedPage tall{kTall, toolkit, log};
    LoggedPage small{kSmall, toolkit, log};
};

TEST_F(PropertySheets, TheSheetIsTheLargestPageInTheTabFrame) {
    Sheet sheet(toolkit, log);
    for (LoggedPage* page : {&wide, &tall, &small}) sheet.AddPage(*page);
    // 7 margin, 4 border each side; 21 for the row of tabs.
    EXPECT_EQ(sheet.ClientSize(), (Size{300 + 22, 250 + 21 + 22}));
    EXPECT_EQ(sheet.OuterSize(), (Size{300 + 22 + 6, 250 + 21 + 22 + 25}));
    EXPECT_EQ(sheet.PageRect(), (Rect{11, 32, 300, 250}));

    ASSERT_TRUE(sheet.Create());
    EXPECT_FALSE(sheet.Create()) << "one window at a time";
    EXPECT_EQ(sheet.Control(IDC_SHEET_TABS).rect, (Rect{7, 7, 308, 279}));
    const auto& window = toolkit.Window(sheet);
    EXPECT_TRUE(window.open);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.rect.Extent(), sheet.OuterSize());
    // A page sits in the page area; it does not move on its own request.
    toolkit.MoveWindow(sheet, {40, 50});
    toolkit.MoveWindow(small, {0, 0});
    EXPECT_EQ(toolkit.WindowRect(small), (Rect{40 + 3 + 11, 50 + 22 + 32, 100, 100}));
}

TEST_F(PropertySheets, APageIsInitialisedTheFirstTimeItsTabShowsAfterTheSheetOpens) {
    Sheet sheet(toolkit, log);
    for (LoggedPage* page : {&wide, &tall, &small}) sheet.AddPage(*page);
    ASSERT_TRUE(sheet.Create());
    EXPECT_THAT(log, ElementsAre("init Wide"));
    EXPECT_EQ(sheet.ActiveIndex(), 0);

    toolkit.SelectTab(sheet, 2);
    toolkit.SelectTab(sheet, 0);
    toolkit.SelectTab(sheet, 2);
    toolkit.SelectTab(sheet, 7);  // no such tab
    EXPECT_EQ(sheet.ActiveIndex(), 2);
    EXPECT_EQ(sheet.Control(IDC_SHEET_TABS).position, 2);
    EXPECT_THAT(log, ElementsAre("init Wide", "init Small"));
    EXPECT_TRUE(small.Created());
    EXPECT_FALSE(tall.Created());

    // The close box: the destroy steps of the pages that were shown, then the window goes,
    // then the sheet's own step, with the pages still on it.
    log.clear();
    toolkit.CloseBox(sheet);
    EXPECT_THAT(log, ElementsAre("destroy Wide", "destroy Small", "after 3"));
    EXPECT_FALSE(sheet.HasWindow());
    EXPECT_FALSE(toolkit.Window(sheet).open);
    EXPECT_FALSE(small.Created());
    EXPECT_THAT(Journal(), ElementsAre("window Settings", "tab Small", "tab Wide", "tab Small",
                                       "tab 7", "close Settings", "gone Settings"));

    // Opened again, on its first tab whatever was shown last, and every page reads its
    // settings again when its tab first shows.
    log.clear();
    ASSERT_TRUE(sheet.Create());
    toolkit.SelectTab(sheet, 2);
    EXPECT_EQ(sheet.ActiveIndex(), 2);
    EXPECT_THAT(log, ElementsAre("init Wide", "init Small"));
}

TEST_F(PropertySheets, EscapeAndEnterDoNothingInTheSheet) {
    Sheet sheet(toolkit, log);
    sheet.AddPage(wide);
    ASSERT_TRUE(sheet.Create());
    log.clear();
    toolkit.PressKey(wide, VK_ESCAPE);
    toolkit.PressKey(wide, VK_RETURN);  // the page's own default button stays up
    toolkit.PressKey(sheet, VK_ESCAPE);
    toolkit.PressKey(sheet, VK_RETURN);
    EXPECT_TRUE(sheet.HasWindow());
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(PropertySheets, AStartPageAndAnEmptySheet) {
    {
        Sheet sheet(toolkit, log, 1);
        for (LoggedPage* page : {&wide, &tall}) sheet.AddPage(*page);
        ASSERT_TRUE(sheet.Create());
        EXPECT_EQ(sheet.ActiveIndex(), 1);
        EXPECT_THAT(log, ElementsAre("init Tall"));
        // The object going takes its window along.
    }
    EXPECT_THAT(log, ElementsAre("init Tall", "destroy Tall", "after 2"));

    // Without pages the sheet shows its empty tab frame.
    Sheet empty(toolkit, log);
    EXPECT_EQ(empty.ClientSize(), (Size{22, 43}));
    ASSERT_TRUE(empty.Create());
    EXPECT_EQ(empty.ActivePage(), nullptr);
    toolkit.CloseBox(empty);
    EXPECT_FALSE(empty.HasWindow());
}

TEST_F(PropertySheets, RemovingPagesKeepsTheRestInOrder) {
    Sheet sheet(toolkit, log);
    for (LoggedPage* page : {&wide, &tall, &small}) sheet.AddPage(*page);
    sheet.RemovePage(1);
    sheet.RemovePage(5);
    ASSERT_EQ(sheet.PageCount(), 2);
    EXPECT_EQ(&sheet.Page(0), &wide);
    EXPECT_EQ(&sheet.Page(1), &small);
    EXPECT_EQ(tall.Sheet(), nullptr);
    EXPECT_EQ(small.Sheet(), &sheet);
}

}  // namespace
}  // namespace vistaro
