// The quick search page inside the options dialog, on a real option set.
#include "shell/options/COptionsDlg.h"
#include "shell/options/COptionsQuickSearchDlg.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>

#include <optional>

using namespace orquil::options;

namespace {

// Follows one DWORD, SimpleSearch, from the registry into COptions, on to three check boxes, back
// into the browser group at OK and into the registry at SaveAll. Each row prepares the registry
// value before COptions is built, because the options take their values from there. The end result
// is read with plain registry calls, so the check does not lean on the option code under test.
constexpr char16_t kQuickSearchTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// Gives nullopt when the key or the value is missing, so a value never stored is not taken for a
// stored 0. The key is closed before the result is looked at, which releases it on both ways out.
// Data longer than four bytes does not fit the buffer and also ends as nullopt.
std::optional<DWORD> StoredSimpleSearch()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kQuickSearchTestKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0, type = 0, size = sizeof(value);
    const LONG result = RegQueryValueExW(key, u"SimpleSearch", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

TEST(OptionsQuickSearchPageTest, BoxesEditThreeBitsAndOkStoresOnlyChanges)
{
    // A plain TEST has no fixture, so the application and the bundle are set up here, before the
    // first dialog.
    orquil::test::EnsureOptionsTestApp();
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_OPTIONS_UI_LANGUAGE_BUNDLE));
    struct Row {
        std::optional<DWORD> stored; // none: never stored, the default 13
        int toggle;                  // box to click, 0 for none
        int expectedResult;
        DWORD expectedStored;
        uint32_t expectedFlags;
    };
    // 15 is 1 + 2 + 4 + 8. Clicking the box for 4 leaves the boxes for 1 and 8, so 9 is stored.
    // The default 13 is 1 + 4 + 8 and shows every box checked; SaveAll stores it even though the
    // dialog ended as IDCANCEL.
    const Row rows[] = {
        {std::nullopt, 0, IDCANCEL, 13, 0},
        {13, 0, IDCANCEL, 13, 0},
        {15, IDC_QUICK_SEARCH_BIT4, IDOK, 9, 0x40}, // 0x2 is lost once a box changes
        {15, 0, IDCANCEL, 15, 0},
        {1, IDC_QUICK_SEARCH_BIT1, IDOK, 0, 0x40}, // every box off stores 0
        {0, IDC_QUICK_SEARCH_BIT8, IDOK, 8, 0x40},
    };
    for (const Row& row : rows) {
        // 999 only marks the row without a stored value in the trace text.
        SCOPED_TRACE(testing::Message() << "stored " << row.stored.value_or(999) << " toggle " << row.toggle);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kQuickSearchTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // The pass before left a value through SaveAll, so it is deleted first; otherwise a row
        // without a stored value would not start empty.
        RegDeleteValueW(key, u"SimpleSearch");
        if (row.stored)
            RegSetValueExW(key, u"SimpleSearch", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*row.stored), 4);
        RegCloseKey(key);

        COptions options(kQuickSearchTestKey);
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_QUICK_SEARCH);
        ASSERT_TRUE(dlg.Create(nullptr));
        auto* page = dynamic_cast<COptionsQuickSearchDlg*>(dlg.GetCurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetCaption(), QStringLiteral("Quick search"));
        const DWORD shown = row.stored.value_or(13);
        for (const int id : {IDC_QUICK_SEARCH_BIT1, IDC_QUICK_SEARCH_BIT4, IDC_QUICK_SEARCH_BIT8}) {
            auto* box = qobject_cast<QCheckBox*>(page->GetDlgItem(id));
            ASSERT_NE(box, nullptr);
            const DWORD bit = id == IDC_QUICK_SEARCH_BIT1 ? 0x1 : id == IDC_QUICK_SEARCH_BIT4 ? 0x4 : 0x8;
            EXPECT_EQ(box->isChecked(), (shown & bit) != 0) << id;
            // The click comes after this box's state was checked, so the check sees the loaded
            // value.
            if (id == row.toggle)
                box->click();
        }
        // Reset all leaves this page's boxes as they are.
        page->ResetPage();
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedFlags);
        // The page writes into the frame's group; the group reaches the store when it saves.
        EXPECT_EQ(options.GetBrowserOptions().GetGuard().Lock()->SimpleSearch, row.expectedStored);
        options.SaveAll();
        EXPECT_EQ(StoredSimpleSearch(), row.expectedStored);
    }
    orquil::lang::UnloadBundle();
}

} // namespace
