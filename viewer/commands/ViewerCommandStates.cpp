// When the viewer's file, clipboard, open and close, stepping, window and zoom commands are
// available and checked, where they are reached (keys and the context menu), and the small
// window commands: the bar toggles, minimise, the focus key and the second monitor.

#include "viewer/Viewer.h"
#include "viewer/ViewerOptionsAccess.h"

#include "browser/CCopyPaste.h"
#include "manage/CSecondMonitorBar.h"
#include "core/CFeatureTable.h"
#include "edit/CEditMgr.h"
#include "filemodel/CDirEntry.h"
#include "imaging/ClipboardImage.h"
#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "platform/dataxfer/OleClipboard.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "plugins/PlugInManager.h"
#include "shell/services/ShellConstants.h"
#include "ui/bars/COrquilStatusBar.h"
#include "ui/plugins/PlugInSettingsSheet.h"
#include "viewer/commands/ViewerCommandHooks.h"
#include "viewer/commands/ViewerCommandIds.h"
#include "viewer/periphery/ViewerPeriphery.h"
#include "imageview/FolderSyncWatcher.h"
#include "imageview/ImageView.h"

#include <QMenu>
#include <QShortcut>
#include <QToolBar>

namespace {

// Feature numbers for IsFeatureEnabled. The first affects only a check mark; the other two decide
// whether their commands are available.
constexpr int kSyncStateFeature = 5;
constexpr int kWallpaperStateFeature = 22;
constexpr int kPlugInSettingsFeature = 19;

// The half rounds to the nearest percent, because the cast cuts off: 0.29 * 100 comes out just
// below 29 in floating point and would otherwise give 28.
int ZoomStatePercent(double zoom)
{
    return static_cast<int>(zoom * 100 + 0.5);
}

} // namespace

// Runs a command by its id. True means that the id belongs here, even if the handler then did
// nothing; false leaves it to the caller. The availability from GetViewerCommandState is not asked
// here, so a handler reached by a key has to check its own conditions, as the clipboard handlers
// do with the session.
bool Viewer::OnViewerCommand(WORD command)
{
    switch (command) {
    case VIEWER_EDIT_DELETE: OnEditDelete(); return true;
    case VIEWER_EDIT_RENAME: OnEditRename(); return true;
    case VIEWER_EDIT_DESCRIBE: OnEditDescribe(); return true;
    case VIEWER_EDIT_TOGGLETAG: OnToggleTag(); return true;
    // The argument is true for a move.
    case VIEWER_EDIT_COPYTO: OnCopyMoveTo(false); return true;
    case VIEWER_EDIT_MOVETO: OnCopyMoveTo(true); return true;
    case VIEWER_EDIT_CUT: OnEditCut(); return true;
    // The result is dropped, as the handler has already shown its own message on failure.
    case VIEWER_EDIT_COPY: OnEditCopy(); return true;
    case VIEWER_EDIT_PASTE: OnEditPaste(); return true;
    case VIEWER_EDIT_SELECTNONE: OnEditSelectNone(); return true;
    case VIEWER_FILE_OPEN: OnFileOpen(); return true;
    case VIEWER_FILE_CLOSE: OnFileClose(); return true;
    case VIEWER_FILE_CLOSEALL: OnFileCloseAll(); return true;
    // One handler serves both ids and gets the command to tell them apart.
    case VIEWER_FILE_SHELLOPEN:
    case VIEWER_FILE_SHELLEDIT: OnShellVerb(command); return true;
    case VIEWER_WALLPAPER:
    case VIEWER_WALLPAPER_CENTERED:
    case VIEWER_WALLPAPER_TILED:
    case VIEWER_WALLPAPER_BLANK:
    case VIEWER_WALLPAPER_STRETCHED: OnWallpaper(command); return true;
    case VIEWER_VIEW_FIRST: OnViewFirstLast(false); return true;
    case VIEWER_VIEW_LAST: OnViewFirstLast(true); return true;
    case VIEWER_VIEW_SSPREV: OnSlideShowPrevNext(false); return true;
    case VIEWER_VIEW_SSNEXT: OnSlideShowPrevNext(true); return true;
    case VIEWER_TOOLS_STOPRESUME: OnStopResume(); return true;
    case VIEWER_TOOLS_PLUGINSETTINGS:
        // The feature is tested first, so the sheet does not open while it is off. The command
        // still counts as handled.
        if (IsFeatureEnabled(kPlugInSettingsFeature) &&
            ShowSettingsSheet(ThePlugInManager(), orquil::lang::GetResourceHandle(), this, HelpPagesForPlugInSheet(),
                              -1) == 1) {
            // Plug-ins switched on or off take or give up their commands.
            if (m_periphery)
                m_periphery->OnPlugInsChanged();
        }
        return true;
    case VIEWER_VIEW_STATUSBAR:
    case VIEWER_VIEW_TOOLBAR: OnToggleBar(command); return true;
    case VIEWER_MINIMIZE: showMinimized(); return true;
    case VIEWER_TAB:
        // During a session the key is swallowed and the focus stays where it is.
        if (IsSessionActive())
            return true;
        // The focus moves in two steps: the first press brings it to the frame, and a press while
        // the frame has it goes on to the page pane, if that is visible.
        if (!isActiveWindow() || !hasFocus()) {
            activateWindow();
            setFocus();
        } else if (m_wndPageView && m_wndPageView->isVisible()) {
            // Into the pane's list of pages, where the arrow keys pick a page.
            if (QWidget* list = m_wndPageView->GetList())
                list->setFocus();
            else
                m_wndPageView->setFocus();
        }
        return true;
    case VIEWER_SECONDMONITOR_PREVIEW: OnSecondMonitor(0); return true;
    case VIEWER_SECONDMONITOR_LIST: OnSecondMonitor(1); return true;
    case VIEWER_ZOOM_IN: OnZoomStepCommand(true); return true;
    case VIEWER_ZOOM_OUT: OnZoomStepCommand(false); return true;
    case VIEWER_ZOOM_100: OnZoom100(); return true;
    case VIEWER_ZOOM_LOCK: OnZoomLock(); return true;
    case VIEWER_ZOOM_AREA: OnZoomArea(); return true;
    // The numbers are the modes of FitZoomFactor: 3 fits both ways, 1 the width, 2 the height.
    // GetViewerCommandState compares the same numbers with m_nZoomMode for the check marks, so the
    // two places must agree.
    case VIEWER_ZOOM_AUTO: SetZoomMode(3); m_bZoomChosen = 0; return true;
    case VIEWER_ZOOM_WIDTH: SetZoomMode(1); m_bZoomChosen = 0; return true;
    case VIEWER_ZOOM_HEIGHT: SetZoomMode(2); m_bZoomChosen = 0; return true;
    default: return false;
    }
}

// While this is true, Delete and stepping to another image are unavailable. An edit session
// without an open sheet does not hold them back.
bool Viewer::IsEditToolPageOpen() const
{
    // Develop's own page is always open; it is not a tool holding work.
    return m_inEditMode && !m_inDevelopMode && m_editMgr && m_editMgr->GetSheet() != nullptr;
}

// A missing entry counts as not locked, so callers test for an entry themselves.
bool Viewer::IsEntryMetadataLocked(const DirEntryRefCountPtr& entry)
{
    return !entry.IsNull() && entry->IsOutsideCatalog(0, true);
}

// True when the file lies in an archive of either kind. An unknown parent, or one without a folder
// object, does not refuse.
bool Viewer::ParentRefusesEdits(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return false;
    DirEntryRefCountPtr file = entry;
    // A shortcut is judged by the folder of its target, because that is where the file lies. One
    // step is followed; a shortcut without a target is judged by its own folder.
    if (file->IsShortcut() && !file->GetShortcutTarget().IsNull())
        file = file->GetShortcutTarget();
    const DirEntryRefCountPtr parent = file->GetParent();
    // The folder object is checked before the kind is asked for.
    if (parent.IsNull() || !parent->HasFolderObject())
        return false;
    const FolderKind kind = parent->GetFolderKind();
    return kind == kFolderArchive || kind == kFolderPrivateArchive;
}

// Tells whether a command is available and checked; the return value only says whether the id is
// known. It also answers for ids that OnViewerCommand does not run, such as NEXTIMAGE and the page
// commands. The menu calls it for each of its items, so it should change nothing and stay quick.
bool Viewer::GetViewerCommandState(WORD command, bool& enabled, bool& checked)
{
    // Cleared first, so the cases below set only what differs and an unknown id leaves both false.
    enabled = false;
    checked = false;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    const bool hasEntry = !entry.IsNull();
    // An image with format code 0 counts as no picture, the same test OnEditCopy makes before
    // copying.
    const bool hasFormat = m_pCurImage && m_pCurImage->GetFormatCode() != 0;
    const int count = m_entries.GetCount();
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    const double zoom = view ? view->GetZoom() : 1.0;
    switch (command) {
    case VIEWER_EDIT_DELETE:
        // Not while an edit tool is open, since its work belongs to the entry that would go.
        enabled = hasEntry && entry->CanDelete() && !IsEditToolPageOpen();
        return true;
    case VIEWER_EDIT_RENAME: enabled = hasEntry && entry->CanRename(); return true;
    case VIEWER_EDIT_DESCRIBE:
        enabled = hasEntry && entry->GetAsset() != nullptr && !IsEntryMetadataLocked(entry);
        return true;
    case VIEWER_EDIT_TOGGLETAG: enabled = hasEntry && !IsEntryMetadataLocked(entry); return true;
    case VIEWER_EDIT_COPYTO:
    case VIEWER_EDIT_MOVETO: enabled = hasEntry && entry->Exists(true); return true;
    case VIEWER_EDIT_CUT: enabled = hasEntry && entry->Exists(true) && entry->CanDelete(); return true;
    case VIEWER_EDIT_COPY: enabled = hasFormat; return true;
    case VIEWER_EDIT_PASTE: {
        const QMimeData* data = OleGetClipboard();
        std::vector<std::u16string> paths;
        DWORD effect = 0;
        // The same two tests in the same order as in OnEditPaste, so the command is available when
        // a paste would find something. The paths and the effect read here are thrown away.
        enabled = data && (ReadPastePaths(*data, paths, effect) || IsClipboardImageAvailable());
        return true;
    }
    case VIEWER_EDIT_SELECTNONE: {
        // Without a view the rectangle is all zeros, which has no area and so leaves the command
        // off.
        const RECT selection = view ? view->GetSelection(1) : RECT{};
        enabled = selection.right > selection.left && selection.bottom > selection.top && !m_bPlugInViewShown;
        return true;
    }
    case VIEWER_FILE_OPEN: enabled = true; return true;
    case VIEWER_TOOLS_PLUGINSETTINGS: enabled = IsFeatureEnabled(kPlugInSettingsFeature) != 0; return true;
    case VIEWER_FILE_CLOSE:
    case VIEWER_FILE_CLOSEALL: enabled = count > 0; return true;
    case VIEWER_FILE_SHELLOPEN:
    case VIEWER_FILE_SHELLEDIT: enabled = hasEntry; return true;
    case VIEWER_TOOLS_SYNCTOFOLDER:
        enabled = true;
        // Needs the feature on and a watcher that is running; the command itself stays available
        // either way.
        checked = IsFeatureEnabled(kSyncStateFeature) && m_folderSync && m_folderSync->IsRunning();
        return true;
    case VIEWER_WALLPAPER:
    case VIEWER_WALLPAPER_CENTERED:
    case VIEWER_WALLPAPER_TILED:
    case VIEWER_WALLPAPER_STRETCHED:
        enabled = IsFeatureEnabled(kWallpaperStateFeature) && !m_bPlugInViewShown && hasFormat;
        return true;
    // Restoring the wallpaper needs no picture, unlike the commands that set one.
    case VIEWER_WALLPAPER_BLANK: enabled = IsFeatureEnabled(kWallpaperStateFeature) != 0; return true;
    case VIEWER_VIEW_FIRST: enabled = count > 0 && m_nCurrent >= 1; return true;
    // An index of -1 means no current entry. In a list of 5, index 4 is the last, as 4 + 1 equals
    // the count, and the command is off.
    case VIEWER_VIEW_LAST: enabled = count > 0 && m_nCurrent != -1 && m_nCurrent + 1 != count; return true;
    case VIEWER_VIEW_SSPREV:
    case VIEWER_VIEW_SSNEXT: {
        // Filled in by the call but not needed here; only the yes or no counts.
        int target = -1;
        enabled = !SlideShowStepDisabled(command == VIEWER_VIEW_SSNEXT, target);
        return true;
    }
    case VIEWER_TOOLS_STOPRESUME:
        // A list of one entry also qualifies when its image has GetInfoFlag0 set.
        enabled = count > 1 || (m_pCurImage && m_pCurImage->GetInfoFlag0());
        checked = m_bSlideShow;
        return true;
    case NEXTIMAGE:
    case PREVIMAGE: {
        const bool next = command == NEXTIMAGE;
        // Outside a session only the ends of the list matter, so the first entry has no previous
        // and the last no next; wrapping round is not considered.
        if (!IsSessionActive()) {
            enabled = next ? m_nCurrent < count - 1 : m_nCurrent > 0;
            return true;
        }
        // Leaves the command off, so that stepping cannot take the picture from under an open
        // tool.
        if (IsEditToolPageOpen())
            return true;
        // In a session, entries it does not support are passed over, and one supported entry in
        // that direction is enough. From index 2 of 5, next tries 3 and then 4 and stops at the
        // first that fits. An empty list or an index at the end never enters the loop.
        for (int i = next ? m_nCurrent + 1 : m_nCurrent - 1; i >= 0 && i < count && !enabled; i += next ? 1 : -1)
            enabled = EntrySupportedForSession(i);
        return true;
    }
    case VIEWER_VIEW_PAGEFIRST:
    case VIEWER_VIEW_PAGENEXT:
    case VIEWER_VIEW_PAGEPREV:
    case VIEWER_VIEW_PAGELAST: {
        const int pages = m_pCurImage ? m_pCurImage->GetPageCount() : 0;
        const int page = view ? view->GetPage() : 0;
        // Pages count from 0. On page 2 of 3, first and previous are on, while next (2 < 2) and
        // last (3 != 3) are off.
        if (pages >= 2)
            enabled = command == VIEWER_VIEW_PAGEFIRST  ? page != 0
                      : command == VIEWER_VIEW_PAGENEXT ? page < pages - 1
                      : command == VIEWER_VIEW_PAGEPREV ? page > 0
                                                        : pages != page + 1;
        // Comes after the page test and overrides it: no picture, GetInfoFlag1, a session or a
        // plug-in view switches all four off.
        if (!m_pCurImage || m_pCurImage->GetInfoFlag1() || IsSessionActive() || m_bPlugInViewShown)
            enabled = false;
        return true;
    }
    case VIEWER_VIEW_STATUSBAR:
        enabled = true;
        // isHidden asks whether the bar itself was hidden. isVisible would also turn false when
        // the frame is not shown, and the check mark would be lost.
        checked = m_pStatusBar && !m_pStatusBar->isHidden();
        return true;
    case VIEWER_VIEW_TOOLBAR:
        enabled = true;
        checked = m_bottomBar && !m_bottomBar->isHidden();
        return true;
    case VIEWER_MINIMIZE:
    case VIEWER_TAB:
    case VIEWER_ZOOM_AREA: enabled = true; return true;
    case VIEWER_VIEW_FULLSCREEN:
        enabled = true;
        checked = m_fullScreen;
        return true;
    case VIEWER_SECONDMONITOR_PREVIEW:
    case VIEWER_SECONDMONITOR_LIST: {
        // Both the slot and the window in it can be null.
        CSecondMonitorBar* window = GetSecondMonitorBarSlot() ? *GetSecondMonitorBarSlot() : nullptr;
        const int mode =
            command == VIEWER_SECONDMONITOR_LIST ? CSecondMonitorBar::kFileListMode : CSecondMonitorBar::kPreviewMode;
        enabled = window && CSecondMonitorBar::HasSecondMonitor();
        // enabled comes first because it is true only with a window, which keeps the calls after
        // it off a null pointer.
        checked = enabled && window->IsWindowVisible() && window->GetMode() == mode;
        return true;
    }
    // Zooming stops at 10000 and 1 percent, the ends of the step table. The rounded percentage is
    // compared, so a factor of 0.014 already counts as 1 and cannot go lower.
    case VIEWER_ZOOM_IN: enabled = hasFormat && !m_bPlugInViewShown && ZoomStatePercent(zoom) < 10000; return true;
    case VIEWER_ZOOM_OUT: enabled = hasFormat && !m_bPlugInViewShown && ZoomStatePercent(zoom) > 1; return true;
    case VIEWER_ZOOM_100:
    case VIEWER_ZOOM_LOCK:
    case VIEWER_ZOOM_AUTO:
    case VIEWER_ZOOM_WIDTH:
    case VIEWER_ZOOM_HEIGHT: {
        // No picture is needed: the mode can be chosen with an empty viewer.
        enabled = !m_bPlugInViewShown;
        const int mode = command == VIEWER_ZOOM_100    ? 0
                         : command == VIEWER_ZOOM_LOCK  ? 4
                         : command == VIEWER_ZOOM_AUTO  ? 3
                         : command == VIEWER_ZOOM_WIDTH ? 1
                                                        : 2;
        // The modes exclude each other, so no more than one of these five commands is checked.
        checked = enabled && m_nZoomMode == mode;
        return true;
    }
    default: return false;
    }
}

// Shows or hides the status bar or the tool bar. Outside full screen the choice is also written to
// the options.
void Viewer::OnToggleBar(WORD command)
{
    if (IsSessionActive())
        return;
    const bool status = command == VIEWER_VIEW_STATUSBAR;
    // The casts give both branches one type, which the conditional needs: one bar is held by a
    // smart pointer, the other by a plain one.
    QWidget* bar = status ? static_cast<QWidget*>(m_pStatusBar.get()) : static_cast<QWidget*>(m_bottomBar);
    if (!bar)
        return;
    // In full screen the bars come and go for now; the options keep what leaving it restores.
    if (m_fullScreen) {
        bar->setVisible(bar->isHidden());
        return;
    }
    bool show = bar->isHidden();
    // show holds the wanted state before the callback, so the bar still changes if the callback
    // does not run. Inside, it is read back from the option, so the bar follows what was really
    // stored.
    WithViewerOptions([&](CViewerOptions& viewer) {
        DWORD& option = status ? viewer.ViewerShowStatusbar : viewer.ViewerShowToolbar;
        option = show ? 1 : 0;
        show = option != 0;
    });
    bar->setVisible(show);
    // Brings the texts up to date as the bar appears.
    if (show && status)
        UpdateStatusBar();
}

// Mode 0 shows the preview and mode 1 the file list. Hiding is tried before the monitor is
// checked, so the window can still be closed after the second monitor has gone.
void Viewer::OnSecondMonitor(int mode)
{
    CSecondMonitorBar* window = GetSecondMonitorBarSlot() ? *GetSecondMonitorBarSlot() : nullptr;
    if (!window)
        return;
    // The checked mode chosen again hides the window; the other one switches it.
    if (window->IsWindowVisible() && window->GetMode() == mode) {
        window->Show(false);
        return;
    }
    if (!CSecondMonitorBar::HasSecondMonitor())
        return;
    window->AttachToFrame(this, this);
    // The list is prepared before the window switches to the mode that shows it.
    if (mode == CSecondMonitorBar::kFileListMode)
        EnsureSecondMonitorList();
    window->SetMode(mode);
    if (!window->IsWindowVisible())
        window->Show(true);
    // Hiding returned earlier, so the mode is saved only when the window is shown or switched.
    window->SaveMode();
    SyncFilmstrip();
}

// Creates one QShortcut for each key, owned by the frame and removed with it. The keys go through
// OnFrameCommand, the same way as the menu items.
void Viewer::AddViewerCommandShortcuts()
{
    // A shortcut matches its modifiers exactly, so Delete needs an entry for each combination, all
    // with the same id. Qt reports Tab with Shift held as Backtab, hence the key in the last
    // entry.
    const std::pair<QKeySequence, WORD> keys[] = {
        {QKeySequence(Qt::Key_Delete), VIEWER_EDIT_DELETE},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), VIEWER_EDIT_DELETE},
        {QKeySequence(Qt::CTRL | Qt::Key_Delete), VIEWER_EDIT_DELETE},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), VIEWER_EDIT_DELETE},
        {QKeySequence(Qt::Key_F2), VIEWER_EDIT_RENAME},
        {QKeySequence(Qt::CTRL | Qt::Key_X), VIEWER_EDIT_CUT},
        {QKeySequence(Qt::CTRL | Qt::Key_V), VIEWER_EDIT_PASTE},
        {QKeySequence(Qt::CTRL | Qt::Key_O), VIEWER_FILE_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_W), VIEWER_FILE_CLOSE},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), VIEWER_FILE_CLOSEALL},
        {QKeySequence(Qt::Key_Home), VIEWER_VIEW_FIRST},
        {QKeySequence(Qt::Key_End), VIEWER_VIEW_LAST},
        {QKeySequence(Qt::Key_Pause), VIEWER_TOOLS_STOPRESUME},
        // The properties pane's keys, as the Manage window and the pane itself take them.
        {QKeySequence(Qt::CTRL | Qt::Key_K), VIEWER_ORGANIZE_KEYWORDS},
        {QKeySequence(Qt::ALT | Qt::Key_K), EDIT_SETKEYWORDS},
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), PROPERTYTAB_RIGHT},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), PROPERTYTAB_LEFT},
    };
    for (const auto& [key, command] : keys) {
        auto* shortcut = new QShortcut(key, this);
        // The lambda runs long after the array is gone, so it keeps its own copy. A plain variable
        // is used because C++17 does not let a lambda capture a structured binding.
        const WORD id = command;
        connect(shortcut, &QShortcut::activated, this, [this, id] { OnFrameCommand(id); });
    }
}

// Appends the submenus to a context menu. Availability and check marks are read once, while the
// items are added, so the menu has to be filled anew each time it is shown.
void Viewer::AddViewerCommandMenuItems(QMenu& menu)
{
    struct Item {
        WORD command;
        const char* text;
    };
    // An item with command 0 is a separator; its null text is never read, because the loop moves
    // on first.
    const auto fill = [this](QMenu* submenu, std::initializer_list<Item> items) {
        for (const Item& item : items) {
            if (!item.command) {
                submenu->addSeparator();
                continue;
            }
            QAction* action = submenu->addAction(QString::fromUtf8(item.text));
            // Lets other code find an action by its command id and not by its text.
            action->setProperty("commandId", static_cast<int>(item.command));
            bool enabled = false;
            bool checked = false;
            GetViewerCommandState(item.command, enabled, checked);
            action->setEnabled(enabled);
            // Only a checked item is made checkable, so the others look like plain items.
            // Checkable has to be set for the mark to show.
            if (checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            const WORD id = item.command;
            connect(action, &QAction::triggered, this, [this, id] { OnFrameCommand(id); });
        }
    };
    menu.addSeparator();
    // The part of a text after the tab is only displayed in the key column and binds nothing. The
    // keys come from AddViewerCommandShortcuts, so a changed key has to be changed here too.
    fill(menu.addMenu(tr("&File")), {{VIEWER_FILE_OPEN, "&Open...\tCtrl+O"},
                                     {VIEWER_FILE_CLOSE, "&Close\tCtrl+W"},
                                     {VIEWER_FILE_CLOSEALL, "Close A&ll\tCtrl+Shift+W"},
                                     {0, nullptr},
                                     {VIEWER_FILE_SHELLOPEN, "Open with &Default Program"},
                                     {VIEWER_FILE_SHELLEDIT, "&Edit with Default Program"},
                                     {0, nullptr},
                                     {VIEWER_EDIT_COPYTO, "Cop&y To Folder..."},
                                     {VIEWER_EDIT_MOVETO, "&Move To Folder..."},
                                     {VIEWER_EDIT_RENAME, "&Rename...\tF2"},
                                     {VIEWER_EDIT_DELETE, "De&lete\tDel"},
                                     {0, nullptr},
                                     {VIEWER_EDIT_DESCRIBE, "De&scribe..."},
                                     {VIEWER_EDIT_TOGGLETAG, "&Tag"}});
    fill(menu.addMenu(tr("&Edit")), {{VIEWER_EDIT_CUT, "Cu&t\tCtrl+X"},
                                     {VIEWER_EDIT_COPY, "&Copy\tCtrl+C"},
                                     {VIEWER_EDIT_PASTE, "&Paste\tCtrl+V"},
                                     {VIEWER_EDIT_SELECTNONE, "Select &None"}});
    fill(menu.addMenu(tr("&Go")), {{VIEWER_VIEW_FIRST, "&First Image\tHome"},
                                   {VIEWER_VIEW_LAST, "&Last Image\tEnd"},
                                   {0, nullptr},
                                   {VIEWER_VIEW_SSPREV, "Slide Show &Previous"},
                                   {VIEWER_VIEW_SSNEXT, "Slide Show &Next"},
                                   {VIEWER_TOOLS_STOPRESUME, "&Stop or Resume Slide Show\tPause"}});
    // The three fit items can come up checked, according to the zoom mode; the area item never
    // does.
    fill(menu.addMenu(tr("&Zoom")), {{VIEWER_ZOOM_AREA, "Zoom to &Area"},
                                     {VIEWER_ZOOM_AUTO, "&Fit"},
                                     {VIEWER_ZOOM_WIDTH, "Fit &Width"},
                                     {VIEWER_ZOOM_HEIGHT, "Fit &Height"}});
    fill(menu.addMenu(tr("&Desktop")), {{VIEWER_WALLPAPER_CENTERED, "Set as Wallpaper, &Centered"},
                                        {VIEWER_WALLPAPER_TILED, "Set as Wallpaper, &Tiled"},
                                        {VIEWER_WALLPAPER_STRETCHED, "Set as Wallpaper, &Stretched"},
                                        {VIEWER_WALLPAPER_BLANK, "&Restore Previous Wallpaper"}});
    // The bars and the second monitor items show their state by a check mark. Choosing a checked
    // one hides what it stands for, through OnToggleBar or OnSecondMonitor.
    fill(menu.addMenu(tr("&Window")), {{VIEWER_VIEW_STATUSBAR, "&Status Bar"},
                                       {VIEWER_VIEW_TOOLBAR, "&Tool Bar"},
                                       {VIEWER_MINIMIZE, "&Minimize"},
                                       {0, nullptr},
                                       {VIEWER_SECONDMONITOR_PREVIEW, "Second Monitor &Preview"},
                                       {VIEWER_SECONDMONITOR_LIST, "Second Monitor File &List"}});
}
