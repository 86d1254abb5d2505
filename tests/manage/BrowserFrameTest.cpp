// The Manage frame's panes and bars, its creation and its timers.
#include "BrowserFrameTestSupport.h"

#include "ui/bars/COrquilToolBar.h"
#include "ui/frame/CZELTabbedControlBar.h"
#include "browser/calendar/CalendarViewState.h"

#include "platform/window/WindowFunctions.h"

#include <QClipboard>
#include <QGuiApplication>

#include <functional>
#include <set>

using orquil::test::BrowserFrameFixture;
using orquil::test::ProcessEvents;

namespace {

// The private-folder pane is missing here because it exists only when the check allows it;
// ShownPanes therefore does not report it.
const std::vector<UINT> kAllPanes{ID_PANE_FAVORITES, VIEW_FOLDERTREE,      VIEW_CATEGORYTREE, VIEW_CALENDAR,
                                  VIEW_PROPERTIES,   VIEW_PREVIEW,         VIEW_SEARCHBAR,    VIEW_IMAGEBASKETBAR,
                                  VIEW_BURNBASKETBAR, ID_PANE_TASKS,       VIEW_MAP};
// Five of the eleven panes. Being a set, it compares with ShownPanes whatever the order of the
// identifiers.
const std::set<UINT> kDefaultShown{VIEW_FOLDERTREE, VIEW_PREVIEW, VIEW_CATEGORYTREE, VIEW_PROPERTIES, VIEW_CALENDAR};

// A pane that was not made counts as not shown. isHidden is asked instead of isVisible because it
// tells whether the pane itself was hidden, whatever the state of the frame around it.
std::set<UINT> ShownPanes(const CBrowser& browser)
{
    std::set<UINT> shown;
    for (UINT id : kAllPanes) {
        if (QDockWidget* pane = browser.GetPane(id); pane && !pane->isHidden())
            shown.insert(id);
    }
    return shown;
}

/// A frame whose pane of one identifier cannot be made.
class FailingPaneBrowser : public CBrowser {
public:
    // The map and second-monitor window are left in the caller's pointers, and the caller has to
    // delete them. The failing identifier is set only after the base constructor has run, so the
    // override takes effect from LoadFrame on.
    FailingPaneBrowser(UINT failing, CGeoTagMap** map, CSecondMonitorBar** second)
        : CBrowser(nullptr, nullptr, nullptr, nullptr, nullptr, map, second), m_failing(failing)
    {
    }

protected:
    BOOL CreatePane(COrquilDockingControlBar* pane, UINT id, Qt::DockWidgetArea side) override
    {
        // Other panes go through the real creation, so a failure can strike with some panes
        // already made, and those are what has to be cleaned up.
        return id == m_failing ? FALSE : CBrowser::CreatePane(pane, id, side);
    }

private:
    UINT m_failing;
};

} // namespace

TEST_F(BrowserFrameFixture, WithoutSavedStateTheDefaultPanesShowMaximised)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(ShownPanes(*browser), kDefaultShown);
    ASSERT_NE(browser->GetMainToolBar(), nullptr);
    EXPECT_FALSE(browser->GetMainToolBar()->isHidden());
    EXPECT_EQ(browser->minimumSize(), QSize(CBrowser::kMinWidth, CBrowser::kMinHeight));

    // The burn basket docks only above or below the list; every other pane anywhere.
    EXPECT_EQ(browser->GetPane(VIEW_BURNBASKETBAR)->allowedAreas(),
              Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    EXPECT_EQ(browser->GetPane(VIEW_SEARCHBAR)->allowedAreas(), Qt::AllDockWidgetAreas);

    // Tab groups: the trees, calendar and favourites with the folder tree; task pane and search with
    // the properties.
    const CZELTabbedControlBar* tabs = CZELTabbedControlBar::Of(browser);
    ASSERT_NE(tabs, nullptr);
    // The counts include hidden panes: favourites is not shown by default, yet the folder tree's
    // group has 4, and the properties group has 3 although search and the task pane are both
    // hidden.
    EXPECT_EQ(tabs->GetTabCount(browser->GetPane(VIEW_FOLDERTREE)), 4);
    EXPECT_EQ(tabs->GetTabCount(browser->GetPane(VIEW_PROPERTIES)), 3);
    EXPECT_EQ(browser->dockWidgetArea(browser->GetPane(VIEW_PREVIEW)), Qt::LeftDockWidgetArea);
}

TEST_F(BrowserFrameFixture, TheCalendarMakesItsViewWhenItsTabComesUpNotBehindTheFolderTree)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    // The cast reaches the calendar's own members, as the other tests use the returned pane only
    // as a dock widget.
    auto* calendar = dynamic_cast<CCalendarBar*>(browser->GetPane(VIEW_CALENDAR));
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(calendar->isVisible()) << "shown, behind the folder tree's tab";
    // The pane is visible to Qt even behind another tab, so visibility alone must not create the
    // view.
    EXPECT_EQ(calendar->GetView(), nullptr);
    CalendarViewState state;
    // Without a view there is no state to capture, and the call has to say so rather than hand
    // back an empty one as valid.
    EXPECT_FALSE(calendar->CaptureState(state));

    calendar->raise();
    // The tab change takes effect through events; without this the view could still be missing at
    // the next check.
    ProcessEvents();
    ASSERT_NE(calendar->GetView(), nullptr);
    EXPECT_NE(calendar->widget(), nullptr);
    EXPECT_TRUE(calendar->CaptureState(state));
    // Back behind the folder tree and up again: the same view.
    CCalendarView* view = calendar->GetView();
    browser->GetPane(VIEW_FOLDERTREE)->raise();
    ProcessEvents();
    calendar->raise();
    ProcessEvents();
    // The same pointer shows that leaving the tab does not destroy the view and that coming back
    // does not make a second one.
    EXPECT_EQ(calendar->GetView(), view);
}

TEST_F(BrowserFrameFixture, PrivateFoldersNeedTheMachineValueAndTheZipPlugIn)
{
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        // Set before the frame is opened, because the panes and buttons depend on it. The lambda
        // captures by value since it is kept and called later.
        CBrowser::SetPrivateFolderCheck([allowed] { return allowed; });
        // A tool bar saved without the private-folder buttons would keep them out.
        orquil::test::DeleteUserValue(orquil::test::kFrameSection, u"MainToolBar");
        CBrowser* browser = OpenFrame();
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->GetPane(ID_PANE_PRIVATEFOLDERS) != nullptr, allowed);
        for (UINT command : {ID_PRIVATE_ADD, ID_PRIVATE_OPEN, ID_PANE_PRIVATEFOLDERS})
            EXPECT_EQ(browser->GetMainToolBar()->FindButton(static_cast<int>(command)) != nullptr, allowed) << command;
        const CZELTabbedControlBar* tabs = CZELTabbedControlBar::Of(browser);
        // The private-folder pane joins the folder tree's tab group, which grows from 4 to 5 even
        // though the pane starts hidden.
        EXPECT_EQ(tabs->GetTabCount(browser->GetPane(VIEW_FOLDERTREE)), allowed ? 5 : 4);
        // Covers both passes: the pane is absent when not allowed, and when allowed it exists but
        // does not open by itself.
        EXPECT_TRUE(browser->GetPane(ID_PANE_PRIVATEFOLDERS) == nullptr ||
                    browser->GetPane(ID_PANE_PRIVATEFOLDERS)->isHidden());
        CloseFrame(browser);
    }
}

TEST_F(BrowserFrameFixture, AFamilyKeepsOneMapAndOneSecondMonitorWindow)
{
    // Both pointers start null. The first frame fills them, and the second, given the same
    // addresses, must take what it finds there.
    CGeoTagMap* map = nullptr;
    CSecondMonitorBar* second = nullptr;
    // Only differences from these counts are checked, so objects alive before the test do not
    // matter.
    const int maps = CGeoTagMap::LiveCount();
    const int seconds = CSecondMonitorBar::LiveCount();
    {
        CBrowser first(nullptr, nullptr, nullptr, nullptr, nullptr, &map, &second);
        CGeoTagMap* madeMap = map;
        CSecondMonitorBar* madeSecond = second;
        CBrowser partner(nullptr, nullptr, nullptr, nullptr, nullptr, &map, &second);
        EXPECT_EQ(map, madeMap);
        EXPECT_EQ(second, madeSecond);
        EXPECT_EQ(CGeoTagMap::LiveCount(), maps + 1);
        EXPECT_EQ(CSecondMonitorBar::LiveCount(), seconds + 1);
    }
    // The family owns them, not the frames.
    EXPECT_EQ(CGeoTagMap::LiveCount(), maps + 1);
    // Deleted only after both frames have gone, since the frames use these objects but do not free
    // them.
    delete map;
    delete second;
}

// Repeats the failure for four different panes. LoadFrame must fail without leaving a window, and
// FinishCreation must then refuse as well instead of carrying on with half a frame.
TEST_F(BrowserFrameFixture, APaneThatCannotBeMadeFailsCreationAndLeavesNothing)
{
    for (UINT failing : {ID_PANE_FAVORITES, VIEW_FOLDERTREE, VIEW_PROPERTIES, VIEW_MAP}) {
        SCOPED_TRACE(failing);
        const int panes = LiveFramePaneBars();
        CGeoTagMap* map = nullptr;
        CSecondMonitorBar* second = nullptr;
        auto* browser = new FailingPaneBrowser(failing, &map, &second);
        EXPECT_FALSE(browser->LoadFrame(2, 0));
        EXPECT_EQ(browser->GetSafeHwnd(), nullptr);
        EXPECT_FALSE(browser->FinishCreation());
        EXPECT_FALSE(browser->IsCreated());
        // A failed creation does not delete the frame; it is still the caller's to delete, along
        // with the map and the second-monitor window.
        delete browser;
        delete map;
        delete second;
        // Lets queued work finish before the panes are counted, so a deletion that was put off is
        // not taken for a leak.
        ProcessEvents();
        EXPECT_EQ(LiveFramePaneBars(), panes);
    }
}

TEST_F(BrowserFrameFixture, MinimisingSavesTheDockingOnceAndClosingMinimisedSavesItNoMore)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    // Taken as a baseline, because opening the frame may have saved the docking already.
    const int before = browser->GetDockingSaves();
    browser->setWindowState(Qt::WindowMinimized);
    // A second state change while still minimised. Saving on every such change would bring the
    // count to two.
    browser->setWindowState(Qt::WindowMinimized | Qt::WindowActive);
    ProcessEvents();
    EXPECT_TRUE(browser->IsMinimizedFlag());
    EXPECT_EQ(browser->GetDockingSaves(), before + 1);
    // Closing a minimised frame must not save again: the layout was stored on the way down.
    browser->PrepareClose();
    EXPECT_EQ(browser->GetDockingSaves(), before + 1);

    browser->setWindowState(Qt::WindowNoState);
    ProcessEvents();
    EXPECT_FALSE(browser->IsMinimizedFlag());
    // Once the frame is restored, closing saves again, which makes the second save in all.
    browser->PrepareClose();
    EXPECT_EQ(browser->GetDockingSaves(), before + 2);
}

TEST_F(BrowserFrameFixture, TenQueuedSelectionChangesGiveOneStatusUpdate)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    const int before = browser->GetStatusUpdates();
    // All ten are posted before any is handled, so they form one burst. Handling events inside the
    // loop would split it and give more than one update.
    for (int i = 0; i < 10; ++i)
        PostMessageW(browser->GetSafeHwnd(), WM_DEFERRED_SELECTION_CHANGE, 0, 0);
    ProcessEvents();
    EXPECT_EQ(browser->GetStatusUpdates(), before + 1);
    // A later one is a new burst.
    PostMessageW(browser->GetSafeHwnd(), WM_DEFERRED_SELECTION_CHANGE, 0, 0);
    ProcessEvents();
    EXPECT_EQ(browser->GetStatusUpdates(), before + 2);
}

TEST_F(BrowserFrameFixture, ModeMessagesAnswerAsTheButtonsExpect)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    const HWND window = browser->GetSafeHwnd();
    // SendMessageW returns the handler's own answer, which a posted message could not. The frame
    // answers 0 for its own mode and TRUE for the three others.
    EXPECT_EQ(SendMessageW(window, WM_MODE_MANAGE, 0, 0), 0);
    EXPECT_EQ(SendMessageW(window, WM_MODE_VIEW, 0, 0), TRUE);
    EXPECT_EQ(SendMessageW(window, WM_MODE_DEVELOP, 0, 0), TRUE);
    EXPECT_EQ(SendMessageW(window, WM_MODE_EDIT, 0, 0), TRUE);
}

// ---- Timers ----

namespace {

// One row of the timer test: arm the timer, fire it, check, and then do so once more if a second
// tick is prepared. Each row gets a new frame, so its counters can be compared with fixed numbers.
struct TimerCase {
    const char* name;
    UINT_PTR timer;
    /// Sets the timer up as its caller would; answers the period it should have.
    std::function<UINT(CBrowser&)> arm;
    /// What the first tick must have done; whether the timer is still set after it, with its period.
    std::function<void(CBrowser&)> checkFirst;
    // Zero means that the timer must be gone after the tick; any other value means that it is
    // still set with that period.
    UINT periodAfterFirst;
    /// Prepares a second tick (nothing when the timer is gone after the first); its check.
    std::function<void(CBrowser&)> prepareSecond;
    // Called only when prepareSecond is set, so rows without a second tick can leave both empty. A
    // row that needs the tick but no preparation gives an empty lambda, since an empty function
    // would skip it.
    std::function<void(CBrowser&)> checkSecond;
    UINT periodAfterSecond;
};

std::vector<TimerCase> TimerCases()
{
    return {
        {"cut note kept while the clipboard holds its text, ended when it changes", kCutClipboardTimer,
         [](CBrowser& b) {
             // The clipboard has to hold the note's text before the first tick, which would
             // otherwise find a difference and end the note at once.
             QGuiApplication::clipboard()->setText(QStringLiteral("cut-note"));
             b.WatchCutClipboard(u"cut-note", {});
             return 1000u;
         },
         [](CBrowser& b) { EXPECT_EQ(b.GetFolderTreeBar()->GetCutHighlightClears(), 0); }, 1000,
         [](CBrowser&) { QGuiApplication::clipboard()->setText(QStringLiteral("something else")); },
         [](CBrowser& b) { EXPECT_EQ(b.GetFolderTreeBar()->GetCutHighlightClears(), 1); }, 0},
        {"option refresh gate opens again", kOptionRefreshGateTimer,
         [](CBrowser& b) {
             // The gate closes within the call itself and opens at the first tick, after which the
             // timer is gone.
             b.ApplyCrossModeOptionChanges(0x400);
             EXPECT_FALSE(b.IsOptionRefreshGateOpen());
             return 500u;
         },
         [](CBrowser& b) { EXPECT_TRUE(b.IsOptionRefreshGateOpen()); }, 0, {}, {}, 0},
        {"queued paths handled after the delay", kQueuedPathsTimer,
         [](CBrowser& b) {
             // Two paths share one timer: a single tick handles both, in the order in which they
             // were queued.
             b.QueueChangedPath(u"/pictures/a", true);
             b.QueueChangedPath(u"/pictures/b", true);
             return 1000u;
         },
         [](CBrowser& b) {
             EXPECT_EQ(b.GetHandledPaths(), (std::vector<std::u16string>{u"/pictures/a", u"/pictures/b"}));
         },
         0, {}, {}, 0},
        {"task pane context follows while the frame runs", kTaskPaneContextTimer,
         [](CBrowser& b) {
             // Each tick updates the context once and the timer keeps running at 200, so two ticks
             // give counts of 1 and 2.
             b.StartDeferredTimers();
             return 200u;
         },
         [](CBrowser& b) { EXPECT_EQ(b.GetTaskPaneBar()->GetContextUpdates(), 1); }, 200, [](CBrowser&) {},
         [](CBrowser& b) { EXPECT_EQ(b.GetTaskPaneBar()->GetContextUpdates(), 2); }, 200},
        {"viewer frame made ahead", kViewerFrameTimer,
         [](CBrowser& b) {
             SetTimer(b.GetSafeHwnd(), kViewerFrameTimer, 300);
             return 300u;
         },
         [](CBrowser& b) { EXPECT_EQ(b.GetViewerFrameRequests(), 1); }, 0, {}, {}, 0},
        {"shortcut refresh runs again once after a burst", kAcceleratorRefreshTimer,
         [](CBrowser& b) {
             // Three calls leave a single timer. The first tick keeps it at 200 and the second
             // ends it, so a burst brings one further run and not three. Only the periods show
             // this; the checks themselves are empty.
             b.ScheduleDeferredUpdate();
             b.ScheduleDeferredUpdate();
             b.ScheduleDeferredUpdate();
             return 200u;
         },
         [](CBrowser&) {}, 200, [](CBrowser&) {}, [](CBrowser&) {}, 0},
        {"geotag waits for the map page", kMapGeotagTimer,
         [](CBrowser& b) {
             // While the page is not loaded, a tick sends nothing and the timer stays at 1000.
             // Once it is loaded, the next tick sends the command once and the timer ends.
             b.RunMapCommandWhenLoaded(ID_MAP_GEOTAG_SELECTION);
             return 1000u;
         },
         [](CBrowser& b) { EXPECT_TRUE(b.GetMapBar()->GetCommands().empty()); }, 1000,
         [](CBrowser& b) { b.GetMapBar()->SetPageLoaded(true); },
         [](CBrowser& b) { EXPECT_EQ(b.GetMapBar()->GetCommands(), std::vector<UINT>{ID_MAP_GEOTAG_SELECTION}); }, 0},
        {"show on map waits for the map page", kMapShowTimer,
         [](CBrowser& b) {
             // Waits in the same way as the geotag command, but under its own timer identifier.
             b.RunMapCommandWhenLoaded(ID_MAP_SHOW_SELECTION);
             return 1000u;
         },
         [](CBrowser& b) { EXPECT_TRUE(b.GetMapBar()->GetCommands().empty()); }, 1000,
         [](CBrowser& b) { b.GetMapBar()->SetPageLoaded(true); },
         [](CBrowser& b) { EXPECT_EQ(b.GetMapBar()->GetCommands(), std::vector<UINT>{ID_MAP_SHOW_SELECTION}); }, 0},
    };
}

} // namespace

TEST_F(BrowserFrameFixture, TimersTakeEffectAndAreKilledOrSetAgain)
{
    for (const TimerCase& c : TimerCases()) {
        SCOPED_TRACE(c.name);
        CBrowser* browser = OpenFrame();
        ASSERT_NE(browser, nullptr);
        const HWND window = browser->GetSafeHwnd();
        const UINT period = c.arm(*browser);
        // Fatal, because firing a timer that was never set would tell nothing about its effect.
        ASSERT_EQ(clock.Period(window, c.timer), period);
        // The tick is fired by hand on the fixture's clock, so the test does not wait out the real
        // period.
        ASSERT_TRUE(clock.Fire(window, c.timer));
        // Runs what the tick may have queued before its effects are checked.
        ProcessEvents();
        c.checkFirst(*browser);
        EXPECT_EQ(clock.Period(window, c.timer), c.periodAfterFirst);
        if (c.prepareSecond) {
            c.prepareSecond(*browser);
            ASSERT_TRUE(clock.Fire(window, c.timer));
            ProcessEvents();
            c.checkSecond(*browser);
            EXPECT_EQ(clock.Period(window, c.timer), c.periodAfterSecond);
        }
        CloseFrame(browser);
    }
}

TEST_F(BrowserFrameFixture, TheViewerTimerMakesTheFamilysViewerHiddenOnce)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(app->GetViewerOfBrowser(browser), nullptr);
    // Set directly by the test, so the tick is checked apart from whatever normally starts this
    // timer.
    SetTimer(browser->GetSafeHwnd(), kViewerFrameTimer, 300);
    ASSERT_TRUE(clock.Fire(browser->GetSafeHwnd(), kViewerFrameTimer));
    // No events are processed in between, so the viewer must have been made within the tick
    // itself.
    Viewer* viewer = app->GetViewerOfBrowser(browser);
    ASSERT_NE(viewer, nullptr);
    EXPECT_NE(viewer->GetSafeHwnd(), nullptr);
    // The viewer has a window already but must stay out of sight and take no input until it is
    // wanted.
    EXPECT_TRUE(viewer->isHidden());
    EXPECT_FALSE(viewer->isEnabled());
    // The timer has to be set again because it ends with its first tick, as the viewer row in the
    // table expects. The second tick must then keep the existing viewer.
    SetTimer(browser->GetSafeHwnd(), kViewerFrameTimer, 300);
    ASSERT_TRUE(clock.Fire(browser->GetSafeHwnd(), kViewerFrameTimer));
    EXPECT_EQ(app->GetViewerOfBrowser(browser), viewer);
}
