// The catalogue page: the catalogue file put back by Reset all, the EXIF import flag, the date
// mode written without a report, and a change made in the excluded-folders dialog.
#include "shell/options/COptionsDlg.h"
#include "shell/options/COptionsNewDatabaseDlg.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/GlobalOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>

using namespace orquil::options;

namespace {

constexpr char16_t kCatalogPageTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// This pointer owns the options and the holder below is what the provider returns. Both are at
// namespace scope because the provider is a free function and cannot reach members of the fixture.
std::unique_ptr<CGlobalOptions> g_catalogPageGlobal;
LockedSharedRef<CGlobalOptions> g_catalogPageGlobalHolder;

LockedSharedRef<CGlobalOptions> CatalogPageTestGlobal()
{
    return g_catalogPageGlobalHolder;
}

// Lets tests call OnCommand directly and replaces the excluded-folders dialog by a preset result,
// so the page's reaction can be checked without opening a second dialog.
class CCatalogPageWithExclusions : public COptionsNewDatabaseDlg {
public:
    using COptionsNewDatabaseDlg::COptionsNewDatabaseDlg;
    using COptionsNewDatabaseDlg::OnCommand;
    bool exclusionChange = false;

protected:
    bool RunExclusionDialog() override { return exclusionChange; }
};

class OptionsCatalogPageTest : public orquil::test::OptionsPageFixture {
protected:
    void SetUp() override
    {
        OptionsPageFixture::SetUp();
        g_catalogPageGlobal = std::make_unique<CGlobalOptions>(std::u16string(kCatalogPageTestKey));
        // The holder is filled before the provider is installed, so a page that asks for the
        // global options finds them.
        g_catalogPageGlobalHolder.Reset(g_catalogPageGlobal.get());
        COptionsNewDatabaseDlg::SetGlobalOptionsProvider(&CatalogPageTestGlobal);
    }
    void TearDown() override
    {
        // Undone in reverse: first no page can ask for the options any more, then the holder lets
        // go, and only then is the object freed.
        COptionsNewDatabaseDlg::SetGlobalOptionsProvider(nullptr);
        g_catalogPageGlobalHolder.Release();
        g_catalogPageGlobal.reset();
        OptionsPageFixture::TearDown();
    }
    static QCheckBox* Box(const orquil::ui::CDialog& page, int id)
    {
        return qobject_cast<QCheckBox*>(page.GetDlgItem(id));
    }
};

// The stored file changes only after Reset all followed by OK. The message appears only when the
// default differs from the stored path, and that comparison respects case.
TEST_F(OptionsCatalogPageTest, ResetAllPutsBackTheDefaultCatalogueAndSaysSo)
{
    const std::u16string defaultPath = COptionsNewDatabaseDlg::DefaultCatalogPath().toStdU16String();
    ASSERT_FALSE(defaultPath.empty());
    std::u16string caseOnly = defaultPath;
    // Replaces the last "Default" in the path by seven letters that differ in case only. The path
    // must contain that word: without it rfind returns npos and replace throws.
    caseOnly.replace(caseOnly.rfind(u"Default"), 7, u"DEFAULT");
    struct Row {
        const char* name;
        std::u16string stored;
        bool reset;
        bool message;
        std::u16string after;
    } const rows[] = {
        {"OK alone never switches", u"/data/other.dbin", false, false, u"/data/other.dbin"},
        {"reset all switches to the default", u"/data/other.dbin", true, true, defaultPath},
        {"a path differing in case only is another catalogue", caseOnly, true, true, defaultPath},
        {"already the default", defaultPath, true, false, defaultPath},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_catalogPageGlobal->DBFile = row.stored;
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scoped(&prompts);
        COptions options(kCatalogPageTestKey);
        // Uses the complete options dialog and not the page alone, because Reset all is a command
        // of the dialog.
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_DATABASE);
        ASSERT_TRUE(dlg.Create(nullptr));
        auto* page = dynamic_cast<COptionsNewDatabaseDlg*>(dlg.GetCurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetShownCatalogPath().toStdU16String(), row.stored);
        if (row.reset)
            dlg.OnResetAll();
        dlg.accept(); // the unscripted prompts answer each box's default button
        EXPECT_EQ(g_catalogPageGlobal->DBFile, row.after);
        const auto questions = prompts.Questions();
        // Gives 0 questions for the first row, 2 for the two that switch, and 1 when the default
        // is already stored.
        const std::size_t expectedQuestions = (row.reset ? 1u : 0u) + (row.message ? 1u : 0u); // Reset all confirms
        ASSERT_EQ(questions.size(), expectedQuestions);
        if (row.message) {
            // The confirmation of Reset all comes first, so the notice about the switched
            // catalogue is the last entry.
            EXPECT_EQ(questions.back().text, orquil::lang::LoadString(IDS_DATABASE_SWITCHED));
            EXPECT_EQ(questions.back().caption, orquil::lang::LoadString(IDS_DATABASE_SWITCHED_CAPTION));
        }
    }
}

// Turning the import off and turning it on report different flags, and a change of excluded
// folders reports the same flag as turning it off. A date mode change is stored, yet IsChanged
// stays false and no flag is set.
TEST_F(OptionsCatalogPageTest, ExifImportFlagsDateModeAndExclusionChanges)
{
    struct Row {
        const char* name;
        DWORD importExif, dateMode;
        int click;            // box to click, 0 for none
        bool exclusionChange; // the excluded-folders dialog reports a change
        bool changed;
        uint32_t flags;
        DWORD importAfter, dateModeAfter;
    } const rows[] = {
        {"nothing", 1, 1, 0, false, false, 0, 1, 1},
        {"import turned off", 1, 1, IDC_DATABASE_IMPORT_EXIF, false, true, 0x200, 0, 1},
        {"import turned on", 0, 1, IDC_DATABASE_IMPORT_EXIF, false, true, 0x100000, 1, 1},
        {"date mode alone is stored unreported", 1, 3, IDC_DATABASE_DATE_MODE, false, false, 0, 1, 0},
        {"date mode on keeps choice 0", 1, 0, IDC_DATABASE_DATE_MODE, false, false, 0, 1, 1},
        {"excluded folders changed", 1, 1, 0, true, true, 0x200, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COptions options(kCatalogPageTestKey);
        {
            auto list = options.GetFileListOptions().GetGuard().Lock();
            list->ImportExifMetadata = row.importExif;
            // 0 means off. Clearing the box turns a stored 3 into 0, and checking it from 0 stores
            // 1.
            list->DBDateMode = row.dateMode;
        }
        CCatalogPageWithExclusions page(&options, nullptr);
        page.exclusionChange = row.exclusionChange;
        ASSERT_TRUE(page.Create(nullptr));
        if (row.click)
            Box(page, row.click)->click();
        // Sends the button's command directly; the page then gets the preset result from
        // RunExclusionDialog.
        if (row.exclusionChange)
            page.OnCommand(IDC_DATABASE_EXCLUDED_FOLDERS, 0);
        // The state of the controls is collected first, as in MFC's data exchange, and ApplyPage
        // then stores it. In the other order the click made above would be missed.
        page.UpdateData(TRUE);
        page.ApplyPage();
        EXPECT_EQ(page.IsChanged(), row.changed);
        uint32_t flags = 0;
        // Flags are asked for only after a change, so the unchanged rows compare the initial 0.
        if (page.IsChanged())
            page.AddUpdateFlags(&flags);
        EXPECT_EQ(flags, row.flags);
        auto list = options.GetFileListOptions().GetGuard().Lock();
        EXPECT_EQ(list->ImportExifMetadata, row.importAfter);
        EXPECT_EQ(list->DBDateMode, row.dateModeAfter);
    }
}

// The interval is enabled at first and one click on the reminder disables it, so the reminder is
// on by default. ResetPage must bring back the enabled state along with the value.
TEST_F(OptionsCatalogPageTest, BackupIntervalFollowsTheReminder)
{
    COptions options(kCatalogPageTestKey);
    CCatalogPageWithExclusions page(&options, nullptr);
    ASSERT_TRUE(page.Create(nullptr));
    EXPECT_TRUE(page.GetDlgItem(IDC_DATABASE_BACKUP_INTERVAL)->isEnabled());
    Box(page, IDC_DATABASE_BACKUP_REMINDER)->click();
    EXPECT_FALSE(page.GetDlgItem(IDC_DATABASE_BACKUP_INTERVAL)->isEnabled());
    EXPECT_FALSE(page.GetDlgItem(IDC_DATABASE_BACKUP_INTERVAL_LABEL)->isEnabled());
    page.ResetPage();
    EXPECT_TRUE(page.GetDlgItem(IDC_DATABASE_BACKUP_INTERVAL)->isEnabled());
}

} // namespace
