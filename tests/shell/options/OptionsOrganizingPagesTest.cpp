// The categories, calendar, burn-basket, details, develop-mode and media pages inside the options
// dialog, on a real option set.
#include "shell/options/COptionsBurnBasketDlg.h"
#include "shell/options/COptionsCalendarDlg.h"
#include "shell/options/COptionsCategoriesDlg.h"
#include "shell/options/COptionsDetailsDlg.h"
#include "shell/options/COptionsDevelopModeDlg.h"
#include "shell/options/COptionsDlg.h"
#include "shell/options/COptionsMediaDlg.h"
#include "shell/options/OptionsFieldPickers.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/ModeOptions.h"
#include "options/TreeOptions.h"
#include "platform/window/PromptService.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <atomic>
#include <vector>

using namespace orquil::options;

namespace {

// Takes the organizing pages through the same path: store starting values, open the dialog at a
// page, click, press OK, then compare the result, the update flags and the stored values. The
// burn-basket test also records the identification modes handed to a sink, and the details page
// gets a scripted column picker that is removed again at the end of its scope. The registry key
// isn't cleared between rows, so the tables set the values they depend on, or read them before the
// dialog opens. The last test resets all pages and cancels, to show which two values change
// anyway.
constexpr char16_t kOrganizingPagesKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// The sink is a free function with no object behind it, so the modes it receives are kept here.
// The list lives through all rows and has to be cleared before the part of a row that is to be
// checked.
std::vector<std::int32_t> g_organizingIdModes;
void RecordOrganizingIdMode(std::int32_t mode)
{
    g_organizingIdModes.push_back(mode);
}

class OptionsOrganizingPagesTest : public orquil::test::OptionsPageFixture {
protected:
    // The default type covers check boxes, radio buttons and push buttons alike; combo boxes and
    // line edits have to be asked for by type. Null when there is no current page, no such
    // control, or a control of another type.
    template <class T = QAbstractButton> static T* Control(const COptionsDlg& dlg, int id)
    {
        return dlg.GetCurrentPage() ? qobject_cast<T*>(dlg.GetCurrentPage()->GetDlgItem(id)) : nullptr;
    }
};

// Answers the column picker as a test asks, counting its runs.
struct ScriptedOrganizingPickers {
    explicit ScriptedOrganizingPickers(int answer) : m_answer(answer) {}
    // Ignores the data manager and the parent, and changes nothing in the group, so whatever the
    // dialog reports afterwards comes from the answer alone.
    INT_PTR RunColumns(IOptionsDataManager*, LockedSharedRef<CFileListOptions> fileList, QWidget*)
    {
        ++runs;
        // Records whether the page passed a real group or an empty reference.
        sawGroup = !fileList.IsNull();
        return m_answer;
    }
    int runs = 0;
    bool sawGroup = false;

private:
    int m_answer;
};

// Installs the script for one scope. The callback keeps a bare pointer to the script, so the
// script has to be declared first and thus outlive this object, whose destructor removes the
// callback.
class ScopedOrganizingPickers {
public:
    explicit ScopedOrganizingPickers(ScriptedOrganizingPickers* script)
    {
        OptionsFieldPickers pickers;
        // Only the columns picker is filled in; the others in the set stay empty.
        pickers.columns = [script](IOptionsDataManager* dataManager, LockedSharedRef<CFileListOptions> fileList,
                                   QWidget* parent) {
            return script->RunColumns(dataManager, std::move(fileList), parent);
        };
        SetOptionsFieldPickers(std::move(pickers));
    }
    ~ScopedOrganizingPickers() { SetOptionsFieldPickers({}); }
};

// The tip box is enabled only while easy select is on. The rows reach that state from the stored
// value, by clicks and by a reset, and check that disabling the tip doesn't change its stored
// value.
TEST_F(OptionsOrganizingPagesTest, CategoriesPageTipFollowsEasySelectAndStoresWhatChanged)
{
    struct Row {
        const char* name;
        DWORD easySelect;
        std::vector<int> clicks;
        bool reset;
        bool tipEnabled;
        int expectedResult;
        // Expected values after OK, in the order in which the row's starting values are written
        // below.
        DWORD easyAfter, tipAfter, iconsAfter, assignAfter;
    };
    // Toggling easy select twice goes from 1 to 0 and back to 1, so OK finds no difference and
    // answers IDCANCEL. In the icons row both boxes flip in one OK: icons from 1 to 0 and assign
    // buttons from 0 to 1.
    const Row rows[] = {
        {"unchanged", 1, {}, false, true, IDCANCEL, 1, 1, 1, 0},
        {"easy select off disables the tip", 1, {IDC_CATEGORY_EASY_SELECT}, false, false, IDOK, 0, 1, 1, 0},
        {"easy select on enables the tip", 0, {IDC_CATEGORY_EASY_SELECT}, false, true, IDOK, 1, 1, 1, 0},
        {"toggled twice", 1, {IDC_CATEGORY_EASY_SELECT, IDC_CATEGORY_EASY_SELECT}, false, true, IDCANCEL, 1, 1, 1, 0},
        {"icons and assign buttons",
         1,
         {IDC_CATEGORY_SHOW_ICONS, IDC_CATEGORY_ASSIGN_BUTTONS},
         false,
         true,
         IDOK,
         1,
         1,
         0,
         1},
        {"reset enables the tip", 0, {}, true, true, IDOK, 1, 1, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COptions options(kOrganizingPagesKey);
        {
            auto tree = options.GetCategoryTreeOptions().GetGuard().Lock();
            // Groups save themselves when destroyed, so without these lines a row would begin with
            // what the previous one stored.
            tree->ShowCategoryTreeEasySelect = row.easySelect;
            tree->EnableCategoryTreeEasySelectTooltip = 1;
            tree->CategoryShowIcons = 1;
            tree->CategoryShowAssignButtons = 0;
        }
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_CATEGORIES);
        ASSERT_TRUE(dlg.Create(nullptr));
        ASSERT_NE(Control(dlg, IDC_CATEGORY_EASY_SELECT_TIP), nullptr);
        // Checked before the clicks, because the tip's state has to be right as soon as the page
        // opens, not just after easy select is clicked.
        EXPECT_EQ(Control(dlg, IDC_CATEGORY_EASY_SELECT_TIP)->isEnabled(), row.easySelect != 0);
        for (int id : row.clicks)
            Control(dlg, id)->click();
        if (row.reset) {
            dlg.GetCurrentPage()->ResetPage();
            dlg.GetCurrentPage()->UpdateData(FALSE);
        }
        EXPECT_EQ(Control(dlg, IDC_CATEGORY_EASY_SELECT_TIP)->isEnabled(), row.tipEnabled);
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedResult == IDOK ? 0x4u : 0u);
        auto tree = options.GetCategoryTreeOptions().GetGuard().Lock();
        EXPECT_EQ(tree->ShowCategoryTreeEasySelect, row.easyAfter);
        EXPECT_EQ(tree->EnableCategoryTreeEasySelectTooltip, row.tipAfter);
        EXPECT_EQ(tree->CategoryShowIcons, row.iconsAfter);
        EXPECT_EQ(tree->CategoryShowAssignButtons, row.assignAfter);
    }
}

// The date source is stored as a pair of numbers, a group and a tag, and shown as one of four
// radio buttons. A pair that no button has must be left alone unless the user picks a button.
TEST_F(OptionsOrganizingPagesTest, CalendarPageShowsTheStoredPairAndKeepsAnUnmatchedOne)
{
    struct Row {
        const char* name;
        DWORD group, tag;
        int checkedSource; // -1: none of 3150 to 3153
        int click;         // 0: none
        int weekIndex;     // -1: leave the list alone
        int expectedResult;
        DWORD groupAfter, tagAfter, weekAfter, filtersAfter, clockAfter;
    };
    // The rows give the pairs of the buttons in order: 2 and 18, 8 and 83, 1 and 10, 1 and 11. The
    // stored pair 5 and 7 matches none of them, so no button is checked and an untouched OK keeps
    // it; a click on the first button replaces it with 2 and 18.
    const Row rows[] = {
        {"EXIF date, untouched", 8, 83, 1, 0, -1, IDCANCEL, 8, 83, 0, 0, 0},
        {"unmatched pair kept", 5, 7, -1, 0, -1, IDCANCEL, 5, 7, 0, 0, 0},
        {"unmatched pair replaced", 5, 7, -1, IDC_CALENDAR_DATE_CATALOGUED, -1, IDOK, 2, 18, 0, 0, 0},
        {"fourth source", 8, 83, 1, IDC_CALENDAR_DATE_CATALOGUED + 3, -1, IDOK, 1, 11, 0, 0, 0},
        {"filters", 1, 10, 2, IDC_CALENDAR_USE_FILTERS, -1, IDOK, 1, 10, 0, 1, 0},
        {"24-hour clock", 2, 18, 0, IDC_CALENDAR_24_HOUR, -1, IDOK, 2, 18, 0, 0, 1},
        {"week starts on Wednesday", 8, 83, 1, 0, 3, IDOK, 8, 83, 3, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COptions options(kOrganizingPagesKey);
        {
            auto calendar = options.GetCalendarViewOptions().GetGuard().Lock();
            // Group and tag are written under one lock and before the dialog exists, so the page
            // loads a complete pair.
            calendar->CalendarGroupName = row.group;
            calendar->CalendarTagName = row.tag;
            calendar->CalendarStartOfWeek = 0;
            calendar->CalendarUseFileListFilters = 0;
            calendar->CalendarUse24HourClock = 0;
        }
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_CALENDAR);
        ASSERT_TRUE(dlg.Create(nullptr));
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(Control(dlg, IDC_CALENDAR_DATE_CATALOGUED + i), nullptr);
            // With a checkedSource of -1 the comparison is false for all four buttons, which is
            // how the unmatched pair is tested.
            EXPECT_EQ(Control(dlg, IDC_CALENDAR_DATE_CATALOGUED + i)->isChecked(), i == row.checkedSource) << i;
        }
        // The filters and the clock start at 0, which the page shows by checking the all-files and
        // 12-hour buttons.
        EXPECT_TRUE(Control(dlg, IDC_CALENDAR_ALL_FILES)->isChecked());
        EXPECT_TRUE(Control(dlg, IDC_CALENDAR_12_HOUR)->isChecked());
        if (row.click)
            Control(dlg, row.click)->click();
        if (row.weekIndex >= 0) {
            auto* week = Control<QComboBox>(dlg, IDC_CALENDAR_START_OF_WEEK);
            ASSERT_NE(week, nullptr);
            week->setCurrentIndex(row.weekIndex);
            // Qt emits activated only when the user picks an entry, not on setCurrentIndex, so the
            // signal is sent by hand after the index has been set.
            Q_EMIT week->activated(row.weekIndex);
        }
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedResult == IDOK ? 0x2u : 0u);
        auto calendar = options.GetCalendarViewOptions().GetGuard().Lock();
        EXPECT_EQ(calendar->CalendarGroupName, row.groupAfter);
        EXPECT_EQ(calendar->CalendarTagName, row.tagAfter);
        EXPECT_EQ(calendar->CalendarStartOfWeek, row.weekAfter);
        EXPECT_EQ(calendar->CalendarUseFileListFilters, row.filtersAfter);
        EXPECT_EQ(calendar->CalendarUse24HourClock, row.clockAfter);
    }
}

// A changed identification mode goes to the sink at OK, not at the click, and a change of the
// folder alone doesn't send the mode again.
TEST_F(OptionsOrganizingPagesTest, BurnBasketPageHandsANewIdentificationModeOnAtOk)
{
    // Stays set for all rows and is taken out after the loop, so that later tests don't add to the
    // list.
    CBurnBasketOptions::SetIdModeSink(&RecordOrganizingIdMode);
    struct Row {
        const char* name;
        DWORD storedMode;
        int clickMode;          // -1: none
        const char16_t* folder; // null: leave the edit alone
        int expectedResult;
        std::vector<std::int32_t> modesPassed;
        DWORD modeAfter;
    };
    // Stored 1 with a click on the button at offset 2 passes on and stores 2. The folder row gets
    // IDOK with nothing passed on. The stored 7 has no button, and an untouched OK leaves it at 7
    // without calling the sink.
    const Row rows[] = {
        {"unchanged", 1, -1, nullptr, IDCANCEL, {}, 1},
        {"both", 1, 2, nullptr, IDOK, {2}, 2},
        {"label", 2, 0, nullptr, IDOK, {0}, 0},
        {"folder only", 1, -1, u"/tmp/elsewhere", IDOK, {}, 1},
        {"stored mode no button has", 7, -1, nullptr, IDCANCEL, {}, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COptions options(kOrganizingPagesKey);
        std::u16string folderBefore;
        {
            auto basket = options.GetBurnBasketOptions().GetGuard().Lock();
            basket->VaultrineIdMode = row.storedMode;
            basket->BurnBasketShowWelcomePage = 1;
            // Read anew in each row, since the folder row stores another path that later rows can
            // load; the rows that leave the edit alone compare with this value.
            folderBefore = basket->BurnBasketTempFolder;
        }
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_BURN_BASKET);
        ASSERT_TRUE(dlg.Create(nullptr));
        g_organizingIdModes.clear(); // loading the group hands its mode on too
        if (row.clickMode >= 0)
            Control(dlg, IDC_BURN_ID_MODE + row.clickMode)->click();
        if (row.folder)
            Control<QLineEdit>(dlg, IDC_BURN_TEMP_FOLDER)->setText(QString::fromStdU16String(row.folder));
        // The click has already happened here, so an empty list shows that the page holds the new
        // mode back until OK.
        EXPECT_TRUE(g_organizingIdModes.empty());
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedResult == IDOK ? 0x80u : 0u);
        EXPECT_EQ(g_organizingIdModes, row.modesPassed);
        auto basket = options.GetBurnBasketOptions().GetGuard().Lock();
        EXPECT_EQ(basket->VaultrineIdMode, row.modeAfter);
        EXPECT_EQ(basket->BurnBasketTempFolder, row.folder ? std::u16string(row.folder) : folderBefore);
    }
    CBurnBasketOptions::SetIdModeSink(nullptr);
}

// Covers three pages with one table. All five values are compared in each row, so a page that also
// wrote an option of another page would be caught.
TEST_F(OptionsOrganizingPagesTest, DetailsDevelopAndMediaPagesStoreWhatChanged)
{
    struct Row {
        const char* name;
        int page;
        std::vector<int> clicks;
        int expectedResult;
        uint32_t expectedFlags;
        DWORD gridAfter, fullRowAfter, autoSaveAfter, ripsAfter, mediaAfter;
    };
    // The RIP row clicks a box that starts on, so its value goes from 1 to 0 while the other rows
    // with one click go from 0 to 1. In the rows that toggle twice the value is back where it
    // began, and OK answers IDCANCEL with flags of 0.
    const Row rows[] = {
        {"details untouched", IDD_OPTIONS_DETAILS, {}, IDCANCEL, 0, 0, 1, 0, 1, 0},
        {"grid", IDD_OPTIONS_DETAILS, {IDC_DETAILS_SHOW_GRID}, IDOK, 0x8, 1, 1, 0, 1, 0},
        {"full row toggled twice",
         IDD_OPTIONS_DETAILS,
         {IDC_DETAILS_FULL_ROW, IDC_DETAILS_FULL_ROW},
         IDCANCEL,
         0,
         0,
         1,
         0,
         1,
         0},
        {"auto save", IDD_OPTIONS_DEVELOP_MODE, {IDC_DEVELOP_AUTO_SAVE}, IDOK, 0x10000000, 0, 1, 1, 1, 0},
        {"RIP files", IDD_OPTIONS_DEVELOP_MODE, {IDC_DEVELOP_ALWAYS_RIPS}, IDOK, 0x10000000, 0, 1, 0, 0, 0},
        {"media player", IDD_OPTIONS_MEDIA, {IDC_MEDIA_DEFAULT_PLAYER}, IDOK, 0x80000000, 0, 1, 0, 1, 1},
        {"media toggled twice",
         IDD_OPTIONS_MEDIA,
         {IDC_MEDIA_DEFAULT_PLAYER, IDC_MEDIA_DEFAULT_PLAYER},
         IDCANCEL,
         0,
         0,
         1,
         0,
         1,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COptions options(kOrganizingPagesKey);
        {
            // Each group is locked in its own block, so no lock is still held when the dialog
            // opens.
            auto fileList = options.GetFileListOptions().GetGuard().Lock();
            fileList->ShowGrid = 0;
            fileList->FullRowSelect = 1;
        }
        {
            auto develop = options.GetDevelopModeOptions().GetGuard().Lock();
            develop->AutoSaveDevelopSettings = 0;
            develop->AlwaysGenerateRIPs = 1;
        }
        options.GetMediaOptions().GetGuard().Lock()->OpenMediaWithDefaultPlayer = 0;
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(row.page);
        ASSERT_TRUE(dlg.Create(nullptr));
        ASSERT_NE(dlg.GetCurrentPage(), nullptr);
        // Makes sure that the dialog really opened at the requested page; the control ids used
        // next belong to that page.
        ASSERT_EQ(dlg.GetCurrentPage()->GetPageID(), row.page);
        for (int id : row.clicks)
            Control(dlg, id)->click();
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedFlags);
        // Each of these checks takes the lock for its own expression only, so no two groups are
        // locked at the same time.
        EXPECT_EQ(options.GetFileListOptions().GetGuard().Lock()->ShowGrid, row.gridAfter);
        EXPECT_EQ(options.GetFileListOptions().GetGuard().Lock()->FullRowSelect, row.fullRowAfter);
        EXPECT_EQ(options.GetDevelopModeOptions().GetGuard().Lock()->AutoSaveDevelopSettings, row.autoSaveAfter);
        EXPECT_EQ(options.GetDevelopModeOptions().GetGuard().Lock()->AlwaysGenerateRIPs, row.ripsAfter);
        EXPECT_EQ(options.GetMediaOptions().GetGuard().Lock()->OpenMediaWithDefaultPlayer, row.mediaAfter);
    }
}

// The picker does its work outside the dialog's OK and Cancel, so a confirmed picker has to be
// reported even when the dialog itself is cancelled.
TEST_F(OptionsOrganizingPagesTest, ColumnPickerConfirmedRefreshesEvenWhenTheDialogIsCancelled)
{
    {
        // Runs before a picker is installed, since the columns button is expected to be disabled
        // then. The block ends this dialog and its options before the rows build their own.
        COptions options(kOrganizingPagesKey);
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_DETAILS);
        ASSERT_TRUE(dlg.Create(nullptr));
        ASSERT_NE(Control(dlg, IDC_DETAILS_COLUMNS), nullptr);
        EXPECT_FALSE(Control(dlg, IDC_DETAILS_COLUMNS)->isEnabled()) << "no picker installed";
        dlg.reject();
    }
    struct Row {
        int answer;
        int subDialogChanged;
    };
    // A picker that answers IDOK leaves GetSubDialogChanged at 1 after the cancel; one that
    // answers IDCANCEL leaves it at 0.
    for (const Row row : {Row{IDOK, 1}, Row{IDCANCEL, 0}}) {
        SCOPED_TRACE(row.answer);
        // The script comes first, then the installer that points to it, then the dialog; they are
        // destroyed in the opposite order, so the callback is removed while its script still
        // exists.
        ScriptedOrganizingPickers pickers(row.answer);
        ScopedOrganizingPickers installed(&pickers);
        COptions options(kOrganizingPagesKey);
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_DETAILS);
        ASSERT_TRUE(dlg.Create(nullptr));
        ASSERT_TRUE(Control(dlg, IDC_DETAILS_COLUMNS)->isEnabled());
        // A real click, so the test also covers the way from the button to the installed picker.
        Control(dlg, IDC_DETAILS_COLUMNS)->click();
        EXPECT_EQ(pickers.runs, 1);
        EXPECT_TRUE(pickers.sawGroup);
        dlg.reject();
        EXPECT_EQ(dlg.result(), IDCANCEL);
        EXPECT_EQ(dlg.GetSubDialogChanged(), row.subDialogChanged);
    }
}

// Reset all works on the controls, so a cancel should drop its effect. Two values are the
// exception and are stored straight away: the viewer warning goes on and the default media player
// goes off.
TEST_F(OptionsOrganizingPagesTest, ResetAllThenCancelOnlyTurnsTheViewerWarningOnAndMediaOff)
{
    COptions options(kOrganizingPagesKey);
    {
        auto tree = options.GetCategoryTreeOptions().GetGuard().Lock();
        // Starts at 0, so the box found checked after the reset can have got that state only from
        // the reset.
        tree->ShowCategoryTreeEasySelect = 0;
        tree->CategoryConfirmFileRemoval = 0;
        tree->CategoryShowAssignButtons = 1;
    }
    {
        auto calendar = options.GetCalendarViewOptions().GetGuard().Lock();
        calendar->CalendarGroupName = 2;
        calendar->CalendarTagName = 18;
        calendar->CalendarUse24HourClock = 1;
    }
    {
        auto basket = options.GetBurnBasketOptions().GetGuard().Lock();
        basket->VaultrineIdMode = 2;
        basket->BurnBasketShowWelcomePage = 0;
        basket->BurnBasketTempFolder = u"/tmp/basket";
        // Starts at 0 and is expected to be 1 at the end, although the dialog is cancelled.
        basket->ViewerWarning = 0;
    }
    options.GetFileListOptions().GetGuard().Lock()->ShowGrid = 1;
    options.GetDevelopModeOptions().GetGuard().Lock()->AutoSaveDevelopSettings = 1;
    // Starts at 1 and is expected to be 0 at the end, the second change that the cancel doesn't
    // take back.
    options.GetMediaOptions().GetGuard().Lock()->OpenMediaWithDefaultPlayer = 1;

    orquil::window::CScriptedPromptService prompts;
    // Reset all asks first, and without an IDOK the reset wouldn't take place; this answer has to
    // be queued before OnResetAll.
    prompts.QueueAnswer(IDOK);
    orquil::window::CScopedPromptService scoped(&prompts);
    COptionsDlg dlg(nullptr, &options, true);
    dlg.SetStartPage(IDD_OPTIONS_CATEGORIES);
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.OnResetAll();
    // The reset is in the controls only, apart from the two values that change at once.
    auto* page = dlg.GetCurrentPage();
    // The checked box proves that the reset reached the controls. Without that, the unchanged
    // values below would also fit a reset that did nothing.
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(page->GetDlgItem(IDC_CATEGORY_EASY_SELECT))->isChecked());
    dlg.reject();
    EXPECT_EQ(dlg.result(), IDCANCEL);

    // The locks on the three groups are held to the end of the test and released before the dialog
    // and the options, which were declared earlier.
    auto tree = options.GetCategoryTreeOptions().GetGuard().Lock();
    EXPECT_EQ(tree->ShowCategoryTreeEasySelect, 0u);
    EXPECT_EQ(tree->CategoryConfirmFileRemoval, 0u);
    EXPECT_EQ(tree->CategoryShowAssignButtons, 1u);
    auto calendar = options.GetCalendarViewOptions().GetGuard().Lock();
    EXPECT_EQ(calendar->CalendarGroupName, 2u);
    EXPECT_EQ(calendar->CalendarTagName, 18u);
    EXPECT_EQ(calendar->CalendarUse24HourClock, 1u);
    auto basket = options.GetBurnBasketOptions().GetGuard().Lock();
    EXPECT_EQ(basket->VaultrineIdMode, 2u);
    EXPECT_EQ(basket->BurnBasketShowWelcomePage, 0u);
    EXPECT_EQ(basket->BurnBasketTempFolder, u"/tmp/basket");
    EXPECT_EQ(basket->ViewerWarning, 1u);
    EXPECT_EQ(options.GetFileListOptions().GetGuard().Lock()->ShowGrid, 1u);
    EXPECT_EQ(options.GetDevelopModeOptions().GetGuard().Lock()->AutoSaveDevelopSettings, 1u);
    EXPECT_EQ(options.GetMediaOptions().GetGuard().Lock()->OpenMediaWithDefaultPlayer, 0u);
}

} // namespace
