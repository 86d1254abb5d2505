// The catalogue scan wizard over scripted scan jobs: the folders it starts from, the folder list's
// edits, the scan of several folders in turn with the count of scanned files, the options it keeps,
// and how Finish, hiding and Cancel end a run.
#include "MaintenanceTestSupport.h"

#include "maintenance/CScanWizard.h"
#include "plugins/PlugInManager.h"
#include "tests/support/FakeBrowserFrame.h"
#include "core/ui/DialogTemplates.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/browse/BrowseJobPosting.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/ScannerOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/WindowShot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

using namespace orquil::maintenance;

/// Runs posted messages until the condition holds; the limit only ends a hung test.
bool PumpUntil(const std::function<bool()>& done)
{
    // The 30 seconds are far above what a run needs. Reaching them makes the function return
    // false, which the callers turn into a failed ASSERT_TRUE instead of a test that hangs.
    QDeadlineTimer limit(30000);
    // The condition is tested before the deadline, so a run that completes in the last batch of
    // events still counts as done even if the limit has passed by then.
    while (!done()) {
        if (limit.hasExpired())
            return false;
        // Handles pending events for at most 10 ms and then returns, so the condition is looked at
        // again between batches even while new messages keep arriving.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

/// One scripted job: files reported, then the end messages it posts (in order).
struct Job {
    int files = 0;
    // The order matters: the first end message closes the folder, and a second one for the same
    // folder reaches the page later, when another folder may already be scanning.
    std::vector<UINT> ends;
};

// Keeps the three folders, the options, the job script and the counters that the scripted services
// write to. The service lambdas capture this object, so a wizard has to be destroyed before the
// fixture; the tests hold theirs in a local unique_ptr, which goes first.
class ScanWizardTest : public MaintenanceFixture {
protected:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        ASSERT_TRUE(root.isValid());
        for (const char* name : {"one", "two", "three"}) {
            ASSERT_TRUE(QDir(root.path()).mkpath(name));
            // The position in this list is the index MakeWizard takes: 0 is "one", 1 is "two", 2
            // is "three".
            folders.push_back(Pidl(name));
        }
        options = std::make_unique<COptions>(u"Software\\Orquil Tests\\Scan");
        // The previous service is kept because the scripted one is a member of the fixture.
        // TearDown must put the old one back before that member dies, or the global would point at
        // a destroyed object.
        previousPrompts = orquil::window::SetPromptService(&prompts);
    }
    void TearDown() override
    {
        orquil::window::SetPromptService(previousPrompts);
        options.reset();
        MaintenanceFixture::TearDown();
    }

    UniquePidl Pidl(const char* name) const
    {
        return PathToPidl((root.path() + u'/' + QString::fromUtf8(name)).toStdU16String(), nullptr);
    }
    std::u16string Path(const char* name) const { return (root.path() + u'/' + QString::fromUtf8(name)).toStdU16String(); }

    /// Services whose scans follow the script, one job per started folder.
    ScanWizardServices Services()
    {
        ScanWizardServices services;
        services.options = options.get();
        // Called once per folder. It notes the folder and the file count at that moment, takes the
        // next job off the script and posts that job's messages to the page's window. Nothing is
        // sent directly, so the page sees the messages only after this call has returned and
        // events are pumped.
        services.startFolderScan = [this](const ScanFolder& folder, const ScanSettings&,
                                          const orquil::browse::CScanParam& scan, HWND notify) {
            started.push_back(PidlPath(folder.item.get()));
            // Read while the folder is being started, so the value is the sum over the folders
            // before it. Tests that leave `wizard` null get -1 here.
            countAtStart.push_back(wizard ? wizard->ProgressPage()->GetFileCount() : -1);
            lastScan = scan;
            if (jobs.empty())
                return true; // a scan that is still running
            // Copied, not referenced, because the erase on the next line destroys the front
            // element while its counts are still needed.
            const Job job = jobs.front();
            jobs.erase(jobs.begin());
            // Each reported file is one posted message that owns an empty entry pointer. The files
            // go into the queue ahead of the end messages, so a folder's count is complete when
            // its end arrives.
            for (int i = 0; i < job.files; ++i)
                orquil::window::PostOwnedMessage(notify, orquil::browse::WM_BROWSE_ENTRY_OBJECT_UPDATED, 0,
                                                 std::make_unique<DirEntryRefCountPtr>());
            for (UINT end : job.ends)
                PostMessageW(notify, end, 0, 0);
            return true;
        };
        services.cancelAllJobs = [this] { ++cancels; };
        // The attempt is counted even when it is refused, so a test can tell "asked and refused"
        // (1 begun, 0 ended) from "never asked".
        services.beginSession = [this] {
            ++sessionsBegun;
            return sessionAllowed;
        };
        services.endSession = [this] { ++sessionsEnded; };
        // Feature 3 is the one behind the develop previews box and follows the switch; any other
        // number is reported as enabled.
        services.featureEnabled = [this](int feature) { return feature != 3 || developFeature; };
        services.notifyCategoriesRefresh = [this](int value) { refreshes.push_back(value); };
        // The two flags are sub-folders and rescan in reverse: 0, 1 here gives rescan 0 and
        // includeSubfolders 1. The scanner options' AddFolder takes them the other way round, so
        // the same 0, 1 there means includeSubfolders 0 and rescan 1.
        services.addFolders = [this](CScanPage2& page) { page.AddFolder(Pidl(pickedName), 0, 1); };
        return services;
    }

    // Builds a wizard over the folders with the given indices, in that order and with sub-folders
    // on. The scan starts only when a test presses Next.
    std::unique_ptr<CScanWizard> MakeWizard(const std::vector<int>& folderIndices)
    {
        auto settings = std::make_unique<ScanSettings>();
        for (int i : folderIndices) {
            auto folder = std::make_unique<ScanFolder>();
            // Each ScanFolder owns its item, so it gets a duplicate; the fixture's own list stays
            // whole and can serve several wizards in one test.
            folder->item = DuplicatePidl(folders[static_cast<std::size_t>(i)].get());
            folder->includeSubfolders = 1;
            settings->scanFolders.push_back(std::move(folder));
        }
        return std::make_unique<CScanWizard>(std::move(settings), Services(), nullptr);
    }

    QTemporaryDir root;
    std::vector<UniquePidl> folders;
    std::unique_ptr<COptions> options;
    orquil::window::CScriptedPromptService prompts;
    orquil::window::IPromptService* previousPrompts = nullptr;
    // Consumed from the front, one per started folder. Once it is empty a started folder posts
    // nothing and so stays running, which is how the tests hold a scan open.
    std::vector<Job> jobs;
    std::vector<std::u16string> started;
    // The page's file count at each start, parallel to `started`.
    std::vector<int> countAtStart;
    orquil::browse::CScanParam lastScan;
    int cancels = 0;
    int sessionsBegun = 0;
    int sessionsEnded = 0;
    // Answer of beginSession. It is read at the time of the call, so it may be changed up to the
    // press of Next.
    bool sessionAllowed = true;
    bool developFeature = true;
    std::vector<int> refreshes;
    // The folder the Add button "picks". It starts as "two", which a wizard over folders 0 and 1
    // already lists.
    const char* pickedName = "two";
    // Does not own the wizard. A test sets it after MakeWizard when it wants countAtStart to hold
    // real counts.
    CScanWizard* wizard = nullptr;
};

TEST_F(ScanWizardTest, ThumbnailBoxFollowsTheAspect)
{
    struct Case {
        int width;
        int aspect;
        LONG cx;
        LONG cy;
    };
    // The aspect is in thousandths. Up to 1000 the width stays and the height shrinks: 130 * 750 /
    // 1000 = 97.5, cut to 97. Above 1000 the height stays and the width shrinks by the excess, not
    // by division: 130 * (2000 - 1250) / 1000 gives 97, and 160 * 500 / 1000 gives 80.
    const Case cases[] = {{130, 1250, 97, 130}, {130, 750, 130, 97}, {130, 1000, 130, 130}, {160, 1500, 80, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        const SIZE box = ScanThumbnailBox(c.width, c.aspect);
        EXPECT_EQ(box.cx, c.cx);
        EXPECT_EQ(box.cy, c.cy);
    }
    // The scan is asked for the box of the thumbnail options.
    {
        // The inner block ends the guard's life before BuildScanParam reads the same option group.
        auto group = options->GetThumbnailOptions();
        auto guard = group.GetGuard();
        guard.Lock()->ThumbWidth = 130;
        // The option holds a ratio, not thousandths: 1.25 becomes 1250, so the scan must get the
        // box of the first table row, 97 x 130.
        guard.Lock()->ThumbAspect = 1.25f;
    }
    ScanSettings settings;
    const orquil::browse::CScanParam scan = BuildScanParam(settings, options.get());
    EXPECT_EQ(scan.thumbnailWidth, 97);
    EXPECT_EQ(scan.thumbnailHeight, 130);
}

// Load is called with a null second argument, so no folders are handed in and the choice falls to
// the stored list and, if that is empty, to the browser's default folder.
TEST_F(ScanWizardTest, LoadTakesGivenFoldersElseStoredElseDefault)
{
    {
        auto group = options->GetScannerOptions();
        auto guard = group.GetGuard();
        // Flag order of the option group: includeSubfolders 0, rescan 1. The two values differ so
        // that a swap on the way through Load would show.
        guard.Lock()->AddFolder(folders[2].get(), 0, 1);
        guard.Lock()->IncludeArchives = 1;
        guard.Lock()->ImagesOnly = 0;
    }
    ScanSettings stored;
    // Set to 1 beforehand so that the 0 expected below shows Load clearing the value rather than
    // leaving a default untouched.
    stored.createDevelopPreviews = 1;
    stored.Load(options.get(), nullptr);
    ASSERT_EQ(stored.scanFolders.size(), 1u);
    EXPECT_EQ(PidlPath(stored.scanFolders[0]->item.get()), Path("three"));
    EXPECT_EQ(stored.scanFolders[0]->includeSubfolders, 0);
    EXPECT_EQ(stored.scanFolders[0]->rescan, 1);
    EXPECT_EQ(stored.includeArchives, 1);
    EXPECT_EQ(stored.imagesOnly, 0);
    EXPECT_EQ(stored.createDevelopPreviews, 0); // never read back

    // With no stored folders the browser's default folder stands in.
    {
        auto group = options->GetScannerOptions();
        // The stored list has to be emptied first; with "three" still in it the default folder
        // would not be asked for.
        group.GetGuard().Lock()->ClearFolders();
        auto browser = options->GetBrowserOptions();
        browser.GetGuard().Lock()->SetDefaultFolderPidl(folders[1].get());
    }
    ScanSettings fallback;
    fallback.Load(options.get(), nullptr);
    ASSERT_EQ(fallback.scanFolders.size(), 1u);
    EXPECT_EQ(PidlPath(fallback.scanFolders[0]->item.get()), Path("two"));
    // A folder that stands in gets both switches on, unlike the stored one, which keeps the values
    // it was saved with.
    EXPECT_EQ(fallback.scanFolders[0]->rescan, 1);
    EXPECT_EQ(fallback.scanFolders[0]->includeSubfolders, 1);
}

// Row i of the list and entry i of scanFolders describe the same folder. Each edit below is
// checked on both sides, because a change that reached only one of them would make later toggles
// and removals hit the wrong folder.
TEST_F(ScanWizardTest, FolderListAddsOnceTogglesAndRemovesInStep)
{
    auto made = MakeWizard({0, 1});
    CScanPage2& page = *made->FoldersPage();
    QTreeWidget* list = page.List();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(1).toStdU16String(), Path("two"));

    // Add: the picked folder is listed already; then a new one is appended.
    qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(&page, IDC_SCAN_ADD))->click();
    EXPECT_EQ(list->topLevelItemCount(), 2);
    pickedName = "three";
    qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(&page, IDC_SCAN_ADD))->click();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(made->Settings().scanFolders[2]->includeSubfolders, 1);
    EXPECT_EQ(made->Settings().scanFolders[2]->rescan, 0);

    // Space flips every selected row; a click on the sub-folder column flips its row.
    list->topLevelItem(0)->setSelected(true);
    // Rows 0 and 2 are selected and row 1 is not, so one key press shows both that several rows
    // flip and that the row between them is left alone.
    list->topLevelItem(2)->setSelected(true);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // Sent straight to the list and handled before the call returns, so no events have to be
    // pumped before the checks.
    QCoreApplication::sendEvent(list, &space);
    EXPECT_EQ(made->Settings().scanFolders[0]->includeSubfolders, 0);
    EXPECT_EQ(made->Settings().scanFolders[1]->includeSubfolders, 1);
    EXPECT_EQ(made->Settings().scanFolders[2]->includeSubfolders, 0);
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("No"));
    // Column 2 holds the Yes/No text and flips the row from 1 to 0. The same signal with column 0
    // must leave it at 0; had it flipped too, the value would be back at 1.
    Q_EMIT list->itemClicked(list->topLevelItem(1), 2);
    EXPECT_EQ(made->Settings().scanFolders[1]->includeSubfolders, 0);
    Q_EMIT list->itemClicked(list->topLevelItem(1), 0);
    EXPECT_EQ(made->Settings().scanFolders[1]->includeSubfolders, 0);

    // Remove takes the selected rows and the same folders; the rest stay in order.
    auto* remove = qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(&page, IDC_SCAN_REMOVE));
    EXPECT_TRUE(remove->isEnabled());
    // The selection made for the Space key is still in place, so rows 0 and 2 go. Removing "one"
    // moves "two" to index 0, in the list and in the settings alike.
    remove->click();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    ASSERT_EQ(made->Settings().scanFolders.size(), 1u);
    EXPECT_EQ(PidlPath(made->Settings().scanFolders[0]->item.get()), Path("two"));
    EXPECT_EQ(list->topLevelItem(0)->text(1).toStdU16String(), Path("two"));
    // With the selected rows gone nothing is selected, so the button is disabled until the row is
    // selected again below.
    EXPECT_FALSE(remove->isEnabled());

    // Next with an empty list warns and stays.
    list->topLevelItem(0)->setSelected(true);
    remove->click();
    made->SetActivePage(0);
    // The press reports true although the page stays. The active index and the single prompt are
    // what show the refusal, and no folder is started.
    EXPECT_TRUE(made->PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(made->GetActiveIndex(), 0);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, u"Add at least one folder to scan.");
    EXPECT_TRUE(started.empty());
}

TEST_F(ScanWizardTest, ScansTheFoldersInTurnAndCountsEveryScannedFile)
{
    // The first job ends with both end messages, the second with the browse end only, the third
    // with the scan end only: each folder ends exactly once.
    jobs = {{1, {orquil::browse::WM_BROWSE_SCAN_FINISHED, orquil::browse::WM_BROWSE_FINISHED}},
            {2, {orquil::browse::WM_BROWSE_FINISHED}},
            {4, {orquil::browse::WM_BROWSE_SCAN_FINISHED}}};
    auto made = MakeWizard({0, 1, 2});
    wizard = made.get();
    // Changed in the settings after the wizard was made. The value must still reach the option
    // group, where folder 1 is read back below with includeSubfolders 0.
    made->Settings().scanFolders[1]->includeSubfolders = 0;
    made->SetActivePage(0);
    // The first page's Next starts the scan and has nothing to go back to.
    EXPECT_EQ(made->NextButton()->text(), QStringLiteral("&Scan"));
    EXPECT_TRUE(made->BackButton()->isHidden());
    EXPECT_EQ(made->FoldersPage()->HeaderTitle(), QStringLiteral("Folders to Scan"));
    EXPECT_EQ(made->ProgressPage()->HeaderTitle(), QStringLiteral("Scanning"));
    ShotWindow(*made, "scan-folders", "ORQUIL_MAINTENANCE_SHOTS");
    qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(made->FoldersPage(), IDC_SCAN_INCLUDE_ARCHIVES))
        ->setChecked(true);
    // The first folder starts inside this call, but its messages are only queued. The page index
    // and the disabled Finish button are therefore checked before any file is counted.
    ASSERT_TRUE(made->PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(made->GetActiveIndex(), 1);
    EXPECT_EQ(made->GetWizardButtons(), orquil::ui::PSWIZB_DISABLEDFINISH);
    CScanPage3& page = *made->ProgressPage();
    ASSERT_TRUE(PumpUntil([&] { return page.IsComplete(); }));

    EXPECT_EQ(started, (std::vector<std::u16string>{Path("one"), Path("two"), Path("three")}));
    // Folder one adds 1 file, folder two 2 and folder three 4, so the starts see 0, 1 and 3 and
    // the total is 7. If the second end message of folder one were taken as the end of folder two,
    // folder three would start at 1 instead of 3.
    EXPECT_EQ(countAtStart, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(page.GetFileCount(), 7);
    EXPECT_EQ(qobject_cast<QLabel*>(orquil::ui::FindDialogControl(&page, IDC_SCAN_COUNT_TEXT))->text(),
              QStringLiteral("7"));
    EXPECT_EQ(qobject_cast<QLabel*>(orquil::ui::FindDialogControl(&page, IDC_SCAN_FOLDER_TEXT))->text(),
              QStringLiteral("The scan is complete."));
    EXPECT_EQ(made->GetWizardButtons(), orquil::ui::PSWIZB_FINISH);

    // The choices went to the scanner option group before the scan started.
    {
        auto group = options->GetScannerOptions();
        auto guard = group.GetGuard();
        const CScannerOptions* values = guard.Lock();
        ASSERT_EQ(values->GetFolderCount(), 3);
        EXPECT_EQ(PidlPath(values->GetFolder(1)->item.get()), Path("two"));
        EXPECT_EQ(values->GetFolder(1)->includeSubfolders, 0u);
        EXPECT_EQ(values->IncludeArchives, 1u);
    }
    EXPECT_EQ(cancels, 0);
    // One catalogue session for the whole run, given back at its end.
    EXPECT_EQ(sessionsBegun, 1);
    EXPECT_EQ(sessionsEnded, 1);
    EXPECT_FALSE(page.IsSessionHeld());
    // Finish returns true only now that the page is complete; before that it hides the wizard or
    // is refused, as the tests further down show.
    EXPECT_TRUE(made->PressButton(orquil::ui::PSBTN_FINISH));
}

TEST_F(ScanWizardTest, HiddenWizardKeepsScanningTheFoldersStillToCome)
{
    jobs = {{2, {orquil::browse::WM_BROWSE_FINISHED}}, {3, {orquil::browse::WM_BROWSE_SCAN_FINISHED}}};
    auto made = MakeWizard({0, 1});
    wizard = made.get();
    // RunScanWizardSheet blocks in its own event loop, so Next and Hide are pressed from a zero
    // timer that fires inside that loop.
    QTimer::singleShot(0, made.get(), [&] {
        ASSERT_TRUE(made->PressButton(orquil::ui::PSBTN_NEXT));
        // Hide at once: the first folder's messages are still queued.
        qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(made->ProgressPage(), IDC_SCAN_HIDE))->click();
    });
    // Hiding does not end the sheet: the call returns 1 only after the second folder is done. The
    // 5 files are 2 from the first job and 3 from the second.
    EXPECT_EQ(RunScanWizardSheet(*made), 1);
    EXPECT_EQ(started, (std::vector<std::u16string>{Path("one"), Path("two")}));
    EXPECT_TRUE(made->ProgressPage()->IsComplete());
    EXPECT_EQ(made->ProgressPage()->GetFileCount(), 5);
    EXPECT_EQ(sessionsEnded, 1);
}

TEST_F(ScanWizardTest, RefusedSessionLeavesThePageIdleAndDevelopFeatureHidesItsBox)
{
    sessionAllowed = false;
    // Switched off before the wizard is made, because the hidden box and the cleared
    // developPreviewsAllowed are checked right after construction.
    developFeature = false;
    auto made = MakeWizard({0});
    auto* develop = qobject_cast<QAbstractButton*>(
        orquil::ui::FindDialogControl(made->FoldersPage(), IDC_SCAN_DEVELOP_PREVIEWS));
    ASSERT_NE(develop, nullptr);
    EXPECT_TRUE(develop->isHidden());
    EXPECT_EQ(made->Settings().developPreviewsAllowed, 0);
    made->SetActivePage(0);
    ASSERT_TRUE(made->PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(made->GetActiveIndex(), 1);
    // The page changes and the session is asked for, but the refusal stops the run before a folder
    // is started.
    EXPECT_EQ(sessionsBegun, 1);
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(made->ProgressPage()->IsSessionHeld());
    EXPECT_EQ(made->GetWizardButtons(), orquil::ui::PSWIZB_DISABLEDFINISH);
    EXPECT_FALSE(made->PressButton(orquil::ui::PSBTN_FINISH));
    made->PressButton(orquil::ui::PSBTN_CANCEL);
    // A session that was refused is not held, so Cancel must not give one back, and with no scan
    // started there are no jobs to stop.
    EXPECT_EQ(sessionsEnded, 0);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(made->result(), 0);
}

TEST_F(ScanWizardTest, FinishBeforeTheEndHidesAndCancelStopsTheJobs)
{
    {
        // Finish while the second folder still scans hides the wizard; its end then closes it.
        jobs = {{1, {orquil::browse::WM_BROWSE_FINISHED}}};
        auto made = MakeWizard({0, 1});
        wizard = made.get();
        made->show();
        made->SetActivePage(0);
        ASSERT_TRUE(made->PressButton(orquil::ui::PSBTN_NEXT));
        CScanPage3& page = *made->ProgressPage();
        ASSERT_TRUE(PumpUntil([&] { return started.size() == 2; }));
        EXPECT_FALSE(page.IsComplete());
        // False keeps the sheet from closing; the wizard is only hidden, and the page goes on
        // taking messages.
        EXPECT_FALSE(page.OnWizardFinish());
        EXPECT_FALSE(made->isVisible());
        // Stands for the end of the second folder's job. With the wizard already hidden,
        // completion closes it with result 1 and without cancelling anything.
        PostMessageW(page.GetSafeHwnd(), orquil::browse::WM_BROWSE_SCAN_FINISHED, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return page.IsComplete(); }));
        EXPECT_EQ(made->result(), 1);
        EXPECT_EQ(cancels, 0);
    }
    {
        // Cancel on the folders page starts and stops nothing.
        started.clear();
        auto made = MakeWizard({0});
        made->SetActivePage(0);
        made->PressButton(orquil::ui::PSBTN_CANCEL);
        EXPECT_EQ(cancels, 0);
        EXPECT_TRUE(refreshes.empty());
    }
    {
        // Cancel during a scan stops every job and refreshes the category views once.
        jobs.clear();
        started.clear();
        auto made = MakeWizard({0, 1});
        wizard = made.get();
        made->SetActivePage(0);
        ASSERT_TRUE(made->PressButton(orquil::ui::PSBTN_NEXT));
        EXPECT_EQ(started.size(), 1u);
        made->PressButton(orquil::ui::PSBTN_CANCEL);
        EXPECT_EQ(cancels, 1);
        // Exactly one refresh, with the value 0. The cancel on the folders page above left this
        // list empty, since no scan had run.
        EXPECT_EQ(refreshes, std::vector<int>{0});
        EXPECT_EQ(made->result(), 0);
    }
}

// The program's scan wizard runs unattended while it scans: the plug-ins' fault handling asks nobody.
TEST_F(ScanWizardTest, TheProgramsScanRunsThePlugInsUnattended)
{
    orquil::test::FakeBrowserFrame frame;
    const ScanWizardServices services = ScanServicesOf(frame);
    // The service is a function object that may be empty; calling an empty one would throw, so its
    // presence is asserted first.
    ASSERT_TRUE(services.setSilentQuarantine);
    PlugInManager& manager = ThePlugInManager();
    services.setSilentQuarantine(true);
    EXPECT_TRUE(manager.IsUnattended());
    // Turning it off is part of the test and also leaves the shared plug-in manager attended for
    // the tests that follow.
    services.setSilentQuarantine(false);
    EXPECT_FALSE(manager.IsUnattended());
}

} // namespace
} // namespace orquil::test
