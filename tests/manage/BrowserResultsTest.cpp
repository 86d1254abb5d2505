// What comes back to the Manage frame while it shows a folder on disk: the progress of a browse,
// entries added and deleted, vanished paths, watched folders, volume and device events, the rating
// popup, category refreshes and the list settings that partner frames exchange.
#include "BrowserFrameTestSupport.h"
#include "browser/CViewFilter.h"

#include "browser/CAdvancedFileListCtrl.h"
#include "browser/CFileListController.h"
#include "browser/UpdateTypes.h"
#include "manage/IBrowserFrameHost.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/browse/BrowseJobPosting.h"
#include "filemodel/data/CDataManager.h"
#include "core/CFeatureTable.h"
#include "options/COptions.h"
#include "options/GeneralOptions.h"
#include "properties/CPropertyBar2.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "platform/base/Text.h"
#include "platform/window/WindowFunctions.h"
#include "plugins/CIDirRefTable.h"
#include "ui/controls/HeaderRowControls.h"

#include <QApplication>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/CAnimateControl.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orquil::test::ProcessEvents;
using orquil::test::PumpUntil;


/// The frame management of the application, counting the category shortcut refreshes.
class CountingHost final : public IBrowserFrameHost {
public:
    // The host keeps a reference, not a copy, so the COrquilAppFrames must stay alive for as long
    // as the host is registered.
    explicit CountingHost(COrquilAppFrames& app) : m_app(app) {}
    bool QueryCloseFrame(CShellFrame* frame) override { return m_app.QueryCloseFrame(frame); }
    void OnBrowserFrameClose(CBrowser* browser) override { m_app.OnBrowserFrameClose(browser); }
    void OpenStartupWizard(HWND frame, int viewer, int found) override { m_app.OpenStartupWizard(frame, viewer, found); }
    // Swallowed on purpose, together with the viewer and online calls below: a frame under test
    // asks for these windows and none opens. The two calls with a result answer false, meaning
    // nothing was shown.
    void EnsureViewerFrame(CBrowser*) override {}
    bool OpenInViewer(CBrowser*, const std::vector<std::u16string>&, int, std::uint32_t, bool) override
    {
        return false;
    }
    bool ShowOnlineFrame(CBrowser*) override { return false; }
    // Counted instead of forwarded, which lets a test read how often a frame asked for the refresh
    // without any shortcuts being built.
    void RefreshCategoryAccelerators(CBrowser*) override { ++acceleratorRefreshes; }
    // Forwarded rather than stubbed: an addition that one frame announces has to travel through
    // the application to the other open frames, which the test with two frames depends on.
    void BroadcastDirEntriesAdded(const DirEntryRefCountPtr& folder, const CDirRefTable& entries,
                                  std::uint32_t flags) override
    {
        m_app.BroadcastDirEntriesAdded(folder, entries, flags);
    }
    void BroadcastDirEntriesDeleted(const CDirRefTable& entries) override { m_app.BroadcastDirEntriesDeleted(entries); }

    // Runs on for the life of the host and is never set back, so a test takes a starting value and
    // compares against that.
    int acceleratorRefreshes = 0;

private:
    COrquilAppFrames& m_app;
};

// Sets the frame tests on real files: a temporary photos folder, a catalogue data manager that
// makes the entries, and a host that counts. Tests feed the frame by posting the messages a job,
// watcher or device would send, then run timers by hand through the clock and compare the names in
// the list.
class BrowserResultsTest : public orquil::test::BrowserFrameFixture {
protected:
    // The base goes first because it supplies host and app, which are used below. The files and
    // the data manager must be in place before a test opens its frame.
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        fs::create_directories(Photos());
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            orquil::test::WriteFile(Photos() / name, std::string("picture ") + name);
        // The catalogue lies beside the photos folder, not inside it. FinishBrowse lists whatever
        // is in photos, so catalogue files kept there would turn up as items.
        m_manager = orquil::test::MakeFrameDataManager(m_dir.path() / "Catalog");
        // The frames' entries come from the data manager.
        auto* shell =
            static_cast<orquil::test::FakeShellDataManager*>(host.GetOrCreateDataManager(host.basePath, 0, 0));
        // A plain pointer: the shell manager does not own the data manager. That is why TearDown
        // lets m_manager go only after the base has finished with its frames.
        shell->dataSide = m_manager.get();
        // The filter is static and outlives a frame. Clearing it here and again in TearDown keeps
        // the events remembered from one test from deciding what the next one handles.
        CBrowser::ResetShellChangeFilter();
        m_host = std::make_unique<CountingHost>(*app);
        IBrowserFrameHost::Set(m_host.get());
    }
    // The order matters. Callbacks go first, then the base tears down its frames while the host is
    // still registered and the data manager still exists, and these two go last.
    void TearDown() override
    {
        // The device callbacks capture locals of the test by reference. A failed ASSERT leaves a
        // test early, without reaching its own reset, so they are cleared here before events can
        // run again.
        CBrowser::SetDeviceServices({});
        CBrowser::ResetShellChangeFilter();
        BrowserFrameFixture::TearDown();
        IBrowserFrameHost::Set(nullptr);
        m_manager.reset();
    }

    fs::path Photos() const { return m_dir.path() / "photos"; }
    std::u16string PhotosPath() const { return Photos().u16string(); }

    /// The names the frame's list shows, sorted.
    static std::multiset<std::string> Shown(CBrowser* browser)
    {
        CDirRefTable all;
        browser->GetFileListController()->GetEntries(all, true, false);
        // A multiset keeps duplicates: an entry listed twice gives two equal names and fails the
        // comparison, where a set would hide it. The "reaches the list once" tests rest on this.
        std::multiset<std::string> names;
        for (int i = 0; i < all.GetCount(); ++i) {
            // Split as text: a name that is not UTF-8 keeps its bytes as escapes a path refuses.
            const std::u16string path = all.GetAt(i)->GetPath();
            // Keeps what follows the last slash: "/tmp/x/photos/a.jpg" gives "a.jpg". Without a
            // slash rfind returns npos, npos + 1 wraps to 0, and the whole path is kept.
            names.insert(orquil::text::Utf16ToUtf8(path.substr(path.rfind(u'/') + 1)));
        }
        return names;
    }

    /// A frame that shows the photos folder, its items in the list as a finished listing leaves
    /// them (the fixture's browse finds nothing).
    CBrowser* OpenPhotos()
    {
        // May return null, which is passed on. Callers therefore check the result with ASSERT_NE
        // before they use the frame.
        CBrowser* browser = OpenFrame();
        if (!browser)
            return nullptr;
        const DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(PhotosPath(), {});
        // EXPECT and not ASSERT, as the fatal form returns without a value and does not compile in
        // a function that returns a pointer.
        EXPECT_FALSE(folder.IsNull());
        CDirRefTable scope;
        scope.Add(folder);
        // This sets the frame's scope to the folder. The rows come from FinishBrowse, which stands
        // in for the job.
        browser->BrowseEntries(scope);
        FinishBrowse(browser);
        return browser;
    }

    /// Ends the frame's browse as the job would, with the items now in the photos folder; the
    /// fixture's own job is let go first unless its end must not be handled yet.
    void FinishBrowse(CBrowser* browser, bool dropJob = true)
    {
        // With dropJob the fixture's job is cancelled and its messages are drained first, so that
        // a late end of that job cannot be handled after the rows below are in place. Passing
        // false leaves both the job and the queue untouched.
        if (dropJob) {
            browser->GetBrowseAndScanManager()->CancelAllJobs();
            ProcessEvents();
        }
        const DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(PhotosPath(), {});
        CDirRefTable items;
        // The iterator leaves out "." and ".." but returns hidden files and subfolders too, in no
        // fixed order. A test that depends on the listing order must build its own job.
        for (const fs::directory_entry& item : fs::directory_iterator(Photos()))
            items.Add(m_manager->GetDirEntryFromPath(orquil::text::Utf8ToUtf16Lossless(item.path().string()), folder));
        // The rows go straight into the groups, emptied first so that a second call does not
        // double them. They must be there before the finished message, because its handler works
        // on the list as it stands.
        CGroupTable& groups = browser->GetFileListController()->GetGroups();
        groups.RemoveAllGroups();
        groups.AddEntriesQuick(items);
        // Sent, not posted: the frame has handled the end of the browse when the call returns. The
        // last argument is 0, so no job comes with the message.
        SendMessageW(browser->GetSafeHwnd(), orquil::browse::WM_BROWSE_FINISHED, 1, 0);
        if (dropJob)
            ProcessEvents();
    }

    // Looks the path up in the data manager at each call. Tests match entries by unique ID, which
    // stays the same while something, such as the list, keeps the entry alive.
    DirEntryRefCountPtr Entry(const std::string& name) { return m_manager->GetDirEntryFromPath((Photos() / name).u16string(), {}); }

    // Declared before the manager and the host, hence destroyed after them: the folder is removed
    // once nothing of the catalogue is in use.
    orquil::test::ScopedTempDir m_dir;
    std::unique_ptr<CDataManager> m_manager;
    std::unique_ptr<CountingHost> m_host;
};

using Names = std::multiset<std::string>;

// A browse counts as over when done has reached total, which covers 0 of 0 as well as 5 of 5. The
// frame's flag, its percentage, the animation and the timer must then all agree.
TEST_F(BrowserResultsTest, TheProgressOfABrowseStartsAndEndsTheBusyIndicator)
{
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    const HWND window = browser->GetSafeHwnd();
    struct Case {
        WPARAM done;
        LPARAM total;
        bool running;
        int percent;
    };
    // Each case starts from a running indicator at 0 percent.
    for (const Case& c : {Case{0, 0, false, 0}, Case{5, 5, false, 0}, Case{0, 10, true, 0}, Case{5, 10, true, 50},
                          Case{1, 3, true, 33}}) {
        // Sending 0 of 10 puts the indicator back to running at 0 percent. Without it, a case that
        // expects a stop could pass merely because the case before had already stopped it.
        SendMessageW(window, orquil::browse::WM_BROWSE_PROGRESS, 0, 10);
        ASSERT_TRUE(browser->IsProgressRunning());
        SendMessageW(window, orquil::browse::WM_BROWSE_PROGRESS, c.done, c.total);
        EXPECT_EQ(browser->IsProgressRunning(), c.running) << c.done << "/" << c.total;
        // 5 of 10 gives 50 and 1 of 3 gives 33, a whole number. An ended browse reads 0, not 100.
        EXPECT_EQ(browser->GetProgressPercent(), c.percent) << c.done << "/" << c.total;
        EXPECT_EQ(browser->GetBusyIndicator()->isHidden(), !c.running) << c.done << "/" << c.total;
        auto* animation = dynamic_cast<CAnimateControl*>(browser->GetBusyIndicator());
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->IsAnimating(), c.running) << c.done << "/" << c.total;
        if (c.running) {
            EXPECT_EQ(animation->GetPercent(), c.percent) << c.done << "/" << c.total;
        }
        // The timer's period tells whether it is set: 150 milliseconds while the indicator runs, 0
        // once it has been killed.
        EXPECT_EQ(clock.Period(window, CBrowser::kProgressTimer), c.running ? 150u : 0u) << c.done << "/" << c.total;
    }
    CloseFrame(browser);
}

TEST_F(BrowserResultsTest, EntriesAddedAndDeletedReachTheListOnce)
{
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(Shown(browser), (Names{"a.jpg", "b.jpg", "c.jpg"}));

    CDirRefTable deleted;
    // The file itself stays on disk. The row must go because of the notice alone, and it must not
    // come back with the addition further down.
    deleted.Add(Entry("b.jpg"));
    browser->OnDirEntriesDeleted(deleted);
    ProcessEvents();
    EXPECT_EQ(Shown(browser), (Names{"a.jpg", "c.jpg"}));

    orquil::test::WriteFile(Photos() / "d.jpg", "picture d.jpg");
    CDirRefTable added;
    added.Add(Entry("d.jpg"));
    const DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(PhotosPath(), {});
    // The same addition is announced twice before the queue runs. Were it taken in twice, the
    // multiset would hold "d.jpg" two times.
    browser->OnDirEntriesAdded(folder, added, 0);
    browser->OnDirEntriesAdded(folder, added, 0);
    ProcessEvents();
    EXPECT_EQ(Shown(browser), (Names{"a.jpg", "c.jpg", "d.jpg"}));
    CloseFrame(browser);
}

TEST_F(BrowserResultsTest, AVanishedPathIsADeletion)
{
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    const HWND window = browser->GetSafeHwnd();
    // The file goes before the notice is posted: the frame can tell a deletion from a change only
    // by finding that the path no longer exists.
    fs::remove(Photos() / "c.jpg");
    auto change = std::make_unique<FolderChangeRecord>();
    change->path = (Photos() / "c.jpg").u16string();
    change->delayed = false;
    // The queue takes over the record, and change is empty after the move. Nothing of it may be
    // read from here on.
    orquil::window::PostOwnedMessage(window, WM_FOLDER_CHANGED, 0, std::move(change));
    // Handling the message only queues the path and sets the timer; the list is brought up to date
    // when that timer fires. The restart count is read in between, so it covers just that second
    // step.
    ProcessEvents();
    const int restarts = browser->Calls().restarts;
    // Fire answers false when the timer is not set, so this also checks that the notice queued its
    // path.
    ASSERT_TRUE(clock.Fire(window, kQueuedPathsTimer));
    ProcessEvents();
    EXPECT_EQ(Shown(browser), (Names{"a.jpg", "b.jpg"}));
    // Only the entry goes: the folder is not listed again.
    EXPECT_EQ(browser->Calls().restarts, restarts);
    CloseFrame(browser);
}

TEST_F(BrowserResultsTest, AFileMadeInAWatchedFolderReachesTheListOnce)
{
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    const HWND window = browser->GetSafeHwnd();
    // The finished browse watches the scope's folder ("AutoRefresh" is on by default).
    ASSERT_EQ(browser->GetWatchedFolderList(), (std::vector<std::u16string>{PhotosPath()}));
    EXPECT_EQ(browser->GetRunningWatchers(), (std::vector<std::u16string>{PhotosPath()}));

    orquil::test::WriteFile(Photos() / "new.jpg", "picture new.jpg");
    // The notice comes from a running watcher at a time of its own, so a single round of events
    // may be too early. The wait ends when the timer is set to 1000 milliseconds, the sign that
    // the path was queued.
    ASSERT_TRUE(PumpUntil([&] { return clock.Period(window, kQueuedPathsTimer) == 1000u; }));
    const int restarts = browser->Calls().restarts;
    ASSERT_TRUE(clock.Fire(window, kQueuedPathsTimer));
    ProcessEvents();
    EXPECT_EQ(Shown(browser), (Names{"a.jpg", "b.jpg", "c.jpg", "new.jpg"}));
    // However many notices the watcher posted for the new file, the folder was handled once.
    EXPECT_EQ(browser->GetHandledPaths(), (std::vector<std::u16string>{PhotosPath()}));
    // The folder is listed again in place, not browsed again.
    EXPECT_EQ(browser->Calls().restarts, restarts);
    // Listing it again finds nothing new.
    auto again = std::make_unique<FolderChangeRecord>();
    // The second notice names the folder rather than a file and nothing on disk has changed. A
    // relisting that added what it finds without comparing would show the four names twice.
    again->path = PhotosPath();
    again->delayed = false;
    orquil::window::PostOwnedMessage(window, WM_FOLDER_CHANGED, 0, std::move(again));
    ProcessEvents();
    ASSERT_TRUE(clock.Fire(window, kQueuedPathsTimer));
    ProcessEvents();
    EXPECT_EQ(Shown(browser), (Names{"a.jpg", "b.jpg", "c.jpg", "new.jpg"}));

    // A file command's pause stops the watcher and gives it back.
    EXPECT_EQ(browser->SuspendFolderWatching(), 1);
    EXPECT_TRUE(browser->GetRunningWatchers().empty());
    browser->ResumeFolderWatching();
    EXPECT_EQ(browser->GetRunningWatchers(), (std::vector<std::u16string>{PhotosPath()}));
    CloseFrame(browser);
}

TEST_F(BrowserResultsTest, ListingAChangedFolderAgainKeepsWhatTheBrowseListed)
{
    // The browse lists hidden names and names that are not UTF-8 (Latin-1 e-acute) like any
    // other: the folder listed again in place must see them the same way, or it takes them for
    // deleted.
    orquil::test::WriteFile(Photos() / ".hidden.jpg", "picture .hidden.jpg");
    // The hex escape ends at the dot, as a dot is no hex digit, so the name holds the single byte
    // E9. That byte alone is not valid UTF-8. The string form of the path passes it to the file
    // system unchanged.
    orquil::test::WriteFile(Photos() / std::string("caf\xe9.jpg"), "picture caf\xe9.jpg");
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    const HWND window = browser->GetSafeHwnd();
    const Names all = [] {
        Names names;
        for (const char* name : {".hidden.jpg", "a.jpg", "b.jpg", "c.jpg", "caf\xe9.jpg"})
            names.insert(name);
        return names;
    }();
    ASSERT_EQ(Shown(browser), all);

    struct Case {
        const char* what;
        std::function<void()> change;
        Names expected;
    };
    // The cases run in turn on one frame and one folder, so each expected set builds on the last:
    // five names at first, six with new.jpg, five again without b.jpg. Reordering the cases breaks
    // the sets.
    Names withNew = all;
    withNew.insert("new.jpg");
    Names withoutB = withNew;
    withoutB.erase("b.jpg");
    const Case cases[] = {
        {"a file made", [&] { orquil::test::WriteFile(Photos() / "new.jpg", "picture new.jpg"); }, withNew},
        {"nothing changed", [] {}, withNew},
        {"a file removed", [&] { fs::remove(Photos() / "b.jpg"); }, withoutB},
    };
    for (const Case& c : cases) {
        // The change on disk comes first, then the notice: handling it reads the folder as it is
        // at that moment.
        c.change();
        auto change = std::make_unique<FolderChangeRecord>();
        change->path = PhotosPath();
        change->delayed = false;
        orquil::window::PostOwnedMessage(window, WM_FOLDER_CHANGED, 0, std::move(change));
        ProcessEvents();
        // Read after the notice has been taken in and before the timer fires, so that the one scan
        // expected below is the one started by handling the folder.
        const int scans = browser->GetServiceCalls().scans;
        ASSERT_TRUE(clock.Fire(window, kQueuedPathsTimer)) << c.what;
        ProcessEvents();
        EXPECT_EQ(Shown(browser), c.expected) << c.what;
        // Handling the change stopped the scope's scan (the thumbnails of what the last browse
        // found); it runs again, also when nothing changed.
        EXPECT_EQ(browser->GetServiceCalls().scans, scans + 1) << c.what;
    }
    CloseFrame(browser);
}

// The selection has to follow the pictures, not the row numbers. Each case ends the listing with a
// job in another order and compares the selected names before and after.
TEST_F(BrowserResultsTest, WhatTheUserSelectedWhileTheListingRanStaysSelectedWhenItEnds)
{
    // The list shows what it had (a filter change filters it at once) while the listing runs;
    // the listing comes back in its own order, which is not the rows' order.
    orquil::test::WriteFile(Photos() / "d.jpg", "picture d.jpg");
    struct Case {
        const char* what;
        std::vector<std::string> selected;
        std::vector<std::string> listing;
    };
    // The orders are picked so that a selection kept by row would show. With rows a, b, c, d,
    // c.jpg is row 2, and place 2 of the reversed listing is b.jpg. In the second case places 0
    // and 1 would be c.jpg and d.jpg, in the third place 0 would be b.jpg.
    const Case cases[] = {
        {"one picture, listed in reverse", {"c.jpg"}, {"d.jpg", "c.jpg", "b.jpg", "a.jpg"}},
        {"two pictures, listed shuffled", {"a.jpg", "b.jpg"}, {"c.jpg", "d.jpg", "a.jpg", "b.jpg"}},
        {"the first picture, listed last", {"a.jpg"}, {"b.jpg", "c.jpg", "d.jpg", "a.jpg"}},
    };
    for (const Case& c : cases) {
        // Each case opens a frame of its own, so that neither the selection nor the row order of
        // the case before carries over.
        CBrowser* browser = OpenPhotos();
        ASSERT_NE(browser, nullptr);
        ASSERT_EQ(Shown(browser), (Names{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
        CFileListController& list = *browser->GetFileListController();
        std::vector<std::int32_t> ids;
        for (const std::string& name : c.selected)
            ids.push_back(Entry(name)->GetUniqueID());
        list.SelectItemsByID(ids);
        ProcessEvents();

        orquil::browse::CBrowseJobRef job = orquil::browse::CBrowseJob::Create(
            browser->GetBrowseAndScanManager()->GetDataManager(), nullptr, 2, 1, {}, nullptr, false, false, false, false);
        CDirRefTable listed;
        for (const std::string& name : c.listing)
            listed.Add(Entry(name));
        job->SetEntries(listed);
        // The payload is a job reference on the heap, owned by the queue until the frame takes it.
        // It adds a reference to the job, which keeps the job alive on its way.
        orquil::window::PostOwnedMessage(browser->GetSafeHwnd(), orquil::browse::WM_BROWSE_FINISHED, 0,
                                         std::make_unique<orquil::browse::CBrowseJobRef>(job));
        // The test lets go of its own reference before the message is handled, leaving the job to
        // the posted one, as when a real job ends and hands itself over.
        job = orquil::browse::CBrowseJobRef();
        ProcessEvents();

        // Checked first because a listing that lost or doubled rows would make the comparison of
        // the selection meaningless.
        ASSERT_EQ(Shown(browser), (Names{"a.jpg", "b.jpg", "c.jpg", "d.jpg"})) << c.what;
        CDirRefTable selected;
        list.GetSelectedEntries(selected);
        Names selectedNames;
        for (int i = 0; i < selected.GetCount(); ++i) {
            const std::u16string path = selected.GetAt(i)->GetPath();
            selectedNames.insert(orquil::text::Utf16ToUtf8(path.substr(path.rfind(u'/') + 1)));
        }
        EXPECT_EQ(selectedNames, Names(c.selected.begin(), c.selected.end())) << c.what;
        CloseFrame(browser);
    }
}

// The job's entries must have been put in row order by the time the end of the listing is handled.
// The test keeps its reference to the job to read that order back from it.
TEST_F(BrowserResultsTest, TheScanOfAFinishedListingComesToTheRowsAsTheListShowsThem)
{
    // The listing comes back in the order the folder was read; its scan walked it so, and the
    // first screen's thumbnails came in among the others, one now and then, until nearly all of
    // the folder was made.
    orquil::test::WriteFile(Photos() / "d.jpg", "picture d.jpg");
    struct Case {
        const char* what;
        std::vector<std::string> listing;
    };
    const Case cases[] = {
        {"listed in reverse", {"d.jpg", "c.jpg", "b.jpg", "a.jpg"}},
        {"listed shuffled", {"c.jpg", "a.jpg", "d.jpg", "b.jpg"}},
        {"listed in the rows' order", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}},
    };
    for (const Case& c : cases) {
        CBrowser* browser = OpenPhotos();
        ASSERT_NE(browser, nullptr);
        orquil::browse::CBrowseJobRef job =
            orquil::browse::CBrowseJob::Create(browser->GetBrowseAndScanManager()->GetDataManager(), nullptr, 2, 1, {},
                                               nullptr, false, false, false, false);
        CDirRefTable listed;
        for (const std::string& name : c.listing)
            listed.Add(Entry(name));
        job->SetEntries(listed);
        orquil::window::PostOwnedMessage(browser->GetSafeHwnd(), orquil::browse::WM_BROWSE_FINISHED, 1,
                                         std::make_unique<orquil::browse::CBrowseJobRef>(job));
        // Handling the message is what reorders the job. A listing of c, a, d, b must hold a, b,
        // c, d afterwards, the order of the rows.
        ProcessEvents();
        // Stops the scan that the finished listing may have started, so the order is compared
        // while no job is at work on it.
        browser->GetBrowseAndScanManager()->CancelAllJobs();

        CDirRefTable rows;
        browser->GetFileListController()->GetEntries(rows, true, false);
        // Both counts are fatal checks, since the loop below uses one index for the rows and for
        // the job's entries; with fewer entries in the job it would read past their end.
        ASSERT_EQ(rows.GetCount(), 4) << c.what;
        ASSERT_EQ(job->GetEntryCount(), 4) << c.what;
        for (int i = 0; i < rows.GetCount(); ++i)
            EXPECT_EQ(job->GetEntry(i)->GetUniqueID(), rows.GetAt(i)->GetUniqueID()) << c.what << ", row " << i;
        // The reference is dropped and the queue drained before the frame closes, so the job does
        // not outlive the frame it belongs to.
        job = orquil::browse::CBrowseJobRef();
        ProcessEvents();
        CloseFrame(browser);
    }
}

TEST_F(BrowserResultsTest, AChangedFolderLeavesAQuickSearchShowingItsResults)
{
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    const HWND window = browser->GetSafeHwnd();
    // Posts a change of the shown folder and fires the timer that handles it. The ASSERT inside
    // leaves only the lambda, so the test itself goes on to its last comparison even after a
    // failure here.
    const auto changed = [&] {
        auto change = std::make_unique<FolderChangeRecord>();
        change->path = PhotosPath();
        change->delayed = false;
        orquil::window::PostOwnedMessage(window, WM_FOLDER_CHANGED, 0, std::move(change));
        ProcessEvents();
        ASSERT_TRUE(clock.Fire(window, kQueuedPathsTimer));
        ProcessEvents();
    };
    // The catalogue's search finds b.jpg: its final result reaches the frame.
    browser->RunSimpleSearch(u"b");
    // The search's own job is cancelled and its messages are drained. The result posted next is
    // then the one the list shows, with no late answer to replace it.
    browser->GetBrowseAndScanManager()->CancelAllJobs();
    ProcessEvents();
    auto found = std::make_unique<CDirRefTable>();
    found->Add(Entry("b.jpg"));
    orquil::window::PostOwnedMessage(window, orquil::browse::WM_BROWSE_SEARCH_RESULTS_FINAL, 0, std::move(found));
    ProcessEvents();
    ASSERT_EQ(Shown(browser), (Names{"b.jpg"}));

    // A picture leaves the folder and one comes: the results are not filled with the rest of it,
    // as a search lists no folder.
    fs::remove(Photos() / "c.jpg");
    // The new name contains the searched "b" as well. Even a file that would fit the search text
    // must stay out until a search finds it; a.jpg stays out for the same reason.
    orquil::test::WriteFile(Photos() / "bee.jpg", "picture bee.jpg");
    changed();
    EXPECT_EQ(Shown(browser), (Names{"b.jpg"}));
    CloseFrame(browser);
}

// Each case posts one event that must leave three things alone: the names shown, the number of
// browses started and the number of scans. Unchanged names alone would not reveal a needless
// relisting.
TEST_F(BrowserResultsTest, EventsForPathsTheFrameDoesNotShowAreDropped)
{
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    const HWND window = browser->GetSafeHwnd();
    fs::create_directories(m_dir.path() / "elsewhere");
    const std::u16string elsewhere = (m_dir.path() / "elsewhere").u16string();
    struct Case {
        const char* what;
        std::function<void()> post;
    };
    // The window is captured by value and the path is moved into a new record for each call, so
    // the stored cases can be run later and share nothing.
    const auto folderChange = [window](std::u16string path) {
        auto change = std::make_unique<FolderChangeRecord>();
        change->path = std::move(path);
        change->delayed = false;
        orquil::window::PostOwnedMessage(window, WM_FOLDER_CHANGED, 0, std::move(change));
    };
    const auto shellChange = [window](std::u16string path, LONG event) {
        auto change = std::make_unique<CBrowser::ShellChangeRecord>();
        change->path = std::move(path);
        change->event = event;
        orquil::window::PostOwnedMessage(window, CBrowser::WM_SHELL_CHANGE, 0, std::move(change));
    };
    // The folder cases cover a folder that exists but is not shown, a file that does not exist
    // inside the one that is, and no path. The one in capitals shows that paths are compared with
    // their letter case.
    const Case cases[] = {
        {"a folder outside the scope", [&] { folderChange(elsewhere); }},
        {"a path that never was", [&] { folderChange((Photos() / "never.jpg").u16string()); }},
        {"the scope's folder in other letter case", [&] { folderChange((m_dir.path() / "PHOTOS").u16string()); }},
        {"a folder change without a path", [&] { folderChange(u""); }},
        {"a medium outside the scope", [&] { shellChange(elsewhere, CBrowser::kMediaInserted); }},
        {"a drive removed outside the scope", [&] { shellChange(elsewhere + u"/card", CBrowser::kDriveRemoved); }},
        {"an event the frame does not handle", [&] { shellChange(PhotosPath(), 0x1000); }},
    };
    for (const Case& c : cases) {
        const int restarts = browser->Calls().restarts;
        const int scans = browser->GetServiceCalls().scans;
        c.post();
        ProcessEvents();
        // The result is left unchecked on purpose: a path dropped on arrival need not set the
        // timer, while one that was queued is dropped when it fires. Both ways are allowed.
        clock.Fire(window, kQueuedPathsTimer);
        ProcessEvents();
        EXPECT_EQ(Shown(browser), (Names{"a.jpg", "b.jpg", "c.jpg"})) << c.what;
        EXPECT_EQ(browser->Calls().restarts, restarts) << c.what;
        EXPECT_EQ(browser->GetServiceCalls().scans, scans) << c.what;
    }
    CloseFrame(browser);
}

TEST_F(BrowserResultsTest, PayloadsPostedToAFrameThatClosesAreFreed)
{
    // What the jobs and the application post to a frame that closes before it reads them is
    // freed by the queue: the entries they carry are let go.
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    const HWND window = browser->GetSafeHwnd();
    // A picture outside the shown folder, so that no watcher of that folder takes its entry up
    // while the count is read: only the payloads hold it besides this test.
    fs::create_directories(m_dir.path() / "elsewhere");
    orquil::test::WriteFile(m_dir.path() / "elsewhere" / "later.jpg", "picture later.jpg");
    const DirEntryRefCountPtr entry =
        m_manager->GetDirEntryFromPath((m_dir.path() / "elsewhere" / "later.jpg").u16string(), {});
    ASSERT_FALSE(entry.IsNull());
    // The count already includes the reference held by this test. The comparisons below are made
    // against it and not against a fixed number.
    const std::int32_t held = entry.UseCount();
    for (UINT message : {orquil::browse::WM_BROWSE_SCAN_FINISHED, orquil::browse::WM_BROWSE_SEARCH_RESULTS,
                         orquil::browse::WM_BROWSE_SEARCH_RESULTS_FINAL}) {
        // Each of the three messages gets a table of its own, and each table holds one more
        // reference to the entry. They must be freed separately.
        auto table = std::make_unique<CDirRefTable>();
        table->Add(entry);
        orquil::window::PostOwnedMessage(window, message, 0, std::move(table));
    }
    auto device = std::make_unique<CBrowser::DeviceRecord>();
    device->kind = 0;
    device->root = PhotosPath();
    orquil::window::PostOwnedMessage(window, CBrowser::WM_DEVICE_ARRIVED, 0, std::move(device));
    auto change = std::make_unique<FolderChangeRecord>();
    change->path = PhotosPath();
    orquil::window::PostOwnedMessage(window, WM_FOLDER_CHANGED, 0, std::move(change));
    // Three tables, three references. The device and folder records carry paths and no entry, so
    // they add nothing to the count.
    EXPECT_EQ(entry.UseCount(), held + 3);
    // Closed without its queue pumped first.
    SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", browser);
    app->OnBrowserFrameClose(browser);
    ProcessEvents();
    // Back at the starting count, none of the three tables is left. A payload dropped without
    // being freed would keep the count at least one higher.
    EXPECT_EQ(entry.UseCount(), held);
}

// The system tells each window about a mount, so two frames get the same event twice. The
// announcement of the new entry must still be made once, while each list has to follow.
TEST_F(BrowserResultsTest, MountEventsReachEveryFrameOnce)
{
    CBrowser* first = OpenPhotos();
    CBrowser* second = OpenPhotos();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    // The lists' thumbnails are not looked at here: their fetchers would read the folder entries
    // alongside the total-size workers, whose entry locks can meet in the other order.
    first->GetFileListController()->StopFetcher(2000);
    second->GetFileListController()->StopFetcher(2000);
    // The card is a real folder, because the entry for the mount is made from its path.
    fs::create_directories(Photos() / "card");
    const std::u16string mount = (Photos() / "card").u16string();
    auto post = [&](CBrowser* frame, LONG event) {
        auto change = std::make_unique<CBrowser::ShellChangeRecord>();
        change->path = mount;
        change->event = event;
        orquil::window::PostOwnedMessage(frame->GetSafeHwnd(), CBrowser::WM_SHELL_CHANGE, 0, std::move(change));
    };

    // The event reaches both frames; the entries are told once, and each list shows the card once.
    const int firstAdded = first->Calls().added;
    const int secondAdded = second->Calls().added;
    post(first, CBrowser::kDriveAdded);
    post(second, CBrowser::kDriveAdded);
    ProcessEvents();
    // Two events went in, one per frame, yet each count rises by 1. Were each event announced to
    // both frames, each would rise by 2.
    EXPECT_EQ(first->Calls().added, firstAdded + 1);
    EXPECT_EQ(second->Calls().added, secondAdded + 1);
    EXPECT_EQ(Shown(first), (Names{"a.jpg", "b.jpg", "c.jpg", "card"}));
    EXPECT_EQ(Shown(second), (Names{"a.jpg", "b.jpg", "c.jpg", "card"}));

    // A removed card leaves both lists; each frame lists its scope again.
    const int firstRestarts = first->Calls().restarts;
    const int secondRestarts = second->Calls().restarts;
    post(first, CBrowser::kDriveRemoved);
    post(second, CBrowser::kDriveRemoved);
    ProcessEvents();
    // No new browse is started for the removal. The folder "card" is still on disk here, so its
    // row must have gone through the event itself.
    EXPECT_EQ(first->Calls().restarts, firstRestarts);
    EXPECT_EQ(second->Calls().restarts, secondRestarts);
    EXPECT_EQ(Shown(first), (Names{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(Shown(second), (Names{"a.jpg", "b.jpg", "c.jpg"}));

    // A medium taken out of the shown folder itself: each frame lists it again, repeat or not.
    const std::u16string shown = PhotosPath();
    // This time the event names the shown folder. The second frame's copy is a repeat of the
    // first, but it must not be filtered out, or that frame would go on showing the old content.
    for (CBrowser* frame : {first, second}) {
        auto change = std::make_unique<CBrowser::ShellChangeRecord>();
        change->path = shown;
        change->event = CBrowser::kMediaRemoved;
        orquil::window::PostOwnedMessage(frame->GetSafeHwnd(), CBrowser::WM_SHELL_CHANGE, 0, std::move(change));
    }
    ProcessEvents();
    // One restart for each frame: the first event did not use up the second, and neither frame
    // restarted the other.
    EXPECT_EQ(first->Calls().restarts, firstRestarts + 1);
    EXPECT_EQ(second->Calls().restarts, secondRestarts + 1);
    // An event without a path does nothing.
    post(first, 0);
    ProcessEvents();
    CloseFrame(second);
    CloseFrame(first);
}

// The acquire callback runs events while it is still open, as a wizard with its own event loop
// does. The frame must notice that an acquire is under way and let the second message go.
TEST_F(BrowserResultsTest, ASecondDeviceArrivalWhileTheAcquireRunsOnlyFreesItsRecord)
{
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    const HWND window = browser->GetSafeHwnd();
    int imports = 0;
    int acquires = 0;
    CBrowser::DeviceServices services;
    services.import = [&](CBrowser&, const CBrowser::DeviceRecord&) {
        ++imports;
        return 4;
    };
    services.acquire = [&](CBrowser&, WPARAM, const CBrowser::DeviceRecord* device,
                           std::vector<std::u16string>& acquired, std::u16string& destination) {
        ++acquires;
        EXPECT_EQ(device, nullptr) << "a message without a record opens the scanner";
        // Another device comes while the wizard is open.
        auto record = std::make_unique<CBrowser::DeviceRecord>();
        record->kind = 1;
        orquil::window::PostOwnedMessage(window, CBrowser::WM_DEVICE_ARRIVED, 0, std::move(record));
        // Delivers the second arrival inside the first one's handler. If the frame did not hold it
        // back, the import would be counted, or this callback would be entered again and post yet
        // another device, without end.
        ProcessEvents();
        // Both are output parameters that the frame reads after the callback returns: the files
        // that came in and the folder to show.
        acquired.push_back((Photos() / "b.jpg").u16string());
        destination = PhotosPath();
        return 12325;
    };
    CBrowser::SetDeviceServices(services);

    // A device without a record goes to the wizard at once; sent, so that the listing it starts
    // has not ended yet. The second device meanwhile reaches neither the import nor the wizard.
    // The acquired picture's entry lives on as the listing's would, so its ID stays the same.
    const DirEntryRefCountPtr acquiredEntry = Entry("b.jpg");
    // A last argument of 0 means no record. The call returns after the acquire has finished and
    // the new browse has started, but before that browse has ended.
    SendMessageW(window, CBrowser::WM_DEVICE_ARRIVED, 0, 0);
    EXPECT_EQ(imports, 0);
    EXPECT_EQ(acquires, 1);
    // The selection is kept as IDs until the listing ends, because the rows it is meant for are
    // not there yet.
    ASSERT_EQ(browser->GetSelectAfterBrowse(), std::vector<std::int32_t>{acquiredEntry->GetUniqueID()});

    // The acquired folder is shown with what came from the device selected.
    FinishBrowse(browser, false);
    CDirRefTable selected;
    browser->GetFileListController()->GetSelectedEntries(selected);
    // The folder holds a.jpg, b.jpg and c.jpg. Exactly one being selected shows that the acquired
    // file was picked and not the whole listing.
    ASSERT_EQ(selected.GetCount(), 1);
    EXPECT_EQ(fs::path(selected.GetAt(0)->GetPath()).filename(), "b.jpg");
    CloseFrame(browser);
}

// Kind and card flag choose the way. Kind 0 without the flag goes to the import and stops there,
// whatever it answers. Kind 0 with the flag skips the import. Kind 1 tries the import first, and
// an answer of 4 passes it on to the wizard.
TEST_F(BrowserResultsTest, ArrivedDrivesAndDevicesGoToTheImportOrTheWizardOnTheirRecord)
{
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    const HWND window = browser->GetSafeHwnd();
    struct Case {
        const char* what;
        int kind;
        bool memoryCardSync;
        int importAnswer;
        int imports;
        int acquires;
        bool wizardGetsRecord;
    };
    // The second and the fifth case differ only in kind, with the same answer of 4: the drive
    // makes 1 import and 0 acquires, the device 1 and 1. This shows that the answer counts for
    // devices alone.
    const Case cases[] = {
        {"a drive imports", 0, false, 0, 1, 0, false},
        {"a drive the import hands over still ends there", 0, false, 4, 1, 0, false},
        {"a card run by its rules opens the wizard on it", 0, true, 0, 0, 1, true},
        {"a device the import takes ends there", 1, false, 0, 1, 0, false},
        {"a device the import hands over opens the wizard on it", 1, false, 4, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int imports = 0;
        int acquires = 0;
        std::u16string wizardRoot;
        bool wizardSync = false;
        bool gotRecord = false;
        CBrowser::DeviceServices services;
        services.import = [&](CBrowser&, const CBrowser::DeviceRecord&) {
            ++imports;
            return c.importAnswer;
        };
        services.acquire = [&](CBrowser&, WPARAM, const CBrowser::DeviceRecord* device, std::vector<std::u16string>&,
                               std::u16string&) {
            ++acquires;
            // What the record holds is copied out during the call, as the record belongs to the
            // message and is not there to read once that has been handled.
            gotRecord = device != nullptr;
            if (device) {
                wizardRoot = device->root;
                wizardSync = device->memoryCardSync;
            }
            return 2;
        };
        CBrowser::SetDeviceServices(services);
        auto record = std::make_unique<CBrowser::DeviceRecord>();
        record->kind = c.kind;
        record->root = u"/media/CARD";
        record->memoryCardSync = c.memoryCardSync;
        orquil::window::PostOwnedMessage(window, CBrowser::WM_DEVICE_ARRIVED, 0, std::move(record));
        // Waits for the expected number of calls, then runs the events once more. The extra round
        // gives a call too many the chance to arrive, and the exact comparisons below would catch
        // it.
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return imports + acquires >= c.imports + c.acquires; }));
        ProcessEvents();
        EXPECT_EQ(imports, c.imports);
        EXPECT_EQ(acquires, c.acquires);
        EXPECT_EQ(gotRecord, c.wizardGetsRecord);
        if (c.wizardGetsRecord) {
            EXPECT_EQ(wizardRoot, u"/media/CARD");
            EXPECT_EQ(wizardSync, c.memoryCardSync);
        }
    }
    // The last callbacks still refer to locals of a loop turn that has ended. They are removed
    // before closing the frame runs more events.
    CBrowser::SetDeviceServices({});
    CloseFrame(browser);
}

TEST_F(BrowserResultsTest, TheTagAndGeotagIconsAnswerAClick)
{
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    std::vector<UINT> ran;
    // The handlers record the command number instead of doing the work, so the test sees which
    // command a click ran and how often.
    for (const UINT command : {12021u, ID_MAP_SHOW_SELECTION})
        browser->OnCommand(command, [&ran, command] { ran.push_back(command); });
    const DirEntryRefCountPtr picture = Entry("a.jpg");
    ASSERT_FALSE(picture.IsNull());
    // The starting state is remembered instead of assumed, and the checks ask for a change from it
    // and a return to it.
    const bool before = picture->GetAsset()->IsTagged(0);
    // On a row that is not selected the box tags that picture alone, and again untags it.
    EXPECT_EQ(browser->OnOverlayIconClicked(picture, POINT{10, 10}, kOverlayTagged, 0), 1);
    EXPECT_NE(picture->GetAsset()->IsTagged(0), before);
    EXPECT_EQ(browser->OnOverlayIconClicked(picture, POINT{10, 10}, kOverlayTagged, 0), 1);
    EXPECT_EQ(picture->GetAsset()->IsTagged(0), before);
    EXPECT_TRUE(ran.empty());
    // On a selected row it tags the selection through the command.
    std::map<int, int> ids;
    // The map pairs each ID with itself. The second argument of the call below names the item that
    // gets the focus.
    ids[picture->GetUniqueID()] = picture->GetUniqueID();
    browser->GetFileListController()->SelectByIDs(ids, picture->GetUniqueID(), false);
    ProcessEvents();
    EXPECT_EQ(browser->OnOverlayIconClicked(picture, POINT{10, 10}, kOverlayTagged, 1), 1);
    EXPECT_EQ(ran, (std::vector<UINT>{12021u}));
    // The geotag icon shows the selection on the map only for a picture with a position.
    ran.clear();
    // The file holds plain text and has no position. The click still counts as handled, with 1,
    // but the map command must not run.
    EXPECT_EQ(browser->OnOverlayIconClicked(picture, POINT{10, 10}, kOverlayGeotagged, 1), 1);
    EXPECT_TRUE(ran.empty());
    // A null entry is answered with 0, not handled, and must not be dereferenced on the way.
    EXPECT_EQ(browser->OnOverlayIconClicked(DirEntryRefCountPtr(), POINT{10, 10}, kOverlayTagged, 0), 0);
}

// The popup has two modes. Opened for the selection it has no entry of its own, and a pick runs a
// rating command. Opened for one entry it rates that entry and runs none. Either way the list is
// off while it is open and must come back however it closes.
TEST_F(BrowserResultsTest, TheRatingPopupRatesTheSelectionWhenItHasNoEntry)
{
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    // The rating commands are on only with something selected.
    std::map<int, int> ids;
    ids[Entry("b.jpg")->GetUniqueID()] = Entry("b.jpg")->GetUniqueID();
    browser->GetFileListController()->SelectByIDs(ids, Entry("b.jpg")->GetUniqueID(), false);
    ProcessEvents();
    std::vector<UINT> ran;
    // Covers the six commands from RATING_ZERO to RATING_ZERO + 5, so a pick that ran the wrong
    // rating is recorded too and fails the comparison.
    for (UINT command = CBrowser::RATING_ZERO; command <= CBrowser::RATING_ZERO + 5; ++command)
        browser->OnCommand(command, [&ran, command] { ran.push_back(command); });
    // Builds the press in the widget's own coordinates with the matching global position and sends
    // it directly. It is handled before the call returns, so the checks can follow at once.
    const auto press = [](QWidget* widget, QPoint point) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(point), widget->mapToGlobal(QPointF(point)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    // Opened for the selection: the pick runs the rating command, and the list is enabled again.
    browser->OpenValueStrip(false, Entry("b.jpg"), QPoint(20, 20), true);
    // Fetched once and used for each later opening, which relies on the frame keeping one popup
    // and showing it again rather than making a new one.
    CRatingPopup* strip = browser->GetRatingStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isHidden());
    EXPECT_FALSE(browser->GetFileListController()->GetListWidget()->isEnabled());
    // The popup opens 5 pixels to the right of the point asked for: x is 20 + 5 = 25, y stays at
    // 20.
    EXPECT_EQ(strip->pos(), QPoint(25, 20));
    strip->SetHoverTracking(false);
    press(strip, QPoint(40, 5));
    EXPECT_EQ(ran, (std::vector<UINT>{CBrowser::RATING_ZERO + 3}));
    EXPECT_TRUE(strip->isHidden());
    EXPECT_TRUE(browser->GetFileListController()->GetListWidget()->isEnabled());
    // Closed without a pick (Escape), or for an entry of its own: no command for the selection.
    browser->OpenValueStrip(false, Entry("b.jpg"), QPoint(20, 20), true);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(strip, &escape);
    EXPECT_TRUE(strip->isHidden());
    browser->OpenValueStrip(false, Entry("a.jpg"), QPoint(20, 20), false);
    // The target entry is what tells the two modes apart: set here, where the last argument of the
    // opening is false.
    EXPECT_FALSE(strip->GetTargetEntry().IsNull());
    strip->SetHoverTracking(false);
    press(strip, QPoint(40, 5));
    // Still the one command from the first pick. The Escape before it and this pick for a single
    // entry have added nothing.
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_TRUE(browser->GetFileListController()->GetListWidget()->isEnabled());
    // A strip that hides itself on losing the focus sends nothing, and still gives the list back.
    browser->OpenValueStrip(false, Entry("b.jpg"), QPoint(20, 20), true);
    // Fatal, because the last check proves something only if the list was really off before the
    // focus went.
    ASSERT_FALSE(browser->GetFileListController()->GetListWidget()->isEnabled());
    QFocusEvent focusLost(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(strip, &focusLost);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_TRUE(browser->GetFileListController()->GetListWidget()->isEnabled())
        << "the file list stayed off after the strip closed itself";
    CloseFrame(browser);
}

TEST_F(BrowserResultsTest, ThreeCategoryRefreshesWithinTheDelayRefreshTheShortcutsTwice)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    const HWND window = browser->GetSafeHwnd();
    // The frame's start-up builds the keys once of its own.
    const int atStart = m_host->acceleratorRefreshes;
    // The three notices come before the timer has fired once. They must fold into one run straight
    // away at the first firing and one more at the second, not one run each.
    for (int i = 0; i < 3; ++i) {
        CategoriesRefreshUT update(0);
        browser->GetNotificationHub().NotifyObservers(&update);
    }
    // A notice by itself does not refresh; it only sets the timer.
    EXPECT_EQ(m_host->acceleratorRefreshes, atStart);
    ASSERT_TRUE(clock.Fire(window, kAcceleratorRefreshTimer));
    EXPECT_EQ(m_host->acceleratorRefreshes, atStart + 1);
    ASSERT_TRUE(clock.Fire(window, kAcceleratorRefreshTimer));
    EXPECT_EQ(m_host->acceleratorRefreshes, atStart + 2);
    // False means that the timer is gone. After the second refresh the frame stops it, so a burst
    // of notices does not leave it running for good.
    EXPECT_FALSE(clock.Fire(window, kAcceleratorRefreshTimer));
    CloseFrame(browser);
}

TEST_F(BrowserResultsTest, AColumnChangeOfThePartnerPutsTheHeaderBackInTheListsColumnOrder)
{
    CBrowser* first = OpenFrame();
    CBrowser* second = OpenFrame();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // One direction is enough here: the second frame listens to the first, and only the first
    // sends.
    second->GetCrossModeFilter().Subscribe(&first->GetNotificationHub());
    CFileListController* list = second->GetFileListController();
    CAdvancedFileListCtrl* control = list->GetListCtrl();
    ASSERT_NE(control, nullptr);
    QHeaderView* header = control->GetHeader();
    ASSERT_NE(header, nullptr);
    // With a single column the rotation below would give the same order again and the test could
    // not fail properly.
    ASSERT_GE(header->count(), 2);
    // Walks the header from left to right and notes which column stands at each place, the same
    // form as the stored column order.
    const auto visualOrder = [&] {
        std::vector<int> order;
        for (int visual = 0; visual < header->count(); ++visual)
            order.push_back(header->logicalIndex(visual));
        return order;
    };
    // The partner's header drag stored a new order in the list options; this header still shows the old one.
    std::vector<std::int32_t> stored = list->GetColumnOrder();
    ASSERT_EQ(static_cast<int>(stored.size()), header->count());
    // Moves the first column to the end: 0, 1, 2 becomes 1, 2, 0. With two or more columns the
    // result always differs from the order before.
    std::rotate(stored.begin(), stored.begin() + 1, stored.end());
    ASSERT_TRUE(list->SetColumnOrder(stored));
    const std::vector<int> wanted(stored.begin(), stored.end());
    // Storing the order must not move the header by itself. Were it to do so, the notice would
    // have nothing left to put right and the check after it would prove nothing.
    ASSERT_NE(visualOrder(), wanted);

    first->NotifyFileListSync(4);
    ProcessEvents();
    EXPECT_EQ(visualOrder(), wanted) << "the header follows the list's column order again";

    // The subscription points at the hub of the other frame, so it is ended while both frames
    // still exist.
    second->GetCrossModeFilter().Unsubscribe(&first->GetNotificationHub());
    CloseFrame(second);
    CloseFrame(first);
}

// Both frames listen to each other, so a notice passed on without a mark would go round for ever.
// Each send must be counted once at the partner and not at all at the sender.
TEST_F(BrowserResultsTest, ListSettingsTravelOneHopToThePartnerAndNotBack)
{
    CBrowser* first = OpenFrame();
    CBrowser* second = OpenFrame();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->GetCrossModeFilter().Subscribe(&second->GetNotificationHub());
    second->GetCrossModeFilter().Subscribe(&first->GetNotificationHub());

    second->NotifyFileListSync(2);
    ProcessEvents();
    EXPECT_EQ(first->GetFileListSyncs(), 1);
    EXPECT_EQ(second->GetFileListSyncs(), 0);

    // Now the other way. The sender's own count stays at the 1 it had from receiving before, and
    // the partner rises from 0 to 1.
    first->NotifyFileListSync(1);
    ProcessEvents();
    EXPECT_EQ(first->GetFileListSyncs(), 1);
    EXPECT_EQ(second->GetFileListSyncs(), 1);

    // Its own notice relayed back to the sender is ignored there.
    FileListSyncUT back(static_cast<IBrowser*>(first), 2);
    back.SetRelayed(true);
    // False means the update was not taken. The count after it confirms that nothing was queued
    // for later either.
    EXPECT_FALSE(first->Update(&first->GetNotificationHub(), &back));
    ProcessEvents();
    EXPECT_EQ(first->GetFileListSyncs(), 1);

    first->GetCrossModeFilter().Unsubscribe(&second->GetNotificationHub());
    second->GetCrossModeFilter().Unsubscribe(&first->GetNotificationHub());
    CloseFrame(second);
    CloseFrame(first);
}

TEST_F(BrowserResultsTest, TheFinalSearchResultsReplaceTheListAndAFirstBatchClearsIt)
{
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    const HWND window = browser->GetSafeHwnd();
    // The word final is special only in class and method declarations, so it is allowed as a
    // variable name here.
    auto final = std::make_unique<CDirRefTable>();
    final->Add(Entry("b.jpg"));
    final->Add(Entry("c.jpg"));
    orquil::window::PostOwnedMessage(window, orquil::browse::WM_BROWSE_SEARCH_RESULTS_FINAL, 0, std::move(final));
    ProcessEvents();
    EXPECT_EQ(Shown(browser), (Names{"b.jpg", "c.jpg"}));
    // Without a table nothing changes.
    PostMessageW(window, orquil::browse::WM_BROWSE_SEARCH_RESULTS, 0, 0);
    PostMessageW(window, orquil::browse::WM_BROWSE_SEARCH_RESULTS_FINAL, 0, 0);
    ProcessEvents();
    EXPECT_EQ(Shown(browser), (Names{"b.jpg", "c.jpg"}));
    auto batch = std::make_unique<CDirRefTable>();
    batch->Add(Entry("a.jpg"));
    // This message is meant for results still coming in. As the first batch after a finished
    // result it must not append: b.jpg and c.jpg go and a.jpg stands alone.
    orquil::window::PostOwnedMessage(window, orquil::browse::WM_BROWSE_SEARCH_RESULTS, 0, std::move(batch));
    ProcessEvents();
    EXPECT_EQ(Shown(browser), (Names{"a.jpg"}));
    CloseFrame(browser);
}

TEST_F(BrowserResultsTest, ComponentRequestsAnswerTheFocusedEntryAndNoSelection)
{
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    browser->GetFileListController()->ClearSelection();
    // With nothing selected the answer is null and not an empty table, so whoever asks has to
    // check the pointer.
    EXPECT_EQ(browser->HandleRequest(REQUEST_SELECTED_ENTRIES, 0, 0), nullptr);
    // An identifier made up for the test, which stands for a request the frame does not know.
    constexpr GUID kOther{0x12345678, 0x1, 0x2, {0, 0, 0, 0, 0, 0, 0, 3}};
    EXPECT_EQ(browser->HandleRequest(kOther, 0, 0), nullptr);
    // The caller owns the returned object, hence the unique_ptr around it. A null answer passes
    // through it without trouble.
    std::unique_ptr<RequestObjectBase> tags(browser->HandleRequest(REQUEST_METADATA_TAG_LIST, 0, 0));
    auto* list = dynamic_cast<RequestObjectMetadataTagList*>(tags.get());
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->m_tags.empty());
    CloseFrame(browser);
}

TEST_F(BrowserResultsTest, AComponentFindsTheFramesEntryAnswersThroughTheComponentHost)
{
    CComponentManager host;
    CBrowser::SetComponentManager(&host);
    // Takes the host out again even when an ASSERT ends the test early. It is declared after host
    // and therefore destroyed before it, so the frames never hold a pointer to a host that is
    // gone.
    struct Uninstall {
        ~Uninstall() { CBrowser::SetComponentManager(nullptr); }
    } uninstall;
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    // The consumer is reached by way of IBrowser in two steps, which names the base that is meant
    // and gives the address the frame is known by to the component host.
    auto* consumer = static_cast<IComponentConsumer*>(static_cast<IBrowser*>(browser));
    for (const GUID& id : {REQUEST_HOST_ENTRIES, REQUEST_CURRENT_ENTRY, REQUEST_SELECTED_ENTRIES}) {
        auto* handler = static_cast<IRequestHandler*>(host.QueryService(consumer, &id));
        ASSERT_NE(handler, nullptr) << "registered by the frame";
        // The frame is converted to IRequestHandler before comparing, since that part of the
        // object may lie at another address than the frame itself.
        EXPECT_EQ(handler, static_cast<IRequestHandler*>(browser));
    }
    auto* handler = static_cast<IRequestHandler*>(host.QueryService(consumer, &REQUEST_CURRENT_ENTRY));
    ASSERT_NE(handler, nullptr);
    std::unique_ptr<RequestObjectBase> focused(handler->HandleRequest(REQUEST_CURRENT_ENTRY, 0, 0));
    EXPECT_NE(dynamic_cast<RequestObjectIDirEntry*>(focused.get()), nullptr);
    // The frame does answer this request when asked directly, but it is not registered as a
    // service, so looking it up through the host finds nothing.
    EXPECT_EQ(host.QueryService(consumer, &REQUEST_METADATA_TAG_LIST), nullptr) << "not one of the entry requests";
    CloseFrame(browser);
}

TEST_F(BrowserResultsTest, ComponentsAskByTheIdentifiersTheyKnow)
{
    // Components name what they ask for by these identifiers, written as they know them.
    const auto text = [](const GUID& id) {
        // The text takes 32 hex digits and 4 dashes, 36 characters, and 37 with the closing zero,
        // which fits the 40 bytes.
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                      static_cast<unsigned>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
                      id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
        return std::string(buffer);
    };
    // The four values are compared as written text on purpose. Components hold copies of them, so
    // a changed constant would still compile here while their requests went unanswered.
    EXPECT_EQ(text(REQUEST_METADATA_TAG_LIST), "2CBA8902-1E0C-491A-A889-1AD05F4BCAB6");
    EXPECT_EQ(text(REQUEST_HOST_ENTRIES), "EA00716E-CFB2-4D24-A3EB-38EF44BFF021");
    EXPECT_EQ(text(REQUEST_CURRENT_ENTRY), "FBB6D064-C5D7-4F2A-8659-BFB84EB3F88A");
    EXPECT_EQ(text(REQUEST_SELECTED_ENTRIES), "06457E5F-5753-4D24-948A-C041B4DDB3EF");

    // With a picture selected and focused in the list.
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    CFileListController* files = browser->GetFileListController();
    std::map<int, int> ids;
    ids[Entry("b.jpg")->GetUniqueID()] = Entry("b.jpg")->GetUniqueID();
    files->SelectByIDs(ids, Entry("b.jpg")->GetUniqueID(), false);
    ProcessEvents();
    struct Case {
        const char* what;
        GUID id;
        // The checks return nothing because the fatal assertions inside them need a void function.
        // A failure ends that check alone, and the remaining cases still run.
        std::function<void(RequestObjectBase*)> check;
    };
    const Case cases[] = {
        {"the selection", REQUEST_SELECTED_ENTRIES,
         [](RequestObjectBase* object) {
             auto* table = dynamic_cast<RequestObjectIDirRefTable*>(object);
             ASSERT_NE(table, nullptr);
             ASSERT_NE(table->m_table, nullptr);
             // Only b.jpg was selected, so the table holds 1 entry although the list shows three.
             EXPECT_EQ(table->m_table->GetCount(), 1);
         }},
        {"the focused entry", REQUEST_CURRENT_ENTRY,
         [](RequestObjectBase* object) {
             auto* focused = dynamic_cast<RequestObjectIDirEntry*>(object);
             ASSERT_NE(focused, nullptr);
             EXPECT_TRUE(focused->m_entry);
         }},
        {"the frame's entries: every row of its list", REQUEST_HOST_ENTRIES,
         [&](RequestObjectBase* object) {
             auto* table = dynamic_cast<RequestObjectIDirRefTable*>(object);
             ASSERT_NE(table, nullptr);
             ASSERT_NE(table->m_table, nullptr);
             // Compared with the list's own count and not with a fixed 3, so the check stays right
             // if the fixture gets more files.
             EXPECT_EQ(table->m_table->GetCount(), files->GetItemCount(TRUE));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case and freed at the end of the turn, after the check has looked at
        // it through a plain pointer.
        std::unique_ptr<RequestObjectBase> object(browser->HandleRequest(c.id, 0, 0));
        c.check(object.get());
    }
    CloseFrame(browser);
}

} // namespace

#ifdef ZELSTD_PLUGIN_PATH
// Built only when the plug-in path is defined, since the icons for audio and turning need items
// that a decoder knows as pictures. The text files of the fixture are therefore replaced with real
// JPEGs before the frame opens.
TEST_F(BrowserResultsTest, ThePropertiesAudioAndUprightIconsAnswerAClick)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool turns the picture";
    // The decoders tell which items are pictures.
    orquil::test::DecoderPlugIns decoders;
    // Real pictures: a.jpg lies on its side (orientation 6).
    for (const char* name : {"a.jpg", "b.jpg"})
        ASSERT_TRUE(orquil::test::WriteTestJpeg(Photos() / name, 40, 24));
    // The option -n writes the orientation as the number 6. With -overwrite_original no backup
    // copy is left behind, which would otherwise lie in the folder and be listed as a further
    // item.
    orquil::test::RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-n", "-EXIF:Orientation=6",
                              (Photos() / "a.jpg").string()});
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    std::vector<UINT> ran;
    for (const UINT command : {2171u, 2044u})
        browser->OnCommand(command, [&ran, command] { ran.push_back(command); });
    const DirEntryRefCountPtr picture = Entry("a.jpg");
    const DirEntryRefCountPtr other = Entry("b.jpg");
    ASSERT_FALSE(picture.IsNull());
    ASSERT_FALSE(other.IsNull());
    if (COptions* options = browser->GetFrameOptions()) {
        auto group = options->GetGenericOptions();
        auto guard = group.GetGuard();
        // Null when the options cannot be locked, and then the setting stays as it is. The guard
        // ends with this block, so the options are free again before the clicks below may need
        // them.
        if (CGenericOptions* values = guard.Lock())
            values->AutoRotateBrowserWarning = 0;
    }
    // The first entry given becomes the focused one. The list must not be empty, because its first
    // element is read without a check.
    const auto select = [&](std::initializer_list<DirEntryRefCountPtr> entries) {
        std::map<int, int> ids;
        for (const DirEntryRefCountPtr& entry : entries)
            ids[entry->GetUniqueID()] = entry->GetUniqueID();
        browser->GetFileListController()->SelectByIDs(ids, (*entries.begin())->GetUniqueID(), false);
        ProcessEvents();
    };
    select({picture});

    // The file-type icon opens the properties pane on its file tab.
    CPropertyBar2* properties = browser->GetPropertyBar();
    ASSERT_NE(properties, nullptr);
    // Hidden first, so that being visible afterwards can only come from the click.
    properties->hide();
    EXPECT_EQ(browser->OnOverlayIconClicked(picture, POINT{10, 10}, kOverlayIcon, 1), 1);
    ProcessEvents();
    EXPECT_TRUE(properties->isVisible());
    EXPECT_EQ(properties->GetCurrentTab(), CPropertyBar2::kTabFile);
    // The metadata icon of a picture the catalogue holds nothing for leaves the pane as it is.
    EXPECT_EQ(browser->OnOverlayIconClicked(picture, POINT{10, 10}, kOverlayMetadata, 1), 1);
    EXPECT_EQ(properties->GetCurrentTab(), CPropertyBar2::kTabFile);

    // The audio icon toggles the playback, as its command does, for a picture with a sound.
    const BOOL audioWas = IsFeatureEnabled(20);
    SetFeatureEnabled(20, TRUE);
    // The source fills in a path for both pictures but answers true for a.jpg alone. It is the
    // answer that decides, as the click on the other picture shows: handled, yet no command.
    CBrowser::SetAudioSource([&](const DirEntryRefCountPtr& entry, std::u16string& path) {
        path = u"/nowhere/a.wav";
        return entry->GetUniqueID() == picture->GetUniqueID();
    });
    EXPECT_EQ(browser->OnOverlayIconClicked(other, POINT{10, 10}, kOverlayAudio, 1), 1);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(browser->OnOverlayIconClicked(picture, POINT{10, 10}, kOverlayAudio, 1), 1);
    EXPECT_EQ(ran, (std::vector<UINT>{2171u}));
    // The source captures picture by reference and is shared by the frames, so it must be cleared
    // before this test ends.
    CBrowser::SetAudioSource({});
    SetFeatureEnabled(20, audioWas);

    // The upright icon on one picture turns it: the stored size swaps.
    ran.clear();
    // Reads the size as stored, with the orientation tag left out of account. A turn that rewrites
    // the picture swaps the sides, while one that merely changed the tag would leave them.
    const auto storedSize = [](const fs::path& path) {
        QImageReader reader(QString::fromStdString(path.string()));
        reader.setAutoTransform(false);
        return reader.size();
    };
    ASSERT_EQ(storedSize(Photos() / "a.jpg"), QSize(40, 24));
    EXPECT_EQ(browser->OnOverlayIconClicked(picture, POINT{10, 10}, kOverlayAutoRotate, 1), 1);
    // From 40 by 24 to 24 by 40, read as soon as the click returns: for a single picture the turn
    // is done within the call, without the command.
    EXPECT_EQ(storedSize(Photos() / "a.jpg"), QSize(24, 40));
    // On a selected row of several it hands over to the rotate command.
    select({picture, other});
    EXPECT_EQ(browser->OnOverlayIconClicked(picture, POINT{10, 10}, kOverlayAutoRotate, 1), 1);
    // With several selected the click only hands over, and the command may come later through the
    // queue, so the test waits for it.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !ran.empty(); }));
    EXPECT_EQ(ran, (std::vector<UINT>{2044u}));
    // A folder does not qualify.
    const DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(PhotosPath(), {});
    // The answer 0 means not handled, unlike the clicks above that were handled and had nothing to
    // do.
    EXPECT_EQ(browser->OnOverlayIconClicked(folder, POINT{10, 10}, kOverlayAutoRotate, 0), 0);
    CloseFrame(browser);
}
#endif

TEST_F(BrowserResultsTest, AScopeAboutToChangeShowsTheScopesMessageInTheList)
{
    CBrowser* browser = OpenPhotos();
    ASSERT_NE(browser, nullptr);
    auto* list = dynamic_cast<CAdvancedFileListCtrl*>(browser->GetFileListController()->GetListWidget());
    ASSERT_NE(list, nullptr);
    // The expected text is made by the list itself from the scope's text ID. The test then does
    // not depend on the wording or the language of the message.
    list->SetEmptyText(static_cast<int>(browser->GetViewFilter()->GetEmptyTextId()), -1, FALSE);
    const std::u16string expected = list->GetEmptyText();
    // Another message was up (a rating filter's): the change brings back the scope's own.
    list->SetEmptyText(208, 1, TRUE);
    // Makes sure the other message really differs. If the two were equal, the last check would
    // pass without the frame having done anything.
    ASSERT_NE(list->GetEmptyText(), expected);
    UpdateType changing(UpdateCode::CalendarCacheRefresh);
    // Called directly, with an update that merely serves as the argument. The text must be back
    // when the call returns, as no events are run in between.
    browser->NotifyScopeChanging(&changing);
    EXPECT_EQ(list->GetEmptyText(), expected);
    CloseFrame(browser);
}
