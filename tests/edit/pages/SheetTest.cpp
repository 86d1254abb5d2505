// The tab sheet and the page base over the exposure sheet: which pages a format gets, the last used
// tab, presets that pick their page, scrolling and the page's key filter.

#include "edit/pages/CPresetControlsDialog.h"
#include "edit/CEditDIBView.h"
#include "edit/viewtools/CMultiEditViewTool.h"
#include "edit/pages/ExposurePages.h"
#include "edit/pages/PageControls.h"
#include "edit/EditModeToolTable.h"
#include "edit/pages/ToolSheets.h"
#include "platform/registry/Registry.h"
#include "ui/sliders/AngleControl.h"

#include "PagesTestSupport.h"

#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QValidator>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace {

// Holds one value per sheet, named after the sheet, such as "Exposure". The fixture's SetUp
// deletes the whole key, so a missing value later means that nothing has written a tab since.
constexpr char16_t kLastTabKey[] = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Last Used Tab";

// Takes the registry type and the raw bytes apart from each other, so that a test can store a
// value of the wrong type or length as well as a proper DWORD. It returns void because ASSERT_EQ
// leaves the function with a plain return.
void PutLastTab(const std::u16string& sheet, DWORD type, const std::string& data)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kLastTabKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is counted in bytes from the string, so Dword(2) stores 4 bytes and "\x01" stores
    // 1.
    RegSetValueExW(key, sheet.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size()));
    RegCloseKey(key);
}

// Gives nullopt both when the key is missing and when it has no value for this sheet. Tests can
// therefore tell "nothing written" from a stored tab 0.
std::optional<DWORD> LastTab(const std::u16string& sheet)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kLastTabKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0, size = sizeof value, type = 0;
    const LONG rc = RegQueryValueExW(key, sheet.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::optional<DWORD>(value) : std::nullopt;
}

// Copies the number's bytes as they lie in memory. The explicit length matters: Dword(2) contains
// zero bytes, and a string built from the pointer alone would end at the first of them.
std::string Dword(DWORD value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Opens tool sheets against a recording host. The sheet belongs to the test that asked for it,
// while its window stays in the fixture. Tests that open several sheets in a row therefore reset
// the window themselves before the next one comes.
class ToolSheet : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        // A tab stored by an earlier test would otherwise choose the starting tab of the next
        // sheet.
        RegDeleteTreeW(HKEY_CURRENT_USER, kLastTabKey);
        host.image = orquil::test::MakeRamp(16, 12);
    }
    // Builds an exposure sheet and creates its window at once, which is what makes a page active.
    // A choice of -1 asks for all the pages the format allows, any other value for the single page
    // of that kind. The window is created but not shown.
    std::unique_ptr<CTabFilterSheet> Open(int format, int choice = -1)
    {
        auto sheet = MakeToolSheet(u"EXPOSURE", choice, format, &host);
        if (sheet)
            window.reset(sheet->CreateSheetWindow(nullptr));
        return sheet;
    }
    // Declared before the window, so it is destroyed after it and is still there while the window
    // goes down.
    orquil::test::FakeHost host;
    std::unique_ptr<QWidget> window;
};

// Each row gives a format, a page choice, the expected page count and the kind of the first page.
// Format 40 without a choice gives 4 pages starting with kind 2, and with choice 86 just the page
// of kind 86. Format 136 with choice 86 still gives none, so the format outweighs the choice.
TEST_F(ToolSheet, PagesFollowThePixelFormatAndThePageChoice)
{
    struct Case {
        int format;
        int choice;
        int pages;
        // The -1 in rows without pages is a filler; those rows take the branch that doesn't
        // compare it.
        int firstKind;
    } cases[] = {{136, -1, 0, -1}, {129, -1, 0, -1}, {40, -1, 4, 2}, {48, -1, 4, 2}, {72, -1, 4, 2},
                 {40, 1, 1, 1},    {40, 2, 1, 2},    {40, 3, 1, 3},  {40, 4, 1, 4},  {40, 86, 1, 86},
                 {136, 86, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " choice " << c.choice);
        auto sheet = Open(c.format, c.choice);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->GetPageCount(), c.pages);
        // The window is not shown here, so isVisible() would be false in all rows. isVisibleTo()
        // answers whether the bar would appear along with the window, which it should only when
        // there are at least two pages to choose from.
        EXPECT_EQ(sheet->GetTabBar()->isVisibleTo(window.get()), c.pages > 1);
        if (c.pages == 0) {
            EXPECT_EQ(sheet->GetActivePage(), nullptr);
            // A sheet without pages has nobody to pass the render to and must answer with an
            // invalid image.
            SheetRenderRequest request;
            EXPECT_FALSE(sheet->RenderFilteredImage(host.image, {}, host.image->GetRect(), 1, 1, {}, request).IsValid());
        } else {
            EXPECT_EQ(sheet->GetActivePage()->GetPageKind(), c.firstKind);
        }
        // The window goes before the sheet, which is destroyed at the end of this pass.
        window.reset();
    }
}

// Ties the tool table to the sheet factory: a row whose key or page kind the factory doesn't know
// fails here, with its command and page in the trace.
TEST_F(ToolSheet, EveryToolOfTheEditPanelOpensItsPages)
{
    for (const EditModeToolEntry& tool : EditModeToolTable) {
        if (tool.commandId == 0 || tool.toolKey == u"PIXELFORMAT")
            continue; // the end, and the colour depth command, which opens no sheet
        if (tool.toolKey == u"COLOR" && tool.pageId == 7)
            continue; // no page of the colour sheet has kind 7
        const std::u16string key(tool.toolKey);
        SCOPED_TRACE(testing::Message() << "command " << tool.commandId << " page " << tool.pageId);
        auto sheet = MakeToolSheet(key, tool.pageId, 40, &host);
        ASSERT_TRUE(sheet) << "no sheet for the tool";
        EXPECT_GT(sheet->GetPageCount(), 0);
        // A page id of 0 or less names no particular page, so there is no kind to compare. The
        // count is tested again because EXPECT_GT doesn't stop the test, and an empty sheet has no
        // active page to ask.
        if (tool.pageId > 0 && sheet->GetPageCount() > 0) {
            window.reset(sheet->CreateSheetWindow(nullptr));
            EXPECT_EQ(sheet->GetActivePage()->GetPageKind(), tool.pageId);
            window.reset();
        }
    }
}

// The tools that paint on the picture say so, the exposure sheet only while its dodge and burn
// page shows and the detail brush only while its page shows.
TEST_F(ToolSheet, ToolsThatPaintOnThePictureSaySo)
{
    // With shown false the sheet doesn't even get a window. That separates tools that answer 1
    // from the start, such as the healing brush, from those whose answer depends on the page
    // showing.
    struct Case {
        const char16_t* key;
        int choice;
        bool shown;
        int draws;
    };
    // The exposure sheet has three rows: with all its pages it starts on kind 2 and answers 0,
    // with page 86 alone it answers 0 before it has a window and 1 once that is shown.
    const Case cases[] = {
        {u"SELECTIONS", -1, false, 1},   {u"HEALING_BRUSH", -1, false, 1}, {u"DRAWING_TOOLS", -1, false, 1},
        {u"EXPOSURE", -1, true, 0},      {u"EXPOSURE", 86, false, 0},     {u"EXPOSURE", 86, true, 1},
        {u"DETAIL_BRUSH", -1, false, 0}, {u"DETAIL_BRUSH", -1, true, 1},  {u"SHARPNESS", -1, true, 0},
        {u"CROP", -1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << QString::fromStdU16String(c.key).toStdString() << " " << c.choice
                                        << (c.shown ? " shown" : ""));
        auto sheet = MakeToolSheet(c.key, c.choice, 40, &host);
        ASSERT_TRUE(sheet);
        if (c.shown) {
            window.reset(sheet->CreateSheetWindow(nullptr));
            window->show();
        }
        EXPECT_EQ(static_cast<IFilterBase&>(*sheet).DrawsOnView(), c.draws);
        window.reset();
    }
}

// An unknown key gives a null sheet. This differs from a known tool with an unsuitable format,
// which gives a sheet with no pages.
TEST_F(ToolSheet, AnUnknownKeyOpensNothing)
{
    EXPECT_FALSE(MakeToolSheet(u"RAW", -1, 40, &host));
}

// With 4 pages the host hears 5 activations. Stored tab 2 is the third page, so the value heard
// third (index 2) comes again as the fifth.
TEST_F(ToolSheet, EveryPageIsActivatedOnceThenTheStoredTabIsSelected)
{
    // Has to be stored before Open, because the sheet picks its starting tab while it is being
    // opened.
    PutLastTab(u"Exposure", REG_DWORD, Dword(2));
    auto sheet = Open(40);
    // Each page once in order, then the chosen one again.
    ASSERT_EQ(host.activations.size(), 5u);
    EXPECT_EQ(host.activations[0].first, 0x20047u);
    EXPECT_EQ(host.activations[1].first, 0x20047u);
    EXPECT_EQ(host.activations[2].first, 0x20007u);
    EXPECT_EQ(host.activations[3].first, 0x20047u);
    EXPECT_EQ(host.activations[4].first, 0x20007u);
    EXPECT_EQ(sheet->GetActiveIndex(), 2);
    EXPECT_EQ(sheet->GetActivePage()->GetPageKind(), 1);
}

// The four pages have indexes 0 to 3, so 4 is just past the end and -5 is out of range whether
// read as signed or unsigned. The other two rows carry a 1 under a type other than REG_DWORD. Were
// the type ignored, they would select tab 1 and not tab 0.
TEST_F(ToolSheet, AStoredTabThatNoLongerFitsSelectsTheFirst)
{
    struct Case {
        DWORD type;
        std::string data;
    } cases[] = {{REG_DWORD, Dword(4)}, {REG_DWORD, Dword(static_cast<DWORD>(-5))}, {REG_BINARY, "\x01"},
                 {REG_SZ, Dword(1)}};
    for (const Case& c : cases) {
        PutLastTab(u"Exposure", c.type, c.data);
        auto sheet = Open(40);
        EXPECT_EQ(sheet->GetActiveIndex(), 0);
        window.reset();
    }
}

// Calls from code move to another tab without touching the registry; a change that comes through
// the tab bar is stored. A sheet that stored both would let a program's choice replace the user's.
TEST_F(ToolSheet, OnlyATabChangeByTheUserWritesTheLastUsedTab)
{
    auto sheet = Open(40);
    sheet->SelectPageIndex(1);
    EXPECT_FALSE(LastTab(u"Exposure"));
    sheet->SelectPageByKind(2);
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_FALSE(LastTab(u"Exposure"));
    const std::size_t before = host.previews.size();
    // Setting the index on the bar itself makes it emit its change signal, just as a click does,
    // so this takes the user's path through the sheet.
    sheet->GetTabBar()->setCurrentIndex(1);
    EXPECT_EQ(LastTab(u"Exposure"), 1u);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(sheet->GetPageChoice(), 1);
    ASSERT_GT(host.previews.size(), before);
    // The tab change asks for an ordinary preview. The held clipping key, tested further down,
    // asks with always set to 1.
    EXPECT_EQ(host.previews.back().always, 0);
}

// The state the session keeps for opening the tool again: the page choice, or for a tool that
// remembers its tab (the noise sheet) the current tab once the sheet has a window.
TEST_F(ToolSheet, TheToolStateNamesTheCurrentTabOnlyForToolsThatRememberIt)
{
    // Opened for page 2 alone, so the state names that choice and not tab index 0, and the return
    // value and the remembered flag are both 0.
    auto exposure = Open(40, 2);
    ToolState state;
    EXPECT_EQ(exposure->GetToolState(state), 0);
    EXPECT_EQ(state.key, u"EXPOSURE");
    EXPECT_EQ(state.page, 2);
    EXPECT_EQ(state.remembered, 0);
    window.reset();

    // The same state object goes on to the noise sheet, so the sheet has to overwrite the key and
    // page left from the exposure sheet.
    auto noise = MakeToolSheet(u"NOISE", -1, 40, &host);
    ASSERT_TRUE(noise);
    ASSERT_GT(noise->GetPageCount(), 1);
    EXPECT_EQ(noise->GetToolState(state), 0) << "no window yet";
    EXPECT_EQ(state.key, u"NOISE");
    EXPECT_EQ(state.page, -1);
    EXPECT_EQ(state.remembered, 0);
    window.reset(noise->CreateSheetWindow(nullptr));
    // From here the page in the state is the current tab, 1, instead of the choice of -1 the sheet
    // was made with.
    noise->GetTabBar()->setCurrentIndex(1);
    EXPECT_EQ(noise->GetToolState(state), 1);
    EXPECT_EQ(state.page, 1);
    EXPECT_EQ(state.remembered, 1);
}

// The strip is 2 pixels wider than its tabs together and 20 high. With tabs of 150 pixels the
// sheet is 350 wide, and the strip starts at 175 - 76 = 99 and is 152 wide.
TEST_F(ToolSheet, TheTabStripStandsCentredWhenItsTabsNeedLessThanTheSheet)
{
    auto noise = MakeToolSheet(u"NOISE", -1, 40, &host);
    // In a panel, as in the edit mode: a child's resize is laid out at once.
    QWidget panel;
    panel.resize(800, 600);
    panel.show();
    // The panel is the parent and deletes this window, so it is not handed to the fixture. The
    // panel is declared after the sheet and so goes first.
    QWidget* sheetWindow = noise->CreateSheetWindow(&panel);
    sheetWindow->show();
    QTabBar* tabs = noise->GetTabBar();
    int strip = 0;
    for (int i = 0; i < tabs->count(); ++i)
        strip += tabs->tabRect(i).width();
    // Tabs without a width would make the geometry checks below meaningless.
    ASSERT_GT(strip, 0);
    sheetWindow->resize(strip + 200, 400);
    EXPECT_EQ(tabs->geometry(), QRect((strip + 200) / 2 - (strip + 2) / 2, 0, strip + 2, 20));
    // QRect::right() is the last pixel inside the rectangle, so a tab that ends exactly at the
    // edge of the bar still passes the strict comparison.
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_TRUE(tabs->tabRect(i).left() >= 0 && tabs->tabRect(i).right() < tabs->width())
            << "tab " << i << " shows whole";
    // Too narrow for its tabs: the strip takes the whole width.
    sheetWindow->resize(strip - 10, 400);
    EXPECT_EQ(tabs->geometry(), QRect(0, 0, strip - 10, 20));
}

// The command name in a preset's text decides which page takes it: ExposureAuto belongs to the
// third tab, so the sheet has to switch there first and then hand over the values.
TEST_F(ToolSheet, APresetOfAnotherPageSwitchesToThatPage)
{
    auto sheet = Open(40);
    ASSERT_EQ(sheet->GetActiveIndex(), 0);
    PresetEntry entry;
    entry.text = u"<?xml version=\"1.0\"?><command><name>ExposureAuto</name><parameters><int id=\"Strength\">33</int>"
                 u"<int id=\"Levels\">0</int></parameters></command>";
    sheet->SetXMLParameterString(entry, 0);
    // Must stop the test when it fails, since the cast below is right only for the page at index
    // 2.
    ASSERT_EQ(sheet->GetActiveIndex(), 2);
    auto* page = static_cast<CExposureAutoDlg*>(sheet->GetActivePage());
    EXPECT_EQ(page->GetStrength(), 33);
    EXPECT_EQ(page->GetMethod(), 0);
    // A switch caused by a preset is stored like one made on the tab bar, unlike SelectPageIndex
    // and SelectPageByKind.
    EXPECT_EQ(LastTab(u"Exposure"), 2u);

    // A name no page writes changes only the current page's settings.
    entry.text = u"<?xml version=\"1.0\"?><command><name>Nobody</name><parameters><int id=\"Strength\">44</int>"
                 u"</parameters></command>";
    sheet->SetXMLParameterString(entry, 0);
    EXPECT_EQ(sheet->GetActiveIndex(), 2);
    // The page pointer from before is still good, because the sheet didn't switch and keeps its
    // page objects.
    EXPECT_EQ(page->GetStrength(), 44);
}

// Saves a preset on one page and then leaves that page, once by a preset that belongs elsewhere
// and once by closing the tool. Both times the presets are read back from the store and not from
// the page, so the test sees what a later session would find.
TEST_F(ToolSheet, LeavingAPageKeepsItsPresets)
{
    auto sheet = Open(40);
    CTabFilterPage* first = sheet->GetActivePage();
    // Answers the question for a name, so that OnSave runs without a dialog.
    first->GetPresetsBar()->SetNameAsker([] { return std::optional<std::u16string>(u"Kept"); });
    first->GetPresetsBar()->OnSave();
    PresetEntry entry{u"<?xml version=\"1.0\"?><command><name>ExposureAuto</name><parameters></parameters></command>",
                      u""};
    sheet->SetXMLParameterString(entry, 0);
    // If the sheet stayed on the first page, the check that leaving it stores its presets would
    // prove nothing.
    ASSERT_NE(sheet->GetActivePage(), first);
    std::vector<PresetEntry> stored;
    ASSERT_TRUE(orquil::pages::ReadStoredPresets(first->GetPageDescription(), stored));
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](const PresetEntry& e) { return e.name == u"Kept"; }));
    // Closing the tool keeps the current page's presets too.
    CTabFilterPage* second = sheet->GetActivePage();
    second->GetPresetsBar()->SetNameAsker([] { return std::optional<std::u16string>(u"Also"); });
    second->GetPresetsBar()->OnSave();
    // Copied while the page still exists; it is destroyed with the sheet two lines below, and the
    // store is read after that.
    const std::u16string key = second->GetPageDescription();
    window.reset();
    sheet.reset();
    ASSERT_TRUE(orquil::pages::ReadStoredPresets(key, stored));
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](const PresetEntry& e) { return e.name == u"Also"; }));
}

// The sheet's title, change flag, parameter text and help number all come from the current page.
// Brightness 10 turns the change flag to 1, and PrepareNextEdit puts the page back to 0, which
// clears the flag again.
TEST_F(ToolSheet, TheSessionSeesTheCurrentPage)
{
    auto sheet = Open(40, 2);
    auto* page = static_cast<CExposureBrightnessDlg*>(sheet->GetActivePage());
    EXPECT_EQ(sheet->GetPageTitle(), u"Brightness, Contrast, Fill Light");
    EXPECT_EQ(sheet->HasChanges(0), 0);
    page->SetValues(10, 0, 0);
    EXPECT_EQ(sheet->HasChanges(0), 1);
    EXPECT_NE(sheet->GetParameterText().find(u"<name>ExposureBrightness</name>"), std::u16string::npos);
    EXPECT_EQ(sheet->GetHelpContext(), 12110);
    sheet->PrepareNextEdit();
    EXPECT_EQ(page->GetBrightness(), 0);
    EXPECT_EQ(sheet->HasChanges(0), 0);
}

// Closing a tool without applying: each of its pages takes back what it did; the others have
// nothing to take back.
TEST_F(ToolSheet, ClosingWithoutApplyingLetsEveryPageTakeItsEditsBack)
{
    // Counts the calls in place of taking anything back, so the test can tell exactly one call
    // from none or two.
    struct BrushPage : CExposureBrightnessDlg {
        void RevertToolEdits() override { ++reverts; }
        int reverts = 0;
    };
    // A sheet put together by hand: m_owned keeps the pages alive, and AddPage gets plain pointers
    // to them. The ordinary page comes first, so the brush page is not the one at index 0 when the
    // sheet is cancelled.
    struct TwoPageSheet : CTabFilterSheet {
        TwoPageSheet() : CTabFilterSheet(u"TwoPages", 40)
        {
            m_owned.push_back(std::make_unique<CExposureBrightnessDlg>());
            AddPage(m_owned.back().get());
            auto brush = std::make_unique<BrushPage>();
            // Taken before the move, which leaves the unique_ptr empty.
            page = brush.get();
            m_owned.push_back(std::move(brush));
            AddPage(page);
        }
        BrushPage* page = nullptr;
    } sheet;
    ASSERT_EQ(sheet.GetPageCount(), 2);
    // Exactly one call is expected, although the sheet has no window and no page was shown.
    static_cast<IFilterBase&>(sheet).OnCancelled();
    EXPECT_EQ(sheet.page->reverts, 1);
}

// A new working picture (an applied step, an undo, another picture) ends every page's render key,
// so no engine reuses what it cached for the old picture at the same scale and place.
TEST_F(ToolSheet, ANewPictureEndsEveryPagesRenderKey)
{
    // Gives all pages a render key and then asks for the very same scale, rectangle and format
    // again. Pages that are not current count too, as each could otherwise hold on to an old
    // result until its tab is next chosen.
    auto sheet = Open(40);
    ASSERT_GE(sheet->GetPageCount(), 2);
    const RECT rect{0, 0, 16, 12};
    for (int i = 0; i < sheet->GetPageCount(); ++i)
        sheet->GetPage(i)->RememberRenderKey(1, 1, rect, 40);
    // The new picture has the same size as the old one, so a page can't notice the change by
    // comparing dimensions.
    sheet->Reinitialise(orquil::test::MakeRamp(16, 12));
    for (int i = 0; i < sheet->GetPageCount(); ++i)
        EXPECT_FALSE(sheet->GetPage(i)->IsSameRenderKey(1, 1, rect, 40)) << "page " << i;
}

// Tests one page by itself, with a host but no sheet around it. The page is declared after the
// host and is therefore destroyed while the host still exists.
class PageBase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &host);
    }
    orquil::test::FakeHost host;
    CExposureBrightnessDlg page;
};

// The rows build on each other, so their order matters. 119 either way is less than a notch of 120
// and moves nothing; -240 gives 2 x 4 = 8, another -120 gives 12, and 360 goes back by 12 to 0.
// The last row asks for 4000 pixels and stops at the content height less the 40 visible ones.
TEST_F(PageBase, TheWheelScrollsFourPixelsAWholeNotch)
{
    page.show();
    page.resize(page.width(), 40);
    // Lets the resize and layout take effect before the height and the scroll bar are looked at.
    QApplication::processEvents();
    ASSERT_EQ(page.height(), 40);
    ASSERT_TRUE(page.HasScrollBar());
    struct Case {
        int delta;
        int position;
    } cases[] = {{-119, 0}, {119, 0}, {-240, 8}, {-120, 12}, {360, 0}, {-120000, page.GetContentHeight() - 40}};
    for (const Case& c : cases) {
        page.ScrollByWheel(c.delta);
        EXPECT_EQ(page.GetScrollPos(), c.position) << c.delta;
    }
    // Growing until the page fits takes the scroll position back to 0.
    page.resize(page.width(), page.GetContentHeight() + 10);
    QApplication::processEvents();
    EXPECT_FALSE(page.HasScrollBar());
    EXPECT_EQ(page.GetScrollPos(), 0);
}

// FilterKey takes, in this order: key down, key code, Ctrl, Shift, auto-repeat and whether an edit
// box has the focus. It returns true when the key is used up and must not go on to the controls.
TEST_F(PageBase, KeysReachTheHostOrTheControls)
{
    // Windows virtual-key codes: letters equal their capital in ASCII, while 0x6B is the plus of
    // the number pad and 0xBD the minus of the main keyboard.
    constexpr int Z = 0x5A, Y = 0x59, E = 0x45, plus = 0x6B, minus = 0xBD;
    // Ctrl+Z with nothing to undo is still consumed.
    EXPECT_TRUE(page.FilterKey(true, Z, true, false, false, false));
    EXPECT_TRUE(host.undone.empty());
    host.redoSteps = 1;
    EXPECT_TRUE(page.FilterKey(true, Y, true, false, false, false));
    // The host notes undo and redo in one list, and a single redo step appears there as 1.
    EXPECT_EQ(host.undone, std::vector<int>{1});
    // Plus and minus zoom the view, but not while an edit box has the focus.
    EXPECT_TRUE(page.FilterKey(true, plus, false, false, false, false));
    EXPECT_TRUE(page.FilterKey(true, minus, false, false, false, false));
    EXPECT_FALSE(page.FilterKey(true, plus, false, false, false, true));
    // Two entries for three key presses: the plus typed while an edit box had the focus didn't
    // reach the view.
    EXPECT_EQ(host.viewCommands, (std::vector<int>{4, 5}));
    // E holds the clipping warning while the key is down; repeats are swallowed.
    host.previews.clear();
    EXPECT_TRUE(page.FilterKey(true, E, false, false, false, false));
    EXPECT_TRUE(page.FilterKey(true, E, false, false, true, false));
    EXPECT_EQ(page.IsClippingKeyHeld(), 1);
    EXPECT_TRUE(page.FilterKey(false, E, false, false, false, false));
    EXPECT_EQ(page.IsClippingKeyHeld(), 0);
    // One preview for the press and one for the release. The repeat in between is consumed without
    // a third, so holding the key doesn't render over and over.
    ASSERT_EQ(host.previews.size(), 2u);
    EXPECT_EQ(host.previews[0].always, 1);
    // Z shows the other view tab while held.
    EXPECT_TRUE(page.FilterKey(true, Z, false, false, false, false));
    EXPECT_TRUE(page.FilterKey(false, Z, false, false, false, false));
    EXPECT_EQ(host.viewTabs, (std::vector<int>{0, 1}));
}

// TakeKey acts on a key, given the widget that has the focus; ClaimsKey just answers whether the
// page wants it. For a space both depend on the pointer's place, the focus and a view being there.
TEST_F(PageBase, SpaceHeldOverThePictureGivesTheHandAndReleasedTheToolBack)
{
    CEditDIBView view;
    view.resize(200, 150);
    view.show();
    host.editView = &view;
    const QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);

    // Away from the picture, or typed into an edit box, a space is the controls'.
    QCursor::setPos(view.mapToGlobal(QPoint(260, 20)));
    EXPECT_FALSE(page.TakeKey(press, nullptr));
    EXPECT_FALSE(view.IsPanMode());
    QCursor::setPos(view.mapToGlobal(QPoint(100, 75)));
    QLineEdit edit;
    EXPECT_FALSE(page.TakeKey(press, &edit));
    EXPECT_FALSE(page.ClaimsKey(press, &edit));
    EXPECT_FALSE(view.IsPanMode());

    EXPECT_TRUE(page.ClaimsKey(press, nullptr)) << "taken before the frame's shortcuts";
    EXPECT_TRUE(page.TakeKey(press, nullptr));
    EXPECT_TRUE(view.IsPanMode());
    EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
    // A held key sends repeats. They have to be used up as well, or a focused control would get a
    // stream of spaces during the pan.
    EXPECT_TRUE(page.TakeKey(repeat, nullptr)) << "repeats press no button";
    EXPECT_TRUE(page.TakeKey(release, nullptr));
    EXPECT_FALSE(view.IsPanMode());
    EXPECT_NE(view.cursor().shape(), Qt::OpenHandCursor);

    // Without a view the key is the controls'.
    host.editView = nullptr;
    EXPECT_FALSE(page.TakeKey(press, nullptr));
    EXPECT_FALSE(page.TakeKey(release, nullptr));
    EXPECT_FALSE(page.ClaimsKey(press, nullptr));
}

// Separates two things: whether the host hears a key, and whether the key is used up. Pressing S
// is heard as 300 for both values of takes, but FilterKey returns true only when the host takes
// it. Releasing S is heard as 400, releasing B not at all.
TEST_F(PageBase, MaskKeysGoToTheHostsMaskHandlingWhenItTakesThem)
{
    constexpr int S = 0x53, B = 0x42, G = 0x47;
    struct Case {
        bool down;
        int key;
        bool autoRepeat;
        bool inEdit;
        int heard; ///< what the host hears, 0 for nothing
    } cases[] = {{true, S, false, false, 300}, {false, S, false, false, 400}, {true, B, false, false, 'B'},
                 {true, G, false, false, 'G'},  {true, S, true, false, 0},     {true, B, true, false, 0},
                 {true, S, false, true, 0},     {true, G, false, true, 0},     {false, B, false, false, 0}};
    for (const int takes : {0, 1}) {
        host.masksTakeKeys = takes;
        for (const Case& c : cases) {
            // Each row compares the whole list, so what the row before it left has to go.
            host.maskKeys.clear();
            const bool consumed = page.FilterKey(c.down, c.key, false, false, c.autoRepeat, c.inEdit);
            EXPECT_EQ(host.maskKeys, c.heard ? std::vector<int>{c.heard} : std::vector<int>{}) << c.key;
            EXPECT_EQ(consumed, takes && c.heard != 0) << "a key the masks leave goes on to the controls";
        }
    }
    // With Ctrl or Shift they are other keys.
    host.maskKeys.clear();
    EXPECT_FALSE(page.FilterKey(true, S, true, false, false, false));
    EXPECT_FALSE(page.FilterKey(true, B, false, true, false, false));
    EXPECT_TRUE(host.maskKeys.empty());
    host.masksTakeKeys = 0;
}

// Delete works on the release of the key. The page offers it to a view tool that has items, and
// uses it up only if the tool really deleted something.
TEST_F(PageBase, DeleteGoesToAToolWithItemsOnly)
{
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    class Items : public CMultiEditViewTool {
    public:
        // Succeeds once and then answers FALSE, like a tool whose last item is gone.
        BOOL DeleteSelected() override { return left > 0 ? (--left, TRUE) : FALSE; }
        int left = 1;
    } items;
    class Plain : public CEditViewTool {
    } plain;
    host.viewTool = &plain;
    EXPECT_FALSE(page.ClaimsKey(release, nullptr));
    EXPECT_FALSE(page.TakeKey(release, nullptr));
    host.viewTool = &items;
    // Asking must not delete: the one item is still there for TakeKey on the next line.
    EXPECT_TRUE(page.ClaimsKey(release, nullptr));
    EXPECT_TRUE(page.TakeKey(release, nullptr));
    EXPECT_EQ(items.left, 0);
    EXPECT_FALSE(page.TakeKey(release, nullptr)) << "nothing deleted: the key goes on";
    // The tools are locals, and the host lives on until the fixture is gone.
    host.viewTool = nullptr;
}

// No AttachManager here, so the page has no host. Ctrl+Z, used up with a host even when there is
// nothing to undo, is then left to the controls.
TEST(PageBaseWithoutHost, KeysGoToTheControls)
{
    orquil::test::EnsurePagesBundle();
    CExposureAutoDlg page;
    EXPECT_FALSE(page.FilterKey(true, 0x5A, true, false, false, false));
    EXPECT_FALSE(page.FilterKey(true, 0x6B, false, false, false, false));
}

// The wrapper stores the value until Create passes it to the real slider. From then on the range
// applies: 80 with a range of 0 to 50 reads back as 50.
TEST(SafePageControls, ASliderKeepsItsValueBeforeItHasAWindow)
{
    orquil::test::EnsurePagesBundle();
    CSafeFancySlider slider;
    slider.SetValue(35);
    EXPECT_EQ(slider.GetValue(), 35);
    QWidget surface;
    slider.Create(&surface, 100, 0, 0, u"Amount", 0, 50, 36);
    EXPECT_EQ(slider.GetSlider()->GetValue(), 35);
    slider.SetValue(80);
    EXPECT_EQ(slider.GetValue(), 50) << "the slider's clamped value is what is kept";
}

// The spin follows its buddy box. A page may show a whole group of controls at once, and a spin
// beside a hidden box would stand there alone. The surface is the parent of the controls and
// deletes them.
TEST(SafePageControls, ASpinStaysHiddenWhileItsBoxIsHidden)
{
    orquil::test::EnsurePagesBundle();
    QWidget surface;
    auto* box = new QLineEdit(&surface);
    auto* spin = new CSafeSpinButtonCtrl(&surface, 200);
    spin->SetBuddy(box);
    surface.show();
    ASSERT_TRUE(spin->isVisible());

    box->hide();
    spin->hide();
    spin->show();
    EXPECT_FALSE(spin->isVisible()) << "shown on its own";

    surface.hide();
    // Under a hidden parent this just marks the spin as wanted; Qt shows it together with the
    // surface, without another call on the spin itself. That path has to respect the hidden box
    // too.
    spin->setVisible(true); // the page shows its group before it is shown itself
    surface.show();
    EXPECT_FALSE(spin->isVisible()) << "shown with the page";

    box->show();
    spin->show();
    EXPECT_TRUE(spin->isVisible()) << "the box is back, so is its spin";

    // A spin with no box at all shows as any control does.
    auto* alone = new CSafeSpinButtonCtrl(&surface, 201);
    alone->show();
    EXPECT_TRUE(alone->isVisible());
}

// SetAngle's second argument asks for the box to be written and its third for the dial.
// GetAngle(true) brings the angle into 0 to 359, so 370 gives 10 and -10 gives 350, while
// GetAngle(false) returns it as it was set.
TEST(SafePageControls, TheAngleWrapperKeepsDialBoxAndSpinTogether)
{
    orquil::test::EnsurePagesBundle();
    CAngleCtrlWrapper angle;
    angle.Init(u"Angle:");
    angle.SetAngle(370, true, true);
    EXPECT_EQ(angle.GetAngle(false), 370) << "kept as set while there are no windows";
    EXPECT_EQ(angle.GetAngle(true), 10);
    angle.SetAngle(-10, true, true);
    EXPECT_EQ(angle.GetAngle(true), 350);

    angle.SetAngle(45, true, true);
    QWidget surface;
    surface.resize(300, 100);
    ASSERT_TRUE(angle.Create(&surface, RECT{7, 10, 207, 58}, 700));
    ASSERT_TRUE(angle.IsCreated());
    AngleControl* dial = angle.Dial();
    QLineEdit* box = angle.Edit();
    CSafeSpinButtonCtrl* spin = angle.Spin();
    ASSERT_TRUE(dial && box && spin && angle.Label());
    EXPECT_EQ(box->property("controlId").toInt(), CAngleCtrlWrapper::kEditId);
    EXPECT_EQ(dial->GetDlgCtrlID(), 700);
    // Side by side: caption, a dial as high as the rectangle, then the box and its spin.
    const int w = QFontMetrics(angle.Label()->font()).horizontalAdvance(QStringLiteral("Angle:"));
    EXPECT_EQ(dial->geometry(), QRect(7 + w + 10, 10, 48, 48));
    // The rectangle is 48 high and the box 20, so (48 - 20) / 2 = 14 centres it. With a caption of
    // 40 pixels the dial starts at 57 and the box at 57 + 48 + 10 = 115.
    EXPECT_EQ(box->geometry(), QRect(7 + w + 10 + 48 + 10, 10 + 14, 60, 20));
    EXPECT_EQ(spin->geometry().left(), box->geometry().right() + 1);
    EXPECT_EQ(angle.Label()->text(), QStringLiteral("Angle:"));
    // The controls open at the angle set before they existed.
    EXPECT_EQ(box->text(), QStringLiteral("45"));
    EXPECT_EQ(dial->WindowProc(ACM_GETANGLE, 0, 0), 45);
    EXPECT_EQ(spin->GetPos32(), 45);
    int lower = -1, upper = -1;
    spin->GetRange32(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 359);

    // The dial only when asked; the spin always follows.
    angle.SetAngle(120, false, true);
    EXPECT_EQ(dial->WindowProc(ACM_GETANGLE, 0, 0), 120);
    EXPECT_EQ(spin->GetPos32(), 120);
    angle.SetAngle(200, true, false);
    EXPECT_EQ(box->text(), QStringLiteral("200"));
    EXPECT_EQ(dial->WindowProc(ACM_GETANGLE, 0, 0), 120);

    // The dial turned: the box follows, and the wrapper's own writing is not taken as typed.
    int takenAsTyped = 0;
    // Runs at each change of the text, whoever made it, and counts those that OnEditChange accepts
    // as typed. Without that distinction, a turn of the dial would write the box and the box would
    // set the dial again.
    QObject::connect(box, &QLineEdit::textChanged, [&] { takenAsTyped += angle.OnEditChange() ? 1 : 0; });
    angle.OnDialChange(300);
    EXPECT_EQ(box->text(), QStringLiteral("300"));
    EXPECT_EQ(angle.GetAngle(true), 300);
    EXPECT_EQ(takenAsTyped, 0);
    // Typed into the box: the dial follows.
    box->setText(QStringLiteral("75"));
    EXPECT_EQ(takenAsTyped, 1);
    EXPECT_EQ(angle.GetAngle(true), 75);
    EXPECT_EQ(dial->WindowProc(ACM_GETANGLE, 0, 0), 75);
    // Digits only.
    QString minus = QStringLiteral("-5");
    int at = 0;
    ASSERT_NE(box->validator(), nullptr);
    EXPECT_NE(box->validator()->validate(minus, at), QValidator::Acceptable);

    // The spin wraps 359 to 0 and back.
    angle.SetAngle(359, true, true);
    spin->Step(true, 1);
    EXPECT_EQ(box->text(), QStringLiteral("0"));
    EXPECT_EQ(angle.GetAngle(true), 0);
    spin->Step(false, 1);
    EXPECT_EQ(angle.GetAngle(true), 359);

    // Shown and hidden together.
    surface.show();
    angle.Show(false);
    // The element type is spelled out because the four pointers have different types, from which
    // the list could not deduce one.
    for (QWidget* each : std::initializer_list<QWidget*>{dial, box, spin, angle.Label()})
        EXPECT_FALSE(each->isVisible());
    angle.Show(true);
    for (QWidget* each : std::initializer_list<QWidget*>{dial, box, spin, angle.Label()})
        EXPECT_TRUE(each->isVisible());
}

} // namespace
