// The Manage frame's commands that change how it and its file list look and where the user is:
// the list's view modes, the docking panes and bars, the maximised list and full screen, the
// second-monitor window, the preview pane's layout, and moving through folders.
#include "manage/CBrowser.h"

#include "shell/services/ShellConstants.h"
#include "browser/CAdvancedFileListCtrl.h"
#include "browser/CFileListController.h"
#include "browser/CTilesPickerDialog.h"
#include "browser/CFileListToolBar.h"
#include "browser/CPathBox.h"
#include "browser/CViewFilter.h"
#include "browser/CViewFilterCtrl.h"
#include "browser/CWrapperWnd.h"
#include "browser/UpdateTypes.h"
#include "browser/calendar/CalendarViewState.h"
#include "manage/CFramePaneBar.h"
#include "metadata/CMetadataHandler.h"
#include "manage/IBrowserFrameHost.h"
#include "properties/CPropertyBar2.h"
#include "properties/CPropertyTabCtrl.h"
#include "shell/options/COptionsNewUIDlg.h"
#include "shell/options/COptionsPropertyPaneDlg.h"
#include "ui/CGroupingListCtrl.h"
#include "manage/SecondMonitorPlacement.h"
#include "browser/scope/CHistoryItem.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/data/CDataManager.h"
#include "core/CFeatureTable.h"
#include "filemodel/CDirEntry.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowFunctions.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/COrquilStatusBar.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/bars/COrquilToolbarCustomize.h"

#include <QAction>
#include <QApplication>
#include <QScreen>

#include <array>
#include <chrono>

namespace {

// Binds the frame's view, pane, preview and navigation commands to handlers, most of them paired
// with an updater that sets the menu state from the same options or widgets the handler changes.
// Tables of command ids drive the registration, and RegisterViewCommands starts it all. Options
// are changed under their lock, and the list, panes and watchers are told afterwards. Scope
// changes arrive through an observer, which records the scope being left so that back and forward
// can return to it; a flag keeps those steps from being recorded themselves. Maximising and full
// screen each snapshot what was open before hiding it.
struct ViewModeRow {
    UINT command;
    int style;
    bool filmstrip;
};

// Thumbnails and filmstrip share style 0, so the flag, not the style, tells them apart. Both the
// handler and the radio mark in RegisterViewCommands depend on that.
constexpr std::array<ViewModeRow, 7> kViewModes{{
    {CBrowser::MODE_THUMBNAIL, 0, false},
    {CBrowser::MODE_ICON, 3, false},
    {CBrowser::MODE_LIST, 2, false},
    {CBrowser::MODE_DETAILS, 1, false},
    {CBrowser::MODE_TILES, 4, false},
    {CBrowser::MODE_FILMSTRIP, 0, true},
    {CBrowser::MODE_THUMBSPLUS, 5, false},
}};

/// The list style that drops the grouping, as filmstrip does.
constexpr int kListStyle = 2;

struct GoToPaneRow {
    UINT command;
    UINT pane;
};

// Each row pairs the command that focuses a pane with the id GetPane knows it by. ID_PANE_TASKS
// and VIEW_MAP can be toggled but have no row here.
constexpr std::array<GoToPaneRow, 10> kGoToPanes{{
    {CBrowser::GOTO_FAVORITESPANE, ID_PANE_FAVORITES},
    {CBrowser::GOTO_PRIVATEFOLDERSPANE, ID_PANE_PRIVATEFOLDERS},
    {1575, VIEW_BURNBASKETBAR},
    {CBrowser::GOTO_FOLDERSPANE, VIEW_FOLDERTREE},
    {1569, VIEW_CATEGORYTREE},
    {1573, VIEW_PROPERTIES},
    {1571, VIEW_CALENDAR},
    {1572, VIEW_PREVIEW},
    {1570, VIEW_SEARCHBAR},
    {1574, VIEW_IMAGEBASKETBAR},
}};

constexpr std::array<UINT, 12> kPaneToggles{ID_PANE_FAVORITES,  ID_PANE_PRIVATEFOLDERS, ID_PANE_TASKS,
                                            VIEW_BURNBASKETBAR, VIEW_FOLDERTREE,        VIEW_CATEGORYTREE,
                                            VIEW_PROPERTIES,    VIEW_CALENDAR,          VIEW_PREVIEW,
                                            VIEW_SEARCHBAR,     VIEW_IMAGEBASKETBAR,    VIEW_MAP};

/// The preview's information control, which counts as a part only with its feature.
constexpr int kPreviewInfoFeature = 29;
// These bits are stored together in the PreviewShowInfoImage option, so they must stay distinct
// single bits: TogglePreviewPart counts and flips them one at a time.
constexpr DWORD kPreviewPart1 = 0x1;
constexpr DWORD kPreviewPart2 = 0x2;
constexpr DWORD kPreviewInfo = 0x4;

// Same length as the period ApplyCrossModeOptionChanges uses; both arm kOptionRefreshGateTimer and
// share one gate flag.
constexpr std::chrono::milliseconds kRefreshGatePeriod{500};
constexpr int kFileListSyncViewMode = 1;

bool IsPaneOpen(const QDockWidget* pane)
{
    // isHidden tells whether the pane itself was hidden, not whether it can be seen now, so a pane
    // in a frame that is not yet on screen still counts as open. A missing pane counts as closed.
    return pane && !pane->isHidden();
}

} // namespace

/// Watches the scope changes the frame announces (code 19) and keeps the back and forward
/// history: every browse, whichever pane started it, can be stepped back.
class CBrowser::ScopeHistoryObserver final : public Observer {
public:
    // Registered by address for the object's whole life, which is why it cannot be copied. The
    // frame's hub must still exist when the destructor runs.
    explicit ScopeHistoryObserver(CBrowser& frame) : m_frame(frame) { m_frame.GetNotificationHub().AddObserver(this); }
    ~ScopeHistoryObserver() { m_frame.GetNotificationHub().RemoveObserver(this); }
    ScopeHistoryObserver(const ScopeHistoryObserver&) = delete;
    ScopeHistoryObserver& operator=(const ScopeHistoryObserver&) = delete;

    bool Update(Observable*, void* hint) override
    {
        // The cast is unchecked, so whatever is announced through this hub has to pass an
        // UpdateType as its hint, or null, which is ignored.
        const auto* update = static_cast<const UpdateType*>(hint);
        if (update && update->GetCode() == 19)
            m_frame.OnScopeChanged();
        else if (update && (update->GetCode() == UpdateCode::CategoryScopeSet ||
                            update->GetCode() == UpdateCode::ScopeDateRangesSet))
            m_frame.OnOrganizeScopeSet();
        return true;
    }

private:
    CBrowser& m_frame;
};

namespace {

bool SameFolders(const CDirRefTable& a, const CDirRefTable& b)
{
    // Compares position by position: the same two folders in another order count as a different
    // scope.
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i) {
        if (a.GetAt(i) != b.GetAt(i))
            return false;
    }
    return true;
}

bool SameFileTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

/// Every part counts: another day, rating or keyword within the same kind of scope is a step too.
bool SameScope(const orquil::scope::ScopeSelection& a, const orquil::scope::ScopeSelection& b)
{
    // The cheap parts and the sizes come first. Equal sizes are also what lets the loops below
    // index both sides with one counter.
    if (a.mode != b.mode || a.organizeFlags != b.organizeFlags || !SameFolders(a.folders, b.folders) ||
        a.categories.size() != b.categories.size() || a.keywords.size() != b.keywords.size() ||
        a.ratings != b.ratings || a.labels != b.labels || a.metadataValues != b.metadataValues ||
        a.dateRanges.size() != b.dateRanges.size())
        return false;
    // Categories and keywords are compared by id, so a change to their other data does not make a
    // new history step.
    for (std::size_t i = 0; i < a.categories.size(); ++i)
        if (a.categories[i].GetID() != b.categories[i].GetID())
            return false;
    for (std::size_t i = 0; i < a.keywords.size(); ++i)
        if (a.keywords[i].GetID() != b.keywords[i].GetID())
            return false;
    for (std::size_t i = 0; i < a.dateRanges.size(); ++i) {
        // Zeroed first, so a bound that a range does not fill in compares as zero on both sides
        // instead of as stray memory.
        FILETIME startA{}, endA{}, startB{}, endB{};
        a.dateRanges[i].GetStart(startA);
        a.dateRanges[i].GetEnd(endA);
        b.dateRanges[i].GetStart(startB);
        b.dateRanges[i].GetEnd(endB);
        if (!SameFileTime(startA, startB) || !SameFileTime(endA, endB))
            return false;
    }
    return true;
}

/// A scope that selects nothing is not worth a step back (the frame's first, empty scope).
bool SelectsAnything(const orquil::scope::ScopeSelection& scope)
{
    // Ratings, labels and the other organise criteria are left to HasOrganizeSelection; folders
    // and date ranges are tested here.
    return scope.folders.GetCount() > 0 || scope.HasOrganizeSelection() || !scope.dateRanges.empty();
}

// Runs `use` on the frame's file-list options under their lock; false when there are none.
template <class Use>
bool WithFileListOptions(COptions* options, Use&& use)
{
    // The lock is held for as long as `use` runs. Callers that go on to refresh or notify
    // therefore copy out what they need and act after the return, when other code can lock the
    // options again. If false comes back, `use` was not called and the caller's variables keep
    // their starting values.
    if (!options)
        return false;
    auto group = options->GetFileListOptions();
    auto guard = group.GetGuard();
    CFileListOptions* values = guard.Lock();
    if (!values)
        return false;
    use(*values);
    return true;
}

} // namespace

void CBrowser::RegisterViewCommands()
{
    // The observer registers itself in its constructor. Reading the stored grouping here gives
    // SetViewMode something to compare with, so that the first mode change keeps a grouping saved
    // from an earlier session.
    m_scopeHistory = std::make_shared<ScopeHistoryObserver>(*this);
    WithFileListOptions(GetFrameOptions(),
                        [this](CFileListOptions& values) { m_rememberedGrouping = values.GetGroupingFieldTag(); });

    for (const ViewModeRow& mode : kViewModes) {
        OnCommand(mode.command, [this, mode] { SetViewMode(mode.style, mode.filmstrip); });
        OnUpdateCommandUI(mode.command, [this, mode](CCmdUI* state) {
            state->Enable(TRUE);
            int style = 0;
            bool filmstrip = false;
            WithFileListOptions(GetFrameOptions(), [&](const CFileListOptions& values) {
                style = static_cast<int>(values.FLStyle);
                filmstrip = values.FilmstripMode != 0;
            });
            // With style 0 and filmstrip mode on, only the filmstrip item is marked; with it off,
            // only the thumbnail item. Without options the defaults above mark thumbnails.
            state->SetRadio(mode.filmstrip ? filmstrip : (!filmstrip && style == mode.style));
        });
    }
    RegisterPaneCommands();
    RegisterPreviewCommands();
    RegisterNavigationCommands();
}

// ---- View modes ----

void CBrowser::SetViewMode(int style, bool filmstrip)
{
    // Changes the filmstrip flag in the options, settles the grouping, then hands the style to the
    // list. The grouping is copied out because SetViewGrouping takes the same options lock again.
    // Without options nothing changes at all.
    int grouping = -1;
    if (!WithFileListOptions(GetFrameOptions(), [&](CFileListOptions& values) {
            if (filmstrip && values.FilmstripMode == 0)
                values.FilmstripMode = 1;
            else if (!filmstrip && values.FilmstripMode == 1)
                values.FilmstripMode = 0;
            grouping = values.GetGroupingFieldTag();
        }))
        return;
    // List and filmstrip show no groups; the other modes bring back the grouping they dropped.
    if (filmstrip || style == kListStyle) {
        // A tag of -1 means no grouping. Going from details grouped by tag 5 to the list remembers
        // 5 and stores -1; going on to filmstrip finds -1 and leaves the 5 alone; going back to
        // details sees that -1 differs from 5 and restores it.
        if (grouping != -1) {
            m_rememberedGrouping = grouping;
            SetViewGrouping(-1);
        }
    } else if (grouping != m_rememberedGrouping) {
        SetViewGrouping(m_rememberedGrouping);
    }
    if (m_fileList) {
        m_fileList->SetViewStyle(style);
        // The filmstrip's preview comes and goes with the wrapper's layout.
        if (CWrapperWnd* wrapper = m_fileList->GetWrapperWnd())
            wrapper->LayoutChildren(TRUE);
        if (QWidget* list = m_fileList->GetListWidget())
            list->update();
    }
    ScanScope();
    NotifyFileListSync(kFileListSyncViewMode);
}

void CBrowser::SetViewGrouping(int tag)
{
    // Stores the tag first, then lets the filter and the list rebuild from it.
    // m_rememberedGrouping is left alone on purpose of the caller: SetViewMode passes -1 here just
    // after saving the tag it will want back.
    bool reverse = false;
    if (!WithFileListOptions(GetFrameOptions(), [&](CFileListOptions& values) {
            values.SetGroupingFieldTag(tag);
            reverse = values.GroupReverse != 0;
        }))
        return;
    if (m_viewFilter)
        m_viewFilter->SetGroupTag(tag, reverse);
    // The list and the group contents pane are filled again from the new groups.
    if (m_fileList)
        m_fileList->ResortAndRestore();
}

// ---- Panes and bars ----

int CBrowser::FocusedPaneKind()
{
    // Finds the pane that contains the focused widget and remembers it. When focus is elsewhere,
    // such as in a menu or a tool bar, the last pane found is returned, so a command picked there
    // still applies to the pane the user came from.
    QWidget* focus = QApplication::focusWidget();
    if (focus && m_fileList && m_fileList->GetWrapperWnd() && m_fileList->GetWrapperWnd()->isAncestorOf(focus))
        return m_lastFocusPane = kPaneFileList;
    // A pane missing from this table, such as the preview, does not change the answer. Null panes
    // are skipped in the loop, so the table may be built before all of them exist.
    const std::array<std::pair<QDockWidget*, int>, 9> panes{{
        {m_folderTree, kPaneFolderTree},
        {m_categoryTree, kPaneCategories},
        {m_calendar, kPaneCalendar},
        {m_imageBasket, kPaneImageBasket},
        {m_burnBasket, kPaneBurnBasket},
        {m_search, kPaneSearch},
        {m_properties, kPaneProperties},
        {m_favorites, kPaneFavorites},
        {m_privateFolders, kPanePrivateFolders},
    }};
    for (const auto& [pane, kind] : panes) {
        if (pane && focus && pane->isAncestorOf(focus))
            return m_lastFocusPane = kind;
    }
    return m_lastFocusPane;
}

void CBrowser::ShowPane(QDockWidget* pane)
{
    // Accepts null, so the go-to commands can pass on GetPane's result untested. The pane is shown
    // and raised before its body gets the focus, since a hidden widget cannot take it.
    if (!pane)
        return;
    pane->show();
    pane->raise();
    if (QWidget* body = pane->widget())
        body->setFocus(Qt::OtherFocusReason);
}

void CBrowser::TogglePane(UINT id)
{
    QDockWidget* pane = GetPane(id);
    if (!pane)
        return;
    // Called while the pane is still in its old state, before it is hidden or shown.
    OnPaneToggle(pane, id);
    if (IsPaneOpen(pane)) {
        pane->hide();
        return;
    }
    ShowPane(pane);
    NotifyOptionsUpdated(kViewOptionsChanged, FALSE);
}

void CBrowser::RegisterPaneCommands()
{
    for (UINT id : kPaneToggles) {
        OnCommand(id, [this, id] { TogglePane(id); });
        OnUpdateCommandUI(id, [this, id](CCmdUI* state) {
            // Without private folders their pane's item says nothing of its own.
            if (id == ID_PANE_PRIVATEFOLDERS && !ArePrivateFoldersAllowed())
                return;
            // Looked up at each update rather than captured, so a pane made or removed after
            // registration is reported correctly.
            QDockWidget* pane = GetPane(id);
            state->Enable(pane != nullptr);
            state->SetCheck(IsPaneOpen(pane) ? 1 : 0);
        });
    }
    // Inside the toggle range but no pane's: it stays as it is.
    OnCommand(VIEW_PROPERTIES2, [] {});
    OnUpdateCommandUI(VIEW_PROPERTIES2, [](CCmdUI*) {});

    for (const GoToPaneRow& row : kGoToPanes) {
        OnCommand(row.command, [this, row] { ShowPane(GetPane(row.pane)); });
        OnUpdateCommandUI(row.command, [this, row](CCmdUI* state) { state->Enable(GetPane(row.pane) != nullptr); });
    }

    // The helpers take the bar as an argument, and the handlers capture the frame and read the
    // member when they run. A bar created after registration therefore works, and a missing one is
    // disabled and does nothing.
    auto toggleBar = [](QWidget* bar) {
        if (bar)
            bar->setVisible(bar->isHidden());
    };
    auto tickBar = [](CCmdUI* state, QWidget* bar) {
        state->Enable(bar != nullptr);
        state->SetCheck(bar && !bar->isHidden() ? 1 : 0);
    };
    OnCommand(VIEW_MENU, [this, toggleBar] { toggleBar(m_menuBar); });
    OnUpdateCommandUI(VIEW_MENU, [this, tickBar](CCmdUI* state) { tickBar(state, m_menuBar); });
    OnCommand(VIEW_STATUSBAR1, [this, toggleBar] { toggleBar(m_statusBar); });
    OnUpdateCommandUI(VIEW_STATUSBAR1, [this, tickBar](CCmdUI* state) { tickBar(state, m_statusBar); });
    OnCommand(VIEW_TOOLBAR1, [this, toggleBar] { toggleBar(m_mainToolBar); });
    OnUpdateCommandUI(VIEW_TOOLBAR1, [this, tickBar](CCmdUI* state) { tickBar(state, m_mainToolBar); });
    // The tool bar customisation sheet over this frame's bars; the application hears when it closes.
    OnCommand(VIEW_CUSTOMIZE, [this] { (new COrquilToolbarCustomize(this, 0, this))->open(); });
    OnUpdateCommandUI(VIEW_CUSTOMIZE, [this](CCmdUI* state) {
        // Customising needs a tool bar to work on: either the main one or the file list's upper
        // one must be shown.
        const QWidget* top = m_fileList ? m_fileList->GetToolBar() : nullptr;
        state->Enable((m_mainToolBar && !m_mainToolBar->isHidden()) || (top && !top->isHidden()) ? TRUE : FALSE);
    });
    OnCommand(2150, [] {});
    OnUpdateCommandUI(2150, [](CCmdUI*) {});
    OnCommand(VIEW_FILELISTTOOLBAR, [this] { ToggleFileListBar(true); });
    OnUpdateCommandUI(VIEW_FILELISTTOOLBAR, [this, tickBar](CCmdUI* state) {
        tickBar(state, m_fileList ? m_fileList->GetToolBar() : nullptr);
    });
    OnCommand(VIEW_FILELISTBOTTOMTOOLBAR, [this] { ToggleFileListBar(false); });
    OnUpdateCommandUI(VIEW_FILELISTBOTTOMTOOLBAR, [this, tickBar](CCmdUI* state) {
        tickBar(state, m_fileList ? m_fileList->GetBottomToolBar() : nullptr);
    });

    OnCommand(VIEW_MAXIMIZEFILELIST, [this] {
        if (m_fileListMaximized) {
            LeaveMaximizedFileList();
            return;
        }
        // The open states are noted before anything is hidden; taken later, they would all read as
        // closed and nothing would come back.
        m_toolBarBeforeMaximize = m_mainToolBar && !m_mainToolBar->isHidden();
        m_panesBeforeMaximize.clear();
        for (const auto& [pane, row] : PaneTable()) {
            if (!pane)
                continue;
            m_panesBeforeMaximize.emplace_back(pane, IsPaneOpen(pane));
            pane->hide();
        }
        if (m_mainToolBar)
            m_mainToolBar->hide();
        m_fileListMaximized = true;
        // The menu bar is the way back.
        if (m_menuBar)
            m_menuBar->show();
    });
    OnUpdateCommandUI(VIEW_MAXIMIZEFILELIST, [this](CCmdUI* state) {
        // Leaving the maximised list shows panes again, which must not happen over a full screen,
        // so the command is off there. Full screen may still be entered from a maximised list: it
        // snapshots the panes as hidden and puts them back that way.
        state->Enable(!m_fullScreen);
        state->SetCheck(m_fileListMaximized ? 1 : 0);
    });

    OnCommand(VIEW_FULLSCREEN, [this] { ToggleFullScreen(); });
    OnUpdateCommandUI(VIEW_FULLSCREEN, [this](CCmdUI* state) {
        state->Enable(TRUE);
        state->SetCheck(m_fullScreen ? 1 : 0);
    });
    OnCommand(ID_ESCAPE, [this] {
        if (m_fullScreen)
            ToggleFullScreen();
    });
    OnUpdateCommandUI(ID_ESCAPE, [this](CCmdUI* state) { state->Enable(m_fullScreen); });

    OnCommand(VIEW_SECONDMONITOR, [this] {
        // The slot may be missing or may hold no window yet, so both are tested.
        CSecondMonitorBar* window = GetSecondMonitorBarSlot() ? *GetSecondMonitorBarSlot() : nullptr;
        if (!window)
            return;
        // Hiding comes before the monitor test, so a window that is visible is hidden even when no
        // second monitor is found any more.
        if (window->IsWindowVisible()) {
            window->Show(false);
            return;
        }
        if (!CSecondMonitorBar::HasSecondMonitor())
            return;
        window->AttachToFrame(this, this);
        window->Show(true);
        NotifyOptionsUpdated(kViewOptionsChanged, FALSE);
    });
    OnUpdateCommandUI(VIEW_SECONDMONITOR, [this](CCmdUI* state) {
        CSecondMonitorBar* window = GetSecondMonitorBarSlot() ? *GetSecondMonitorBarSlot() : nullptr;
        state->Enable(window && CSecondMonitorBar::HasSecondMonitor());
        state->SetCheck(window && window->IsWindowVisible() ? 1 : 0);
    });
}

void CBrowser::LeaveMaximizedFileList()
{
    // Without this, a call in the normal state would set the tool bar from a stale or never-filled
    // snapshot.
    if (!m_fileListMaximized)
        return;
    if (m_mainToolBar)
        m_mainToolBar->setVisible(m_toolBarBeforeMaximize);
    // Goes through the frame's present panes and matches the remembered pointers against them. A
    // remembered pane that is gone from the table is only compared, never dereferenced.
    for (const auto& [pane, row] : PaneTable()) {
        for (const auto& [remembered, open] : m_panesBeforeMaximize) {
            if (remembered == pane && pane)
                pane->setVisible(open);
        }
    }
    m_panesBeforeMaximize.clear();
    m_fileListMaximized = false;
}

void CBrowser::ToggleFileListBar(bool upper)
{
    // The controller's toggles: the wrapper keeps the option and lays itself out again.
    if (!m_fileList)
        return;
    if (upper)
        m_fileList->ToggleToolBar();
    else
        m_fileList->ToggleBottomToolBar();
}

void CBrowser::ToggleFullScreen()
{
    if (!m_fullScreen) {
        // Read before the window state changes, as isMaximized could no longer tell how to come
        // back.
        m_maximizedBeforeFullScreen = isMaximized();
        m_fullScreen = true;
        // Every bar and pane goes; what was open comes back on the way out.
        m_barsBeforeFullScreen.clear();
        // Plug-in panes are added as well, since they are not in the pane table. Null entries are
        // dropped in the loop below, which notes each state just before hiding the bar.
        std::vector<QWidget*> bars{m_menuBar, m_mainToolBar, m_statusBar};
        for (const auto& [pane, row] : PaneTable())
            bars.push_back(pane);
        for (COrquilPaneExtBar* pane : m_plugInPanes)
            bars.push_back(pane);
        for (QWidget* bar : bars) {
            if (!bar)
                continue;
            m_barsBeforeFullScreen.emplace_back(bar, !bar->isHidden());
            bar->hide();
        }
        if (!m_leaveFullScreenKey) {
            // Without menu and bars the keyboard is the way out, whatever the shortcut table holds.
            m_leaveFullScreenKey = new QAction(this);
            m_leaveFullScreenKey->setShortcut(QKeySequence(Qt::Key_Escape));
            m_leaveFullScreenKey->setShortcutContext(Qt::WindowShortcut);
            // Goes through the ordinary command, whose handler acts only in full screen. The
            // action is made once and is enabled only while full screen lasts, so Escape keeps its
            // other uses the rest of the time.
            connect(m_leaveFullScreenKey, &QAction::triggered, this, [this] { ExecuteCommand(ID_ESCAPE); });
            addAction(m_leaveFullScreenKey);
        }
        m_leaveFullScreenKey->setEnabled(true);
        // Changing a window flag makes Qt hide the window; showFullScreen below brings it back. On
        // the way out showMaximized or showNormal does the same, so neither may be dropped or
        // moved ahead of the flag change.
        setWindowFlag(Qt::FramelessWindowHint, true);
        if (CViewFilterCtrl* bar = m_viewFilter ? m_viewFilter->GetFilterCtrl() : nullptr)
            bar->ShowFullScreenButton(true);
        showFullScreen();
        // A desktop without a window manager leaves the size to the client.
        if (QScreen* monitor = screen())
            setGeometry(monitor->geometry());
        update();
        return;
    }
    // Cleared first, so that code called during the restore already sees the normal state.
    m_fullScreen = false;
    if (m_leaveFullScreenKey)
        m_leaveFullScreenKey->setEnabled(false);
    if (CViewFilterCtrl* bar = m_viewFilter ? m_viewFilter->GetFilterCtrl() : nullptr)
        bar->ShowFullScreenButton(false);
    setWindowFlag(Qt::FramelessWindowHint, false);
    // Gives each bar its remembered state, so one the user had closed stays closed. The status bar
    // is the exception: it is shown after the loop whatever the snapshot held.
    for (const auto& [bar, open] : m_barsBeforeFullScreen)
        bar->setVisible(open);
    m_barsBeforeFullScreen.clear();
    if (m_statusBar)
        m_statusBar->show();
    if (m_fileList) {
        // The wrapper is laid out only once the bars are back, because they change the room it
        // has.
        if (CWrapperWnd* wrapper = m_fileList->GetWrapperWnd())
            wrapper->LayoutChildren(FALSE);
    }
    if (m_maximizedBeforeFullScreen)
        showMaximized();
    else
        showNormal();
    update();
}

// ---- The preview pane's layout ----

void CBrowser::SetBrowserOption(DWORD CBrowserOptions::*field, DWORD value)
{
    // Stores one browser option, picked by member pointer, and announces it. An unchanged value
    // returns early, so choosing the current setting again sets off no update.
    COptions* options = GetFrameOptions();
    if (!options)
        return;
    {
        // This block ends the lock before the announcement, whose listeners may read the same
        // options.
        auto group = options->GetBrowserOptions();
        auto guard = group.GetGuard();
        CBrowserOptions* values = guard.Lock();
        if (!values || values->*field == value)
            return;
        values->*field = value;
    }
    NotifyOptionsUpdated(kViewOptionsChanged, FALSE);
}

DWORD CBrowser::GetPreviewParts()
{
    COptions* options = GetFrameOptions();
    if (!options)
        return 0;
    auto group = options->GetBrowserOptions();
    auto guard = group.GetGuard();
    const CBrowserOptions* values = guard.Lock();
    return values ? values->PreviewShowInfoImage : 0;
}

void CBrowser::TogglePreviewPart(DWORD bit)
{
    // Switching a part on needs no check; switching one off does. From 0x3, turning off 0x1 counts
    // two parts and stores 0x2; turning off 0x2 next counts one and is refused. With the feature
    // off, 0x6 counts as one part, so 0x2 cannot be turned off either.
    const DWORD parts = GetPreviewParts();
    if (parts & bit) {
        // One part always stays: the information control counts only with its feature.
        DWORD counted = parts & (kPreviewPart1 | kPreviewPart2);
        if (IsFeatureEnabled(kPreviewInfoFeature))
            counted |= parts & kPreviewInfo;
        int on = 0;
        for (DWORD b : {kPreviewPart1, kPreviewPart2, kPreviewInfo})
            on += (counted & b) ? 1 : 0;
        if (on < 2)
            return;
    }
    SetBrowserOption(&CBrowserOptions::PreviewShowInfoImage, parts ^ bit);
}

void CBrowser::RegisterPreviewCommands()
{
    // Auto size, full, half, quarter and eighth size.
    static constexpr std::array<DWORD, 5> kPreviewModes{4, 0, 1, 2, 3};
    // The command ids must run on from PREVIEW_AUTOSIZE in the table's order, which is not the
    // order of the stored values: the first command stores 4 and the second stores 0.
    for (UINT i = 0; i < kPreviewModes.size(); ++i) {
        const DWORD mode = kPreviewModes[i];
        OnCommand(PREVIEW_AUTOSIZE + i, [this, mode] { SetBrowserOption(&CBrowserOptions::PreviewMode, mode); });
        OnUpdateCommandUI(PREVIEW_AUTOSIZE + i, [this, mode](CCmdUI* state) {
            COptions* options = GetFrameOptions();
            if (!options)
                return;
            auto group = options->GetBrowserOptions();
            auto guard = group.GetGuard();
            if (const CBrowserOptions* values = guard.Lock())
                state->SetRadio(values->PreviewMode == mode);
        });
    }
    const std::array<std::pair<UINT, DWORD>, 3> parts{
        {{PREVIEW_SHOWPART1, kPreviewPart1}, {PREVIEW_SHOWPART2, kPreviewPart2}, {PREVIEW_SHOWINFO, kPreviewInfo}}};
    for (const auto& [command, bit] : parts) {
        // The bit is copied with an initialiser because a lambda cannot portably capture a
        // structured binding by its plain name before C++20.
        OnCommand(command, [this, bit = bit] { TogglePreviewPart(bit); });
        OnUpdateCommandUI(command,
                          [this, bit = bit](CCmdUI* state) { state->SetCheck((GetPreviewParts() & bit) ? 1 : 0); });
    }
    for (DWORD position : {0u, 1u}) {
        // The two ids must be consecutive, as the stored position 0 or 1 is also the offset from
        // PREVIEW_INFO_POS0.
        const UINT command = PREVIEW_INFO_POS0 + position;
        OnCommand(command, [this, position] { SetBrowserOption(&CBrowserOptions::PreviewInfoPosition, position); });
        OnUpdateCommandUI(command, [this, position](CCmdUI* state) {
            // The position applies only to the information shown alone.
            if (GetPreviewParts() & (kPreviewPart1 | kPreviewPart2)) {
                state->Enable(FALSE);
                return;
            }
            COptions* options = GetFrameOptions();
            if (!options)
                return;
            auto group = options->GetBrowserOptions();
            auto guard = group.GetGuard();
            if (const CBrowserOptions* values = guard.Lock())
                state->SetCheck(values->PreviewInfoPosition == position ? 1 : 0);
        });
    }
    OnCommand(11181, [] {});
}

// ---- Navigation ----

void CBrowser::RefreshThroughGate()
{
    // A second refresh within the gate's period would only start the same browse again.
    if (!m_optionRefreshGateOpen)
        return;
    // Closed before Refresh, so that a request made during the refresh is turned away too. Such
    // requests are dropped, not queued; OnTimer opens the gate again after 500 ms. Option changes
    // go through the same gate, so a refresh from either side holds back the other.
    m_optionRefreshGateOpen = false;
    Refresh();
    ::SetTimer(GetSafeHwnd(), kOptionRefreshGateTimer, static_cast<UINT>(kRefreshGatePeriod.count()));
}

bool CBrowser::CanGoUp()
{
    // Up has a meaning only for a single folder. Its parent must be a folder too, which stops the
    // climb at the top of the tree.
    if (m_scope.GetCount() != 1)
        return false;
    DirEntryRefCountPtr folder = m_scope.GetAt(0);
    if (folder.IsNull() || !folder->IsFolder(1))
        return false;
    DirEntryRefCountPtr parent = folder->GetParent(false);
    return !parent.IsNull() && parent->IsFolder(1);
}

void CBrowser::GoToParent()
{
    // A copy, because browsing to the parent may replace m_scope while the old folder is still in
    // use here. Unlike CanGoUp it does not insist on a single folder: the first one decides.
    const CDirRefTable scope = m_scope;
    if (scope.GetCount() == 0 || scope.GetAt(0).IsNull())
        return;
    DirEntryRefCountPtr folder = scope.GetAt(0);
    DirEntryRefCountPtr parent = folder->GetParent(false);
    if (parent.IsNull())
        return;
    // The folder the user came from is selected once its parent is listed.
    m_selectAfterBrowse.assign(1, folder->GetUniqueID());
    // Set before the browse starts, so the note is there however soon the parent's list is filled.
    // The list's older saved selection is cleared for the same reason: the folder just left is the
    // one to select.
    m_selectAfterBrowsePending = true;
    if (m_fileList)
        m_fileList->ClearSavedSelection();
    CDirRefTable folders;
    folders.Add(parent);
    BrowseEntries(folders);
}

std::size_t CBrowser::GetBackHistoryCount() const
{
    // Without a view filter there is no history, and the zero disables the Back command.
    return m_viewFilter ? static_cast<std::size_t>(m_viewFilter->GetHistory().GetBackStack().GetCount()) : 0;
}

std::size_t CBrowser::GetForwardHistoryCount() const
{
    return m_viewFilter ? static_cast<std::size_t>(m_viewFilter->GetHistory().GetForwardStack().GetCount()) : 0;
}

void CBrowser::OnScopeChanged()
{
    if (!m_viewFilter)
        return;
    // Records the scope being left, not the one arrived at. Browsing A, B, C records A on reaching
    // B and B on reaching C, while m_historyCurrent holds the scope now shown.
    const orquil::scope::ScopeSelection now = m_viewFilter->GetSelection();
    // One browse can be announced several times; repeats of the same scope end here and leave no
    // duplicate steps.
    if (SameScope(now, m_historyCurrent))
        return;
    // Search results are never a step of their own.
    if (!m_navigatingHistory && SelectsAnything(m_historyCurrent))
        m_viewFilter->GetHistory().Record(m_historyCurrent, (m_historyCurrent.mode & orquil::scope::kModeSearch) != 0);
    // Updated even when nothing was recorded, or the next browse would record a scope the user had
    // already left.
    m_historyCurrent = now;
}

void CBrowser::OnOrganizeScopeSet()
{
    if (!m_viewFilter)
        return;
    // The scope's own request runs; a scope without folders leaves no folder to watch or list.
    if (!(m_viewFilter->GetKind() & kScopeFolders) && m_scope.GetCount() > 0) {
        // Watching stops before the watched list is emptied, and the scope is cleared so that Up
        // and the check for new files find no stale folder. OnScopeChanged follows, as it does for
        // a folder browse.
        m_scope = CDirRefTable();
        SuspendFolderWatching();
        m_watchedFolderList.clear();
    }
    OnScopeChanged();
    UpdateTitle();
}

void CBrowser::NavigateHistory(bool back)
{
    if (!m_viewFilter)
        return;
    orquil::scope::CScopeHistory& history = m_viewFilter->GetHistory();
    // Taken before anything moves: the history needs the scope being left, and the test for a
    // selective switch compares against its mode.
    const orquil::scope::ScopeSelection current = m_viewFilter->GetSelection();
    const bool searchShown = (current.mode & orquil::scope::kModeSearch) != 0;
    // Only stepping back is told whether search results are on show. No item means that there is
    // nowhere to go, and the frame stays as it is.
    std::unique_ptr<CHistoryItem> item = back ? history.GoBack(current, searchShown) : history.GoForward(current);
    if (!item)
        return;
    CDataManager* data = GetDataManager();
    const orquil::scope::HistoryLookups lookups = orquil::scope::HistoryLookupsFor(
        data ? data->GetCategoryManager() : nullptr, data ? data->GetKeywordManager() : nullptr);
    orquil::scope::ScopeSelection target;
    orquil::scope::ApplyHistoryItem(*item, lookups, target);
    // True only when the step crosses into or out of selective mode; in that case the mode being
    // left is saved and the list is laid out again after the step.
    const bool selectiveSwitch =
        (target.mode & orquil::scope::kModeSelective) != (current.mode & orquil::scope::kModeSelective);
    if (selectiveSwitch) {
        m_previousScopeMode = current.mode;
        m_viewFilter->SetSavedMode(current.mode);
    }
    // Raised around both calls because each may announce a scope change that reaches
    // OnScopeChanged. Without it, a step back would be recorded as a new browse. It has to be
    // lowered again before the user's next browse.
    m_navigatingHistory = true;
    BrowseEntries(target.folders);
    m_viewFilter->ApplySelection(target);
    m_navigatingHistory = false;
    if (selectiveSwitch && m_fileList)
        m_fileList->RecalcLayout();
    // Read back from the filter rather than copied from the target, so the next comparison uses
    // what the filter really holds.
    m_historyCurrent = m_viewFilter->GetSelection();
    // Carries a plain pointer to an item that dies with this function, so observers may use it
    // only during the notification.
    HistoryInvokedUT invoked(item.get(), 0);
    GetNotificationHub().NotifyObservers(&invoked);
    // An item without calendar state, or with state of another type, gives null here and leaves
    // the calendar alone.
    if (const auto* calendar = dynamic_cast<const CalendarViewState*>(item->calendarState.get()); calendar && m_calendar)
        m_calendar->ApplyState(*calendar);
    UpdateTitle();
}

void CBrowser::RegisterNavigationCommands()
{
    OnCommand(VIEW_REFRESH, [this] { RefreshThroughGate(); });

    // With the burn basket focused, Up climbs the basket's own folders.
    OnCommand(ID_UP, [this] {
        if (FocusedPaneKind() == kPaneBurnBasket) {
            if (m_burnBasket)
                m_burnBasket->GoUp();
            return;
        }
        GoToParent();
    });
    OnUpdateCommandUI(ID_UP, [this](CCmdUI* state) {
        if (FocusedPaneKind() == kPaneBurnBasket)
            state->Enable(m_burnBasket && m_burnBasket->CanGoUp());
        else
            state->Enable(CanGoUp());
    });
    OnCommand(ID_BACKSPACE, [this] { GoToParent(); });
    // The key's command goes to the parent whatever has the focus; this state limits it to the
    // file list, where no text is being edited in another pane.
    OnUpdateCommandUI(ID_BACKSPACE,
                      [this](CCmdUI* state) { state->Enable(FocusedPaneKind() == kPaneFileList && CanGoUp()); });

    OnCommand(MENU_BACK, [this] { NavigateHistory(true); });
    OnUpdateCommandUI(MENU_BACK, [this](CCmdUI* state) { state->Enable(GetBackHistoryCount() > 0); });
    OnCommand(ID_FORWARD, [this] { NavigateHistory(false); });
    OnUpdateCommandUI(ID_FORWARD, [this](CCmdUI* state) { state->Enable(GetForwardHistoryCount() > 0); });

    // The command and its state share this test, so the item is enabled exactly when there is one
    // selected folder to browse. A selection of two folders, or of one file, gives null.
    auto selectedFolder = [this]() -> DirEntryRefCountPtr {
        CDirRefTable selected;
        GetEntries(kSourceActiveView, selected, 1);
        // The list's own selection where the frame services give none for it.
        if (selected.GetCount() == 0 && FocusedPaneKind() == kPaneFileList)
            selected = SelectedEntries();
        if (selected.GetCount() != 1 || selected.GetAt(0).IsNull() || !selected.GetAt(0)->IsFolder(1))
            return DirEntryRefCountPtr();
        return selected.GetAt(0);
    };
    OnCommand(BROWSEFOLDER, [this, selectedFolder] {
        DirEntryRefCountPtr folder = selectedFolder();
        // Tested again because a command can run without a menu update just before it.
        if (folder.IsNull())
            return;
        CDirRefTable folders;
        folders.Add(folder);
        BrowseEntries(folders);
    });
    OnUpdateCommandUI(BROWSEFOLDER, [selectedFolder](CCmdUI* state) { state->Enable(!selectedFolder().IsNull()); });

    OnCommand(DROPDOWN_PATHBOX, [this] {
        CViewFilterCtrl* bar = m_viewFilter ? m_viewFilter->GetFilterCtrl() : nullptr;
        CPathBox* box = bar ? bar->GetPathBox() : nullptr;
        // A non-null box was reached through the view filter, so the filter can be used here
        // without its own test. Search results offer no path to drop down.
        if (!box || box->IsDroppedDown() || (m_viewFilter->GetKind() & kScopeSearch))
            return;
        box->ShowDropDown(TRUE);
    });

    OnCommand(ID_TAB, [this] { FocusNextPane(1); });
    OnCommand(ID_SHIFT_TAB, [this] { FocusNextPane(0); });

    OnCommand(NEXTIMAGE, [this] {
        if (m_fileList)
            m_fileList->SelectNextItem();
    });
    OnUpdateCommandUI(NEXTIMAGE,
                      [this](CCmdUI* state) { state->Enable(m_fileList && !m_fileList->IsFocusOnLastItem()); });
    OnCommand(PREVIMAGE, [this] {
        if (m_fileList)
            m_fileList->SelectPreviousItem();
    });
    OnUpdateCommandUI(PREVIMAGE,
                      [this](CCmdUI* state) { state->Enable(m_fileList && !m_fileList->IsFocusOnFirstItem()); });

    OnCommand(VIEW_AUTOCHECKFORNEWFILES, [this] {
        // The new value is copied out and the watchers are started or stopped after the lock is
        // released. Without options the watchers stay as they are.
        bool on = false;
        if (!WithFileListOptions(GetFrameOptions(), [&](CFileListOptions& values) {
                values.AutoRefresh = values.AutoRefresh ? 0 : 1;
                on = values.AutoRefresh != 0;
            }))
            return;
        // The watched folder list is the one the watchers run for: rebuilt from the scope, or
        // stopped and emptied.
        if (on) {
            RestartFolderWatching();
        } else {
            SuspendFolderWatching();
            m_watchedFolderList.clear();
        }
    });
    OnUpdateCommandUI(VIEW_AUTOCHECKFORNEWFILES, [this](CCmdUI* state) {
        WithFileListOptions(GetFrameOptions(),
                            [&](const CFileListOptions& values) { state->SetCheck(values.AutoRefresh ? 1 : 0); });
    });
    OnCommand(VIEW_CHECKFORNEWFILES, [this] {
        // Each call restarts the queue's timer and adds a path only if it is not yet waiting. A
        // scope of three folders thus ends in one timer pass that refreshes all three. Entries
        // that are not folders are passed over.
        for (int i = 0; i < m_scope.GetCount(); ++i) {
            DirEntryRefCountPtr folder = m_scope.GetAt(i);
            if (!folder.IsNull() && folder->IsFolder(1))
                QueueChangedPath(folder->GetPath(), false);
        }
    });
    OnCommand(STATUSBAR_UPDATE, [] {});
    OnUpdateCommandUI(STATUSBAR_UPDATE, [](CCmdUI* state) { state->Enable(TRUE); });

    OnCommand(FILE_NEW_WINDOW, [this] {
        IBrowserFrameHost* host = IBrowserFrameHost::Get();
        if (!host)
            return;
        DirEntryRefCountPtr folder;
        // Reset on failure, in case the call left something in its output: the host then gets a
        // null folder instead of a doubtful one.
        if (!GetSingleScopeFolder(folder))
            folder = DirEntryRefCountPtr();
        host->OpenNewBrowserFrame(this, folder);
    });
    OnUpdateCommandUI(FILE_NEW_WINDOW, [](CCmdUI* state) { state->Enable(IBrowserFrameHost::Get() != nullptr); });
    RegisterListDisplayCommands();
}

void CBrowser::RegisterListDisplayCommands()
{
    OnCommand(VIEW_AUTOSIZECOLUMNS, [this] {
        if (!m_fileList)
            return;
        // The missing-list case has already returned, so the override cursor set here always meets
        // its restore.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_fileList->AutoSizeColumns();
        QApplication::restoreOverrideCursor();
    });
    // The thumbnails' overlay mode and their information set, stepped back or forward.
    struct OverlayStep {
        UINT command;
        bool informationSet;
        bool forward;
    };
    // informationSet picks which of the two cycles a command steps, and forward picks the
    // direction.
    const OverlayStep steps[] = {{THUMB_MODE_PREV, false, false},
                                 {THUMB_MODE_NEXT, false, true},
                                 {THUMB_INFO_PREV, true, false},
                                 {THUMB_INFO_NEXT, true, true}};
    for (const OverlayStep& step : steps) {
        OnCommand(step.command, [this, step] {
            if (!m_fileList)
                return;
            // The two calls take opposite senses: THUMB_MODE_NEXT passes true, but THUMB_INFO_NEXT
            // passes false. Making them look alike would reverse one pair of commands.
            if (step.informationSet)
                m_fileList->CycleOverlayPreset(!step.forward);
            else
                m_fileList->CycleOverlayIconMode(step.forward);
            // The cast gives null for a missing widget or one of another class, and the redraw is
            // then skipped.
            if (auto* list = dynamic_cast<CGroupingListCtrl*>(m_fileList->GetListWidget()))
                list->RedrawClient();
        });
        OnUpdateCommandUI(step.command, [](CCmdUI* state) { state->Enable(TRUE); });
    }
    OnCommand(PROPERTYTAB_RIGHT, [this] {
        if (CPropertyTabCtrl* tabs = m_properties ? m_properties->GetTabCtrl() : nullptr)
            tabs->SelectNextTab();
    });
    OnCommand(PROPERTYTAB_LEFT, [this] {
        if (CPropertyTabCtrl* tabs = m_properties ? m_properties->GetTabCtrl() : nullptr)
            tabs->SelectPreviousTab();
    });
    OnCommand(OPTIONS_PROPERTIESPANE, [this] { RunOptionsDialog(orquil::options::IDD_OPTIONS_PROPERTY_PANE); });
    OnCommand(OPTIONS_NEWUI, [this] { RunOptionsDialog(orquil::options::IDD_OPTIONS_UI); });

    OnCommand(VIEW_CHOOSEDETAILS, [this] { ChooseDetails(); });
    OnUpdateCommandUI(VIEW_CHOOSEDETAILS, [this](CCmdUI* state) {
        WithFileListOptions(GetFrameOptions(), [&](const CFileListOptions& values) {
            // Off for list (2), icons (3) and filmstrip. Filmstrip needs its own test because it
            // shares style 0 with thumbnails, where the command is allowed.
            state->Enable(values.FLStyle != 2 && values.FLStyle != 3 && values.FilmstripMode == 0);
        });
    });
}

INT_PTR CBrowser::ChooseDetails()
{
    // Picks the dialog by the current style and returns its result. Until the metadata handler is
    // built there are no details to offer, so IDCANCEL comes back without a dialog.
    COptions* options = GetFrameOptions();
    CDataManager* data = GetDataManager();
    CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr;
    if (!options || !handler || !handler->IsBuilt())
        return IDCANCEL;
    DWORD style = 0;
    WithFileListOptions(options, [&](const CFileListOptions& values) { style = values.FLStyle; });
    // Thumbnails pick the lines under the pictures, tiles the tile lines, the other views the columns.
    if (style != 0 && style != 4) {
        // The column route ends here: it announces its own sync code on OK and does not reach the
        // rescan at the end.
        const INT_PTR result = ChooseColumns();
        if (result == IDOK)
            NotifyFileListSync(4);
        return result;
    }
    // Saves the order the user has arranged before the dialog opens, while the list still shows
    // it.
    if (auto* list = m_fileList ? dynamic_cast<CAdvancedFileListCtrl*>(m_fileList->GetListWidget()) : nullptr)
        list->SaveColumnOrder();
    const INT_PTR result = orquil::browser::RunTilesPickerDialog(handler, options->GetFileListOptions(), this, style == 0 ? 0 : 1);
    if (result == IDOK) {
        // Only OK changes the layout, tells the other lists and saves the options. The rescan
        // after this block runs on a cancel as well.
        UpdateThumbnailLayout();
        if (m_fileList)
            m_fileList->ShowColumnOrder(true);
        NotifyFileListSync(6);
        options->SaveAll();
    }
    ScanScope();
    return result;
}
