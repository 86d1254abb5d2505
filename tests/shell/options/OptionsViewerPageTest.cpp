// The viewer page inside the options dialog: its boxes and the three choices, including stored
// values that no button offers.
#include "shell/options/COptionsDlg.h"
#include "shell/options/COptionsNewViewerDlg.h"
#include "options/COptions.h"
#include "options/ModeOptions.h"
#include "options/ViewerOptions.h"

#include "platform/lang/LanguageBundle.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

using namespace orquil::options;

namespace {

// Checks how stored numbers map to the page's buttons and back. A row stores its values, opens the
// dialog without naming a start page, compares the buttons, optionally clicks one or resets the
// page, then accepts and reads the options again. The values come from two groups: the resample
// level belongs to the display options, the others to the viewer options.
constexpr char16_t kViewerPageTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

class OptionsViewerPageTest : public orquil::test::OptionsPageFixture {
protected:
    // An item that is missing or is not a button counts as unchecked. The rows that expect true
    // are the ones that prove a button exists.
    static bool IsChecked(const COptionsDlg& dlg, int id)
    {
        const auto* button = qobject_cast<const QAbstractButton*>(dlg.GetCurrentPage()->GetDlgItem(id));
        return button && button->isChecked();
    }
};

TEST_F(OptionsViewerPageTest, StoredChoicesShowAndApplyAsTheyShould)
{
    struct Row {
        const char* name;
        DWORD resample, startup, drop;
        int click; // button to click, 0 for none
        bool reset;
        bool shownResample, shownStart0, shownStart1, shownDrop1, shownDrop2;
        int expectedResult;
        DWORD resampleAfter, startupAfter, dropAfter, alwaysOnTopAfter;
    };
    // Values without a button are treated in two ways. Drop mode 0 checks neither drop button and
    // is kept on accept. Resample level 2 shows as an unchecked box, because only 1 shows as
    // checked, and accepting writes 0, so that row ends with IDOK although nothing was clicked.
    const Row rows[] = {
        {"plain", 1, 0, 1, 0, false, true, true, false, true, false, IDCANCEL, 1, 0, 1, 0},
        {"drop mode 0 shows none and stays", 1, 1, 0, 0, false, true, false, true, false, false, IDCANCEL, 1, 1, 0, 0},
        {"resample 2 shows unchecked and becomes 0", 2, 0, 1, 0, false, false, true, false, true, false, IDOK, 0, 0, 1,
         0},
        {"drop choice", 1, 0, 0, IDC_VIEWER_DROP_SECOND, false, true, true, false, false, false, IDOK, 1, 0, 2, 0},
        {"a box", 1, 0, 1, 3170, false, true, true, false, true, false, IDOK, 1, 0, 1, 1},
        {"reset", 0, 0, 1, 0, true, false, true, false, true, false, IDOK, 1, 1, 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COptions options(kViewerPageTestKey);
        {
            auto viewer = options.GetViewerOptions().GetGuard().Lock();
            viewer->ViewerStartupMode = row.startup;
            viewer->ViewerDropTargetMode = row.drop;
            // Starts from 0 in each row, so the 1 expected by the row that clicks a box comes from
            // that click.
            viewer->ViewerAlwaysOnTop = 0;
        }
        options.GetDisplayOptions().GetGuard().Lock()->ViewingResampleLevel = row.resample;
        COptionsDlg dlg(nullptr, &options, false); // a viewer opens it: the viewer page comes first
        ASSERT_TRUE(dlg.Create(nullptr));
        ASSERT_NE(dlg.GetCurrentPage(), nullptr);
        // No SetStartPage call precedes this, so the check also covers the choice of the first
        // page.
        ASSERT_EQ(dlg.GetCurrentPage()->GetPageID(), IDD_OPTIONS_VIEWER);
        EXPECT_EQ(IsChecked(dlg, IDC_VIEWER_RESAMPLE), row.shownResample);
        EXPECT_EQ(IsChecked(dlg, IDC_VIEWER_START_FIRST), row.shownStart0);
        EXPECT_EQ(IsChecked(dlg, IDC_VIEWER_START_SECOND), row.shownStart1);
        EXPECT_EQ(IsChecked(dlg, IDC_VIEWER_DROP_FIRST), row.shownDrop1);
        EXPECT_EQ(IsChecked(dlg, IDC_VIEWER_DROP_SECOND), row.shownDrop2);
        // The click follows the checks above, which must see the state as it was loaded.
        if (row.click)
            qobject_cast<QAbstractButton*>(dlg.GetCurrentPage()->GetDlgItem(row.click))->click();
        if (row.reset) {
            dlg.GetCurrentPage()->ResetPage();
            // Without this call the buttons would not yet show the values set by ResetPage. The
            // checks below then expect level 1, the second start choice and the second drop
            // choice, the same values the row expects in the options after accept.
            dlg.GetCurrentPage()->UpdateData(FALSE);
            EXPECT_TRUE(IsChecked(dlg, IDC_VIEWER_RESAMPLE));
            EXPECT_FALSE(IsChecked(dlg, IDC_VIEWER_START_FIRST));
            EXPECT_TRUE(IsChecked(dlg, IDC_VIEWER_START_SECOND));
            EXPECT_FALSE(IsChecked(dlg, IDC_VIEWER_DROP_FIRST));
            EXPECT_TRUE(IsChecked(dlg, IDC_VIEWER_DROP_SECOND));
        }
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        // This page reports its own flag, and reports none when accepting changed nothing.
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedResult == IDOK ? 0x8000u : 0u);
        EXPECT_EQ(options.GetDisplayOptions().GetGuard().Lock()->ViewingResampleLevel, row.resampleAfter);
        auto viewer = options.GetViewerOptions().GetGuard().Lock();
        EXPECT_EQ(viewer->ViewerStartupMode, row.startupAfter);
        EXPECT_EQ(viewer->ViewerDropTargetMode, row.dropAfter);
        EXPECT_EQ(viewer->ViewerAlwaysOnTop, row.alwaysOnTopAfter);
    }
}

} // namespace
