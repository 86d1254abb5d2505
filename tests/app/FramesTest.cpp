// Window families, frame tables, closing, the one-editing-viewer rule, broadcasts and idle.
#include "online/mode/browserview/COnlineFileBrowserView.h"
#include "FramesTestSupport.h"
#include "app/frames/CIdleDriver.h"
#include "app/frames/StandInFrames.h"
#include "core/CFeatureTable.h"

#include "browser/CFileListController.h"
#include "browser/UpdateTypes.h"
#include "filemodel/CDirEntryURL.h"
#include "online/mode/COnlineFrameContent.h"
#include "online/filelist/bars/COnlineFolderTreeBar.h"
#include "online/mode/OnlineStatusBar.h"
#include "online/mode/browserview/COnlineBrowser.h"
#include "online/transfer/COnlineManager.h"
#include "online/mode/sharing/OnlineStatusAndSharing.h"
#include "online/mode/status/COnlineTransferStatusWnd.h"
#include "platform/widgets/CActionCmdUI.h"
#include "shell/options/COptionsDlg.h"
#include "platform/widgets/CWnd.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "tests/support/PumpUntil.h"
#include "ui/bars/CModeBar.h"
#include "ui/bars/COrquilMenuBar.h"

#include <QDockWidget>
#include <QShortcut>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

using orquil::test::FramesFixture;
using orquil::test::ProcessEvents;

namespace {

// The entry names a web address, so no file is needed on disk. The returned pointer is its only
// owner, which the use count check in EntryChangesReachEveryFrame relies on.
DirEntryRefCountPtr UrlEntry(const char16_t* url)
{
    return DirEntryRefCountPtr(new CDirEntryURL(url));
}

/// Counts the notices a hub passes to its observers, and whether they were relayed.
class NoticeCounter : public Observer {
public:
    // The hint arrives untyped and is read as an UpdateType, so this observer may only be added to
    // hubs that send such notices.
    bool Update(Observable*, void* hint) override
    {
        const auto* update = static_cast<const UpdateType*>(hint);
        codes.push_back(update->GetCode());
        // Only cross-mode notices have a relayed flag. Other codes add nothing here, so this list
        // can be shorter than the list of codes and the two do not match by index.
        if (const auto* crossMode = dynamic_cast<const CrossModeUpdate*>(update))
            relayed.push_back(crossMode->IsRelayed());
        return true;
    }
    std::vector<int> codes;
    std::vector<bool> relayed;
};

// Writes the startup mode under the current user's program key, creating the key if it is absent.
// A failed ASSERT in this helper ends only the helper, not the test that called it.
void SetViewerStartupMode(DWORD mode)
{
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueExW(key, u"ViewerStartupMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof(mode));
    RegCloseKey(key);
}

} // namespace

// Builds one full family step by step, from a viewer to its Manage frame to its online frame, then
// a second family beside it, and checks which parts are the same object and which are separate.
TEST_F(FramesFixture, FamilyMembersShareTheDataSide)
{
    Viewer* viewer = app->NewViewerFrame(true);
    ASSERT_NE(viewer, nullptr);
    // Start from 7 so that the 0 written by a plain lookup can be told from a variable left
    // untouched.
    int created = 7;
    EXPECT_EQ(app->GetBrowserOfViewer(viewer, false, &created), nullptr);
    EXPECT_EQ(created, 0);

    CBrowser* browser = app->GetBrowserOfViewer(viewer, true, &created);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(created, 1);
    // Asking again with creation allowed finds the existing partner, so the same frame comes back
    // and the flag says 0. The flag thus means made by this call, not merely present.
    EXPECT_EQ(app->GetBrowserOfViewer(viewer, true, &created), browser);
    EXPECT_EQ(created, 0);
    browser->LoadFrame(2, 0);
    EXPECT_EQ(app->GetFamilies().GetCount(), 1);
    EXPECT_EQ(browser->GetFrameDataManager(), viewer->GetFrameDataManager());
    EXPECT_EQ(browser->GetThumbnailCache(), viewer->GetThumbnailCache());
    EXPECT_EQ(browser->GetBrowseAndScanManager(), viewer->GetBrowseAndScanManager());
    EXPECT_EQ(browser->GetFrameOptions(), viewer->GetFrameOptions());
    EXPECT_EQ(app->GetViewerOfBrowser(browser), viewer);
    EXPECT_EQ(app->FindBrowseStateOfBrowser(browser), app->FindBrowseStateOfViewer(viewer));

    COnlineFrameWnd* online = app->GetOnlineFrameOfViewer(viewer, true, &created);
    ASSERT_NE(online, nullptr);
    EXPECT_EQ(created, 1);
    online->LoadFrame();
    // Without a service that can be reached the frame shows the not-connected view.
    ASSERT_NE(online->GetContent(), nullptr);
    EXPECT_TRUE(online->GetContent()->IsStartingViewShown());
    EXPECT_EQ(online->GetContent()->GetVisibleView(), online->GetContent()->GetStartingView());
    EXPECT_EQ(online->minimumSize(), QSize(700, 500));
    CBrowser* onlineBrowser = online->GetOnlineBrowser();
    EXPECT_TRUE(onlineBrowser->IsOnlineBrowser());
    // The file view holds the online pane above the online browser.
    COnlineFileBrowserView* fileView = online->GetFileBrowserView();
    ASSERT_NE(fileView, nullptr);
    EXPECT_EQ(online->GetContent()->GetFileView(), fileView);
    EXPECT_EQ(fileView->GetLocalBrowser(), onlineBrowser);
    EXPECT_TRUE(fileView->isAncestorOf(onlineBrowser));
    ASSERT_NE(fileView->GetOnlinePane(), nullptr);
    EXPECT_NE(fileView->GetOnlinePane()->GetList(), nullptr);
    EXPECT_NE(fileView->GetOnlinePane()->GetTreeBar(), nullptr);
    // The browser inside the online frame takes part in the family's data manager and thumbnail
    // cache but has a browse and scan manager of its own, so browsing online does not go through
    // the manager of the Manage frame.
    EXPECT_EQ(onlineBrowser->GetFrameDataManager(), viewer->GetFrameDataManager());
    EXPECT_EQ(onlineBrowser->GetThumbnailCache(), viewer->GetThumbnailCache());
    EXPECT_NE(onlineBrowser->GetBrowseAndScanManager(), viewer->GetBrowseAndScanManager());
    EXPECT_EQ(app->GetOnlineFrameOfBrowser(browser), online);
    EXPECT_EQ(app->GetViewerOfOnlineFrame(online), viewer);
    EXPECT_EQ(app->GetBrowserOfOnlineFrame(online), browser);

    // A second family on the same catalogue shares the data manager, not the cache.
    CBrowser* other = app->NewBrowserFrame({}, false);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(app->GetFamilies().GetCount(), 2);
    EXPECT_EQ(other->GetFrameDataManager(), browser->GetFrameDataManager());
    EXPECT_NE(other->GetThumbnailCache(), browser->GetThumbnailCache());
    EXPECT_EQ(app->GetViewerOfBrowser(other), nullptr);
    // The families' managers and caches are built on that one data manager, and the data manager
    // knows each family's cache while the family lives.
    auto* shared = static_cast<orquil::test::FakeShellDataManager*>(browser->GetFrameDataManager());
    EXPECT_EQ(browser->GetBrowseAndScanManager()->GetDataManager(), &shared->browseData);
    EXPECT_EQ(onlineBrowser->GetBrowseAndScanManager()->GetDataManager(), &shared->browseData);
    EXPECT_EQ(other->GetBrowseAndScanManager()->GetDataManager(), &shared->browseData);
    // There are three browsers but two caches: the online browser uses the cache of its family and
    // adds none. Closing the second family must take its cache out of the set again.
    EXPECT_EQ(shared->caches, (std::set<CThumbnailCache*>{browser->GetThumbnailCache(), other->GetThumbnailCache()}));
    app->OnBrowserFrameClose(other);
    EXPECT_EQ(shared->caches, std::set<CThumbnailCache*>{browser->GetThumbnailCache()});

    // A frame in no family has no partners.
    EXPECT_EQ(app->GetViewerOfBrowser(nullptr, true, &created), nullptr);
    EXPECT_EQ(created, 0);
}

TEST_F(FramesFixture, AViewerGoesBackToTheOnlineFrameWhenItsFileViewHandedThePicturesOver)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    Viewer* viewer = app->GetViewerOfBrowser(browser, true);
    ASSERT_NE(viewer, nullptr);
    IViewerShell& shell = ViewerShellAdapter::Instance();
    EXPECT_FALSE(shell.CameFromOnline(viewer)) << "nothing handed over yet";
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    ASSERT_NE(online, nullptr);
    online->LoadFrame();
    // Each hand-over records where the pictures came from; the last one counts.
    online->GetOnlineBrowser()->PrepareModeHandOver(true);
    EXPECT_TRUE(shell.CameFromOnline(viewer));
    // The same viewer stays in use throughout. A hand-over from the Manage frame after the online
    // one turns the answer back to false, so the mark is overwritten each time and does not pile
    // up.
    browser->PrepareModeHandOver(true);
    EXPECT_FALSE(shell.CameFromOnline(viewer));
}

TEST_F(FramesFixture, BrowserFrameNeedsACatalogue)
{
    // An empty base path leaves the frame without a catalogue to open. Creation must then give
    // null and leave no half-made family in the table.
    host.basePath.clear();
    EXPECT_EQ(app->NewBrowserFrame({}, false), nullptr);
    EXPECT_EQ(app->GetFamilies().GetCount(), 0);
}

TEST_F(FramesFixture, BrowserFrameFailsWhenItsFileListCannotBeBuilt)
{
    // A tool bar that cannot be loaded: the frame closes instead of running with missing panes.
    CFileListController::SetToolBarLoader([](COrquilToolBar&, UINT id) { return id != 21810; });
    EXPECT_EQ(app->NewBrowserFrame({}, false), nullptr);
    EXPECT_EQ(app->GetFamilies().GetCount(), 0);
    // The loader is a static setting shared by all file lists. It is put back here, both for the
    // second half of this test and for the tests that follow.
    CFileListController::SetToolBarLoader(nullptr);

    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser->GetFileListController(), nullptr);
    EXPECT_NE(browser->GetFileListController()->GetListCtrl(), nullptr);
    // The frame and its file list must use one view filter object. With two, a change made through
    // the frame would not reach the list.
    EXPECT_EQ(browser->GetViewFilter(), browser->GetFileListController()->GetBrowser()->GetViewFilter());
}

TEST_F(FramesFixture, NewBrowserFrameBrowsesTheEntryAndMarksItsWindow)
{
    DirEntryRefCountPtr entry = UrlEntry(u"https://example.org/a.jpg");
    CBrowser* browser = app->NewBrowserFrame(entry, true);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(IsWindow(browser->GetSafeHwnd()));
    ASSERT_EQ(browser->GetScope().GetCount(), 1);
    // The flag true makes the frame browse the entry it is given. The second frame below gets the
    // same entry with false and stays on an empty scope.
    EXPECT_TRUE(browser->GetScope().GetAt(0) == entry);
    EXPECT_EQ(browser->property(kFrameWindowMarkerProperty).value<quintptr>(), kFrameWindowMarker);
    EXPECT_EQ(host.colorScheme, 2u);
    EXPECT_EQ(host.enginesCreated, 1);
    EXPECT_EQ(app->GetOptionsTable().GetCount(), 1);

    CBrowser* second = app->NewBrowserFrame(entry, false);
    EXPECT_TRUE(second->GetScope().IsEmpty());
    // The engine is made with the first frame and used again for the second, while each frame adds
    // its own row to the options table.
    EXPECT_EQ(host.enginesCreated, 1);
    EXPECT_EQ(app->GetOptionsTable().GetCount(), 2);
}

// A viewer asks for the scan with 12, which does not count as loaded, so a second viewer scans
// again. The Manage frame asks with 255, and after that neither kind of frame scans: the list
// stays at three.
TEST_F(FramesFixture, PlugInsLoadOnceAllKindsAreAsked)
{
    app->NewViewerFrame(true);
    EXPECT_EQ(host.scans, (std::vector<int>{12}));
    EXPECT_FALSE(app->ArePlugInsLoaded());
    app->NewViewerFrame(true);
    EXPECT_EQ(host.scans, (std::vector<int>{12, 12}));
    app->NewBrowserFrame({}, false);
    EXPECT_EQ(host.scans, (std::vector<int>{12, 12, 255}));
    EXPECT_TRUE(app->ArePlugInsLoaded());
    app->NewBrowserFrame({}, false);
    app->NewViewerFrame(true);
    EXPECT_EQ(host.scans.size(), 3u);
}

TEST_F(FramesFixture, FramesAreFoundAndActivated)
{
    CBrowser* first = app->NewBrowserFrame({}, false);
    CBrowser* second = app->NewBrowserFrame({}, false);
    Viewer* viewer = app->NewViewerFrame(true);
    // The frames exist but none has been shown, and a hidden browser does not count as active.
    EXPECT_EQ(app->FindActiveBrowser(), nullptr);
    EXPECT_EQ(app->CountVisibleFrames(), 0);

    first->show();
    second->show();
    viewer->show();
    EXPECT_EQ(app->CountBrowserFrames(), 2);
    EXPECT_EQ(app->CountVisibleFrames(), 3);
    EXPECT_EQ(app->FindActiveBrowser(), first);
    // A disabled frame, as one behind a modal dialog is, is passed over, and the search goes on to
    // the next browser.
    first->setEnabled(false);
    EXPECT_EQ(app->FindActiveBrowser(), second);
    first->setEnabled(true);
    EXPECT_EQ(app->GetActiveOptions(), app->GetOptionsTable().GetAt(0));

    std::vector<QWidget*> all;
    app->GetAllFrames(all, false);
    // The list gives the browsers before the viewer. The true flag below leaves the viewer out.
    EXPECT_EQ(all, (std::vector<QWidget*>{first, second, viewer}));
    std::vector<QWidget*> browsersOnly;
    app->GetAllFrames(browsersOnly, true);
    EXPECT_EQ(browsersOnly, (std::vector<QWidget*>{first, second}));

    second->showMinimized();
    std::vector<QWidget*> shown;
    app->GetShownFrames(shown);
    // The minimised frame is left out although Qt still calls it visible, and the remaining two
    // come in the reverse of the order GetAllFrames gives.
    EXPECT_EQ(shown, (std::vector<QWidget*>{viewer, first}));

    app->BringFramesToFront();
    // Bringing the frames to the front also restores the minimised one; otherwise it would stay
    // out of sight in the task bar.
    EXPECT_FALSE(second->isMinimized());
    app->HideAllFrames();
    EXPECT_EQ(app->CountVisibleFrames(), 0);
}

// Each round builds a family of three frames, closes it through a different member and expects all
// three windows, the map and the second-monitor window to be gone.
TEST_F(FramesFixture, ClosingAnyFrameClosesItsFamily)
{
    struct Case {
        const char* name;
        int closing; // 0 Manage frame, 1 viewer, 2 online frame
        DWORD runInTray;
    };
    const Case cases[] = {{"Manage frame", 0, 0}, {"viewer", 1, 0}, {"online frame", 2, 0}, {"in tray", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.runInTray = c.runInTray;
        // The host lives through all rounds, so its counter must go back to 0 for each to be
        // judged alone.
        host.trayCloses = 0;
        CBrowser* browser = app->NewBrowserFrame({}, false);
        Viewer* viewer = app->GetViewerOfBrowser(browser, true);
        viewer->LoadFrame(405, 0);
        COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
        online->LoadFrame();
        // Index 0 is the family just made, because the round before had to leave the table empty.
        CBrowserViewerTreo* family = app->GetFamilies().GetAt(0);
        // The Manage frame made the family's second-monitor window.
        ASSERT_NE(family->m_secondMonitorBar, nullptr);
        EXPECT_EQ(CGeoTagMap::LiveCount(), 1);
        // The window handles are taken while the frames live. After the close the frame pointers
        // may no longer be used, but a handle can still be asked about.
        const HWND handles[] = {browser->GetSafeHwnd(), viewer->GetSafeHwnd(), online->GetSafeHwnd()};

        // The case number indexes the handles: 0 is the Manage frame, 1 the viewer, 2 the online
        // frame.
        SendMessageW(handles[c.closing], WM_CLOSE, 0, 0);
        for (HWND hwnd : handles)
            EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(app->GetFamilies().GetCount(), 0);
        EXPECT_EQ(CGeoTagMap::LiveCount(), 0);
        EXPECT_EQ(CSecondMonitorBar::LiveCount(), 0);
        // Closing the last family closes the tray part as well, unless the program is set to run
        // in the tray: the first three rounds expect 1, the last one 0.
        EXPECT_EQ(host.trayCloses, c.runInTray ? 0 : 1);
        // Let events queued by the close run now, so that nothing from this round is delivered
        // during the next.
        ProcessEvents();
    }
    EXPECT_FALSE(app->IsFirstRun());
}

TEST_F(FramesFixture, AFamilyBegunByItsViewerHasTheSecondMonitorWindowTooAndClosingItFreesIt)
{
    Viewer* viewer = app->NewViewerFrame(true);
    ASSERT_NE(viewer, nullptr);
    CBrowserViewerTreo* family = app->GetFamilies().GetAt(0);
    ASSERT_NE(family->m_secondMonitorBar, nullptr);
    EXPECT_EQ(CSecondMonitorBar::LiveCount(), 1);
    // The viewer holds the address of the family's pointer, not a copy of the pointer, so it sees
    // the window come and go. That address becomes invalid when the family does.
    EXPECT_EQ(viewer->GetSecondMonitorBarSlot(), &family->m_secondMonitorBar);

    // A Manage frame made later in that family keeps the same window.
    CSecondMonitorBar* window = family->m_secondMonitorBar;
    CBrowser* browser = app->GetBrowserOfViewer(viewer, true);
    ASSERT_NE(browser, nullptr);
    // The Manage frame must take over the window already in the slot. A second one would replace
    // the pointer and leave the first without an owner, which the live count would show as 2.
    EXPECT_EQ(family->m_secondMonitorBar, window);
    EXPECT_EQ(CSecondMonitorBar::LiveCount(), 1);

    SendMessageW(viewer->GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(app->GetFamilies().GetCount(), 0);
    EXPECT_EQ(CSecondMonitorBar::LiveCount(), 0);
    ProcessEvents();
}

TEST_F(FramesFixture, AViewerDetachedFromAFamilyOfItsOwnTakesTheSecondMonitorWindowAlong)
{
    Viewer* viewer = app->NewViewerFrame(true);
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(app->GetFamilies().GetAt(0)->m_secondMonitorBar, nullptr);
    ASSERT_EQ(CSecondMonitorBar::LiveCount(), 1);
    // The viewer was the family's only member, so detaching it ends the family and frees the
    // window with it.
    app->DetachViewer(viewer);
    EXPECT_EQ(app->GetFamilies().GetCount(), 0);
    EXPECT_EQ(CSecondMonitorBar::LiveCount(), 0) << "the family went, its window stayed";
    // The slot was inside the family that has just gone, so the viewer must have let go of its
    // address.
    EXPECT_EQ(viewer->GetSecondMonitorBarSlot(), nullptr);
    // The viewer outlives the detaching and belongs to no family that would close it, so the test
    // destroys it.
    viewer->DestroyFrameWindow();
    ProcessEvents();
}

TEST_F(FramesFixture, ClosingOneOfTwoFamiliesKeepsTheProgram)
{
    CBrowser* first = app->NewBrowserFrame({}, false);
    CBrowser* second = app->NewBrowserFrame({}, false);
    SendMessageW(first->GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(app->GetFamilies().GetCount(), 1);
    EXPECT_EQ(app->GetFamilies().GetAt(0)->m_browser, second);
    // A family is still there, so the program goes on and the tray part stays. The options are
    // saved on this close all the same, not only on the last one.
    EXPECT_EQ(host.trayCloses, 0);
    EXPECT_GE(host.optionSaves, 1);
}

TEST_F(FramesFixture, MovingTheOnlineFrameSendsTheSecondMonitorWindowOffItsMonitor)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    ASSERT_NE(online, nullptr);
    online->LoadFrame();
    online->show();
    CSecondMonitorBar* window = app->GetFamilies().GetAt(0)->m_secondMonitorBar;
    ASSERT_NE(window, nullptr);
    // The Manage view inside the online frame is the frame the window follows there.
    CBrowser* inner = online->GetOnlineBrowser();
    window->AttachToFrame(inner, inner);
    window->Show(true);
    // A maximised window keeps to its screen and would not stay at the position set below, so it
    // is first brought to its normal size.
    QWidget* shown = window->GetWindow();
    if (window->IsMaximized())
        window->ToggleFullScreen();
    ASSERT_FALSE(window->IsMaximized());
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The frame's own monitor is the one that holds the frame's centre. The value -1 remains when
    // no screen contains it, and the assert then stops the test before the index is used.
    int own = -1;
    for (int i = 0; i < screens.size(); ++i)
        if (screens[i]->geometry().contains(online->frameGeometry().center()))
            own = i;
    ASSERT_GE(own, 0);
    // Put the window on the frame's monitor, away from the corner. With one monitor the expected
    // place is that same corner, so the offset of 30 and 40 is what makes a move visible.
    shown->move(screens[own]->geometry().topLeft() + QPoint(30, 40));
    // Window moves are reported through events, so the position is waited for and not read
    // straight after the call.
    ASSERT_TRUE(
        orquil::test::PumpUntil([&] { return shown->pos() == screens[own]->geometry().topLeft() + QPoint(30, 40); }));
    // The next monitor in the list; with a single one, that monitor's corner.
    const QPoint expected = screens[(own + 1) % screens.size()]->geometry().topLeft();

    // A few pixels are enough, since it is the move itself that makes the window check its
    // monitor. The frame stays on the same screen.
    online->move(online->pos() + QPoint(6, 4));
    EXPECT_TRUE(orquil::test::PumpUntil([&] { return shown->pos() == expected; }))
        << shown->pos().x() << "," << shown->pos().y();
    window->Show(false);
    // Remove the stored state and position of the window so that a later test does not start from
    // them. If the key cannot be opened there is nothing to remove.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, u"SecondMonWnd");
        RegDeleteValueW(key, u"SecondMonWndPos");
        RegCloseKey(key);
    }
}

// Needs two monitors or more.
TEST_F(FramesFixture, AfterItsViewerIsDetachedTheSecondMonitorWindowStaysOffTheManageFramesMonitor)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With a single screen the window could not stand off the frame's monitor, so the test is
    // skipped and not counted as passed.
    if (screens.size() < 2)
        GTEST_SKIP() << "needs two monitors, has " << screens.size();
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    Viewer* viewer = app->GetViewerOfBrowser(browser, true);
    ASSERT_NE(viewer, nullptr);
    CSecondMonitorBar* window = app->GetFamilies().GetAt(0)->m_secondMonitorBar;
    ASSERT_NE(window, nullptr);
    // The Manage frame is kept well inside the first screen, so the small move below cannot carry
    // it over to the second, where the window stands.
    browser->setGeometry(screens[0]->geometry().adjusted(40, 40, -400, -300));
    browser->show();
    window->AttachToFrame(viewer, viewer);
    window->Show(true);
    if (window->IsMaximized())
        window->ToggleFullScreen();
    QWidget* shown = window->GetWindow();
    // The window is placed by hand on the second screen. It is already off the Manage frame's
    // monitor, so it has no reason to move again.
    const QPoint onSecond = screens[1]->geometry().topLeft() + QPoint(30, 40);
    shown->move(onSecond);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return shown->pos() == onSecond; }));

    // The window was attached to this viewer. After the detaching it must judge by the Manage
    // frame, whose monitor is the first screen.
    app->DetachViewer(viewer);
    const QPoint moved = browser->pos() + QPoint(6, 4);
    browser->move(moved);
    // Wait until the frame has really moved and then run the remaining events. Without this the
    // check could pass simply because the window had not yet had its turn to react.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return browser->pos() == moved; }));
    ProcessEvents();
    EXPECT_EQ(shown->pos(), onSecond) << "not on the frame's monitor, yet moved";
    window->Show(false);
    viewer->DestroyFrameWindow();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, u"SecondMonWnd");
        RegDeleteValueW(key, u"SecondMonWndPos");
        RegCloseKey(key);
    }
}

namespace {

/// True when the command stands anywhere in the menu's pop-ups.
bool MenuHasCommand(const QWidget* menu, UINT command)
{
    // Searches depth first and stops at the first match. An action that opens a pop-up is only
    // searched through; its own id is not compared, so only commands that can be chosen count.
    for (const QAction* action : menu->actions()) {
        if (const QMenu* sub = action->menu()) {
            if (MenuHasCommand(sub, command))
                return true;
        } else if (orquil::widgets::GetActionCommandId(action) == command) {
            return true;
        }
    }
    return false;
}

/// The language bundle the menus are read from, for the length of a test.
struct MenuBundle {
    // The constructor cannot stop a test, so it keeps the result in a member for the test to
    // assert. The bundle must be loaded before the frame, because the menu is read while the frame
    // loads.
    MenuBundle() : loaded(orquil::lang::LoadBundle(ORQUIL_LANG_DIR "/1033/OrquilVantor7.rcc")) {}
    ~MenuBundle() { orquil::lang::UnloadBundle(); }
    // Copying is ruled out because each copy would unload the bundle when it is destroyed, the
    // first of them too early.
    MenuBundle(const MenuBundle&) = delete;
    MenuBundle& operator=(const MenuBundle&) = delete;
    bool loaded;
};

/// A new browser frame's online frame, loaded; null where either cannot be made.
COnlineFrameWnd* LoadedOnlineFrame(COrquilAppFrames& app)
{
    CBrowser* browser = app.NewBrowserFrame({}, false);
    // Asking for the online frame with true makes it when the family has none. A browser that
    // could not be made is not passed on.
    COnlineFrameWnd* online = browser ? app.GetOnlineFrameOfBrowser(browser, true) : nullptr;
    if (online)
        online->LoadFrame();
    return online;
}

} // namespace

// The online frame shows the browser's menu pruned as the browser's is: the commands of features
// that are off by default (50, 55 and 63) are not offered, those of the features that are on are.
TEST_F(FramesFixture, TheOnlineFramesMenuLeavesOutTheCommandsOfSwitchedOffFeatures)
{
    const MenuBundle bundle;
    ASSERT_TRUE(bundle.loaded);
    COnlineFrameWnd* online = LoadedOnlineFrame(*app);
    ASSERT_NE(online, nullptr);
    COrquilMenuAndModeBar* bar = online->GetMenuAndModeBar();
    ASSERT_NE(bar, nullptr);
    // The lists below hold only while this feature is off. Checking it first makes a changed
    // default show up here and not as a puzzling menu difference.
    ASSERT_FALSE(IsFeatureEnabled(50));
    for (UINT gone : {2072u, 2066u, 2894u, 2532u, 2052u})
        EXPECT_FALSE(MenuHasCommand(bar, gone)) << gone;
    for (UINT kept : {2143u, 2071u, 21262u})
        EXPECT_TRUE(MenuHasCommand(bar, kept)) << kept;
}

TEST_F(FramesFixture, TheOnlineFrameShowsItsMenuOverTheStartingView)
{
    const MenuBundle bundle;
    ASSERT_TRUE(bundle.loaded);
    COnlineFrameWnd* online = LoadedOnlineFrame(*app);
    ASSERT_NE(online, nullptr);
    // The starting view has to be the one on show, otherwise a menu could be there simply because
    // the file view is.
    ASSERT_TRUE(online->GetContent()->IsStartingViewShown());
    // The frame's own bar carries the menu the file view shows, not only the mode buttons.
    COrquilMenuAndModeBar* bar = online->GetMenuAndModeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->actions().isEmpty());
    // Its keys come with it: page refresh and history steps, on while the menu shows.
    std::vector<QString> keys;
    // The keys are compared as one list, so their number and order count as well as their names.
    // The names come in Qt's portable form and do not depend on the language of the system.
    for (const QShortcut* shortcut : online->GetWebKeys()) {
        keys.push_back(shortcut->key().toString());
        EXPECT_TRUE(shortcut->isEnabled()) << shortcut->key().toString().toStdString();
    }
    EXPECT_EQ(keys, (std::vector<QString>{"F5", "Alt+Left", "Alt+Right", "Alt+Home"}));
}

TEST_F(FramesFixture, TheOnlineFileViewsBusyAnimationIsInTheBarTheOnlineFrameShows)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    ASSERT_NE(online, nullptr);
    ASSERT_TRUE(online->LoadFrame());
    OnlineStatusBar* bar = online->GetContent()->GetStatusBar();
    CBrowser* local = online->GetOnlineBrowser();
    ASSERT_NE(local->GetBusyIndicator(), nullptr);
    // It must be the very animation the status bar owns. A second one inside the browser would run
    // where the online frame does not show it.
    EXPECT_EQ(local->GetBusyIndicator(), bar->GetBusyAnimation());
    EXPECT_EQ(local->GetBusyIndicator()->parentWidget(), bar);
    // Placed by the bar: right-aligned with its margin.
    bar->resize(700, 24);
    local->LayoutBusyIndicator();
    EXPECT_EQ(local->GetBusyIndicator()->geometry().right() + 1 + 10, 700);
}

TEST_F(FramesFixture, RunningTransfersKeepTheFrameOpen)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    online->LoadFrame();
    // Refusing to close stands in here for transfers that are still running.
    online->SetAllowClose(false);
    // The question is put about the Manage frame, but the refusal comes from the online frame:
    // closing one member closes the family, so every member has to agree.
    EXPECT_FALSE(app->QueryCloseFrame(browser));
    // The refusing online frame is refreshed once by the question. The count is read before
    // WM_CLOSE, because that may ask again.
    EXPECT_EQ(online->GetRefreshCount(), 1);
    SendMessageW(browser->GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(browser->GetSafeHwnd()));
    online->SetAllowClose(true);
    EXPECT_TRUE(app->QueryCloseFrame(browser));
}

TEST_F(FramesFixture, CloseAllFramesStopsAtARefusal)
{
    // This frame is never shown. CloseAllFrames works on visible frames, so this one must get no
    // close message and must outlive both calls.
    CBrowser* hidden = app->NewBrowserFrame({}, false);
    CBrowser* refusing = app->NewBrowserFrame({}, false);
    CBrowser* closing = app->NewBrowserFrame({}, false);
    refusing->show();
    closing->show();
    // The refusing frame comes before the closing one in the order of creation, so the count of 0
    // for the latter shows that the walk ends at the first refusal and does not go on.
    refusing->SetAllowClose(false);
    EXPECT_FALSE(app->CloseAllFrames());
    EXPECT_EQ(hidden->Calls().closeMessages, 0);
    EXPECT_EQ(refusing->Calls().closeMessages, 1);
    EXPECT_EQ(closing->Calls().closeMessages, 0);
    EXPECT_EQ(app->GetFamilies().GetCount(), 3);

    refusing->SetAllowClose(true);
    EXPECT_TRUE(app->CloseAllFrames());
    // Both shown frames are gone now and their families with them: of three families, only the
    // hidden frame's is left.
    EXPECT_EQ(app->GetFamilies().GetCount(), 1);
    EXPECT_EQ(app->GetFamilies().GetAt(0)->m_browser, hidden);
}

TEST_F(FramesFixture, DetachedViewerLeavesItsFamily)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    Viewer* viewer = app->GetViewerOfBrowser(browser, true);
    viewer->LoadFrame(405, 0);
    CBrowserViewerTreo* family = app->GetFamilies().GetAt(0);
    ASSERT_NE(family->m_secondMonitorBar, nullptr);
    app->DetachViewer(viewer);
    // The family lives on with its Manage frame, so the window stays too, but it has to drop its
    // hold on the viewer that left.
    EXPECT_TRUE(family->m_secondMonitorBar->HasDropped());
    // A lookup without the creation flag, so null means that the family has no viewer and none is
    // made just by asking.
    EXPECT_EQ(app->GetViewerOfBrowser(browser), nullptr);
    EXPECT_TRUE(IsWindow(viewer->GetSafeHwnd()));
    viewer->DestroyFrameWindow();
}

TEST_F(FramesFixture, OneViewerAtATimeEdits)
{
    // The scripted service records each question instead of showing it, and the scoped object puts
    // it in place for this test. It is declared second so that it goes first, while the service
    // still exists.
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    Viewer* first = app->NewViewerFrame(true);
    Viewer* second = app->NewViewerFrame(true);
    EXPECT_TRUE(app->CanStartEditSession(second));

    first->m_inEditMode = 1;
    // A viewer's own session never stands in its way, whether it is named by the viewer or by its
    // edit host, and no question is asked.
    EXPECT_TRUE(app->CanStartEditSession(first));
    EXPECT_TRUE(app->CanStartEditSession(first->GetEditHost()));
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_FALSE(app->CanStartEditSession(second));
    EXPECT_FALSE(app->CanStartEditSession(second->GetEditHost()));
    // Each refused request asks once, so the two calls above leave two questions, and they belong
    // to the viewer that was refused, not to the one that is editing.
    ASSERT_EQ(prompts.Questions().size(), 2u);
    EXPECT_EQ(prompts.Questions()[0].owner, second->GetSafeHwnd());

    first->m_inEditMode = 0;
    // Develop mode holds the session as edit mode does, although the edit flag is now 0.
    first->m_inDevelopMode = 1;
    EXPECT_FALSE(app->CanStartEditSession(second));
    // The cast picks the overload for viewers, which a bare nullptr would leave open. With no
    // viewer named, the other session still blocks, and the question has no owner window.
    EXPECT_FALSE(app->CanStartEditSession(static_cast<Viewer*>(nullptr)));
    EXPECT_EQ(prompts.Questions().back().owner, nullptr);
}

TEST_F(FramesFixture, AViewersOwnModeBarMaySwitchItsOwnSession)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    Viewer* first = app->NewViewerFrame(true);
    Viewer* second = app->NewViewerFrame(true);
    first->m_inDevelopMode = 1;
    // A window inside the first viewer, as its mode bar is: Develop to Edit there is no other session.
    ASSERT_NE(first->GetSafeHwnd(), nullptr);
    CWnd inside;
    ASSERT_TRUE(inside.Create({}, RECT{0, 0, 10, 10}, first, 1));
    // Only a window handle is passed, so the viewer is found from the window it contains. The
    // session in the way is that viewer's own, hence no refusal and no question.
    EXPECT_TRUE(app->MayStartEditSession(inside.GetSafeHwnd()));
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_FALSE(app->MayStartEditSession(second->GetSafeHwnd())) << "the other viewer is refused";
    // A null handle belongs to no viewer, so the running session counts as somebody else's.
    EXPECT_FALSE(app->MayStartEditSession(nullptr));
    // Put the flag back by hand, because no real session was started that could end and clear it.
    first->m_inDevelopMode = 0;
}

TEST_F(FramesFixture, TheEditCommandOfASecondViewerIsRefusedWhileAnotherEdits)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    Viewer* first = app->NewViewerFrame(true);
    Viewer* second = app->NewViewerFrame(true);
    first->m_inDevelopMode = 1;
    // This goes through the command itself, not the query, so it shows that the command asks
    // before it changes the mode. The flag stays 0 and exactly one question is recorded.
    second->RunCommand(VIEWER_EDITMODE);
    EXPECT_FALSE(second->m_inEditMode) << "Ctrl+E asks as the mode bar does";
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].owner, second->GetSafeHwnd());
    first->m_inDevelopMode = 0;
}

TEST_F(FramesFixture, ViewerStartupModeReusesTheOldestFreeViewer)
{
    // The flag false allows an existing viewer to be used, but there is none yet, so a new one is
    // made. The flag true further down makes a new one in any case.
    Viewer* first = app->NewViewerFrame(false);
    first->show();
    Viewer* second = app->NewViewerFrame(true);
    second->show();
    EXPECT_NE(first, second);
    EXPECT_EQ(app->NewViewerFrame(false), first);
    // Still two rows in the options table: the call that returned the first viewer made no frame
    // behind the scenes.
    EXPECT_EQ(app->GetOptionsTable().GetCount(), 2);

    // Develop mode does not keep a viewer from being used again, but edit mode does. With the
    // first one editing, the choice falls on the second.
    first->m_inDevelopMode = 1;
    EXPECT_EQ(app->NewViewerFrame(false), first);
    first->m_inEditMode = 1;
    EXPECT_EQ(app->NewViewerFrame(false), second);
    // A hidden viewer is not a candidate either. With the first editing and the second hidden
    // nobody is left, so a third is made.
    second->hide();
    Viewer* third = app->NewViewerFrame(false);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);

    // With the startup mode at 0 no viewer is used again: the third is visible and free, and still
    // a fourth is made. Each viewer made here has its own family, which gives four.
    SetViewerStartupMode(0);
    third->show();
    Viewer* fourth = app->NewViewerFrame(false);
    EXPECT_NE(fourth, third);
    EXPECT_EQ(app->GetFamilies().GetCount(), 4);
}

TEST_F(FramesFixture, EntryChangesReachEveryFrame)
{
    host.engine = true;
    CBrowser* browser = app->NewBrowserFrame({}, false);
    Viewer* viewer = app->GetViewerOfBrowser(browser, true);
    viewer->LoadFrame(405, 0);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    online->LoadFrame();
    CBrowser* other = app->NewBrowserFrame({}, false);
    Viewer* otherViewer = app->GetViewerOfBrowser(other, true);
    otherViewer->LoadFrame(405, 0);
    // Five receivers in two families. The browser inside the online frame counts as one of its
    // own, and it comes directly after the Manage frame of its family in the browser list.
    std::vector<CShellFrame*> frames = {browser, online->GetOnlineBrowser(), other, viewer, otherViewer};
    EXPECT_EQ(app->GetBrowserList(), (std::vector<CBrowser*>{browser, online->GetOnlineBrowser(), other}));

    DirEntryRefCountPtr a = UrlEntry(u"https://example.org/a");
    DirEntryRefCountPtr b = UrlEntry(u"https://example.org/b");
    CDirRefTable entries;
    entries.Add(a);
    entries.Add(b);

    app->BroadcastDirEntriesChanged(entries, false);
    // The engine is told once for each entry, two here, and that happens within the call. The
    // frames get a posted message and so see nothing before the events have run.
    EXPECT_EQ(host.tasksChanged, 2);
    ProcessEvents();
    for (CShellFrame* frame : frames) {
        EXPECT_EQ(frame->Calls().entriesChangedMessages, 1);
        EXPECT_EQ(frame->Calls().changedEntries, 2);
    }
    // Every receiver had its own copy, and each was freed after handling.
    EXPECT_EQ(a.UseCount(), 2);

    // The flag true leaves the engine out, so its count stays at 2, while the frames are told as
    // before.
    app->BroadcastDirEntriesChanged(entries, true);
    EXPECT_EQ(host.tasksChanged, 2);
    app->BroadcastDirEntryChanged(a);
    ProcessEvents();
    for (CShellFrame* frame : frames) {
        EXPECT_EQ(frame->Calls().entriesChangedMessages, 2);
        EXPECT_EQ(frame->Calls().entryChangedMessages, 1);
        // The entries add up over the three broadcasts: 2 from the first, 2 from the second and 1
        // from the single entry, 5 in all.
        EXPECT_EQ(frame->Calls().changedEntries, 5);
    }

    // These four are delivered by direct calls, not posted, so the counts can be checked without
    // running events in between.
    app->BroadcastDirEntriesDeleted(entries);
    app->BroadcastDirEntriesAdded(a, entries, 0);
    app->BroadcastDirEntrySwapped(a, b);
    app->BroadcastDirEntriesReplaced(entries);
    EXPECT_EQ(host.tasksDeleted, 2);
    for (CShellFrame* frame : frames) {
        EXPECT_EQ(frame->Calls().deleted, 1);
        EXPECT_EQ(frame->Calls().added, 1);
        EXPECT_EQ(frame->Calls().swapped, 1);
        EXPECT_EQ(frame->Calls().replaced, 1);
        // Only the first browser brings the data side in step.
        EXPECT_EQ(frame->Calls().replacedDataSteps, frame == browser ? 1 : 0);
    }
}

TEST_F(FramesFixture, BroadcastsWithoutFamiliesOnlyReachTheEngine)
{
    host.engine = true;
    CDirRefTable entries;
    entries.Add(UrlEntry(u"https://example.org/a"));
    app->BroadcastDirEntriesDeleted(entries);
    app->BroadcastDirEntriesChanged(entries, false);
    EXPECT_EQ(host.tasksDeleted, 1);
    EXPECT_EQ(host.tasksChanged, 1);
    // With the engine gone and no family either, the broadcast finds nobody. The count stays at 1
    // and the call simply returns.
    host.engine = false;
    app->BroadcastDirEntriesDeleted(entries);
    EXPECT_EQ(host.tasksDeleted, 1);
}

TEST_F(FramesFixture, IdleTimeReachesEveryLiveFrame)
{
    // A timer message does not lead to idle work, while a close message does.
    // TheIdleDriverRunsWhileFramesWantMoreAndTimersNeverRestartIt checks the same rule with a
    // running event loop.
    EXPECT_FALSE(COrquilAppFrames::IsIdleMessage(WM_TIMER));
    EXPECT_TRUE(COrquilAppFrames::IsIdleMessage(WM_CLOSE));

    CBrowser* first = app->NewBrowserFrame({}, false);
    CBrowser* second = app->NewBrowserFrame({}, false);
    Viewer* viewer = app->GetViewerOfBrowser(second, true);
    viewer->LoadFrame(405, 0);
    EXPECT_FALSE(app->OnIdle(0));
    // One frame that wants more is enough to make the result true, but the walk must not end
    // there: the frames after it still get their turn, so all three counts reach 2.
    first->SetIdleResult(true);
    EXPECT_TRUE(app->OnIdle(1));
    EXPECT_EQ(first->Calls().idle, 2);
    EXPECT_EQ(second->Calls().idle, 2);
    EXPECT_EQ(viewer->Calls().idle, 2);

    // A viewer whose window is gone is still in the table and has to be passed over. Its count
    // stays at 2 while the second browser goes on to 3.
    viewer->DestroyHandle();
    app->OnIdle(2);
    EXPECT_EQ(viewer->Calls().idle, 2);
    EXPECT_EQ(second->Calls().idle, 3);
}

TEST_F(FramesFixture, TheIdleDriverRunsWhileFramesWantMoreAndTimersNeverRestartIt)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    // Runs the queue twenty times, because one pass may queue events that only the next one
    // delivers. The checks below depend on idle time having come to rest.
    auto settle = [] {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    };
    CIdleDriver driver(*app);
    settle();
    const int first = browser->Calls().idle;
    EXPECT_GE(first, 1) << "idle time once the queue is empty";
    settle();
    EXPECT_EQ(browser->Calls().idle, first) << "a frame that wants no more gets no more";

    // A timer firing again and again is no reason to run idle work.
    QTimer ticker;
    ticker.start(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    // The loop goes by the clock and gives each pass at most 5 milliseconds, so the ticker fires
    // many times before the 60 are over.
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();
    EXPECT_EQ(browser->Calls().idle, first);

    // Any other event starts idle time again, at count 0, rising while a frame wants more.
    browser->SetIdleResult(true);
    QCoreApplication::postEvent(browser, new QEvent(QEvent::User));
    settle();
    // The exact number depends on how the passes fall, so only a clear rise is asked for. The
    // twenty passes leave ample room for more than five.
    EXPECT_GT(browser->Calls().idle, first + 5);
    EXPECT_GT(driver.GetCount(), 5);
    browser->SetIdleResult(false);
    settle();
    // The frame may get one last turn after it stops wanting more, so the count is taken after
    // settling and must then hold through another round.
    const int stopped = browser->Calls().idle;
    settle();
    EXPECT_EQ(browser->Calls().idle, stopped);
    EXPECT_EQ(driver.GetCount(), 0) << "the next idle time starts at 0";
}

TEST_F(FramesFixture, CrossModeNoticesCrossOnceAndStopWithTheOnlineFrame)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    online->LoadFrame();
    CBrowser* onlineBrowser = online->GetOnlineBrowser();
    NoticeCounter atBrowser;
    NoticeCounter atOnline;
    browser->GetNotificationHub().AddObserver(&atBrowser);
    onlineBrowser->GetNotificationHub().AddObserver(&atOnline);

    // An options notice crosses to the other side, where it is marked as relayed. The sender's
    // side lists it once and unmarked, so the relayed one does not come back and go round for
    // ever.
    OptionsUpdatedUT options;
    browser->GetNotificationHub().NotifyObservers(&options);
    EXPECT_EQ(atOnline.codes, (std::vector<int>{37}));
    EXPECT_EQ(atOnline.relayed, (std::vector<bool>{true}));
    EXPECT_EQ(atBrowser.codes, (std::vector<int>{37}));
    EXPECT_EQ(atBrowser.relayed, (std::vector<bool>{false}));

    FolderTreeExpansionSyncUT expansion;
    onlineBrowser->GetNotificationHub().NotifyObservers(&expansion);
    EXPECT_EQ(atBrowser.codes, (std::vector<int>{37, 71}));

    CDirRefTable none;
    // This notice is not one that crosses: it reaches the Manage frame's own observers and leaves
    // the online list as it was. Its code 15 appears in the last check below.
    DirEntriesChangedUT changed(15, none);
    browser->GetNotificationHub().NotifyObservers(&changed);
    EXPECT_EQ(atOnline.codes, (std::vector<int>{37, 71}));

    // Once the online frame has left the family the link between the hubs must be cut. The notice
    // sent next adds nothing to the Manage frame's list.
    app->GetFamilies().RemoveOnlineFrame(online);
    FileListSyncUT sync;
    onlineBrowser->GetNotificationHub().NotifyObservers(&sync);
    EXPECT_EQ(atBrowser.codes, (std::vector<int>{37, 71, 15}));
    // Both counters are locals, while the hubs live as long as their browsers, so they are taken
    // out before the body ends. The online frame has no family to close it any more and is
    // destroyed by hand.
    browser->GetNotificationHub().RemoveObserver(&atBrowser);
    onlineBrowser->GetNotificationHub().RemoveObserver(&atOnline);
    online->DestroyFrameWindow();
}

TEST_F(FramesFixture, TheOnlineFileViewDocksTheLocalPanesInTheColumnsItsLayoutKeeps)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    ASSERT_NE(online, nullptr);
    ASSERT_TRUE(online->LoadFrame());
    COnlineFileBrowserView* fileView = online->GetFileBrowserView();
    CBrowser* local = online->GetOnlineBrowser();
    // Each local pane stands in the column whose width the layout block keeps for it.
    struct Column {
        UINT pane;
        Qt::DockWidgetArea side;
    };
    const Column columns[] = {
        {VIEW_FOLDERTREE, Qt::LeftDockWidgetArea},    {VIEW_CALENDAR, Qt::LeftDockWidgetArea},
        {ID_PANE_FAVORITES, Qt::LeftDockWidgetArea},  {ID_PANE_PRIVATEFOLDERS, Qt::LeftDockWidgetArea},
        {VIEW_CATEGORYTREE, Qt::RightDockWidgetArea}, {VIEW_PROPERTIES, Qt::RightDockWidgetArea},
        {VIEW_SEARCHBAR, Qt::RightDockWidgetArea},    {VIEW_IMAGEBASKETBAR, Qt::BottomDockWidgetArea}};
    int checked = 0;
    for (const Column& column : columns) {
        QDockWidget* pane = local->GetPane(column.pane);
        // A pane that the browser does not have is passed over. The count afterwards demands at
        // least four, so the loop cannot pass without having checked anything.
        if (!pane)
            continue;
        ++checked;
        EXPECT_EQ(local->dockWidgetArea(pane), column.side) << column.pane;
        // A floating pane would stand in no column, and the layout would have no width to keep for
        // it.
        EXPECT_FALSE(pane->features() & QDockWidget::DockWidgetFloatable) << column.pane;
    }
    EXPECT_GE(checked, 4);
    // A pane the user moved to the other side goes back to its column with the next layout.
    QDockWidget* category = local->GetPane(VIEW_CATEGORYTREE);
    ASSERT_NE(category, nullptr);
    // Adding a docked pane again moves it, as dragging it would. Restoring the layout must set the
    // side as well as the width.
    local->addDockWidget(Qt::LeftDockWidgetArea, category);
    fileView->RestoreLayout();
    EXPECT_EQ(local->dockWidgetArea(category), Qt::RightDockWidgetArea);
}

TEST_F(FramesFixture, TheOnlineFramesOwnCommandsRunOverEitherView)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    ASSERT_TRUE(online->LoadFrame());
    // Refuse closing so that the frame lives through Exit and can be used for the second target.
    // The close messages are still counted.
    online->SetAllowClose(false);
    COnlineFileBrowserView* fileView = online->GetFileBrowserView();
    // The frame's commands have two entrances: the menu bar over the web view and the command
    // target of the file view. The loop sends the same commands through both.
    CCmdTarget* web = orquil::widgets::GetAttachedCommandTarget(online->GetMenuAndModeBar());
    ASSERT_NE(web, nullptr);
    CCmdTarget* files = &fileView->GetCommandTarget();
    std::vector<int> pages;
    // Records the page the dialog would open at and answers Cancel, so no modal dialog stops the
    // test.
    CBrowser::SetOptionsDialogRunner([&](orquil::options::COptionsDlg& dialog) -> INT_PTR {
        pages.push_back(dialog.GetStartPage());
        return IDCANCEL;
    });
    // Takes the runner out on every way out of the test, a failed ASSERT included. It is declared
    // after the list the runner writes to, so it runs while that list still exists.
    struct Reset {
        ~Reset() { CBrowser::SetOptionsDialogRunner({}); }
    } reset;
    int closes = 0;
    for (CCmdTarget* target : {web, files}) {
        // Exit closes the online frame, not the browser it holds.
        EXPECT_TRUE(target->ExecuteCommand(2030));
        ProcessEvents();
        // The count runs on over both targets: 1 after the first Exit, 2 after the second.
        EXPECT_EQ(online->GetCloseMessages(), ++closes);
        EXPECT_TRUE(IsWindow(online->GetOnlineBrowser()->GetSafeHwnd()));
        EXPECT_EQ(app->GetFamilies().GetCount(), 1);
        // Both options commands open the dialog at its online page.
        target->ExecuteCommand(2050);
        target->ExecuteCommand(22073);
    }
    // Two targets with two commands each make four openings, all at the same page.
    EXPECT_EQ(pages, (std::vector<int>{21908, 21908, 21908, 21908}));

    // Over the starting view, without a sign-in, the web view is the one checked and the file
    // view cannot be chosen.
    const auto state = [&](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(web->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr)) << id;
        return std::make_pair(ui.m_bEnabled != FALSE, ui.m_nCheck);
    };
    EXPECT_EQ(state(21790), std::make_pair(true, 1));
    EXPECT_EQ(state(21962), std::make_pair(true, 1));
    EXPECT_EQ(state(21791), std::make_pair(false, 0));
    EXPECT_EQ(state(21963), std::make_pair(false, 0));
}

TEST_F(FramesFixture, TheTransferStatusCommandTogglesItsWindowWhichComesBackWithOnlineMode)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    ASSERT_TRUE(online->LoadFrame());
    online->show();
    OnlineStatusAndSharing* status = online->GetStatusAndSharing();
    ASSERT_NE(status, nullptr);
    CCmdTarget* web = orquil::widgets::GetAttachedCommandTarget(online->GetMenuAndModeBar());
    ASSERT_NE(web, nullptr);
    // The status window may not exist before the command is first used, so a missing one counts as
    // not shown.
    const auto shown = [&] { return status->GetStatusWindow() && status->GetStatusWindow()->isVisible(); };

    web->ExecuteCommand(22209);
    EXPECT_TRUE(shown());
    web->ExecuteCommand(22209);
    EXPECT_FALSE(shown());
    web->ExecuteCommand(22209);
    EXPECT_TRUE(shown());

    // Leaving for Manage mode puts the window away; Online mode brings it back as it was.
    SendMessageW(online->GetSafeHwnd(), WM_MODEBAR_MANAGE, 0, 0);
    EXPECT_FALSE(online->isVisible());
    EXPECT_FALSE(shown());
    online->show();
    online->EnterOnlineMode();
    EXPECT_TRUE(shown());

    // This time the window is switched off before leaving. Entering Online mode must bring back
    // the last choice, not show the window each time.
    web->ExecuteCommand(22209);
    SendMessageW(online->GetSafeHwnd(), WM_MODEBAR_MANAGE, 0, 0);
    online->show();
    online->EnterOnlineMode();
    EXPECT_FALSE(shown());
}

TEST_F(FramesFixture, ClosingTheOnlineFrameWhileTransfersRunAsksFirstAndARefusalKeepsIt)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    ASSERT_TRUE(online->LoadFrame());
    COnlineManager* manager = online->GetOnlineManager();
    ASSERT_NE(manager, nullptr);
    COnlineContext* context = manager->GetContext();
    // These two values alone make the manager believe that a signed-in session has one upload
    // left. No service is contacted.
    context->signedIn = 1;
    context->uploadsOutstanding = 1;
    std::vector<UINT> questions;
    OnlineManagerPrompts prompts;
    // Answers no to the question and notes which message was asked, so the test sees both that it
    // was asked once and that the refusal was followed.
    prompts.confirmStopTransfers = [&](HWND, UINT message, bool&) {
        questions.push_back(message);
        return false;
    };
    manager->SetPrompts(std::move(prompts));

    SendMessageW(online->GetSafeHwnd(), WM_CLOSE, 0, 0);
    ProcessEvents();
    EXPECT_EQ(questions, std::vector<UINT>{249}) << "the closing question";
    EXPECT_EQ(app->GetFamilies().GetCount(), 1);
    EXPECT_EQ(app->GetOnlineFrameOfBrowser(browser), online);
    EXPECT_EQ(context->signedIn.load(), 1) << "the session and its transfers go on";
    // Clear the pretended session before the body ends. The prompt writes to a local list, so it
    // must not be needed again when the fixture closes the frames.
    context->uploadsOutstanding = 0;
    context->signedIn = 0;
}

TEST_F(FramesFixture, ASystemColourChangeReachesTheBrowserInsideTheOnlineFrame)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    ASSERT_TRUE(online->LoadFrame());
    app->BroadcastSysColorChange();
    // Each count must be exactly 1. The inner browser can be reached through the online frame and
    // also stands in the browser list, so more than one path leads to it.
    EXPECT_EQ(online->GetSysColorChanges(), 1);
    EXPECT_EQ(online->GetOnlineBrowser()->Calls().sysColorChanges, 1);
    EXPECT_EQ(browser->Calls().sysColorChanges, 1);
}

TEST_F(FramesFixture, TheOnlineFrameKeepsTheFileViewsLayoutWhenItIsDeactivated)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    ASSERT_TRUE(online->LoadFrame());
    // Without a sign-in the starting view covers the file view. It is cleared here because the
    // layout is only worth keeping when the file view is on show.
    online->GetContent()->ShowFileViewAt(u"");
    online->GetContent()->ClearStartingView();
    online->show();
    COnlineFileBrowserView* fileView = online->GetFileBrowserView();
    ASSERT_TRUE(fileView->isVisible());
    // Reads the stored value afresh at each call and under its lock. The value is returned as a
    // copy, so the lock is free again before the frame has to write.
    const auto storedTree = [&] {
        auto ref = browser->GetFrameOptions()->GetOnlineOptions();
        auto guard = ref.GetGuard();
        // Element 11 tells whether the online tree bar is shown: 1 at the start, 0 once the hidden
        // bar has been recorded.
        return guard.Lock()->OnlineModeWindowState4[11];
    };
    ASSERT_EQ(storedTree(), 1);
    fileView->GetOnlinePane()->GetTreeBar()->hide();
    // The event is made by hand, so the test does not depend on which window the desktop has
    // active. It is sent and not posted, so the layout has been stored by the time the call
    // returns.
    QEvent deactivated(QEvent::ActivationChange);
    QCoreApplication::sendEvent(online, &deactivated);
    EXPECT_EQ(storedTree(), 0);
}
