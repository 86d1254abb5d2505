// What the application offers its frames: catalogue notifications, operations on every
// browser, settings lookups, shortcuts, colour changes, the data manager, the host adapter.
#include "FramesTestSupport.h"

#include "app/frames/ComponentManagerHostAdapter.h"
#include "browser/OnlineTransferTarget.h"
#include "online/mode/browserview/COnlineFileBrowserView.h"
#include "shell/services/CDBNotificationHandlers.h"
#include "core/CFeatureTable.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "imageio/IImage.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "plugins/CIDirRefTable.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <thread>

using orquil::test::FramesFixture;

namespace {

// The key is created if it does not exist and opened if it does. ASSERT_EQ needs a void function
// and leaves only this helper when it fails, so the calling test goes on.
void SetDword(const char16_t* keyPath, const char16_t* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

} // namespace

TEST_F(FramesFixture, CatalogueNotificationsAttachEveryFrameOnce)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    online->LoadFrame();
    Viewer* viewer = app->NewViewerFrame(true);

    // The host refuses the first start. The call must then return 0 and leave the frames without
    // handlers, and it must not prevent a later attempt.
    host.catalogStartResult = 0;
    EXPECT_EQ(app->ConnectCatalogNotifications(), 0);
    EXPECT_FALSE(browser->HasNotificationHandlers());
    // A later call does not register again and goes on to the frames.
    host.catalogStartResult = 1;
    EXPECT_EQ(app->ConnectCatalogNotifications(), 1);
    // Two calls have been made but the count is 1, so the refused start is not in it. The third
    // call below leaves it at 1, which shows that a successful start is not repeated.
    EXPECT_EQ(host.catalogStarts, 1);
    CDBNotificationHandlers* handlers = app->GetCatalogNotificationHandlers();
    ASSERT_NE(handlers, nullptr);
    // The online frame takes part through its inner browser and not as a frame window. The element
    // type is spelled out because the pointers have different types and a plain list would not
    // compile.
    for (CShellFrame* frame : std::vector<CShellFrame*>{browser, online->GetOnlineBrowser(), viewer})
        EXPECT_EQ(frame->GetNotificationHandlers(), handlers);
    EXPECT_EQ(app->ConnectCatalogNotifications(), 1);
    EXPECT_EQ(host.catalogStarts, 1);

    // Frames made afterwards get the handlers from the start.
    CBrowser* later = app->NewBrowserFrame({}, false);
    EXPECT_EQ(later->GetNotificationHandlers(), handlers);
    // Each frame is in the relay's list once.
    const std::vector<IBrowser*> listed = handlers->GetBrowsers();
    for (IBrowser* frame : std::vector<IBrowser*>{browser, online->GetOnlineBrowser(), viewer, later})
        EXPECT_EQ(std::count(listed.begin(), listed.end(), frame), 1);
}

// The first catalogue opening may come from a worker (the metadata handler built ahead) while the
// interface thread makes frames: the worker starts the relay, and the frames, which belong to the
// interface thread, are joined to it there.
TEST_F(FramesFixture, CatalogueNotificationsConnectedFromAWorkerJoinTheFramesOnTheInterfaceThread)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    Viewer* viewer = app->GetViewerOfBrowser(browser, true);
    std::int32_t connected = 0;
    std::thread worker([&] { connected = app->ConnectCatalogNotifications(); });
    // The interface thread is blocked here and runs no events. ConnectCatalogNotifications must
    // therefore not wait for that thread, or the join would never return. The join also makes it
    // sound to read connected without a lock.
    worker.join();
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(host.catalogStarts, 1);
    CDBNotificationHandlers* handlers = app->GetCatalogNotificationHandlers();
    ASSERT_NE(handlers, nullptr);
    EXPECT_FALSE(browser->HasNotificationHandlers()) << "a frame was changed on the worker";
    EXPECT_FALSE(viewer->HasNotificationHandlers());
    // A frame made meanwhile has the handlers from the start; the others join once events run.
    CBrowser* later = app->NewBrowserFrame({}, false);
    EXPECT_EQ(later->GetNotificationHandlers(), handlers);
    orquil::test::ProcessEvents();
    // The list is fetched after the events have run, since GetBrowsers returns the frames listed
    // at the moment of the call.
    const std::vector<IBrowser*> listed = handlers->GetBrowsers();
    for (CShellFrame* frame : std::vector<CShellFrame*>{browser, viewer, later}) {
        EXPECT_EQ(frame->GetNotificationHandlers(), handlers);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), static_cast<IBrowser*>(frame)), 1);
    }
}

TEST_F(FramesFixture, ClosedFramesLeaveTheCatalogueRelay)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    Viewer* viewer = app->GetViewerOfBrowser(browser, true);
    viewer->LoadFrame(405, 0);
    ASSERT_EQ(app->ConnectCatalogNotifications(), 1);
    CDBNotificationHandlers* handlers = app->GetCatalogNotificationHandlers();
    ASSERT_NE(handlers, nullptr);
    // The pointer is converted while the viewer is alive. After the window is destroyed it is only
    // compared as an address, never followed.
    const IBrowser* viewerFrame = viewer;
    // The list is fetched on each call, so the same helper gives the state before and after the
    // viewer closes.
    const auto listed = [handlers](const IBrowser* frame) {
        const std::vector<IBrowser*> frames = handlers->GetBrowsers();
        return std::count(frames.begin(), frames.end(), frame);
    };
    EXPECT_EQ(listed(viewerFrame), 1);
    app->DetachViewer(viewer);
    viewer->DestroyFrameWindow();
    orquil::test::ProcessEvents();
    EXPECT_EQ(listed(viewerFrame), 0);
    EXPECT_EQ(listed(browser), 1);
}

TEST_F(FramesFixture, CancellingAFamilysJobsReachesItsManagers)
{
    CBrowser* first = app->NewBrowserFrame({}, false);
    CBrowser* second = app->NewBrowserFrame({}, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The cast relies on the fixture's host handing out the fake manager. Both families share it,
    // so one service sees the jobs of both.
    auto* shared = static_cast<orquil::test::FakeShellDataManager*>(first->GetFrameDataManager());
    // Family number 0 stands for all families in this service, both when counting and when
    // cancelling. Two families with two managers each give the 4 below.
    orquil::browse::CBrowseAndScanService& service = shared->browseService;
    // Each family brings its Manage and its online manager.
    EXPECT_EQ(service.GetManagerCount(0), 4);
    for (CBrowser* browser : {first, second})
        ASSERT_EQ(orquil::test::StartSilentQuery(*browser->GetBrowseAndScanManager(), browser->GetSafeHwnd()), 1);

    // Whatever the families' numbers, cancelling one family stops exactly one of the two.
    int stopped = 0;
    // The test does not know which numbers the families were given, so it tries them in turn and
    // skips those without managers. The upper limit ends the search if cancelling never stops
    // anything.
    for (int family = 1; family < 100000 && stopped == 0; ++family) {
        if (service.GetManagerCount(family) == 0)
            continue;
        EXPECT_EQ(service.GetManagerCount(family), 2);
        service.CancelFamilyJobs(family, true);
        // An idle manager counts as 1 and a busy one as 0. If the cancel reached both families the
        // sum would be 2, which also ends the loop but fails the check after it.
        stopped = (first->GetBrowseAndScanManager()->IsBusy() ? 0 : 1) + (second->GetBrowseAndScanManager()->IsBusy() ? 0 : 1);
    }
    EXPECT_EQ(stopped, 1);
    service.CancelFamilyJobs(0, true);
    EXPECT_FALSE(first->GetBrowseAndScanManager()->IsBusy());
    EXPECT_FALSE(second->GetBrowseAndScanManager()->IsBusy());

    // A family that goes leaves the service.
    app->OnBrowserFrameClose(second);
    // Closing one family takes both of its managers away, so 2 of the 4 remain.
    EXPECT_EQ(service.GetManagerCount(0), 2);
}

TEST_F(FramesFixture, OperationsOnEveryBrowser)
{
    CBrowser* busy = app->NewBrowserFrame({}, false);
    CBrowser* idle = app->NewBrowserFrame({}, false);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(idle, true);
    online->LoadFrame();
    CBrowser* onlineBrowser = online->GetOnlineBrowser();
    // A catalogue query the catalogue never answers keeps a browse running until it is cancelled.
    for (CBrowser* browser : {busy, onlineBrowser})
        ASSERT_EQ(orquil::test::StartSilentQuery(*browser->GetBrowseAndScanManager(), browser->GetSafeHwnd()), 1);
    ASSERT_TRUE(busy->GetBrowseAndScanManager()->IsBusy());
    ASSERT_TRUE(onlineBrowser->GetBrowseAndScanManager()->IsBusy());

    // Only browsers with a browse running are marked as stopped. The idle one stays unmarked, and
    // that mark decides who is restarted below.
    app->StopAllBrowsing();
    EXPECT_TRUE(busy->IsStopped());
    EXPECT_FALSE(idle->IsStopped());
    EXPECT_TRUE(onlineBrowser->IsStopped());
    EXPECT_TRUE(busy->GetBrowseAndScanManager()->CancelAllAndWait());
    EXPECT_FALSE(busy->GetBrowseAndScanManager()->IsBusy());
    EXPECT_FALSE(onlineBrowser->GetBrowseAndScanManager()->IsBusy());

    app->RestartStoppedBrowsing();
    EXPECT_EQ(busy->Calls().restarts, 1);
    EXPECT_EQ(idle->Calls().restarts, 0);
    EXPECT_EQ(onlineBrowser->Calls().restarts, 1);
    // The first restart used up the marks, so a second call finds nothing to do and the count
    // stays at 1.
    app->RestartStoppedBrowsing();
    EXPECT_EQ(busy->Calls().restarts, 1);

    // The refresh depends on the kind of scope: kinds 7 and 8 browse again, while kind 3 is left
    // alone.
    busy->SetScopeKind(7);
    onlineBrowser->SetScopeKind(8);
    idle->SetScopeKind(3);
    app->RefreshBrowsers();
    EXPECT_EQ(busy->Calls().browseFolders, 1);
    EXPECT_EQ(onlineBrowser->Calls().browseFolders, 1);
    EXPECT_EQ(idle->Calls().browseFolders, 0);

    // The Manage frames watch real folders.
    orquil::test::ScopedTempDir folders;
    // The folders must exist on disk before the watches on them begin.
    std::filesystem::create_directories(folders.path() / "photos");
    std::filesystem::create_directories(folders.path() / "other");
    const std::u16string photos = (folders.path() / "photos").u16string();
    const std::u16string other = (folders.path() / "other").u16string();
    busy->StartWatchingFolder(photos);
    onlineBrowser->StartWatchingFolder(photos);
    idle->StartWatchingFolder(other);
    std::vector<IBrowser*> suspended;
    // The call fills the list with the browsers whose watch on this folder it suspended. The one
    // watching the other folder is not in it, and the same list is needed to resume.
    app->SuspendFolderWatches(photos, suspended);
    EXPECT_EQ(suspended, (std::vector<IBrowser*>{busy, onlineBrowser}));
    // StopWatchingFolder reports whether there was a watch to stop, so it serves as a probe: false
    // while suspended, true once resumed. The true case also ends the watch.
    EXPECT_FALSE(busy->StopWatchingFolder(photos));
    app->ResumeFolderWatches(photos, suspended);
    EXPECT_TRUE(busy->StopWatchingFolder(photos));
    EXPECT_FALSE(idle->StopWatchingFolder(photos));
}

TEST_F(FramesFixture, OnlineItemsDroppedOnABrowserGoToItsOwnFamilysOnlineMode)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    CBrowser* other = app->NewBrowserFrame({}, false);
    // No Online mode in the family yet: nothing downloads, so the drop is refused.
    EXPECT_EQ(FindOnlineTransferTarget(browser), nullptr);

    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    // The frame is loaded before its view is asked for. The same target is then found from the
    // Manage browser and from the online browser of the family.
    online->LoadFrame();
    IOnlineTransferTarget* view = online->GetFileBrowserView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(FindOnlineTransferTarget(browser), view);
    EXPECT_EQ(FindOnlineTransferTarget(online->GetOnlineBrowser()), view);
    EXPECT_EQ(FindOnlineTransferTarget(other), nullptr) << "another family's Online mode is not this one's";
}

TEST_F(FramesFixture, WindowServicesReachEveryFrame)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    Viewer* viewer = app->NewViewerFrame(true);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    online->LoadFrame();
    app->BroadcastSysColorChange();
    EXPECT_EQ(browser->Calls().sysColorChanges, 1);
    EXPECT_EQ(viewer->Calls().sysColorChanges, 1);
    EXPECT_EQ(online->GetSysColorChanges(), 1);

    // Shortcuts are saved before each new frame, by the first Manage frame and first viewer.
    const int browserSaves = browser->Calls().shortcutSaves;
    const int viewerSaves = viewer->Calls().shortcutSaves;
    app->SaveKeyboardShortcuts();
    EXPECT_EQ(browser->Calls().shortcutSaves, browserSaves + 1);
    EXPECT_EQ(viewer->Calls().shortcutSaves, viewerSaves + 1);

    // Changing the setting does nothing by itself. The icon follows it in both directions when
    // UpdateTrayIcon is called.
    host.showTrayIcon = 1;
    app->UpdateTrayIcon();
    EXPECT_TRUE(host.trayIcon);
    host.showTrayIcon = 0;
    app->UpdateTrayIcon();
    EXPECT_FALSE(host.trayIcon);

    EXPECT_EQ(app->IsAcquireWizardOpen(), 0u);
    app->SetAcquireWizardOpen(true);
    EXPECT_EQ(app->IsAcquireWizardOpen(), 1u);
}

TEST_F(FramesFixture, SettingsLookups)
{
    EXPECT_TRUE(app->IsFirstRun());
    // Asking does not use up the answer: the same object gives it again. Only an application
    // object made afterwards, on the same stored settings, sees that this is no longer the first
    // run.
    EXPECT_TRUE(app->IsFirstRun());
    orquil::test::FakeAppFrameHost otherHost;
    // The old object is destroyed first. Assigning directly would build the new one while the old
    // one was still alive.
    app.reset();
    app = std::make_unique<COrquilAppFrames>(otherHost);
    EXPECT_FALSE(app->IsFirstRun());
    app.reset();
    // The fixture's own host is put back because the catalogue checks below change host and expect
    // app to see it.
    app = std::make_unique<COrquilAppFrames>(host);

    // The test has stored nothing yet, so the 1 is the answer without a value of its own. After
    // the 0 is written the same object answers 0, so the setting is read again and not remembered.
    EXPECT_EQ(app->IsExifAutoRotateEnabled(), 1u);
    SetDword(u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd", u"ExifRotate", 0);
    EXPECT_EQ(app->IsExifAutoRotateEnabled(), 0u);

    // The starting text makes a call that leaves the string alone fail the check. Only the ending
    // is compared, because the leading part depends on the machine.
    std::u16string folder = u"unchanged";
    app->GetAppDataFolder(folder);
    EXPECT_TRUE(folder.ends_with(u"/ZEL Systems"));

    std::u16string catalog;
    app->GetCatalogFilePath(catalog, false);
    EXPECT_EQ(catalog, u"/catalogs/Default/Default.dbin");
    // The host now reports another catalogue. With false the default path is still returned; with
    // true it is the host's current one.
    host.catalogFile = u"/catalogs/Other/Other.dbin";
    app->GetCatalogFilePath(catalog, false);
    EXPECT_EQ(catalog, u"/catalogs/Default/Default.dbin");
    app->GetCatalogFilePath(catalog, true);
    EXPECT_EQ(catalog, u"/catalogs/Other/Other.dbin");
}

TEST_F(FramesFixture, DataManagerGoesWhenNoFamilyUsesIt)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    IShellDataManager* dataManager = browser->GetFrameDataManager();
    EXPECT_EQ(app->GetCurrentDataManager(), dataManager);
    // A family still uses the manager, so the call must do nothing. The count of 0 proves it was
    // not released under the open frame.
    app->ReleaseDataManagerIfUnused(dataManager);
    EXPECT_EQ(host.releases, 0);
    SendMessageW(browser->GetSafeHwnd(), WM_CLOSE, 0, 0);
    app->ReleaseDataManagerIfUnused(dataManager);
    // The count covers both the close and the explicit call after it, so the manager is released
    // exactly once between them.
    EXPECT_EQ(host.releases, 1);
    EXPECT_EQ(app->GetCurrentDataManager(), nullptr);
    EXPECT_FALSE(host.engine);
}

TEST_F(FramesFixture, AScanBegunWithTheProgramIsTakenOnceTheFrameIsMadeAndBeforeItsMenus)
{
    struct Case {
        const char* name;
        bool scanningAhead;
        int enginesAtScan; // the data manager's engine is made before or after the scan is taken
    };
    // With a scan under way the engine is made first, so one engine exists when the scan's result
    // is taken. Without one the scan comes first, and the count is still 0.
    const Case cases[] = {{"scan begun with the program", true, 1}, {"no scan begun", false, 0}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // This host hides the fixture's, so each case starts with empty scan records. It is
        // declared before anything that uses it and is therefore destroyed after the frames object
        // that refers to it.
        orquil::test::FakeAppFrameHost host;
        auto frames = std::make_unique<COrquilAppFrames>(host);
        orquil::test::ScopedTempDir plugIns;
        // Only this plug-in gets a file in the folder. In the list below it is also the only one
        // in state 2, so it alone can keep its feature.
        std::ofstream(plugIns.path() / "CX_SmugMug.qxm") << "x";
        host.plugInFolder = orquil::text::Utf8ToUtf16(plugIns.path().string());
        host.commandPlugIns = {{u"cx_flickr.qxm", 0}, {u"CX_SmugMug.qxm", 2}};
        host.scanningAhead = test.scanningAhead;
        // Both features are switched on first, so a feature found off later was switched off while
        // the frame was being made.
        for (int feature = 51; feature <= 52; ++feature)
            SetFeatureEnabled(feature, TRUE);
        ASSERT_NE(frames->NewBrowserFrame({}, false), nullptr);
        EXPECT_EQ(host.scans, (std::vector<int>{255}));
        EXPECT_EQ(host.enginesAtScans, (std::vector<int>{test.enginesAtScan}));
        EXPECT_TRUE(frames->ArePlugInsLoaded());
        // The features the frame's menus take were decided by the scan's command plug-ins.
        EXPECT_FALSE(IsFeatureEnabled(51));
        EXPECT_TRUE(IsFeatureEnabled(52));
        frames->NewBrowserFrame({}, false);
        // The second frame finds the plug-ins loaded and starts no further scan.
        EXPECT_EQ(host.scans.size(), 1u);
        CloseFamilies(*frames);
        // The feature table is shared by the whole process. It is put back so that the next case
        // and later tests do not inherit the switches set here.
        CFeatureTable::Instance() = CFeatureTable();
    }
}

TEST_F(FramesFixture, OnlineFeaturesNeedTheirPlugIns)
{
    orquil::test::ScopedTempDir plugIns;
    std::ofstream(plugIns.path() / "CX_SmugMug.qxm") << "x";
    host.plugInFolder = orquil::text::Utf8ToUtf16(plugIns.path().string());
    // Being listed, being in state 2 and having a file are all needed. The first entry has state
    // 0, so 51 goes off; the second has both, so 52 stays on; the third has state 2 but no file,
    // so 53 goes off. No entry is left for 54, which goes off too.
    host.commandPlugIns = {{u"cx_flickr.qxm", 0}, {u"CX_SmugMug.qxm", 2}, {u"CX_Zenfolio.qxm", 2}};
    for (int feature = 51; feature <= 54; ++feature)
        SetFeatureEnabled(feature, TRUE);
    app->NewBrowserFrame({}, false);
    EXPECT_FALSE(IsFeatureEnabled(51)); // loaded but not in its state 2
    EXPECT_TRUE(IsFeatureEnabled(52));  // loaded and present
    EXPECT_FALSE(IsFeatureEnabled(53)); // its file is missing
    EXPECT_FALSE(IsFeatureEnabled(54));
    CFeatureTable::Instance() = CFeatureTable();
}

TEST_F(FramesFixture, HostAdapterChoosesItemsOverAFrame)
{
    ComponentManagerHostAdapter adapter;
    EXPECT_EQ(adapter.GetDataManager(), nullptr);
    EXPECT_EQ(adapter.GetHostOptions(), nullptr);
    CBrowser* browser = app->NewBrowserFrame({}, false);
    // The adapter starts without options and gives back the pointer set here. As it is the table's
    // first set, it is also the one the first frame uses.
    adapter.SetHostOptions(app->GetOptionsTable().GetAt(0));
    EXPECT_EQ(adapter.GetHostOptions(), browser->GetFrameOptions());

    EXPECT_EQ(adapter.ChooseItems(nullptr), nullptr);
    int shown = 0;
    // The dialog is set for the whole class and not for one adapter. This callback refers to local
    // variables, so it must be replaced or cleared before the test ends.
    ComponentManagerHostAdapter::SetSelectItemsDialog(
        [&](HWND owner, IBrowser* consumer, std::vector<std::u16string>& paths) {
            ++shown;
            EXPECT_EQ(owner, browser->GetSafeHwnd());
            EXPECT_EQ(consumer, static_cast<IBrowser*>(browser));
            // A path is filled in although the dialog is cancelled. The null result therefore
            // shows that the return code decides, not whether paths were chosen.
            paths = {u"/a.jpg"};
            return IDCANCEL;
        });
    EXPECT_EQ(adapter.ChooseItems(browser->GetSafeHwnd()), nullptr);
    EXPECT_EQ(shown, 1);
    ComponentManagerHostAdapter::SetSelectItemsDialog([](HWND, IBrowser*, std::vector<std::u16string>& paths) {
        paths = {u"/a.jpg"};
        return IDOK;
    });
    IDirRefTable* chosen = adapter.ChooseItems(browser->GetSafeHwnd());
    // After OK a table comes back even when no entry could be made for the paths, so callers must
    // tell an empty table from the null of a cancelled dialog. The caller also has to destroy it.
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetCount(), 0); // the fake data manager makes no entries
    chosen->Destroy();
    ComponentManagerHostAdapter::SetSelectItemsDialog({});

    IImage* image = adapter.CreateImage(u"/no/such/file.jpg");
    // An image object is made even though the file does not exist, so a non-null result says
    // nothing about the file. A null path gives no object. The caller releases what it gets.
    ASSERT_NE(image, nullptr);
    image->Release();
    EXPECT_EQ(adapter.CreateImage(nullptr), nullptr);
}

TEST_F(FramesFixture, NewFramesHearTheBackgroundEngineUntilTheyGo)
{
    CBackgroundEngine engine;
    // The callbacks are in place before the frames are made, because a frame attaches to the
    // engine while it is being created.
    const orquil::test::ScopedBackgroundEngineCallbacks callbacks(engine);

    CBrowser* browser = app->NewBrowserFrame({}, false);
    Viewer* viewer = app->NewViewerFrame(true);
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(viewer, nullptr);
    // The message is posted, so it reaches the windows only when events are processed. The counts
    // are read after that.
    engine.PostToWindows(WM_SYSCOLORCHANGE, 0, 0);
    orquil::test::ProcessEvents();
    EXPECT_EQ(browser->Calls().sysColorChanges, 1);
    EXPECT_EQ(viewer->Calls().sysColorChanges, 1);

    // A frame made before the engine attaches when asked; twice changes nothing.
    browser->AttachToBackgroundEngine();
    engine.PostToWindows(WM_SYSCOLORCHANGE, 0, 0);
    orquil::test::ProcessEvents();
    // The count goes from 1 to 2. Had the extra attach registered the window twice, this one
    // message would have arrived twice and given 3.
    EXPECT_EQ(browser->Calls().sysColorChanges, 2);
}

namespace {

/// Counts how often the engine asks its window to rise.
class RaiseCountingDialog final : public IBackgroundEngineDialog {
public:
    explicit RaiseCountingDialog(int& raises) : m_raises(raises) {}
    HWND GetSafeHwnd() const override { return nullptr; }
    void ShowInFront() override {}
    void RaiseIfVisible() override { ++m_raises; }

private:
    // The counter belongs to the test and must outlive the dialog, which the engine owns and
    // destroys on its own schedule.
    int& m_raises;
};

} // namespace

TEST_F(FramesFixture, AMovedFrameRaisesTheBackgroundTasksWindow)
{
    int raises = 0;
    // The factory is installed before the engine exists. It captures a local counter by reference,
    // so it is cleared at the end, after the inner block has destroyed the engine.
    SetBackgroundEngineDialogFactory(
        [&raises](CBackgroundEngine&) { return std::make_unique<RaiseCountingDialog>(raises); });
    {
        CBackgroundEngine engine;
        const orquil::test::ScopedBackgroundEngineCallbacks callbacks(engine);
        CBrowser* browser = app->NewBrowserFrame({}, false);
        ASSERT_NE(browser, nullptr);
        browser->show();
        orquil::test::ProcessEvents();
        // Showing the frame may already have raised the window. The count is therefore taken after
        // those events, so that only the move can increase it.
        const int before = raises;
        // The move is relative to the current position, so the frame really changes place wherever
        // it was first put.
        browser->move(browser->pos() + QPoint(40, 30));
        orquil::test::ProcessEvents();
        // One move may lead to more than one request to rise, so the check asks only for an
        // increase.
        EXPECT_GT(raises, before);
        browser->hide();
    }
    SetBackgroundEngineDialogFactory({});
}
