// The file list page inside the options dialog: embedded and high-quality thumbnails, the data
// manager, the info-tip field picker and the filter dialog, which store at once.
#include "shell/options/CFiltersDlg.h"
#include "shell/options/COptionsNewFilelistDlg.h"
#include "shell/options/OptionsFieldPickers.h"
#include "options/BrowserOptions.h"
#include "options/FileListOptions.h"
#include "options/GeneralOptions.h"
#include "options/ThumbnailOptions.h"
#include "filemodel/data/CDataManager.h"
#include "platform/window/PromptService.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestSupport.h"

#include "tests/shell/options/OptionsMainPagesTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <string>
#include <vector>

using namespace orquil::options;

namespace {

// Drives the file list page of a real options dialog through its controls, then compares the
// stored options, the dialog's result and its update flags with table rows. Two doubles take part:
// one records the high-quality values that reach the data manager, the other answers the info-tip
// field picker and keeps the arguments it was called with. Each row empties the program key before
// it builds its options, because groups save themselves when destroyed and would carry one row's
// values into the next. The picker and the filter dialog write to the options at once, so their
// changes are checked after a cancel.
struct FileListTestDataManager : IOptionsDataManager {
    void SetGenerateHighQualityThumbs(int on) override { calls.push_back(on); }
    std::vector<int> calls;
};

// Install hands out a callback that holds this object's address, so the object has to stay in
// place for as long as the callback can still be called.
struct FileListTestPicker {
    INT_PTR Run(int mode, void* host, LockedSharedRef<CFileListOptions> fileList, QWidget* parent)
    {
        seenHost = host;
        seenGroup = fileList;
        seenParent = parent;
        seenMode = mode;
        ++runs;
        // A cancelled run or an empty reference leaves the group alone, so a ShowTipThumbs of 0
        // afterwards proves that the picker was confirmed.
        if (answer == IDOK && fileList)
            fileList.GetGuard().Lock()->ShowTipThumbs = 0; // what a picker stores
        return answer;
    }
    void Install()
    {
        OptionsFieldPickers pickers;
        pickers.tiles = [this](int mode, void* host, LockedSharedRef<CFileListOptions> fileList, QWidget* parent) {
            return Run(mode, host, std::move(fileList), parent);
        };
        SetOptionsFieldPickers(std::move(pickers));
    }
    INT_PTR answer = IDOK;
    int runs = 0;
    // Starts as a non-null value, so a later check for null proves that Run really received a null
    // host.
    void* seenHost = reinterpret_cast<void*>(1);
    // Still refers to the group after Run has returned, so a test whose picker outlives its
    // options has to release it first.
    LockedSharedRef<CFileListOptions> seenGroup;
    QWidget* seenParent = nullptr;
    int seenMode = -1;
};

class OptionsFileListPageTest : public orquil::test::OptionsMainPagesFixture {
protected:
    // Differs from the fixture's OpenAt in handing over the recording data manager, which is set
    // before Create along with the start page. Returns null when Create fails; the callers assert
    // on that before they touch the page.
    std::unique_ptr<COptionsDlg> Open(COptions& options)
    {
        auto dlg = std::make_unique<COptionsDlg>(nullptr, &options, true);
        dlg->SetDataManager(&dataManager);
        dlg->SetStartPage(IDD_OPTIONS_FILE_LIST);
        if (!dlg->Create(nullptr))
            return nullptr;
        return dlg;
    }
    // Null when there is no current page or when it is of another type, so a non-null answer also
    // proves that the dialog opened at the file list page.
    static COptionsNewFilelistDlg* Page(COptionsDlg& dlg)
    {
        return dynamic_cast<COptionsNewFilelistDlg*>(dlg.GetCurrentPage());
    }
    FileListTestDataManager dataManager;
};

// The high-quality box is enabled only while embedded thumbnails are on, but disabling it doesn't
// clear it. The rows check the controls before OK and the option groups after it.
TEST_F(OptionsFileListPageTest, HighQualityFollowsEmbeddedThumbnailsAndReachesTheDataManager)
{
    struct Row {
        const char* name;
        std::vector<int> clicks;
        // Expected update flags; 0 also stands for an OK that answers IDCANCEL because nothing
        // changed.
        uint32_t flags;
        DWORD embedded, highQuality;
        std::vector<int> managerCalls;
    };
    // In the second row the embedded box goes off: high quality is disabled but stays checked, so
    // 0 and 1 are stored and the manager gets no call. In the third row high quality itself goes
    // off, and the manager gets one call with 0.
    const Row rows[] = {
        {"no change", {}, 0, 1, 1, {}},
        {"embedded off keeps high quality", {IDC_FILE_LIST_EMBEDDED}, 0x1000 | 0x80000, 0, 1, {}},
        {"high quality alone", {IDC_FILE_LIST_HIGH_QUALITY}, 0x1000, 1, 0, {0}},
        {"a box of another group", {IDC_FILE_LIST_HOT_TRACKING}, 0x1000, 1, 1, {}},
        {"highlight style", {IDC_FILE_LIST_HIGHLIGHT_FIRST}, 0x1000, 1, 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearProgramKey();
        // The manager belongs to the fixture and lives through all rows; without this the 0
        // recorded by the third row would show up in the rows after it.
        dataManager.calls.clear();
        COptions options(orquil::test::kMainPagesTestKey);
        auto dlg = Open(options);
        ASSERT_TRUE(dlg && Page(*dlg));
        COptionsNewFilelistDlg* page = Page(*dlg);
        EXPECT_TRUE(page->GetDlgItem(IDC_FILE_LIST_HIGH_QUALITY)->isEnabled());
        // The button at offset 2 matches the HighlightStyle of 2 expected below; a click on the
        // first button stores 0.
        EXPECT_TRUE(Checked(page, IDC_FILE_LIST_HIGHLIGHT_FIRST + 2));
        for (const int id : row.clicks)
            Click(page, id);
        EXPECT_EQ(page->GetDlgItem(IDC_FILE_LIST_HIGH_QUALITY)->isEnabled(), row.embedded != 0);
        EXPECT_TRUE(Checked(page, IDC_FILE_LIST_HIGH_QUALITY) == (row.highQuality != 0));
        dlg->accept();
        EXPECT_EQ(dlg->result(), row.flags ? IDOK : IDCANCEL);
        EXPECT_EQ(dlg->GetUpdateFlags(), row.flags);
        // Compared after OK, so this checks which values arrived, not whether they came at the
        // click or at OK.
        EXPECT_EQ(dataManager.calls, row.managerCalls);
        // Declared after the options and the dialog, the lock is released before either is
        // destroyed.
        auto list = options.GetFileListOptions().GetGuard().Lock();
        EXPECT_EQ(list->UseEmbeddedThumbnails, row.embedded);
        EXPECT_EQ(list->GenerateHighQualityThumb, row.highQuality);
        EXPECT_EQ(list->HighlightStyle, row.clicks == std::vector<int>{IDC_FILE_LIST_HIGHLIGHT_FIRST} ? 0u : 2u);
        EXPECT_EQ(options.GetBrowserOptions().GetGuard().Lock()->HotTracking,
                  row.clicks == std::vector<int>{IDC_FILE_LIST_HOT_TRACKING} ? 0u : 1u);
    }
}

// A picker is installed in all rows, so here the button's state depends on the text-tips box
// alone, whether a click or Reset all changed it.
TEST_F(OptionsFileListPageTest, TipFieldsButtonFollowsTextTipsThroughResetAll)
{
    struct Row {
        const char* name;
        bool textTipsFirst;
        bool reset;
        bool enabled;
    };
    const Row rows[] = {
        {"text tips on", true, false, true},
        {"text tips on, then Reset all turns them off", true, true, false},
        {"Reset all on the untouched page", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearProgramKey();
        FileListTestPicker picker;
        picker.Install();
        COptions options(orquil::test::kMainPagesTestKey);
        auto dlg = Open(options);
        ASSERT_TRUE(dlg && Page(*dlg));
        COptionsNewFilelistDlg* page = Page(*dlg);
        if (row.textTipsFirst)
            Click(page, IDC_FILE_LIST_TEXT_TIPS);
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scoped(&prompts);
        if (row.reset)
            dlg->OnResetAll(); // the unscripted prompt answers OK
        EXPECT_EQ(Checked(page, IDC_FILE_LIST_TEXT_TIPS), row.enabled);
        EXPECT_EQ(page->GetDlgItem(IDC_FILE_LIST_TIP_FIELDS)->isEnabled(), row.enabled);
        dlg->reject();
    }
}

TEST_F(OptionsFileListPageTest, HighQualityReachesTheOpeningFramesDataManager)
{
    // The viewer opens the dialog with nothing but itself as host: the pages still reach the
    // frame's data manager, as they do from the browser.
    orquil::test::ScopedTempDir dir;
    // Declared before the frame that points to it and after the directory it is given, so the
    // frame goes first, then the manager, then the directory.
    CDataManager manager((dir.path() / "Catalog").u16string(), u"ORQVTAG", 0);
    orquil::test::FakeBrowserFrame frame;
    frame.SetDataManager(&manager);
    struct Row {
        const char* name;
        int clicks;
        bool flag;
    };
    // One click takes the box from on to off, and OK clears the manager's flag. Two clicks bring
    // it back to the stored value, and the flag keeps the 1 set at the start of the row.
    const Row rows[] = {{"turned off", 1, false}, {"turned off and on again: no change", 2, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearProgramKey();
        // The manager outlives the rows, so the flag is turned on again; otherwise the second row
        // would begin with the 0 left by the first.
        manager.SetScanDisplayFlag(1);
        COptions options(orquil::test::kMainPagesTestKey);
        // SetDataManager isn't called on this dialog, so the manager has to be found through the
        // frame passed as host.
        COptionsDlg dlg(static_cast<IBrowser*>(&frame), &options, false);
        dlg.SetStartPage(IDD_OPTIONS_FILE_LIST);
        ASSERT_TRUE(dlg.Create(nullptr));
        COptionsNewFilelistDlg* page = Page(dlg);
        ASSERT_NE(page, nullptr);
        for (int i = 0; i < row.clicks; ++i)
            Click(page, IDC_FILE_LIST_HIGH_QUALITY);
        dlg.accept();
        EXPECT_EQ(manager.GetScanDisplayFlag(), row.flag);
    }
}

// The two sub-dialogs report through separate values: the filters through GetFiltersChanged, the
// picker through GetSubDialogChanged. Both are read after the options dialog has been cancelled.
TEST_F(OptionsFileListPageTest, FiltersAndPickerStoreAtOnceAndSurviveCancel)
{
    struct Row {
        const char* name;
        bool factory;
        INT_PTR pickerAnswer;
        bool filtersChanged;
    };
    const Row rows[] = {
        {"no picker in the program", false, IDOK, true},
        {"picker OK", true, IDOK, true},
        {"picker cancelled, filters unchanged", true, IDCANCEL, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearProgramKey();
        // Declared before the options, the picker is destroyed after them, which is why the group
        // it has seen is released by hand below.
        FileListTestPicker picker;
        picker.answer = row.pickerAnswer;
        if (row.factory)
            picker.Install();
        else
            SetOptionsFieldPickers({});
        COptions options(orquil::test::kMainPagesTestKey);
        auto dlg = Open(options);
        ASSERT_TRUE(dlg && Page(*dlg));
        COptionsNewFilelistDlg* page = Page(*dlg);
        QWidget* fields = page->GetDlgItem(IDC_FILE_LIST_TIP_FIELDS);
        EXPECT_FALSE(fields->isEnabled()); // until text info tips are on
        Click(page, IDC_FILE_LIST_TEXT_TIPS);
        EXPECT_EQ(fields->isEnabled(), row.factory);
        // Called directly, not through a click, so that the row without a picker gets here
        // although its button is disabled; there the run count has to stay 0.
        page->OnTipFields();
        EXPECT_EQ(picker.runs, row.factory ? 1 : 0);
        if (row.factory) {
            EXPECT_EQ(picker.seenHost, nullptr); // the dialog's host
            EXPECT_TRUE(picker.seenGroup == options.GetFileListOptions());
            picker.seenGroup.Release(); // before the options it came from go
            EXPECT_EQ(picker.seenParent, nullptr);
            EXPECT_EQ(picker.seenMode, kTilesPickerInfoTipMode);
        }
        // The filter dialog runs modally: answer it from inside its loop.
        QTimer::singleShot(0, [&] {
            // The timer is set before OnFilters blocks, so this runs inside the modal loop, when
            // the filter dialog is the active modal widget.
            auto* filters = dynamic_cast<CFiltersDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(filters, nullptr);
            if (row.filtersChanged)
                qobject_cast<QAbstractButton*>(filters->GetDlgItem(IDC_FILTERS_HIDDEN))->click();
            qobject_cast<QAbstractButton*>(filters->GetDlgItem(IDOK))->click();
        });
        // Returns once the lambda above has pressed OK in the filter dialog, so its captured
        // locals are still alive when it uses them.
        page->OnFilters();
        dlg->reject();
        EXPECT_EQ(dlg->result(), IDCANCEL);
        EXPECT_EQ(dlg->GetFiltersChanged(), row.filtersChanged ? 1 : 0);
        // With a confirmed picker this is 1; it is 0 both when no picker is installed and when the
        // picker answers IDCANCEL.
        EXPECT_EQ(dlg->GetSubDialogChanged(), row.factory && row.pickerAnswer == IDOK ? 1 : 0);
        auto list = options.GetFileListOptions().GetGuard().Lock();
        EXPECT_EQ(list->ShowHiddenFiles, row.filtersChanged ? 1u : 0u);
        EXPECT_EQ(list->ShowTipThumbs, row.factory && row.pickerAnswer == IDOK ? 0u : 1u);
        EXPECT_EQ(list->ShowTextInfoTips, 0u); // the page itself was cancelled
    }
}

} // namespace
