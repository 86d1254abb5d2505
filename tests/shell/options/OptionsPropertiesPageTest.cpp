// The properties pane page inside the options dialog, and what the pages of this round share:
// their place in the tree, one update flag each, and the Help button's topic.
#include "shell/options/COptionsDlg.h"
#include "shell/options/COptionsNewThumbnailDisplayDlg.h"
#include "shell/options/COptionsNewUIDlg.h"
#include "shell/options/COptionsNewViewerWndDlg.h"
#include "shell/options/COptionsPropertyPaneDlg.h"
#include "shell/options/COptionsThumbnailAppearance.h"
#include "shell/options/OptionsFieldPickers.h"
#include "shell/options/OptionsPageHelpers.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/GeneralOptions.h"
#include "options/ThumbnailOptions.h"
#include "options/ViewerOptions.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>

using namespace orquil::options;

namespace {

// Opens COptionsDlg on real option groups, presses its controls and compares what comes out: the
// dialog result, the update flags and the values left in the groups. Values and pickers go in
// first, then SetStartPage, Create, the clicks and accept or reject, because a page shows what the
// options held when it opened. The tests that loop build a new dialog for each pass, so an edit
// from one pass cannot reach the next. An OK with nothing changed is expected to end as IDCANCEL
// with no flags, which is how an edit is told from a mere visit.
constexpr char16_t kPropertiesPageTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

class OptionsPropertiesPageTest : public orquil::test::OptionsPageFixture {
protected:
    // The pickers are set outside any dialog, and the one installed below captures locals of a
    // loop body by reference. Clearing them here keeps a later test from calling it after those
    // locals are gone, also when an ASSERT ends the test early.
    void TearDown() override
    {
        SetOptionsFieldPickers({});
        OptionsPageFixture::TearDown();
    }
    // Looks only on the page now shown, so that page must be the current one. The result is null
    // unless the id names a button there, and callers use it without a check.
    static QAbstractButton* PropButton(const COptionsDlg& dlg, int id)
    {
        return qobject_cast<QAbstractButton*>(dlg.GetCurrentPage()->GetDlgItem(id));
    }
};

// An edit counts only if the values at OK differ from the stored ones. The picker is reported
// apart from that: its IDOK sets the sub-dialog mark, while the dialog result still depends on the
// two header rows alone.
TEST_F(OptionsPropertiesPageTest, HeaderRowsApplyAndResetAndThePickerMarksTheDialog)
{
    struct Row {
        const char* name;
        DWORD row1, row2;
        int click; // a box, 0 for none
        bool reset;
        INT_PTR picker; // 0: not pressed
        int expectedResult;
        DWORD expected1, expected2;
        int expectedSubDialogChanged;
    };
    // "row 1 on" starts at 0 and 1: one click checks the first box, OK writes 1 and 1, and the
    // result is IDOK with the flag set. "picker then OK without a change" leaves both rows at 1,
    // so it ends as IDCANCEL with no flag, yet the mark is 1.
    const Row rows[] = {
        {"untouched", 1, 1, 0, false, 0, IDCANCEL, 1, 1, 0},
        {"row 2 off", 1, 1, IDC_PROPERTY_HEADER_ROW2, false, 0, IDOK, 1, 0, 0},
        {"row 1 on", 0, 1, IDC_PROPERTY_HEADER_ROW1, false, 0, IDOK, 1, 1, 0},
        {"reset", 0, 0, 0, true, 0, IDOK, 1, 1, 0},
        {"picker then OK without a change", 1, 1, 0, false, IDOK, IDCANCEL, 1, 1, 1},
        {"picker cancelled", 1, 1, 0, false, IDCANCEL, IDCANCEL, 1, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool sawGroup = false;
        OptionsFieldPickers pickers;
        // Stands in for the field picker: it notes whether the generic group could be reached
        // through the reference and returns the row's answer without editing anything.
        pickers.propertyPane = [&](void*, LockedSharedRef<CGenericOptions> generic, QWidget*) {
            sawGroup = generic.GetGuard().Lock() != nullptr;
            return row.picker;
        };
        // Has to come before Create. Without a picker the button is disabled, and click() does
        // nothing on a disabled button.
        SetOptionsFieldPickers(pickers);
        COptions options(kPropertiesPageTestKey);
        {
            // The inner block ends the guard's life before the dialog starts to work with the same
            // group.
            auto ref = options.GetGenericOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->PropertyPaneHeaderRow1 = row.row1;
            guard.Lock()->PropertyPaneHeaderRow2 = row.row2;
        }
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_PROPERTY_PANE);
        ASSERT_TRUE(dlg.Create(nullptr));
        ASSERT_NE(dlg.GetCurrentPage(), nullptr);
        // PropButton searches the current page, so the row stops here if another page came up.
        ASSERT_EQ(dlg.GetCurrentPage()->GetPageID(), IDD_OPTIONS_PROPERTY_PANE);
        EXPECT_EQ(PropButton(dlg, IDC_PROPERTY_HEADER_ROW1)->isChecked(), row.row1 != 0);
        EXPECT_EQ(PropButton(dlg, IDC_PROPERTY_HEADER_ROW2)->isChecked(), row.row2 != 0);
        if (row.click)
            PropButton(dlg, row.click)->click();
        if (row.reset)
            dlg.GetCurrentPage()->ResetPage();
        if (row.picker) {
            PropButton(dlg, IDC_PROPERTY_CHOOSE_FIELDS)->click();
            EXPECT_TRUE(sawGroup);
        }
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        // Compared as a whole value, so a flag raised by some other page fails the row too.
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedResult == IDOK ? 0x2000000u : 0u);
        EXPECT_EQ(dlg.GetSubDialogChanged(), row.expectedSubDialogChanged);
        auto ref = options.GetGenericOptions();
        auto guard = ref.GetGuard();
        EXPECT_EQ(guard.Lock()->PropertyPaneHeaderRow1, row.expected1);
        EXPECT_EQ(guard.Lock()->PropertyPaneHeaderRow2, row.expected2);
    }
}

// Installs no picker itself and relies on TearDown having cleared those of earlier tests.
TEST_F(OptionsPropertiesPageTest, WithoutAPickerTheChooseFieldsButtonIsDisabled)
{
    COptions options(kPropertiesPageTestKey);
    COptionsDlg dlg(nullptr, &options, true);
    dlg.SetStartPage(IDD_OPTIONS_PROPERTY_PANE);
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_FALSE(PropButton(dlg, IDC_PROPERTY_CHOOSE_FIELDS)->isEnabled());
}

// Checks the tree first, then clicks one box on each of five pages and expects exactly one flag
// from each click.
TEST_F(OptionsPropertiesPageTest, PagesSitInTreeOrderAndEachReportsItsOwnFlag)
{
    COptions options(kPropertiesPageTestKey);
    COptionsDlg dlg(nullptr, &options, true);
    ASSERT_TRUE(dlg.Create(nullptr));
    std::vector<int> order;
    // The iterator goes depth first, a parent before its children, so the ids come out as the
    // expanded tree reads from top to bottom.
    for (QTreeWidgetItemIterator it(dlg.GetTree()); *it; ++it) {
        // The item holds its page as a plain void pointer, which carries no type. The cast is
        // right only while the tree stores it as a COptionsDlgTemplate pointer.
        const auto* page = static_cast<COptionsDlgTemplate*>((*it)->data(0, Qt::UserRole).value<void*>());
        order.push_back(page->GetPageID());
    }
    const std::vector<int> expected{10543, 124, 176, 134, 151, 10546, 125, 129, 128};
    // Pages outside the expected list are dropped, so adding one elsewhere in the tree breaks
    // nothing. A listed page that is missing, doubled or out of place still makes the two lists
    // differ.
    std::vector<int> ours;
    for (int id : order) {
        if (std::find(expected.begin(), expected.end(), id) != expected.end())
            ours.push_back(id);
    }
    EXPECT_EQ(ours, expected);
    // The flat list cannot tell a child from the next sibling, so the nesting under page 129 is
    // checked by itself.
    QTreeWidgetItem* viewerWindow = dlg.FindPageItem(IDD_OPTIONS_VIEWER_WINDOW);
    ASSERT_NE(viewerWindow, nullptr);
    ASSERT_NE(viewerWindow->parent(), nullptr);
    EXPECT_EQ(viewerWindow->parent(), dlg.FindPageItem(129));

    // One change on each page, each in a dialog of its own.
    struct Row {
        int page;
        int click; // a box to click
        uint32_t flags;
    };
    // Both thumbnail pages expect 0x2000, so a flag does not name a single page.
    const Row rows[] = {{IDD_OPTIONS_THUMBNAIL_DISPLAY, 3242, 0x2000},
                        {IDD_OPTIONS_THUMBNAIL_APPEARANCE, IDC_APPEARANCE_DROP_SHADOW, 0x2000},
                        {IDD_OPTIONS_UI, IDC_UI_PLACEHOLDER, 0x4000},
                        {IDD_OPTIONS_VIEWER_WINDOW, IDC_VIEWER_STICKY_ZOOM, 0x10000},
                        {IDD_OPTIONS_PROPERTY_PANE, IDC_PROPERTY_HEADER_ROW1, 0x2000000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        COptions local(kPropertiesPageTestKey);
        COptionsDlg one(nullptr, &local, true);
        one.SetStartPage(row.page);
        ASSERT_TRUE(one.Create(nullptr));
        ASSERT_EQ(one.GetCurrentPage()->GetPageID(), row.page);
        PropButton(one, row.click)->click();
        one.accept();
        EXPECT_EQ(one.result(), IDOK);
        EXPECT_EQ(one.GetUpdateFlags(), row.flags);
    }
}

// Runs twice from the same stored values. After reject they must be untouched and after accept
// they must be the defaults, so Reset all may change only what the pages hold until OK writes it.
TEST_F(OptionsPropertiesPageTest, ResetAllReachesThesePagesGroupsOnlyThroughOk)
{
    struct Row {
        bool thenOk;
        int expectedResult;
        float aspect;
        DWORD row2, placeholder, zoomMode;
        int autoPlay; // -1: the plug-in's key is never made
    };
    // With OK the ratio goes from 1.25 to 0.75, the two zeros become 1, the zoom mode goes from 1
    // to 3 and the plug-in's value reads 0. With cancel the values set below stay as they are.
    const Row rows[] = {{false, IDCANCEL, 1.25f, 0, 0, 1, -1}, {true, IDOK, 0.75f, 1, 1, 3, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.thenOk);
        // A key left by an earlier run would spoil the cancel pass, which expects none. The result
        // is ignored, since the key may well not exist.
        RegDeleteTreeW(HKEY_CURRENT_USER, kMediaPlugInKey);
        COptions options(kPropertiesPageTestKey);
        // Each of the four values is set away from its default, so a group that the reset passes
        // over shows up.
        WithOptionGroup(options.GetThumbnailOptions(), [](CThumbnailOptions& t) { t.ThumbAspect = 1.25f; });
        WithOptionGroup(options.GetGenericOptions(), [](CGenericOptions& g) { g.PropertyPaneHeaderRow2 = 0; });
        WithOptionGroup(options.GetBrowserOptions(), [](CBrowserOptions& b) { b.ShowPreviewPlaceHolder = 0; });
        WithOptionGroup(options.GetViewerOptions(), [](CViewerOptions& v) { v.ViewerZoomMode = 1; });
        orquil::window::CScriptedPromptService prompts;
        // OnResetAll asks before it resets, so the answer must be queued and the service in place
        // by then. The scoped object is declared after the service it points to and is therefore
        // destroyed first.
        prompts.QueueAnswer(IDOK);
        orquil::window::CScopedPromptService scoped(&prompts);
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_PROPERTY_PANE);
        ASSERT_TRUE(dlg.Create(nullptr));
        dlg.OnResetAll();
        if (row.thenOk)
            dlg.accept();
        else
            dlg.reject();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        if (row.thenOk) {
            // Tested bit by bit, because Reset all may raise flags of pages that this test does
            // not look at.
            for (uint32_t flag : {0x2000u, 0x4000u, 0x10000u, 0x2000000u})
                EXPECT_EQ(dlg.GetUpdateFlags() & flag, flag) << std::hex << flag;
        }
        WithOptionGroup(options.GetThumbnailOptions(),
                        [&](CThumbnailOptions& t) { EXPECT_FLOAT_EQ(t.ThumbAspect, row.aspect); });
        WithOptionGroup(options.GetGenericOptions(),
                        [&](CGenericOptions& g) { EXPECT_EQ(g.PropertyPaneHeaderRow2, row.row2); });
        WithOptionGroup(options.GetBrowserOptions(),
                        [&](CBrowserOptions& b) { EXPECT_EQ(b.ShowPreviewPlaceHolder, row.placeholder); });
        WithOptionGroup(options.GetViewerOptions(),
                        [&](CViewerOptions& v) { EXPECT_EQ(v.ViewerZoomMode, row.zoomMode); });
        CRegistrySettings media;
        // A missing key and a missing value both give -1, so 0 proves that the key and the value
        // were written.
        const int autoPlay = media.SetReadKey(HKEY_CURRENT_USER, kMediaPlugInKey) == ERROR_SUCCESS
                                 ? media.ReadInt(u"MDEAutoPlay", -1)
                                 : -1;
        EXPECT_EQ(autoPlay, row.autoPlay);
    }
    // The last pass ends with OK and creates the key, so it is removed again.
    RegDeleteTreeW(HKEY_CURRENT_USER, kMediaPlugInKey);
}

// Needs ORQUIL_HOME in the environment, because the folder path is built straight from it.
TEST_F(OptionsPropertiesPageTest, HelpOpensEachPagesTopic)
{
    // An empty help folder: the missing page's message names the topic that was asked for.
    orquil::dialogs::SetHelpFolder(std::filesystem::path(std::getenv("ORQUIL_HOME")) / "no-help");
    struct Row {
        int page;
        const char16_t* topic;
    };
    const Row rows[] = {{IDD_OPTIONS_THUMBNAIL_DISPLAY, u"103100.html"},
                        {IDD_OPTIONS_THUMBNAIL_APPEARANCE, u"103200.html"},
                        {IDD_OPTIONS_UI, u"104000.html"},
                        {IDD_OPTIONS_PROPERTY_PANE, u"113000.html"},
                        {IDD_OPTIONS_VIEWER_WINDOW, u"112100.html"}};
    COptions options(kPropertiesPageTestKey);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        orquil::window::CScriptedPromptService prompts;
        prompts.QueueAnswer(IDOK);
        orquil::window::CScopedPromptService scoped(&prompts);
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(row.page);
        ASSERT_TRUE(dlg.Create(nullptr));
        ASSERT_EQ(dlg.GetCurrentPage()->GetPageID(), row.page);
        // The Help button belongs to the dialog and not to the page, so it is looked up on the
        // dialog. The topic has to follow from the page that is current.
        QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(ID_OPTIONS_HELP)), Qt::LeftButton);
        // An ASSERT, because the next line reads the first question and needs it to exist.
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_NE(prompts.Questions()[0].text.find(row.topic), std::u16string::npos);
    }
    // The folder is set outside any dialog and would otherwise stay in force for later tests.
    orquil::dialogs::SetHelpFolder({});
}

/// With ORQUIL_OPTIONS_SCREENSHOTS naming a folder (run under Xvfb), shows the dialog at each page
/// of this round and saves it there as page-<id>.png for review.
TEST_F(OptionsPropertiesPageTest, EachPageUnderXvfbScreenshot)
{
    const char* folder = std::getenv("ORQUIL_OPTIONS_SCREENSHOTS");
    // Both conditions must hold, so an ordinary test run saves no pictures.
    if (!folder || QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "set ORQUIL_OPTIONS_SCREENSHOTS and run under Xvfb";
    COptions options(kPropertiesPageTestKey);
    {
        auto ref = options.GetThumbnailOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->ThumbAspect = 1.25f; // the preview shows a portrait box
    }
    for (int page : {IDD_OPTIONS_THUMBNAIL_DISPLAY, IDD_OPTIONS_THUMBNAIL_APPEARANCE, IDD_OPTIONS_UI,
                     IDD_OPTIONS_VIEWER_WINDOW, IDD_OPTIONS_PROPERTY_PANE}) {
        SCOPED_TRACE(page);
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(page);
        ASSERT_TRUE(dlg.Create(nullptr));
        dlg.resize(760, 560);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        // An exposed window may still have paints pending; the extra wait runs the event loop so
        // that they land before the grab.
        QTest::qWait(200);
        const QString path = QStringLiteral("%1/page-%2.png").arg(QString::fromLocal8Bit(folder)).arg(page);
        // save() does not create the folder, so it must exist beforehand or this check fails.
        EXPECT_TRUE(dlg.grab().save(path));
        dlg.hide();
    }
}

} // namespace
