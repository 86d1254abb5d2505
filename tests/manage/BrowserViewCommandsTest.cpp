// The Manage frame's view-mode, pane, bar and navigation commands, run as the menus and keys run
// them (ExecuteCommand asks the update handler first) and read back from the options and windows.
#include "BrowserFrameTestSupport.h"

#include "browser/CFileListController.h"
#include "browser/ShellContextMenu.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/lang/LanguageBundle.h"
#include "properties/CPropertyBar2.h"
#include "properties/CPropertyTabCtrl.h"
#include "shell/options/COptionsDlg.h"
#include "browser/CViewFilter.h"
#include "manage/SecondMonitorPlacement.h"
#include "core/CFeatureTable.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CCalendarDateRange.h"
#include "platform/base/TimeConv.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/COrquilStatusBar.h"
#include "ui/bars/COrquilToolBar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QtTest/QTest>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

using orquil::test::BrowserFrameFixture;
using orquil::test::ProcessEvents;

namespace {

// The field tag used here for a grouped list; -1 stands for no grouping.
constexpr int kGroupByDate = 8;

// Every mode is read back after each switch, so a radio mark left on an earlier mode is noticed.
const std::vector<UINT> kModes{CBrowser::MODE_THUMBNAIL, CBrowser::MODE_ICON,  CBrowser::MODE_LIST,
                               CBrowser::MODE_DETAILS,   CBrowser::MODE_TILES, CBrowser::MODE_FILMSTRIP,
                               CBrowser::MODE_THUMBSPLUS};

// Each id serves both as the toggle command and as the key for GetPane. The private folders pane
// is left out because this frame has none; it is checked on its own.
const std::vector<UINT> kPanes{ID_PANE_FAVORITES,  VIEW_FOLDERTREE, VIEW_CATEGORYTREE, VIEW_CALENDAR,
                               VIEW_PROPERTIES,    VIEW_PREVIEW,    VIEW_SEARCHBAR,    VIEW_IMAGEBASKETBAR,
                               VIEW_BURNBASKETBAR, ID_PANE_TASKS,   VIEW_MAP};

/// What the command's update handler says now.
struct CommandState {
    bool enabled = true;
    int check = 0;
    bool radio = false;
};

// Runs the update handler on a fresh CCmdUI, so nothing carries over from an earlier query. No
// command is executed.
CommandState StateOf(CBrowser& browser, UINT command)
{
    CCmdUI state;
    state.m_nID = command;
    state.DoUpdate(&browser, TRUE);
    // The radio flag alone is not enough: a mode that is drawn as a radio item but not ticked is
    // reported as false.
    return {state.m_bEnabled != FALSE, state.m_nCheck, state.m_bRadio != FALSE && state.m_nCheck != 0};
}

// Goes by isHidden and not isVisible, so the answer depends on the pane's own state and not on
// whether the frame is on screen. An id without a pane is skipped.
std::set<UINT> OpenPanes(const CBrowser& browser)
{
    std::set<UINT> open;
    for (UINT id : kPanes) {
        if (QDockWidget* pane = browser.GetPane(id); pane && !pane->isHidden())
            open.insert(id);
    }
    return open;
}

// The parent is passed on to both the asset and the entry, and it is what the Up command follows.
// A null parent makes the entry the top of its chain.
DirEntryRefCountPtr FolderEntry(const std::filesystem::path& path, DirEntryRefCountPtr parent)
{
    const std::string text = path.string();
    auto asset = std::make_shared<CAsset>(std::u16string(text.begin(), text.end()), parent, DirEntryRefCountPtr(),
                                          nullptr, true, false);
    return MakeDirEntry(asset, parent, nullptr);
}

// Wraps one folder in the table form that BrowseEntries and OnDirEntriesDeleted take.
CDirRefTable Scope(const DirEntryRefCountPtr& folder)
{
    CDirRefTable scope;
    scope.Add(folder);
    return scope;
}

} // namespace

class BrowserViewCommands : public BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        browser = OpenFrame();
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests may
        // use browser without a null check.
        ASSERT_NE(browser, nullptr);
        ASSERT_NE(browser->GetFrameOptions(), nullptr);
    }

    template <class Read> auto ListOption(Read read)
    {
        // The guard is held while read runs, and the plain auto return type copies the result
        // before the guard is released. The callback gets a mutable reference, so the same helper
        // also writes options.
        auto group = browser->GetFrameOptions()->GetFileListOptions();
        auto guard = group.GetGuard();
        return read(*guard.Lock());
    }
    template <class Read> auto BrowserOption(Read read)
    {
        // Works as ListOption does, on the browser options.
        auto group = browser->GetFrameOptions()->GetBrowserOptions();
        auto guard = group.GetGuard();
        return read(*guard.Lock());
    }

    /// Grouped by a field, as the grouping commands leave it.
    void GroupBy(int tag)
    {
        // Sets both places that hold a grouping: the option the list uses now, and below it the
        // remembered field. List mode takes the option from 8 to -1, while the remembered field
        // must still give 8 once the thumbnails are back.
        ListOption([tag](CFileListOptions& o) {
            o.SetGroupingFieldTag(tag);
            return 0;
        });
        browser->SetRememberedGroupingField(tag);
    }
    int Grouping()
    {
        // Cast to int so that the ungrouped state compares equal to -1.
        return ListOption([](CFileListOptions& o) { return static_cast<int>(o.GetGroupingFieldTag()); });
    }

    CBrowser* browser = nullptr;
};

TEST_F(BrowserViewCommands, EachModeSetsItsStyleFilmstripAndRadioAndListAndFilmstripDropTheGrouping)
{
    // One row for each mode. Thumbnails and filmstrip share style 0 and differ in the filmstrip
    // flag alone, so both values have to be checked.
    struct Case {
        UINT command;
        DWORD style;
        DWORD filmstrip;
        int groupingAfter;
    };
    const Case cases[] = {
        {CBrowser::MODE_THUMBNAIL, 0, 0, kGroupByDate},
        {CBrowser::MODE_ICON, 3, 0, kGroupByDate},
        {CBrowser::MODE_LIST, 2, 0, -1},
        {CBrowser::MODE_DETAILS, 1, 0, kGroupByDate},
        {CBrowser::MODE_TILES, 4, 0, kGroupByDate},
        {CBrowser::MODE_FILMSTRIP, 0, 1, -1},
        {CBrowser::MODE_THUMBSPLUS, 5, 0, kGroupByDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Every row starts from details with grouping 8, so neither the filmstrip flag nor a
        // dropped grouping from the row before can decide the result.
        ASSERT_TRUE(browser->ExecuteCommand(CBrowser::MODE_DETAILS));
        GroupBy(kGroupByDate);

        ASSERT_TRUE(browser->ExecuteCommand(c.command));
        EXPECT_EQ(ListOption([](CFileListOptions& o) { return o.FLStyle; }), c.style);
        EXPECT_EQ(ListOption([](CFileListOptions& o) { return o.FilmstripMode; }), c.filmstrip);
        // The controller has to follow the option. In filmstrip mode it reports 0, the same as for
        // thumbnails.
        EXPECT_EQ(browser->GetFileListController()->GetViewMode(), static_cast<int>(c.style));
        EXPECT_EQ(Grouping(), c.groupingAfter);
        // The option and the view filter are separate: the option may say -1 while the list still
        // shows groups, so the filter is asked as well.
        if (c.groupingAfter == -1) {
            EXPECT_EQ(browser->GetViewFilter()->GetGroupTag(), -1) << "the list shows no groups";
        }
        // After MODE_LIST, for example, MODE_LIST has the radio mark and the other six do not,
        // while all seven stay enabled.
        for (UINT other : kModes) {
            const CommandState state = StateOf(*browser, other);
            EXPECT_TRUE(state.enabled);
            EXPECT_EQ(state.radio, other == c.command) << other;
        }

        // The grouping that list or filmstrip dropped comes back with the thumbnails.
        ASSERT_TRUE(browser->ExecuteCommand(CBrowser::MODE_THUMBNAIL));
        // For list and filmstrip this goes from -1 back to 8; for the other rows it was 8 all
        // along and must not be lost.
        EXPECT_EQ(Grouping(), kGroupByDate);
        if (c.groupingAfter == -1) {
            EXPECT_EQ(browser->GetViewFilter()->GetGroupTag(), kGroupByDate) << "the list groups again";
        }
        EXPECT_EQ(browser->GetRememberedGroupingField(), kGroupByDate);
        // Leaving filmstrip has to clear its flag, since style 0 alone would not tell the two
        // modes apart.
        EXPECT_EQ(ListOption([](CFileListOptions& o) { return o.FilmstripMode; }), 0u);
    }
}

TEST_F(BrowserViewCommands, UngroupedStaysUngroupedThroughListMode)
{
    // Both the option and the remembered field are -1 here, so leaving list mode has no grouping
    // to bring back.
    GroupBy(-1);
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::MODE_LIST));
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::MODE_TILES));
    EXPECT_EQ(Grouping(), -1);
    // A grouping chosen in list mode is not undone by the next mode.
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::MODE_FILMSTRIP));
    // Filmstrip was entered ungrouped, then 8 is chosen while it is active. The switch to details
    // must keep that 8 and not put back the -1 from before.
    GroupBy(kGroupByDate);
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::MODE_DETAILS));
    EXPECT_EQ(Grouping(), kGroupByDate);
}

TEST_F(BrowserViewCommands, PaneTogglesTickOpenPanesAndGoToShowsWithoutToggling)
{
    for (UINT id : kPanes) {
        SCOPED_TRACE(id);
        QDockWidget* pane = browser->GetPane(id);
        ASSERT_NE(pane, nullptr);
        // The starting state is read and not assumed, since some panes are open in a new frame and
        // others may not be.
        const bool open = !pane->isHidden();
        EXPECT_EQ(StateOf(*browser, id).check, open ? 1 : 0);
        ASSERT_TRUE(browser->ExecuteCommand(id));
        EXPECT_EQ(!pane->isHidden(), !open);
        EXPECT_EQ(StateOf(*browser, id).check, open ? 0 : 1);
        // The second toggle leaves the pane as it was found, so no pane's check depends on the
        // ones before it.
        ASSERT_TRUE(browser->ExecuteCommand(id));
        EXPECT_EQ(!pane->isHidden(), open);
    }
    // Private folders are not allowed here: no pane, no tick, no command.
    EXPECT_EQ(browser->GetPane(ID_PANE_PRIVATEFOLDERS), nullptr);
    // A command whose pane does not exist still has to answer its update handler, with no tick.
    EXPECT_EQ(StateOf(*browser, ID_PANE_PRIVATEFOLDERS).check, 0);
    EXPECT_FALSE(StateOf(*browser, CBrowser::GOTO_PRIVATEFOLDERSPANE).enabled);

    QDockWidget* folders = browser->GetPane(VIEW_FOLDERTREE);
    folders->hide();
    // The first pass starts with the pane hidden, the second with it shown. A plain toggle would
    // pass the first and hide the pane in the second.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(browser->ExecuteCommand(CBrowser::GOTO_FOLDERSPANE));
        EXPECT_FALSE(folders->isHidden()) << "go-to shows, it never hides";
    }
}

TEST_F(BrowserViewCommands, ARightClickOnTheToolBarOffersThePanesAndBarsAndCustomizeOnlyWhileTheBarShows)
{
    COrquilToolBar* bar = browser->GetMainToolBar();
    ASSERT_NE(bar, nullptr);
    // The menu comes from the English bundle.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    // Unloads the bundle from a destructor, so it also happens when a failed ASSERT returns from
    // the test early.
    struct Unload {
        ~Unload() { orquil::lang::UnloadBundle(); }
    } unload;
    struct Shown {
        std::vector<int> commands; // visible items, 0 for a separator
    };
    Shown shown;
    int toTrigger = 0;
    // Takes the place of showing the menu, which would otherwise wait for a user. It captures
    // locals by reference, so it has to be removed before the test ends.
    SetContextMenuRunner([&](QMenu& menu, QPoint) -> QAction* {
        // A picture of the menu when ORQUIL_DIALOG_SCREENSHOTS names a folder.
        if (const char* folder = std::getenv("ORQUIL_DIALOG_SCREENSHOTS"); folder && shown.commands == std::vector<int>{-1}) {
            menu.ensurePolished();
            menu.adjustSize();
            menu.grab().save(QString::fromUtf8(folder) + QStringLiteral("/toolbar-menu.png"));
        }
        shown.commands.clear();
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            // Hidden items are left out, so the list holds what a user would see.
            if (!action->isVisible())
                continue;
            // A separator is recorded as 0, which lets the checks below find one left at the end
            // of the menu.
            const int command = action->isSeparator() ? 0 : orquil::widgets::GetActionCommandId(action);
            shown.commands.push_back(command);
            // While toTrigger is 0 nothing is chosen, so the first clicks just read the menu.
            if (command != 0 && command == toTrigger)
                chosen = action;
        }
        if (chosen)
            chosen->trigger();
        // Hands back the action, or null when nothing was chosen, as QMenu::exec does.
        return chosen;
    });
    const auto rightClick = [&](QPoint global) {
        // The marker -1 is no command used here. If no menu opens it stays in the list, and the
        // checks that expect an item fail.
        shown.commands = {-1};
        // Sent straight to the bar whatever the point is, so a global position outside the frame
        // still reaches the bar's handler.
        QContextMenuEvent event(QContextMenuEvent::Mouse, bar->mapFromGlobal(global), global);
        QApplication::sendEvent(bar, &event);
    };
    const auto has = [&](int command) {
        return std::find(shown.commands.begin(), shown.commands.end(), command) != shown.commands.end();
    };
    // The centre of the frame lies inside it but need not lie on the bar; the position matters in
    // relation to the frame.
    const QPoint inside = browser->frameGeometry().center();
    rightClick(inside);
    EXPECT_TRUE(has(VIEW_FOLDERTREE));
    EXPECT_TRUE(has(VIEW_PREVIEW));
    EXPECT_TRUE(has(CBrowser::VIEW_STATUSBAR1));
    ASSERT_FALSE(shown.commands.empty());
    // Customize has to be last, not just present.
    EXPECT_EQ(shown.commands.back(), static_cast<int>(VIEW_CUSTOMIZE));
    EXPECT_FALSE(has(ID_PANE_PRIVATEFOLDERS)) << "private folders are not allowed here";

    // Outside the frame, or with the main tool bar hidden: no Customize and no separator before it.
    rightClick(browser->frameGeometry().bottomRight() + QPoint(50, 50));
    EXPECT_FALSE(has(VIEW_CUSTOMIZE));
    // A 0 at the end would be a separator with nothing after it.
    EXPECT_NE(shown.commands.back(), 0);
    bar->hide();
    // The point is inside the frame again, so the hidden bar is now the one reason for Customize
    // to be absent.
    rightClick(inside);
    EXPECT_FALSE(has(VIEW_CUSTOMIZE));
    bar->show();
    // Switched off for one click and on again below, so the rest of the test runs with the feature
    // enabled.
    SetFeatureEnabled(28, FALSE);
    rightClick(inside);
    EXPECT_FALSE(has(VIEW_PREVIEW)) << "the preview's feature is off";
    SetFeatureEnabled(28, TRUE);

    // An item chosen runs its command on the frame.
    QDockWidget* folders = browser->GetPane(VIEW_FOLDERTREE);
    ASSERT_NE(folders, nullptr);
    const bool open = !folders->isHidden();
    // From here on the runner also triggers this item, so one right click must flip the folder
    // pane exactly once.
    toTrigger = VIEW_FOLDERTREE;
    rightClick(inside);
    EXPECT_EQ(!folders->isHidden(), !open);
    // The runner refers to shown and toTrigger, which end with this test, so it is removed first.
    SetContextMenuRunner({});
}

TEST_F(BrowserViewCommands, MaximisedListHidesPanesAndToolBarAndRestoresThemAsTheyWere)
{
    // One pane is hidden and another shown on purpose. A restore that simply opened every pane, or
    // went back to a default layout, would not give the same set.
    browser->GetPane(VIEW_PREVIEW)->hide();
    browser->GetPane(VIEW_SEARCHBAR)->show();
    const std::set<UINT> before = OpenPanes(*browser);
    // With no pane open, the check that maximising hides them would prove nothing.
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(browser->GetMainToolBar()->isHidden());
    // Hidden beforehand so that maximising has to bring the menu bar back itself, not just leave
    // it alone.
    browser->GetMenuAndModeBar()->hide();

    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_MAXIMIZEFILELIST));
    EXPECT_TRUE(browser->IsFileListMaximized());
    EXPECT_TRUE(OpenPanes(*browser).empty());
    EXPECT_TRUE(browser->GetMainToolBar()->isHidden());
    EXPECT_FALSE(browser->GetMenuAndModeBar()->isHidden()) << "the menu bar is the way back";
    EXPECT_EQ(StateOf(*browser, CBrowser::VIEW_MAXIMIZEFILELIST).check, 1);

    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_MAXIMIZEFILELIST));
    EXPECT_FALSE(browser->IsFileListMaximized());
    // Compares the whole set, so a pane that stayed closed and a pane wrongly opened both fail.
    EXPECT_EQ(OpenPanes(*browser), before);
    EXPECT_FALSE(browser->GetMainToolBar()->isHidden());
    EXPECT_EQ(StateOf(*browser, CBrowser::VIEW_MAXIMIZEFILELIST).check, 0);
}

TEST_F(BrowserViewCommands, FullScreenHidesEverythingAndLeavingRestoresTheWindowAsItWas)
{
    // The second pass uses the same frame after it has left full screen once, so going in and out
    // again is covered as well.
    for (const bool maximisedBefore : {false, true}) {
        SCOPED_TRACE(maximisedBefore);
        if (maximisedBefore)
            browser->showMaximized();
        else
            browser->showNormal();
        // Lets the window state change arrive before the layout is recorded.
        ProcessEvents();
        const std::set<UINT> before = OpenPanes(*browser);
        EXPECT_FALSE(StateOf(*browser, CBrowser::ID_ESCAPE).enabled);
        EXPECT_FALSE(browser->ExecuteCommand(CBrowser::ID_ESCAPE)) << "Escape does nothing outside full screen";

        ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_FULLSCREEN));
        ProcessEvents();
        // IsFullScreen is the frame's own state. Qt's isFullScreen, with a small i, is the window
        // state and is checked after leaving.
        EXPECT_TRUE(browser->IsFullScreen());
        EXPECT_TRUE(browser->windowFlags() & Qt::FramelessWindowHint) << "full screen has no caption";
        EXPECT_TRUE(OpenPanes(*browser).empty());
        EXPECT_TRUE(browser->GetMenuAndModeBar()->isHidden());
        EXPECT_TRUE(browser->GetMainToolBar()->isHidden());
        EXPECT_TRUE(browser->GetStatusBar()->isHidden());
        EXPECT_EQ(StateOf(*browser, CBrowser::VIEW_FULLSCREEN).check, 1);
        // Maximising the list is off here, so it cannot be started on top of the layout that full
        // screen has already hidden.
        EXPECT_FALSE(StateOf(*browser, CBrowser::VIEW_MAXIMIZEFILELIST).enabled);

        ASSERT_TRUE(browser->ExecuteCommand(CBrowser::ID_ESCAPE));
        ProcessEvents();
        EXPECT_FALSE(browser->IsFullScreen());
        EXPECT_FALSE(browser->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(OpenPanes(*browser), before);
        EXPECT_FALSE(browser->GetMenuAndModeBar()->isHidden());
        EXPECT_FALSE(browser->GetStatusBar()->isHidden());
        // Leaving must bring back a maximised window as maximised and a normal one as normal.
        EXPECT_EQ(browser->isMaximized(), maximisedBefore);
        EXPECT_FALSE(browser->isFullScreen());
    }
}

TEST_F(BrowserViewCommands, BarTogglesTickAndFlipTheirBar)
{
    struct Case {
        UINT command;
        // A function and not a pointer, so each bar is looked up when its row runs.
        std::function<QWidget*()> bar;
    };
    CFileListController* list = browser->GetFileListController();
    const Case cases[] = {
        {CBrowser::VIEW_MENU, [&] { return static_cast<QWidget*>(browser->GetMenuAndModeBar()); }},
        {CBrowser::VIEW_STATUSBAR1, [&] { return static_cast<QWidget*>(browser->GetStatusBar()); }},
        {CBrowser::VIEW_TOOLBAR1, [&] { return static_cast<QWidget*>(browser->GetMainToolBar()); }},
        {CBrowser::VIEW_FILELISTTOOLBAR, [&] { return static_cast<QWidget*>(list->GetToolBar()); }},
        {CBrowser::VIEW_FILELISTBOTTOMTOOLBAR, [&] { return static_cast<QWidget*>(list->GetBottomToolBar()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QWidget* bar = c.bar();
        ASSERT_NE(bar, nullptr);
        // Reads the current state first, so the row holds for a bar that starts shown as well as
        // for one that starts hidden.
        const bool shown = !bar->isHidden();
        EXPECT_EQ(StateOf(*browser, c.command).check, shown ? 1 : 0);
        ASSERT_TRUE(browser->ExecuteCommand(c.command));
        ProcessEvents();
        EXPECT_EQ(!bar->isHidden(), !shown);
        EXPECT_EQ(StateOf(*browser, c.command).check, shown ? 0 : 1);
        ASSERT_TRUE(browser->ExecuteCommand(c.command));
        ProcessEvents();
        // Two toggles bring the bar back to where it began, so hiding the menu bar in the first
        // row does not affect the later rows.
        EXPECT_EQ(!bar->isHidden(), shown);
    }
    // The list's bars keep their state in the options, so the next frame shows them the same.
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_FILELISTTOOLBAR));
    // The loop left this bar as it found it, so this third toggle hides it and the option reads 0.
    // That relies on the bar being shown in a new frame.
    EXPECT_EQ(ListOption([](CFileListOptions& o) { return o.ShowFilelistToolbar; }), 0u);
}

// The option is a bit set: 0x1 and 0x2 are the two parts and 0x4 is the information. A part can be
// switched off while another counted one stays on. From 0x5 with the feature, part 1 goes and 0x4
// is left; without it the information does not count, so part 1 is the last one and 0x5 stays.
TEST_F(BrowserViewCommands, PreviewPartsKeepOnePartOnAndTheInformationCountsOnlyWithItsFeature)
{
    struct Case {
        bool infoFeature;
        DWORD before;
        UINT command;
        DWORD after;
    };
    const Case cases[] = {
        {true, 0x1, CBrowser::PREVIEW_SHOWPART1, 0x1},  // the only part stays
        {true, 0x1, CBrowser::PREVIEW_SHOWPART2, 0x3},  // switching on is always allowed
        {true, 0x5, CBrowser::PREVIEW_SHOWPART1, 0x4},  // the information is a counted part
        {false, 0x5, CBrowser::PREVIEW_SHOWPART1, 0x5}, // without its feature it is not
        {false, 0x3, CBrowser::PREVIEW_SHOWPART2, 0x1}, {true, 0x6, CBrowser::PREVIEW_SHOWINFO, 0x2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " from " << c.before);
        SetFeatureEnabled(29, c.infoFeature ? TRUE : FALSE);
        BrowserOption([&](CBrowserOptions& o) { return o.PreviewShowInfoImage = c.before; });
        // The command reports success even when it changes nothing, as in the first row, where 0x1
        // stays 0x1.
        ASSERT_TRUE(browser->ExecuteCommand(c.command));
        EXPECT_EQ(BrowserOption([](CBrowserOptions& o) { return o.PreviewShowInfoImage; }), c.after);
        // The distance from PREVIEW_SHOWPART1 gives the bit, so the three command ids must be
        // consecutive. For part 2 with 0x3 left, the shift is 1 and 0x3 & 0x2 is set, so the tick
        // is 1.
        EXPECT_EQ(StateOf(*browser, c.command).check,
                  (c.after & (1u << (c.command - CBrowser::PREVIEW_SHOWPART1))) ? 1 : 0);
    }
    // The last row left it on already; setting it here keeps the checks below independent of the
    // order of the rows.
    SetFeatureEnabled(29, TRUE);

    // The information's position applies while it shows alone.
    BrowserOption([](CBrowserOptions& o) { return o.PreviewShowInfoImage = 0x4; });
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::PREVIEW_INFO_POS0));
    EXPECT_EQ(BrowserOption([](CBrowserOptions& o) { return o.PreviewInfoPosition; }), 0u);
    EXPECT_EQ(StateOf(*browser, CBrowser::PREVIEW_INFO_POS0).check, 1);
    // 0x5 adds part 1 to the information, so it no longer shows alone and its position commands go
    // off.
    BrowserOption([](CBrowserOptions& o) { return o.PreviewShowInfoImage = 0x5; });
    EXPECT_FALSE(StateOf(*browser, CBrowser::PREVIEW_INFO_POS1).enabled);

    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::PREVIEW_EIGHTHSIZE));
    EXPECT_EQ(BrowserOption([](CBrowserOptions& o) { return o.PreviewMode; }), 3u);
    EXPECT_TRUE(StateOf(*browser, CBrowser::PREVIEW_EIGHTHSIZE).radio);
    // The size commands form one radio group, so choosing one must take the mark from the other.
    EXPECT_FALSE(StateOf(*browser, CBrowser::PREVIEW_AUTOSIZE).radio);
}

// The first refresh runs and closes the gate for 500 ms. One that comes while it is closed is
// dropped, and it opens again when the timer fires. The count of restarts shows which refreshes
// took effect.
TEST_F(BrowserViewCommands, TwoRefreshesInsideTheGateRefreshOnceAndTimerSevenOpensIt)
{
    const HWND window = browser->GetSafeHwnd();
    // Opening the frame may already have restarted the browse, so later counts are taken relative
    // to this one.
    const int before = browser->Calls().restarts;
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_REFRESH));
    // Still returns true: the gate drops the work, not the command, so the caller sees no failure.
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_REFRESH));
    EXPECT_EQ(browser->Calls().restarts, before + 1);
    EXPECT_FALSE(browser->IsOptionRefreshGateOpen());
    EXPECT_EQ(clock.Period(window, kOptionRefreshGateTimer), 500u);

    // The fixture's clock fires the timer by hand, so the test neither waits nor depends on real
    // time.
    ASSERT_TRUE(clock.Fire(window, kOptionRefreshGateTimer));
    EXPECT_TRUE(browser->IsOptionRefreshGateOpen());
    // A period of 0 means the timer is no longer set.
    EXPECT_EQ(clock.Period(window, kOptionRefreshGateTimer), 0u) << "the gate's timer runs once";
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_REFRESH));
    EXPECT_EQ(browser->Calls().restarts, before + 2);
}

TEST_F(BrowserViewCommands, UpGoesToTheParentAndBackAndForwardStepThroughTheBrowses)
{
    orquil::test::ScopedTempDir dir;
    std::filesystem::create_directories(dir.path() / "day" / "raw");
    // Built from the top down, each entry with its parent, so Up from raw must arrive at this very
    // day entry.
    DirEntryRefCountPtr top = FolderEntry(dir.path(), DirEntryRefCountPtr());
    DirEntryRefCountPtr day = FolderEntry(dir.path() / "day", top);
    DirEntryRefCountPtr raw = FolderEntry(dir.path() / "day" / "raw", day);

    EXPECT_FALSE(StateOf(*browser, CBrowser::MENU_BACK).enabled);
    EXPECT_FALSE(StateOf(*browser, CBrowser::ID_UP).enabled) << "no folder in scope";
    // The first browse starts from an empty scope and adds no step to go back to.
    browser->BrowseEntries(Scope(raw));
    ASSERT_TRUE(StateOf(*browser, CBrowser::ID_UP).enabled);

    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::ID_UP));
    ASSERT_EQ(browser->GetScope().GetCount(), 1);
    EXPECT_EQ(browser->GetScope().GetAt(0), day);
    EXPECT_TRUE(browser->IsSelectAfterBrowsePending());
    EXPECT_EQ(browser->GetSelectAfterBrowse(), std::vector<std::int32_t>{raw->GetUniqueID()})
        << "the folder the user came from is selected in its parent";

    browser->BrowseEntries(Scope(top));
    // The steps are raw and day: Up counts as a browse like any other and so left raw behind.
    EXPECT_EQ(browser->GetBackHistoryCount(), 2u);
    EXPECT_FALSE(StateOf(*browser, CBrowser::ID_FORWARD).enabled);

    // From top with raw and day behind it, Back goes to day and then to raw, which leaves day and
    // top ahead. Forward then returns to day, with raw behind and top ahead.
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::MENU_BACK));
    EXPECT_EQ(browser->GetScope().GetAt(0), day);
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::MENU_BACK));
    EXPECT_EQ(browser->GetScope().GetAt(0), raw);
    EXPECT_FALSE(StateOf(*browser, CBrowser::MENU_BACK).enabled);
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::ID_FORWARD));
    EXPECT_EQ(browser->GetScope().GetAt(0), day);

    // A refresh is no step; a new browse ends the forward history.
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_REFRESH));
    // One step on each side, as before the refresh: raw behind and top ahead.
    EXPECT_EQ(browser->GetBackHistoryCount(), 1u);
    EXPECT_EQ(browser->GetForwardHistoryCount(), 1u);
    // Browsing to raw from day drops top from the forward steps, so Forward goes off.
    browser->BrowseEntries(Scope(raw));
    EXPECT_EQ(browser->GetForwardHistoryCount(), 0u);
    EXPECT_FALSE(StateOf(*browser, CBrowser::ID_FORWARD).enabled);
}

TEST_F(BrowserViewCommands, TheMouseSideButtonsAndTheBackAndForwardKeysStepTheHistoryFromAnyPartOfTheFrame)
{
    orquil::test::ScopedTempDir dir;
    for (const char* name : {"a", "b", "c"})
        std::filesystem::create_directories(dir.path() / name);
    DirEntryRefCountPtr top = FolderEntry(dir.path(), DirEntryRefCountPtr());
    DirEntryRefCountPtr a = FolderEntry(dir.path() / "a", top);
    DirEntryRefCountPtr b = FolderEntry(dir.path() / "b", top);
    DirEntryRefCountPtr c = FolderEntry(dir.path() / "c", top);
    for (const DirEntryRefCountPtr& folder : {a, b, c})
        browser->BrowseEntries(Scope(folder));
    // The frame is at c with a and b behind it; the first of the three browses left no step.
    ASSERT_EQ(browser->GetBackHistoryCount(), 2u);

    // Any widget inside the frame: its list, or the frame itself.
    QWidget* inside = browser->centralWidget() ? browser->centralWidget() : browser;
    const auto press = [&](QWidget* target, std::function<void(QWidget*, quint64)> send) {
        // Static, so the timestamp goes on rising from call to call and no two presses can be
        // taken for the same event.
        static quint64 stamp = 1000;
        send(target, ++stamp);
        ProcessEvents();
    };
    const auto mouse = [](Qt::MouseButton button) {
        // The button is captured by value, since the returned function runs after this call has
        // ended.
        return [button](QWidget* target, quint64 stamp) {
            // The button is given both as the one that caused the event and as the one held down,
            // which is what a real press carries.
            QMouseEvent event(QEvent::MouseButtonPress, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), button,
                              button, Qt::NoModifier);
            event.setTimestamp(stamp);
            QApplication::sendEvent(target, &event);
        };
    };
    const auto key = [](Qt::Key code) {
        return [code](QWidget* target, quint64 stamp) {
            QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
            event.setTimestamp(stamp);
            QApplication::sendEvent(target, &event);
        };
    };
    struct Step {
        const char* name;
        std::function<void(QWidget*, quint64)> send;
        DirEntryRefCountPtr scope;
    };
    // The rows run in order, each starting where the last one ended: c, b, a, a, b, c, c, c. The
    // rows with no step left show that the ends of the history hold still and do not wrap round.
    const Step steps[] = {
        {"back button", mouse(Qt::BackButton), b},
        {"Back key", key(Qt::Key_Back), a},
        {"back button with no step left", mouse(Qt::BackButton), a},
        {"forward button", mouse(Qt::ForwardButton), b},
        {"Forward key", key(Qt::Key_Forward), c},
        {"forward key with no step left", key(Qt::Key_Forward), c},
        {"a left click is no step", mouse(Qt::LeftButton), c},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        press(inside, step.send);
        ASSERT_EQ(browser->GetScope().GetCount(), 1);
        EXPECT_EQ(browser->GetScope().GetAt(0), step.scope);
    }

    // A press in a window outside the frame is not the frame's.
    QWidget outside;
    // There are still steps behind c, so a press wrongly taken by the frame would move it to b.
    press(&outside, mouse(Qt::BackButton));
    EXPECT_EQ(browser->GetScope().GetAt(0), c);

    // The message itself: the two browser commands are answered, any other is not.
    const HWND window = browser->GetSafeHwnd();
    // TRUE tells Windows the command was handled, FALSE that it was not.
    EXPECT_EQ(SendMessageW(window, WM_APPCOMMAND, 0, MakeAppCommandLParam(APPCOMMAND_BROWSER_BACKWARD)), TRUE);
    EXPECT_EQ(browser->GetScope().GetAt(0), b);
    // At b there is a step on either side, so a wrongly answered command would show as a move to a
    // or c.
    EXPECT_EQ(SendMessageW(window, WM_APPCOMMAND, 0, MakeAppCommandLParam(7)), FALSE);
    EXPECT_EQ(browser->GetScope().GetAt(0), b);
}

TEST_F(BrowserViewCommands, TheListAndPaneCommandsOfTheViewMenuReachTheirTargets)
{
    // Reads under the guard as ListOption does, on the thumbnail options; the lambda below is its
    // writing half.
    const auto thumbnails = [&](auto read) {
        auto group = browser->GetFrameOptions()->GetThumbnailOptions();
        auto guard = group.GetGuard();
        return read(*guard.Lock());
    };
    const auto setThumbnails = [&](auto write) {
        auto group = browser->GetFrameOptions()->GetThumbnailOptions();
        auto guard = group.GetGuard();
        write(*guard.Lock());
    };
    // The overlay mode steps forward 0, 3, 1 and back 0, 1, 3; the information step first shows
    // the set, then moves through the sets.
    struct ModeCase {
        UINT command;
        DWORD mode, preset;
        DWORD modeAfter, presetAfter;
    };
    // From mode 0 the information step sets mode 2 and leaves preset 4 alone. Already in mode 2,
    // it moves the preset instead: 0 to 1 forward, 3 to 2 back. The overlay steps leave the preset
    // as it was.
    const ModeCase modes[] = {
        {CBrowser::THUMB_MODE_NEXT, 0, 0, 3, 0},
        {CBrowser::THUMB_MODE_PREV, 0, 0, 1, 0},
        {CBrowser::THUMB_MODE_NEXT, 3, 0, 1, 0},
        {CBrowser::THUMB_INFO_NEXT, 0, 4, 2, 4},
        {CBrowser::THUMB_INFO_NEXT, 2, 0, 2, 1},
        {CBrowser::THUMB_INFO_PREV, 2, 3, 2, 2},
    };
    for (const ModeCase& c : modes) {
        SCOPED_TRACE(testing::Message() << c.command << " from " << c.mode << "/" << c.preset);
        // Both values are written before each row, so the rows do not depend on one another.
        setThumbnails([&](CThumbnailOptions& o) {
            o.OverlayIconMode = c.mode;
            o.OverlayIconPreset = c.preset;
        });
        EXPECT_TRUE(StateOf(*browser, c.command).enabled);
        ASSERT_TRUE(browser->ExecuteCommand(c.command));
        EXPECT_EQ(thumbnails([](CThumbnailOptions& o) { return o.OverlayIconMode; }), c.modeAfter);
        EXPECT_EQ(thumbnails([](CThumbnailOptions& o) { return o.OverlayIconPreset; }), c.presetAfter);
    }

    // The two options pages open the dialog on their own page.
    int startPage = -1;
    // Notes the start page in place of showing the dialog, and answers with cancel so that the
    // dialog is not accepted.
    CBrowser::SetOptionsDialogRunner([&](orquil::options::COptionsDlg& dialog) -> INT_PTR {
        startPage = dialog.GetStartPage();
        return IDCANCEL;
    });
    struct PageCase {
        UINT command;
        int page;
    };
    for (const PageCase& c : {PageCase{CBrowser::OPTIONS_PROPERTIESPANE, 10546}, PageCase{CBrowser::OPTIONS_NEWUI, 134}}) {
        // Reset for each row, so a command that opens no dialog leaves -1 and fails.
        startPage = -1;
        ASSERT_TRUE(browser->ExecuteCommand(c.command));
        EXPECT_EQ(startPage, c.page);
    }
    // The runner is static on CBrowser and refers to startPage, so it must go before this test
    // ends.
    CBrowser::SetOptionsDialogRunner({});

    // The properties pane's tabs step right and back left.
    CPropertyTabCtrl* tabs = browser->GetPropertyBar() ? browser->GetPropertyBar()->GetTabCtrl() : nullptr;
    ASSERT_NE(tabs, nullptr);
    // With a single tab a step has nowhere to go, and the check for a changed tab could not hold.
    if (tabs->GetTabCount() > 1) {
        const int first = tabs->GetCurSelId();
        ASSERT_TRUE(browser->ExecuteCommand(CBrowser::PROPERTYTAB_RIGHT));
        EXPECT_NE(tabs->GetCurSelId(), first);
        ASSERT_TRUE(browser->ExecuteCommand(CBrowser::PROPERTYTAB_LEFT));
        EXPECT_EQ(tabs->GetCurSelId(), first);
    }

    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_AUTOSIZECOLUMNS));

    // Choose Details serves the views that show details.
    struct DetailsCase {
        DWORD style;
        DWORD filmstrip;
        bool enabled;
    };
    // Styles 2 and 3, list and icons, show no details. The last row has style 0, which is allowed
    // by itself, so there the filmstrip flag alone must switch the command off.
    const DetailsCase details[] = {{0, 0, true}, {1, 0, true}, {4, 0, true}, {5, 0, true},
                                   {2, 0, false}, {3, 0, false}, {0, 1, false}};
    for (const DetailsCase& c : details) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " filmstrip " << c.filmstrip);
        // Written straight to the options without running a mode command, so the update handler
        // has to read them afresh.
        ListOption([&](CFileListOptions& o) {
            o.FLStyle = c.style;
            o.FilmstripMode = c.filmstrip;
            return 0;
        });
        EXPECT_EQ(StateOf(*browser, CBrowser::VIEW_CHOOSEDETAILS).enabled, c.enabled);
    }
}

TEST_F(BrowserViewCommands, NewWindowOpensAnotherManageWindowOnTheBrowsedFolder)
{
    orquil::test::ScopedTempDir dir;
    DirEntryRefCountPtr top = FolderEntry(dir.path(), DirEntryRefCountPtr());
    browser->BrowseEntries(Scope(top));
    EXPECT_TRUE(StateOf(*browser, CBrowser::FILE_NEW_WINDOW).enabled);
    // Counted beforehand, as the application already has the fixture's own window.
    const int families = app->GetFamilies().GetCount();
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::FILE_NEW_WINDOW));
    ProcessEvents();
    ASSERT_EQ(app->GetFamilies().GetCount(), families + 1);
    // Looks for a frame other than the first one; a family without a browser is passed over.
    CBrowser* made = nullptr;
    for (int i = 0; i < app->GetFamilies().GetCount(); ++i)
        if (CBrowser* other = app->GetFamilies().GetAt(i)->m_browser; other && other != browser)
            made = other;
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isVisible());
    ASSERT_EQ(made->GetScope().GetCount(), 1);
    // Compared by path, so the two windows need not share one entry object.
    EXPECT_EQ(made->GetScope().GetAt(0)->GetPath(), top->GetPath());
}

TEST_F(BrowserViewCommands, BackRestoresTheWholeScopeAndADeletedFolderLeavesScopeAndSteps)
{
    orquil::test::ScopedTempDir dir;
    for (const char* name : {"a", "b", "c"})
        std::filesystem::create_directories(dir.path() / name);
    DirEntryRefCountPtr top = FolderEntry(dir.path(), DirEntryRefCountPtr());
    DirEntryRefCountPtr a = FolderEntry(dir.path() / "a", top);
    DirEntryRefCountPtr b = FolderEntry(dir.path() / "b", top);
    DirEntryRefCountPtr c = FolderEntry(dir.path() / "c", top);
    // This is the frame's view filter; the helper Scope, with a capital, builds folder tables.
    CViewFilter* scope = browser->GetViewFilter();
    ASSERT_NE(scope, nullptr);

    browser->BrowseEntries(Scope(a));
    CDirRefTable both = Scope(a);
    both.Add(b);
    browser->BrowseEntries(both);
    browser->BrowseEntries(Scope(b));
    browser->BrowseEntries(Scope(c));
    // The steps behind c are a, then a with b, then b.
    ASSERT_EQ(browser->GetBackHistoryCount(), 3u);

    // b is deleted: it leaves the step of b alone and the step of a and b keeps a.
    browser->OnDirEntriesDeleted(Scope(b));
    // The step of b alone has become empty and is gone. The step of a and b shrinks to a and
    // stays, although it now equals the step before it: equal neighbours are not merged, so the
    // count is 2 and not 1.
    ASSERT_EQ(browser->GetBackHistoryCount(), 2u);
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::MENU_BACK));
    ASSERT_EQ(browser->GetScope().GetCount(), 1);
    EXPECT_EQ(browser->GetScope().GetAt(0), a) << "the step of a and b without b";
    // The step is still a step of folders after losing one of them.
    EXPECT_EQ(scope->GetKind(), kScopeFolders);

    // A deleted scope folder leaves the scope itself.
    browser->OnDirEntriesDeleted(Scope(a));
    // The scope is left empty and does not move to another folder by itself.
    EXPECT_EQ(browser->GetScope().GetCount(), 0);
    // The step to c lies ahead since the Back above. It must survive the deletion of a and work
    // from an empty scope.
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::ID_FORWARD));
    ASSERT_EQ(browser->GetScope().GetCount(), 1);
    EXPECT_EQ(browser->GetScope().GetAt(0), c);
}

TEST_F(BrowserViewCommands, CalendarDatesAreStepsOfTheHistoryLikeFolders)
{
    orquil::test::ScopedTempDir dir;
    DirEntryRefCountPtr top = FolderEntry(dir.path(), DirEntryRefCountPtr());
    CViewFilter* scope = browser->GetViewFilter();
    ASSERT_NE(scope, nullptr);
    // Makes one range covering a single day of May 2014, from 00:00:00 to 23:59:59.
    auto day = [](WORD d) {
        SYSTEMTIME first{};
        first.wYear = 2014;
        first.wMonth = 5;
        first.wDay = d;
        SYSTEMTIME last = first;
        last.wHour = 23;
        last.wMinute = 59;
        last.wSecond = 59;
        FILETIME start{};
        FILETIME end{};
        SystemTimeToFileTime(&first, &start);
        SystemTimeToFileTime(&last, &end);
        CCalendarDateRange range;
        range.SetStart(start);
        range.SetEnd(end);
        Table<CCalendarDateRange> ranges;
        // The table owns its items, so it frees the range allocated on the next line.
        ranges.SetOwnsItems(true);
        ranges.Add(new CCalendarDateRange(range));
        return ranges;
    };
    // Returns the day of the single range shown, or 0, which is no day of a month, when there is
    // not exactly one. FileTimeToSystemTime reverses the conversion made in day, so a 5 comes back
    // as 5 whatever the time zone.
    auto shownDay = [&]() -> int {
        if (scope->GetDateRanges().size() != 1)
            return 0;
        FILETIME start{};
        scope->GetDateRanges()[0].GetStart(start);
        SYSTEMTIME at{};
        FileTimeToSystemTime(&start, &at);
        return at.wDay;
    };

    browser->BrowseEntries(Scope(top));
    browser->BrowseCalendarDates(day(5));
    ASSERT_EQ(scope->GetKind(), kScopeDates);
    // Changing from folders to dates leaves the folder as a step, so one history holds both kinds.
    EXPECT_EQ(browser->GetBackHistoryCount(), 1u) << "the folder before the dates";
    browser->BrowseCalendarDates(day(6));
    // The folder and the 5th are now behind the 6th.
    EXPECT_EQ(browser->GetBackHistoryCount(), 2u);

    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::MENU_BACK));
    EXPECT_EQ(scope->GetKind(), kScopeDates);
    EXPECT_EQ(shownDay(), 5);
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::MENU_BACK));
    // Going back across the change of kind must restore the folder and also drop the dates, or the
    // list would still be filtered by them.
    EXPECT_EQ(scope->GetKind(), kScopeFolders);
    ASSERT_EQ(browser->GetScope().GetCount(), 1);
    EXPECT_EQ(browser->GetScope().GetAt(0), top);
    EXPECT_FALSE(scope->HasDateRanges());
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::ID_FORWARD));
    EXPECT_EQ(scope->GetKind(), kScopeDates);
    EXPECT_EQ(shownDay(), 5);
    // The restored dates are no new step: Forward still leads to the second day.
    EXPECT_EQ(browser->GetForwardHistoryCount(), 1u);
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::ID_FORWARD));
    EXPECT_EQ(shownDay(), 6);
}

TEST_F(BrowserViewCommands, BackspaceWorksOnlyFromTheListButUpWorksFromATree)
{
    orquil::test::ScopedTempDir dir;
    std::filesystem::create_directories(dir.path() / "day");
    DirEntryRefCountPtr top = FolderEntry(dir.path(), DirEntryRefCountPtr());
    DirEntryRefCountPtr day = FolderEntry(dir.path() / "day", top);
    browser->BrowseEntries(Scope(day));
    browser->activateWindow();
    // Keyboard focus inside the frame counts only while its window is active, so the test waits up
    // to ten seconds for that.
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == browser, 10000);

    CFolderTreeBar* tree = browser->GetFolderTreeBar();
    // A hidden widget cannot take the focus, so the tree is shown first.
    tree->show();
    tree->GetTreeCtrl()->setFocus();
    ProcessEvents();
    // The focus decides: the scope has a parent, and Up is enabled in this same state.
    EXPECT_FALSE(StateOf(*browser, CBrowser::ID_BACKSPACE).enabled);
    EXPECT_FALSE(browser->ExecuteCommand(CBrowser::ID_BACKSPACE));
    // The refused command must not have moved the frame either.
    EXPECT_EQ(browser->GetScope().GetAt(0), day);
    EXPECT_TRUE(StateOf(*browser, CBrowser::ID_UP).enabled);

    browser->GetFileListController()->GetListWidget()->setFocus();
    ProcessEvents();
    EXPECT_TRUE(StateOf(*browser, CBrowser::ID_BACKSPACE).enabled);
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::ID_BACKSPACE));
    // With the focus in the list, Backspace goes to the parent just as Up does.
    EXPECT_EQ(browser->GetScope().GetAt(0), top);
}

TEST_F(BrowserViewCommands, EscapeLeavesFullScreenWhereNoMenuOrBarShows)
{
    browser->showNormal();
    browser->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == browser, 10000);
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_FULLSCREEN));
    ProcessEvents();
    // In full screen the menu and the bars are hidden, so the key has to work from the list, the
    // part that is left.
    browser->GetFileListController()->GetListWidget()->setFocus();
    // Sends a real key press instead of ExecuteCommand, so the route from the key to the command
    // is part of the test.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ProcessEvents();
    EXPECT_FALSE(browser->IsFullScreen());
    EXPECT_FALSE(browser->GetMenuAndModeBar()->isHidden());
}

TEST_F(BrowserViewCommands, CheckingForNewFilesWatchesTheScopeOrChecksItNow)
{
    orquil::test::ScopedTempDir dir;
    DirEntryRefCountPtr top = FolderEntry(dir.path(), DirEntryRefCountPtr());
    browser->BrowseEntries(Scope(top));
    const std::u16string path = top->GetPath();
    auto autoRefresh = [&] { return ListOption([](CFileListOptions& o) { return o.AutoRefresh; }); };
    // The rest relies on the check being on in a new frame; the first toggle is expected to switch
    // it off.
    ASSERT_EQ(autoRefresh(), 1u);
    EXPECT_EQ(StateOf(*browser, CBrowser::VIEW_AUTOCHECKFORNEWFILES).check, 1);

    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_AUTOCHECKFORNEWFILES));
    EXPECT_EQ(autoRefresh(), 0u);
    EXPECT_EQ(StateOf(*browser, CBrowser::VIEW_AUTOCHECKFORNEWFILES).check, 0);
    EXPECT_TRUE(browser->GetWatchedFolderList().empty()) << "the watched folder list is emptied";
    EXPECT_TRUE(browser->GetRunningWatchers().empty());
    // The result tells whether the folder was being watched, so here the call serves as a
    // question.
    EXPECT_FALSE(browser->StopWatchingFolder(path)) << "switched off, the folder is no longer watched";
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_AUTOCHECKFORNEWFILES));
    EXPECT_EQ(autoRefresh(), 1u);
    EXPECT_EQ(browser->GetWatchedFolderList(), std::vector<std::u16string>{path}) << "rebuilt from the scope";
    EXPECT_EQ(browser->GetRunningWatchers(), std::vector<std::u16string>{path});
    // The same question now gets a yes, and asking it ends the watch, so it comes after the list
    // and watcher checks.
    EXPECT_TRUE(browser->StopWatchingFolder(path)) << "switched on, the scope's folder is watched again";

    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_CHECKFORNEWFILES));
    // The command queues the scope's folder and the timer handles the queue, so the timer is fired
    // by hand before the handled paths are read.
    ASSERT_TRUE(clock.Fire(browser->GetSafeHwnd(), kQueuedPathsTimer));
    EXPECT_EQ(browser->GetHandledPaths(), std::vector<std::u16string>{path});
}

namespace {

/// The second-monitor value under the program key, or -1 when none is written.
long SecondMonitorValue()
{
    HKEY key = nullptr;
    // A key that does not exist yet gives the same -1 as a value that is not there.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    DWORD value = 0;
    DWORD type = 0;
    // The size goes in as the room available and comes back as the bytes written.
    DWORD size = sizeof value;
    const LONG result = RegQueryValueExW(key, u"SecondMonWnd", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value of another type also counts as not written, so a real 0 stays distinct from none.
    return result == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long>(value) : -1;
}

} // namespace

// The expected index is the lowest one that is not the frame's monitor, or -1 with fewer than two
// monitors. The frame's monitor is the one holding its centre, or the nearest one when none does.
TEST(SecondMonitorPlacement, PicksAMonitorOtherThanTheFramesOne)
{
    // The arguments are x, y, width and height, so left covers x from 0 to 1279 and right starts
    // at 1280.
    const QRect left(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1920, 1080);
    const QRect below(0, 1024, 1280, 1024);
    const QRect leftOfOrigin(-1600, 0, 1600, 900);
    struct Case {
        const char* name;
        std::vector<QRect> monitors;
        QPoint frameCentre;
        int expected;
    };
    // With three monitors the centre (600, 1500) lies in below, index 2, and the answer is 0. The
    // point (4000, 300) is past right's edge at 3200, so right is nearest and the answer is again
    // 0. The centre (1279, 100) is on left's last column, which gives 1.
    const std::vector<Case> cases{
        {"no monitor", {}, QPoint(10, 10), -1},
        {"one monitor", {left}, QPoint(640, 512), -1},
        {"frame on the first", {left, right}, QPoint(640, 512), 1},
        {"frame on the second", {left, right}, QPoint(2000, 500), 0},
        {"frame on the last of three", {left, right, below}, QPoint(600, 1500), 0},
        {"frame on the middle of three", {left, right, below}, QPoint(2000, 500), 0},
        {"frame centre off every monitor, nearest is the second", {left, right}, QPoint(4000, 300), 0},
        {"frame centre off every monitor, nearest is the first", {left, right}, QPoint(-50, 300), 1},
        {"monitor left of the origin", {left, leftOfOrigin}, QPoint(-800, 450), 0},
        {"frame straddling, centre on the first", {left, right}, QPoint(1279, 100), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OtherMonitorIndex(c.monitors, c.frameCentre), c.expected);
    }
}

TEST_F(BrowserViewCommands, SecondMonitorIsOffWithOneMonitor)
{
    // The result depends on the screens of the machine running the test, so it is skipped and not
    // failed elsewhere.
    if (QGuiApplication::screens().size() != 1)
        GTEST_SKIP() << "needs a single monitor";
    // The window object exists even with one monitor; it is the command that is off.
    CSecondMonitorBar* window = *browser->GetSecondMonitorBarSlot();
    ASSERT_NE(window, nullptr);
    const CommandState state = StateOf(*browser, CBrowser::VIEW_SECONDMONITOR);
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(state.check, 0);
    EXPECT_FALSE(browser->ExecuteCommand(CBrowser::VIEW_SECONDMONITOR));
    EXPECT_FALSE(window->IsWindowVisible());
}

TEST_F(BrowserViewCommands, SecondMonitorTogglesItsWindowOnTheOtherMonitor)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        GTEST_SKIP() << "needs two monitors, has " << screens.size();
    CSecondMonitorBar* window = *browser->GetSecondMonitorBarSlot();
    ASSERT_NE(window, nullptr);
    // Puts the frame on the first screen, so the second is the expected target however many
    // screens there are.
    browser->move(screens[0]->geometry().topLeft() + QPoint(20, 20));
    ProcessEvents();

    ASSERT_TRUE(StateOf(*browser, CBrowser::VIEW_SECONDMONITOR).enabled);
    EXPECT_EQ(StateOf(*browser, CBrowser::VIEW_SECONDMONITOR).check, 0);
    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_SECONDMONITOR));
    ProcessEvents();
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(StateOf(*browser, CBrowser::VIEW_SECONDMONITOR).check, 1);
    // The open state is written to the registry at once, not when the frame closes.
    EXPECT_EQ(SecondMonitorValue(), 1);
    // Goes by the window's centre, so a border reaching slightly past the screen's edge does not
    // matter.
    EXPECT_TRUE(screens[1]->geometry().contains(window->GetWindow()->geometry().center()))
        << "the window goes to the monitor the frame is not on";

    ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_SECONDMONITOR));
    EXPECT_FALSE(window->IsWindowVisible());
    EXPECT_EQ(StateOf(*browser, CBrowser::VIEW_SECONDMONITOR).check, 0);
    // Closing writes a 0 and does not remove the value; a removed value would read as -1.
    EXPECT_EQ(SecondMonitorValue(), 0);
}
