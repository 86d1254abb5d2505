// The general browser page inside the options dialog: the tray boxes, the colour scheme and the
// start folder.
#include "shell/options/COptionsNewBrowserDlg.h"
#include "shell/options/COptionsQuickSearchDlg.h"
#include "options/BrowserOptions.h"
#include "options/GeneralOptions.h"
#include "platform/registry/Registry.h"
#include "ui/ColorSchemes.h"
#include "ui/dialogs/DialogServices.h"

#include "tests/shell/options/OptionsMainPagesTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include <filesystem>

using namespace orquil::options;

namespace {

// Page gives null when another page is current, which is why the tests assert both the dialog and
// the page before using them.
class OptionsBrowserPageTest : public orquil::test::OptionsMainPagesFixture {
protected:
    static COptionsNewBrowserDlg* Page(COptionsDlg& dlg)
    {
        return dynamic_cast<COptionsNewBrowserDlg*>(dlg.GetCurrentPage());
    }
    // Turns a path into an owned item id list. Callers use get() on the temporary inside one
    // expression, where it lives until that full expression ends.
    static UniquePidl FolderPidl(const std::filesystem::path& path)
    {
        return PathToPidl(QString::fromStdString(path.string()).toStdU16String(), nullptr);
    }
};

// The two dependent boxes start enabled and checked. One click on the tray box must both uncheck
// and disable them, and OK must store 0 for all three options, not just for the one that was
// clicked.
TEST_F(OptionsBrowserPageTest, ClearingTheTrayIconClearsAndDisablesItsTwoBoxes)
{
    Global().ShowTrayIcon = 1;
    Global().RunInTray = 1;
    Global().RunOnStartup = 1;
    COptions options(orquil::test::kMainPagesTestKey);
    auto dlg = OpenAt(options, IDD_OPTIONS_BROWSER);
    ASSERT_TRUE(dlg && Page(*dlg));
    COptionsNewBrowserDlg* page = Page(*dlg);
    for (const int id : {IDC_BROWSER_RUN_IN_TRAY, IDC_BROWSER_RUN_ON_STARTUP}) {
        EXPECT_TRUE(page->GetDlgItem(id)->isEnabled());
        EXPECT_TRUE(Checked(page, id));
    }
    Click(page, IDC_BROWSER_TRAY_ICON);
    for (const int id : {IDC_BROWSER_RUN_IN_TRAY, IDC_BROWSER_RUN_ON_STARTUP}) {
        EXPECT_FALSE(page->GetDlgItem(id)->isEnabled());
        EXPECT_FALSE(Checked(page, id));
    }
    dlg->accept();
    EXPECT_EQ(dlg->result(), IDOK);
    // An exact comparison: the three changed options together report this one value and no further
    // bit.
    EXPECT_EQ(dlg->GetUpdateFlags(), 0x40u);
    EXPECT_EQ(Global().ShowTrayIcon, 0u);
    EXPECT_EQ(Global().RunInTray, 0u);
    EXPECT_EQ(Global().RunOnStartup, 0u);
}

// The rows cover a stored value outside the list, real changes and choosing the current entry
// again. OK without a change closes the dialog with IDCANCEL, so the result tells whether anything
// was stored.
TEST_F(OptionsBrowserPageTest, ColorSchemeShowsTheStoredEntryAndAppliesAtOnce)
{
    struct Row {
        const char* name;
        DWORD stored;
        // -1 is the combo box's index for no selection, expected for the stored 5 because the list
        // has only three entries.
        int shownIndex;
        int choose; // -1: leave
        int result;
        DWORD storedAfter;
    };
    const Row rows[] = {
        {"stored 5 selects nothing", 5, -1, -1, IDCANCEL, 5},
        {"choosing dark from nothing", 5, -1, 2, IDOK, 2},
        {"light to dark", 0, 0, 2, IDOK, 2},
        {"unchanged", 1, 1, 1, IDCANCEL, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The registry key and the active scheme both outlive a row, so each row starts from a
        // cleared key and scheme 0.
        ClearProgramKey();
        SetColorScheme(0);
        COptions options(orquil::test::kMainPagesTestKey);
        options.GetGenericOptions().GetGuard().Lock()->ColorScheme = row.stored;
        auto dlg = OpenAt(options, IDD_OPTIONS_BROWSER);
        ASSERT_TRUE(dlg && Page(*dlg));
        auto* list = qobject_cast<QComboBox*>(Page(*dlg)->GetDlgItem(IDC_BROWSER_COLOR_SCHEME));
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->currentIndex(), row.shownIndex);
        // In the last row this selects index 1 while 1 is already current, which must count as no
        // change.
        if (row.choose >= 0)
            list->setCurrentIndex(row.choose);
        dlg->accept();
        EXPECT_EQ(dlg->result(), row.result);
        EXPECT_EQ(options.GetGenericOptions().GetGuard().Lock()->ColorScheme, row.storedAfter);
        // Applied to the running program before the dialog's opener sees the result.
        const int now = row.result == IDOK ? static_cast<int>(row.storedAfter) : 0;
        // In the rows that end with IDCANCEL the active scheme is still the 0 set above, even with
        // 5 or 1 stored: opening the page must not apply the stored value.
        EXPECT_EQ(GetColorScheme(), now);
        EXPECT_EQ(GetSchemeColor(0), GetSchemeColorOf(now, 0));
    }
    // The active scheme is not tied to a dialog or an options object, so 2 is what the next test
    // in this process starts with.
    SetColorScheme(2);
}

// Icons have no equality operator, so both are rendered at 16 by 16 and their pixels compared.
TEST_F(OptionsBrowserPageTest, BrowseButtonShowsTheBundlesFolderIcon)
{
    COptions options(orquil::test::kMainPagesTestKey);
    auto dlg = OpenAt(options, IDD_OPTIONS_BROWSER);
    ASSERT_TRUE(dlg && Page(*dlg));
    auto* browse = qobject_cast<QAbstractButton*>(Page(*dlg)->GetDlgItem(IDC_BROWSER_BROWSE));
    ASSERT_NE(browse, nullptr);
    const QIcon folder = orquil::dialogs::LoadDialogIcon(IDI_BROWSER_BROWSE);
    // Two null icons would render to equal empty images, so the expected icon must exist before
    // the comparison means anything.
    ASSERT_FALSE(folder.isNull());
    EXPECT_EQ(browse->iconSize(), QSize(16, 16));
    EXPECT_EQ(browse->icon().pixmap(16, 16).toImage(), folder.pixmap(16, 16).toImage());
    dlg->reject();
}

// The picker's answer counts as a change only if it is a different folder, not merely a different
// path text.
TEST_F(OptionsBrowserPageTest, StartFolderPickedAgainStoresNothingAndANewOneIsStored)
{
    orquil::test::ScopedTempDir temp;
    // inner has to exist so that the row picking "stored/inner/.." has a real path back to the
    // stored folder.
    std::filesystem::create_directories(temp.path() / "stored" / "inner");
    std::filesystem::create_directories(temp.path() / "other");
    struct Row {
        const char* name;
        std::filesystem::path picked; // empty: the picker is cancelled
        int result;
        std::filesystem::path storedAfter;
    };
    const Row rows[] = {
        {"cancelled", {}, IDCANCEL, temp.path() / "stored"},
        {"the same folder", temp.path() / "stored", IDCANCEL, temp.path() / "stored"},
        {"the same folder by another path", temp.path() / "stored" / "inner" / "..", IDCANCEL, temp.path() / "stored"},
        {"another folder", temp.path() / "other", IDOK, temp.path() / "other"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearProgramKey();
        COptions options(orquil::test::kMainPagesTestKey);
        options.GetBrowserOptions().GetGuard().Lock()->SetDefaultFolderPidl(FolderPidl(temp.path() / "stored").get());
        std::u16string title;
        // Takes the place of the folder picker and runs when Browse is clicked. It checks that
        // picking starts at the stored folder and hands the title out for the check below.
        // Returning 0 means cancelled; 1 means that chosen was filled.
        SetOptionsFolderPicker([&](QWidget*, const std::u16string& t, LPCITEMIDLIST start, UniquePidl& chosen) {
            title = t;
            EXPECT_TRUE(IsSamePidl(start, FolderPidl(temp.path() / "stored").get()));
            if (row.picked.empty())
                return 0;
            chosen = FolderPidl(row.picked);
            EXPECT_TRUE(chosen);
            return chosen ? 1 : 0;
        });
        auto dlg = OpenAt(options, IDD_OPTIONS_BROWSER);
        ASSERT_TRUE(dlg && Page(*dlg));
        auto* shown = qobject_cast<QLabel*>(Page(*dlg)->GetDlgItem(IDC_BROWSER_START_FOLDER));
        // The label's tooltip must carry the complete path, so that is compared and not the
        // visible text.
        EXPECT_EQ(shown->toolTip().toStdString(), (temp.path() / "stored").string());
        Click(Page(*dlg), IDC_BROWSER_BROWSE);
        EXPECT_EQ(title, orquil::lang::LoadString(IDS_BROWSER_FOLDER_TITLE));
        dlg->accept();
        EXPECT_EQ(dlg->result(), row.result);
        // Compares the folders' identity, which lets the row that picked "stored/inner/.." match
        // the plain path.
        EXPECT_TRUE(IsSamePidl(options.GetBrowserOptions().GetGuard().Lock()->DefaultFolderPIDL.get(),
                               FolderPidl(row.storedAfter).get()));
    }
}

// Checks the placing in the tree: the quick search item must hang directly below the browser
// page's item.
TEST_F(OptionsBrowserPageTest, QuickSearchIsTheBrowserPagesChild)
{
    COptions options(orquil::test::kMainPagesTestKey);
    auto dlg = OpenAt(options, IDD_OPTIONS_QUICK_SEARCH);
    ASSERT_TRUE(dlg);
    QTreeWidgetItem* item = dlg->FindPageItem(IDD_OPTIONS_QUICK_SEARCH);
    ASSERT_TRUE(item && item->parent());
    EXPECT_EQ(item->parent(), dlg->FindPageItem(IDD_OPTIONS_BROWSER));
}

// Checks three things that depend on fixed page ids: the first three tree items, which page opens
// first, and the help topic for an id.
TEST_F(OptionsBrowserPageTest, TreeOrderStartPageAndHelpTopicsOfTheMainPages)
{
    COptions options(orquil::test::kMainPagesTestKey);
    {
        auto dlg = OpenAt(options, 0);
        ASSERT_TRUE(dlg);
        QTreeWidget* tree = dlg->GetTree();
        ASSERT_GE(tree->topLevelItemCount(), 3);
        // Each tree item keeps its page as a void pointer, which carries no type. The cast is
        // right only if the pointer was stored as a COptionsDlgTemplate pointer.
        const auto idOf = [](QTreeWidgetItem* item) {
            return static_cast<COptionsDlgTemplate*>(item->data(0, Qt::UserRole).value<void*>())->GetPageID();
        };
        EXPECT_EQ(idOf(tree->topLevelItem(0)), 136);
        EXPECT_EQ(idOf(tree->topLevelItem(1)), 126);
        EXPECT_EQ(idOf(tree->topLevelItem(2)), 135);
    }
    // A requested page wins over the remembered one: 135 remembered and 10543 requested opens
    // 10543. With neither, 126 opens from the browser and 129 otherwise. A remembered id that
    // matches no page, such as 4242, leaves no current page, written as 0 here.
    struct Row {
        DWORD remembered;
        int requested;
        bool fromBrowser;
        int expected;
    };
    const Row rows[] = {
        {0, 0, true, 126}, {0, 0, false, 129}, {135, 0, false, 135}, {135, 10543, true, 10543}, {4242, 0, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.remembered << " " << row.requested);
        HKEY key = nullptr;
        // Opens the key if it exists and creates it otherwise, so the rows need no separate first
        // step.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, orquil::test::kMainPagesTestKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The key outlives the row, so a row without a remembered page deletes the value;
        // otherwise one written earlier would decide the start page.
        if (row.remembered)
            RegSetValueExW(key, u"LastOptionPage", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&row.remembered), 4);
        else
            RegDeleteValueW(key, u"LastOptionPage");
        RegCloseKey(key);
        COptionsDlg dlg(nullptr, &options, row.fromBrowser);
        dlg.SetStartPage(row.requested);
        ASSERT_TRUE(dlg.Create(nullptr));
        EXPECT_EQ(dlg.GetCurrentPage() ? dlg.GetCurrentPage()->GetPageID() : 0, row.expected);
    }
    // The topics are looked up by page id alone, with no dialog open.
    EXPECT_EQ(OptionsPageHelpTopic(136), 101000);
    EXPECT_EQ(OptionsPageHelpTopic(126), 102000);
    EXPECT_EQ(OptionsPageHelpTopic(135), 103000);
}

} // namespace
