// The folder tree and edit mode pages inside the options dialog, on a real option set.
#include "shell/options/COptionsDlg.h"
#include "shell/options/COptionsEditModeDlg.h"
#include "shell/options/COptionsFolderDlg.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "options/ModeOptions.h"

#include "core/CFeatureTable.h"
#include "platform/lang/LanguageBundle.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>

using namespace orquil::options;

namespace {

// Opens the folder tree page and the edit mode page in a real dialog, clicks their boxes or resets
// the page, and compares the stored values after OK. The rows share one registry key and don't
// clear it, so each writes its starting values before the dialog is created. An OK that changes
// nothing answers IDCANCEL with no update flags, while a change answers IDOK with the flag value
// expected for that page.
constexpr char16_t kFolderPageTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

class OptionsFolderEditPagesTest : public orquil::test::OptionsPageFixture {
protected:
    // Null when there is no current page or the control isn't a check box; both tests assert on
    // the box once before they rely on it.
    static QCheckBox* Box(const COptionsDlg& dlg, int id)
    {
        return dlg.GetCurrentPage() ? qobject_cast<QCheckBox*>(dlg.GetCurrentPage()->GetDlgItem(id)) : nullptr;
    }
};

// The tooltip box is disabled while easy select is off, but its value is kept, so it is still
// there when easy select comes back on.
TEST_F(OptionsFolderEditPagesTest, FolderPageStoresEachBoxAndKeepsTheDisabledTooltip)
{
    struct Row {
        const char* name;
        DWORD easySelect;
        int click; // box to click, 0 for none
        bool reset;
        bool tipEnabled;
        int expectedResult;
        // Expected values after OK. All five are compared in each row, so a click that changed a
        // neighbouring option would be noticed.
        DWORD easyAfter, tipAfter, confirmAfter, archivesAfter, overlayAfter;
    };
    // In the second row easy select goes from 1 to 0: the tooltip box is disabled, yet its stored
    // value stays 1. In the last row the reset turns on both easy select and move confirmation,
    // which started at 0.
    const Row rows[] = {
        {"unchanged", 1, 0, false, true, IDCANCEL, 1, 1, 0, 0, 1},
        {"easy select off", 1, IDC_FOLDER_EASY_SELECT, false, false, IDOK, 0, 1, 0, 0, 1},
        {"easy select on", 0, IDC_FOLDER_EASY_SELECT, false, true, IDOK, 1, 1, 0, 0, 1},
        {"archives", 1, IDC_FOLDER_ARCHIVES, false, true, IDOK, 1, 1, 0, 1, 1},
        {"tooltip", 1, IDC_FOLDER_EASY_SELECT_TIP, false, true, IDOK, 1, 0, 0, 0, 1},
        {"reset turns move confirmation on", 0, 0, true, true, IDOK, 1, 1, 1, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COptions options(kFolderPageTestKey);
        {
            // Groups save themselves when the set goes, so every row states all its values.
            auto tree = options.GetFolderTreeOptions().GetGuard().Lock();
            tree->ShowFolderTreeEasySelect = row.easySelect;
            tree->EnableFolderTreeEasySelectTooltip = 1;
            tree->FolderTreeConfirmMove = 0;
            tree->FolderTreeShowExcludedOverlay = 1;
        }
        // This box is on the folder page but its value is in the browser group, so it is set and
        // checked apart from the tree values.
        options.GetBrowserOptions().GetGuard().Lock()->ShowArchivesInTree = 0;
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_FOLDER);
        ASSERT_TRUE(dlg.Create(nullptr));
        ASSERT_NE(Box(dlg, IDC_FOLDER_EASY_SELECT), nullptr);
        if (row.click)
            Box(dlg, row.click)->click();
        // The reset is made on the page and then carried to the controls; the enabled state
        // checked next has to follow the reset value of easy select.
        if (row.reset) {
            dlg.GetCurrentPage()->ResetPage();
            dlg.GetCurrentPage()->UpdateData(FALSE);
        }
        EXPECT_EQ(Box(dlg, IDC_FOLDER_EASY_SELECT_TIP)->isEnabled(), row.tipEnabled);
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedResult == IDOK ? 0x20u : 0u);
        // The lock is declared after the options and the dialog, so it is released before they are
        // destroyed.
        auto tree = options.GetFolderTreeOptions().GetGuard().Lock();
        EXPECT_EQ(tree->ShowFolderTreeEasySelect, row.easyAfter);
        EXPECT_EQ(tree->EnableFolderTreeEasySelectTooltip, row.tipAfter);
        EXPECT_EQ(tree->FolderTreeConfirmMove, row.confirmAfter);
        EXPECT_EQ(tree->FolderTreeShowExcludedOverlay, row.overlayAfter);
        EXPECT_EQ(options.GetBrowserOptions().GetGuard().Lock()->ShowArchivesInTree, row.archivesAfter);
    }
}

TEST_F(OptionsFolderEditPagesTest, EditModePageStoresShowIconsWhenChanged)
{
    // Stops the test at once when the feature is off, rather than letting the rows fail one by one
    // further down.
    ASSERT_TRUE(IsFeatureEnabled(2));
    struct Row {
        DWORD stored;
        bool click;
        int expectedResult;
        DWORD expectedStored;
    };
    // Stored 1 with no click stays 1 and answers IDCANCEL. The other two rows click once, in both
    // directions: 1 becomes 0, and 0 becomes 1.
    const Row rows[] = {{1, false, IDCANCEL, 1}, {1, true, IDOK, 0}, {0, true, IDOK, 1}};
    for (const Row& row : rows) {
        // These rows have no name, so the trace is put together from the stored value and the
        // click.
        SCOPED_TRACE(testing::Message() << row.stored << " " << row.click);
        COptions options(kFolderPageTestKey);
        options.GetEditModeOptions().GetGuard().Lock()->ShowEditModeIcons = row.stored;
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_EDIT_MODE);
        ASSERT_TRUE(dlg.Create(nullptr));
        QCheckBox* box = Box(dlg, IDC_EDIT_MODE_ICONS);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), row.stored != 0);
        if (row.click)
            box->click();
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedResult == IDOK ? 0x20000000u : 0u);
        EXPECT_EQ(options.GetEditModeOptions().GetGuard().Lock()->ShowEditModeIcons, row.expectedStored);
    }
}

} // namespace
