#pragma once
// The Manage mode's frame window: its docking panes and bars, the file list in its middle, its
// keyboard, timers and mode buttons, the state it saves per frame, and how it is made, closed and
// destroyed. It is the notification hub that the family's panes observe.

#include "shell/services/CrossModeNotificationFilter.h"
#include "browser/FolderChangeRecord.h"
#include "browser/IRequestHandler.h"
#include "browser/scope/ScopePersistence.h"
#include "browser/scope/ScopeTypes.h"
#include "browser/scope/SelectiveBrowsingTree.h"
#include "manage/CMciWndPlayer.h"
#include "platform/widgets/CCmdTarget.h"
#include "manage/CShellFrame.h"
#include "manage/MetadataCommandSteps.h"
#include "platform/window/WindowMessages.h"
#include "core/ThreadStore.h"
#include "filemodel/browse/BrowseParams.h"
#include "filemodel/data/CCalendarDateRange.h"
#include "options/GlobalOptions.h"
#include "ui/bars/CPlugInCommandList.h"
#include "manage/BrowserToolCommands.h"

#include <QPointer>
#include <QString>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CAutoCategoryManager;
class CLabelPopup;
class CRatingPopup;
class CFileOperation;
class CBurnBasketBar;
class CDBSyncDeviceRec;
class CDevelopParams;
struct DevelopGroupMask;
class DevelopPresetList;
class QDialog;
class QMenu;
class CPaneFileOperations;
class CCalendarBar;
class CCategoryTreeOptions;
class CCategoryTreeBar;
class CCategoryTree;
class CCategoryTreeCtrl;
class CFavoritesTreeBar;
class CFileListController;
class CFolderTreeBar;
class CFramePaneBar;
class CGeoTagMap;
class CGeoTagMapBar;
class CImageBasketBar;
class COrquilMenuAndModeBar;
class COrquilDockingControlBar;
class COrquilPaneExtBar;
class CPaneExtensions;
class COrquilStatusBar;
class COrquilToolBar;
class CPreviewBar;
class CPrivateFolderTreeBar;
class CPropertyBar2;
class CSearchBar;
class CTaskPaneBar;
class FolderChangeWatcher;
class CViewFilter;
class VolumeProvider;
struct VolumeInfo;
namespace orquil::browser {
class IBrowseStateHost;
class IEntryListPane;
}
class QKeyEvent;
class QMenu;
namespace orquil::options {
class CFiltersDlg;
class CNewDatabaseDlg;
class COptionsDlg;
}
namespace orquil::widgets {
class CPreTranslateFilter;
class CAppCommandFilter;
}
namespace orquil::browse {
class CBrowseJob;
}

/// Pane identifiers; each is also the command that shows or hides its pane.
inline constexpr UINT ID_PANE_FAVORITES = 1997;
inline constexpr UINT ID_PANE_PRIVATEFOLDERS = 1998;
inline constexpr UINT ID_PANE_TASKS = 1999;
inline constexpr UINT VIEW_BURNBASKETBAR = 2000;
inline constexpr UINT VIEW_FOLDERTREE = 2001;
inline constexpr UINT VIEW_CATEGORYTREE = 2002;
inline constexpr UINT VIEW_PROPERTIES = 2003;
inline constexpr UINT VIEW_CALENDAR = 2005;
inline constexpr UINT VIEW_PREVIEW = 2006;
inline constexpr UINT VIEW_SEARCHBAR = 2007;
inline constexpr UINT VIEW_IMAGEBASKETBAR = 2008;
inline constexpr UINT VIEW_MAP = 22152;
inline constexpr UINT VIEW_CUSTOMIZE = 2016;
/// The private-folder commands whose buttons go when private folders are not allowed.
inline constexpr UINT ID_PRIVATE_OPEN = 21260;
inline constexpr UINT ID_PRIVATE_ADD = 21261;
/// The map commands that wait for the map page (timers 17 and 18).
inline constexpr UINT ID_MAP_GEOTAG_SELECTION = 22156;
inline constexpr UINT ID_MAP_SHOW_SELECTION = 22157;

/// The frame's own window messages.
/// A folder changed: an owned FolderChangeRecord from the frame's own file operations, or a
/// FolderChangeNotice from its folder watcher (whose changes wait for the folder to settle).
inline constexpr UINT WM_FOLDER_CHANGED = WM_APP + 4;
inline constexpr UINT WM_MODE_MANAGE = WM_USER + 700;
inline constexpr UINT WM_MODE_VIEW = WM_USER + 701;
inline constexpr UINT WM_MODE_DEVELOP = WM_USER + 702;
inline constexpr UINT WM_MODE_ONLINE = WM_USER + 703;
inline constexpr UINT WM_MODE_EDIT = WM_USER + 704;
inline constexpr UINT WM_DEFERRED_STARTUP = WM_APP + 12;
inline constexpr UINT WM_DEFERRED_SELECTION_CHANGE = WM_APP + 400;
/// The focused picture's text for the status bar, read from its file: an owned StatusImageText.
inline constexpr UINT WM_STATUS_IMAGE_TEXT = WM_USER + 29;

/// The frame's timers.
enum BrowserTimer : UINT_PTR {
    kCutClipboardTimer = 6,
    kOptionRefreshGateTimer = 7,
    kQueuedPathsTimer = 8,
    kTaskPaneContextTimer = 9,
    kQuickSearchFocusTimer = 10,
    kViewerFrameTimer = 15,
    kAcceleratorRefreshTimer = 16,
    kMapGeotagTimer = 17,
    kMapShowTimer = 18,
    kMapPageTimer = 19,
};

/// A loaded pane-extension plug-in, as the frame shows it.
struct PaneExtensionInfo {
    std::u16string fileName;
    std::u16string paneName;
    UINT paneId = 0;
    /// Where the pane docks: 0 left, 1 bottom, 2 right.
    int dockKind = 1;
};

/// The loaded plug-ins the frame offers: extension commands and pane extensions.
struct BrowserPlugIns {
    CPlugInCommandList commands;
    std::vector<PaneExtensionInfo> panes;
};

class CBrowser : public CShellFrame, public Observer, public IRequestHandler, public CCmdTarget {
public:
    /// The minimum tracking size of the frame.
    static constexpr int kMinWidth = 700;
    static constexpr int kMinHeight = 500;

    CBrowser(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
             orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
             CGeoTagMap** geoTagMap, CSecondMonitorBar** secondMonitorBar);
    ~CBrowser() override;

    // ---- Made by the shell ----
    /// Creates the window (OnCreate builds the bars, panes and list), loads the accelerator state and
    /// prunes stale plug-in buttons.
    bool LoadFrame(UINT resourceId, DWORD style) override;
    /// The first show: saved placement (else maximised), docking state, default workspaces.
    virtual void ShowNewFrame();
    /// True once the frame's window and file list exist.
    bool FinishCreation();
    /// Shows the frame's first scope: the entry when given, else the stored scope (with
    /// "StartInLastDir") or the default folder; browseNow false only prepares it.
    bool StartBrowsing(const DirEntryRefCountPtr& entry, bool browseNow);
    /// Called before the frame's window is made by an owner that calls StartBrowsing once the
    /// frame stands: until then the scope ignores the panes' selections.
    void WaitForStartBrowsing() { m_scopeWaitsForStart = true; }
    /// The default folder when it can be browsed, else the Pictures folder (stored as the new
    /// default); with warn, a default on an unavailable drive is reported first.
    DirEntryRefCountPtr DefaultStartFolder(bool warn);
    /// Says once per start that no folder of the stored scope could be browsed again, unless the
    /// user turned the warning off ("ShowNoStartFolderWarning").
    void WarnNoStartFolder();
    /// Stops work and saves the frame's state before its family closes.
    virtual void PrepareClose();

    /// Where the frame keeps its bar, docking and keyboard state: "<base>\Browser" under the user's
    /// hive. Workspaces redirect the base.
    void SetRegistryBase(const std::u16string& base) { m_registryBase = base; }
    const std::u16string& GetRegistryBase() const { return m_registryBase; }
    std::u16string GetSectionPath() const;

    // ---- The panes and bars ----
    virtual BOOL CreateMenuAndToolBars(const std::u16string& sectionPath);
    virtual BOOL CreateDockingPanes();
    virtual BOOL DockDefaultPanes();
    virtual void RebuildEditorsToolBar();
    virtual void AddPlugInToolBarButtons();
    virtual void BuildPopupMenuImages();
    virtual void ShowDefaultPanes();
    virtual void RemoveStalePlugInButtons();
    virtual void LoadDockingState();
    virtual void SaveDefaultWorkspaces();
    virtual void ShowWorkspacePanes();
    virtual void UpdatePlugInToolbarButtons();
    /// Shows the selection's summary in the status bar.
    virtual void UpdateStatusBar(const CDirRefTable& selected);

    /// A pane by its identifier (plug-in panes included); null when the frame has none.
    QDockWidget* GetPane(UINT id) const;
    COrquilToolBar* GetMainToolBar() const { return m_mainToolBar; }
    COrquilMenuAndModeBar* GetMenuAndModeBar() const { return m_menuBar; }
    COrquilStatusBar* GetStatusBar() const { return m_statusBar; }
    CFolderTreeBar* GetFolderTreeBar() const { return m_folderTree; }
    /// Catalogues the disc in the drive the user wants browsed instead (non-zero: one was made).
    int CreateOfflineDisc() override;
    CCategoryTreeBar* GetCategoryTreeBar() const { return m_categoryTree; }
    CAutoCategoryManager* GetMetadataFieldModel() override { return m_metadataFields.get(); }
    CPropertyBar2* GetPropertyBar() const { return m_properties; }
    CTaskPaneBar* GetTaskPaneBar() const { return m_taskPane; }
    CGeoTagMapBar* GetMapBar() const { return m_mapBar; }
    CPrivateFolderTreeBar* GetPrivateFolderBar() const { return m_privateFolders; }
    const std::vector<COrquilPaneExtBar*>& GetPlugInPaneBars() const { return m_plugInPanes; }
    /// The host of the pane extensions' panes; null until the frame is created.
    CPaneExtensions* GetPaneExtensions() const { return m_paneExtensions.get(); }
    const BrowserPlugIns& GetPlugIns() const { return m_plugIns; }
    int GetStatusUpdates() const { return m_statusUpdates; }

    /// Where the frame learns its plug-ins; none without a source.
    using PlugInSource = std::function<BrowserPlugIns()>;
    static void SetPlugInSource(PlugInSource source);
    /// The application's component manager: every frame made while it is set registers with it
    /// as a consumer, and leaves it again when destroyed. Null: frames serve no components.
    static void SetComponentManager(CComponentManager* manager);
    static CComponentManager* GetInstalledComponentManager();
    /// The GUID whose listeners hear of every selection change (argument 0).
    static constexpr GUID kSelectionChangedGuid{
        0x83EF1BE8, 0xF622, 0x4EB1, {0x9C, 0x36, 0x2B, 0x1D, 0xB4, 0x10, 0xD9, 0xB7}};
    /// Sharing the selection through the online service, as the application provides it; without
    /// it Share Online says that it is not available.
    struct ShareOnlineHooks {
        std::function<bool(CBrowser&)> sessionActive;
        std::function<void(CBrowser&, const CDirRefTable&)> share;
        /// Tells the family's online frame to sign out; false when the family has none.
        std::function<bool(CBrowser&)> signOut;
    };
    static void SetShareOnlineHooks(ShareOnlineHooks hooks);
    static const ShareOnlineHooks& GetShareOnlineHooks();
    /// Whether private folders may be used: the machine value "AllowPrivateFolders" and a loaded
    /// zip archive plug-in. Computed once per process; tests reset it.
    static bool ArePrivateFoldersAllowed();
    using PrivateFolderCheck = std::function<bool()>;
    static void SetPrivateFolderCheck(PrivateFolderCheck check);

    // ---- Keyboard and commands ----
    /// Every key press of the frame's windows, ahead of the shortcuts and widgets (the platform's
    /// key filter offers it): TRUE when the key was taken.
    BOOL PreTranslateMessage(MSG* msg) override;
    /// Blocks the frame's accelerators (non-zero) or lets them work again.
    void SetAcceleratorBlock(int block) { m_acceleratorBlock = block; }
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    /// Whether the frame has a handler for a context menu's command, and whether it is enabled now.
    bool UpdateCommandState(int commandId, bool& enabled) override;
    /// The kit's own key handling after the frame's: Ctrl+F10 and Shift+F10 open the menu bar.
    virtual BOOL KitPreTranslateMessage(MSG* msg);
    int GetMenuBarActivations() const { return m_menuBarActivations; }

    // ---- Timers and deferred work ----
    void OnTimer(UINT_PTR id);
    /// Starts watching the clipboard for the text of a cut (timer 6).
    void WatchCutClipboard(const std::u16string& text, const DirEntryRefCountPtr& entry);
    using CShellFrame::WatchCutClipboard;
    /// Queues a changed folder for timer 8.
    void QueueChangedPath(const std::u16string& path, bool delay);
    /// Schedules a refresh of the category shortcut keys (timer 16), once for a burst.
    void ScheduleDeferredUpdate() override;
    /// Runs a map command once the map page has loaded (timers 17 and 18).
    void RunMapCommandWhenLoaded(UINT command);
    void ApplyCrossModeOptionChanges(DWORD flags);
    /// The timers the deferred start-up sets (none for a hosted view).
    void StartDeferredTimers();
    bool IsOptionRefreshGateOpen() const { return m_optionRefreshGateOpen; }
    const std::vector<std::u16string>& GetHandledPaths() const { return m_handledPaths; }
    int GetViewerFrameRequests() const { return m_viewerFrameRequests; }

    // ---- Lifecycle steps: the busy indicator, closing with an import, changed folders ----
    /// The status bar's busy indicator: made with the bars, placed in the status bar's last pane.
    virtual QWidget* CreateBusyIndicator();
    virtual void DeleteBusyIndicator();
    virtual void LayoutBusyIndicator();
    QWidget* GetBusyIndicator() const { return m_busyIndicator; }
    /// Shows the busy indicator while a browse runs; HideProgress ends it.
    void ShowProgress();
    void HideProgress();
    /// Refreshes the scope's folder of the path, or reports the path's entry deleted when the path
    /// is gone.
    void RefreshChangedPath(const std::u16string& path, bool delayed);
    /// The import question of a close: whether it was asked, and how often.
    int GetImportQuestions() const { return m_importQuestions; }

    // ---- The rest of the frame ----
    bool StopBrowsing() override;
    bool DoIdleWork() override;
    void LeavePrivateFolder();
    BOOL IsInImageBasket(const DirEntryRefCountPtr& entry) const;
    BOOL IsInBurnBasket(const DirEntryRefCountPtr& entry) const;
    void PutIntoBurnBasket(const DirEntryRefCountPtr& entry);
    bool IsMinimizedFlag() const { return m_minimized; }
    int GetDockingSaves() const { return m_dockingSaves; }
    bool IsCreated() const { return m_created != 0; }

    CrossModeNotificationFilter& GetCrossModeFilter() { return m_crossModeFilter; }
    bool IsOnlineBrowser() const { return m_online; }
    void SetOnlineBrowser(bool online) { m_online = online; }
    BOOL IsHostedView() override { return m_online ? TRUE : FALSE; }
    CGeoTagMap** GetGeoTagMapSlot() const { return m_geoTagMap; }
    /// Cancels the family's jobs, then lets go of the browser's own data.
    void ReleaseData();
    CFileListController* GetFileListController() override { return m_fileList.get(); }
    CViewFilter* GetViewFilter() override;
    /// The precondition check of the catalogue-files command (2053): false refuses it.
    bool CanRunCatalogFiles() const { return m_catalogFilesAllowed; }
    void SetCatalogFilesAllowed(bool allowed) { m_catalogFilesAllowed = allowed; }
    /// Runs the catalogue-files action with no preselected entries.
    void RunCatalogFiles() { CatalogFolders(nullptr); }
    /// Tells the frame's observers of an update (64: the colour scheme changed).
    void NotifyUpdate(int code);
    /// Shows the given entries (a one-entry scope) and browses them through the family's
    /// browse-and-scan manager; the end of the listing starts the scan of its job.
    /// Lists the folders; a refresh reads even those the browse manager still holds.
    /// The scope becomes the entries; its trees hear of it with the two values (add to their
    /// selection, clear it first).
    void BrowseEntries(const CDirRefTable& entries, bool refresh = false, int first = 0, int second = 0);
    /// A tree's browse request: the folders become the scope.
    void BrowseFolders(const CDirRefTable& folders, int multi, int second) override;
    /// After the notice on discs that are not offline discs (while it is wanted), the folder pane
    /// selects the folder at the path and browses it, or, with no path, catalogues a disc as a new
    /// offline disc; the pane is shown without taking the focus. 0 when nothing was selected or made.
    int BrowseFolderPath(const std::u16string& path, int flags) override;
    /// Browses the folder at the path, without the disc notice; false when the data manager knows
    /// no folder there.
    bool BrowseFolderAtPath(const std::u16string& path);
    /// Browses the entry's folder and, once listed, selects the entry (a shortcut's target);
    /// false when the entry has no folder.
    bool BrowseToEntryAndSelect(const DirEntryRefCountPtr& entry);
    /// Shows the folder an acquire wrote to and, once listed, selects the files it made.
    void ShowAcquiredFiles(const std::u16string& folder, const std::vector<std::u16string>& files);
    /// The calendar's selected dates become the scope (within selective browsing, one part of it).
    void BrowseCalendarDates(const Table<CCalendarDateRange>& ranges) override;
    const CDirRefTable& GetScope() const { return m_scope; }
    const CDirRefTable* GetScopeEntries() const override { return &m_scope; }
    /// Browses the current scope again.
    void Refresh() override;

    /// Runs the options dialog modally; tests script it. Empty: DoModal.
    using OptionsDialogRunner = std::function<INT_PTR(orquil::options::COptionsDlg&)>;
    static void SetOptionsDialogRunner(OptionsDialogRunner runner);
    /// Opens the options dialog at the page of the template id (0: the remembered page, else the
    /// general browser page); answers the dialog's result.
    INT_PTR RunOptionsDialog(UINT page);
    /// Choose Columns of the file list's header menu: the column picker over the frame's file-list
    /// options; on OK the list shows the new columns in their order. Answers the picker's result.
    INT_PTR ChooseColumns();
    /// View > Choose Details: the lines under the thumbnails, the tile lines, or the columns, as
    /// the view shows them; the partner lists follow.
    INT_PTR ChooseDetails();
    void ShowOptions(UINT page) override { RunOptionsDialog(page); }
    void NotifyOptionsUpdated(DWORD updateFlags, BOOL refresh) override;
    bool ExcludeFolders(HWND parent, int exclude, const CDirRefTable& entries, int first, int second) override;
    bool ExcludeFolder(HWND parent, int exclude, DirEntryRefCountPtr entry, int first, int second) override;
    /// Tells the frame's panes (the previews among them) which entry the selection now stands for.
    void SelectionChanged(const CDirRefTable& entries, int first, int second) override;

    // ---- The frame services over the panes (CBrowserServices.cpp) ----
    /// The pane that holds the keyboard focus (a pane index), the remembered one when none does.
    int GetFocusedPane();
    void GetEntries(int source, CDirRefTable& entries, int selectedOnly) override;
    void GetSelectedCount(int source, int& count, int value) override;
    DirEntryRefCountPtr GetFocusedEntry(DirEntryRefCountPtr& entry, int source) override;
    CSelectionProperties* GetSelectionProperties(int noTree) override;
    void ComputeSelectionProperties(const CDirRefTable& entries, int first, int second) override;
    void OpenViewer(CDirRefTable entries, int index, int selectionOnly, int edit, int noExpansion, int reportMissing,
                    int develop) override;
    void ScanScope() override;
    /// The data manager shows pictures through this frame's colour options.
    void HandColorOptionsToDataManager();
    /// WM_COLOR_OPTIONS_CHANGED: the colour options are taken again; 1.
    LRESULT OnColorOptionsChanged();
    void RescanEntries(CDirRefTable entries, int dropThumbnails) override;
    void UpdateThumbnailLayout() override;
    void UpdateTotalSize(int source) override;
    void OnDirEntriesUpdated(const CDirRefTable& entries) override;
    int GetCustomValue() override { return m_customValue; }
    void SetCustomValue(int value) override { m_customValue = value; }
    // Components reach the frame through the component manager, with the frame as its consumer.
    CComponentManager* GetComponentManager() override;
    void RegisterInterface(const GUID& guid, IComponentService* provider) override;
    void UnregisterInterface(const GUID& guid) override;
    void* GetInterface(const GUID& guid) override;
    void AddInterfaceListener(const GUID& guid, IComponentListener* listener) override;
    void RemoveInterfaceListener(const GUID& guid, IComponentListener* listener) override;
    void NotifyInterfaceListeners(const GUID& guid, std::intptr_t value) override;
    void GetCurrentFolder(DirEntryRefCountPtr& folder) override { folder = m_currentFolder; }
    void SetCurrentFolder(DirEntryRefCountPtr folder) override;
    void IsCalendarScope(int& calendar) override;
    void GetSortField(ScopeSortField& sort) override;
    void GetScopeFolders(CDirRefTable& folders, int force) override;
    bool CanUseUserSortOrder() override;
    bool IsUserSortOrderActive() override;
    void UseUserSortOrder() override;
    void SortScope(int userSort) override;
    void SelectEntries(const CDirRefTable& entries) override;
    void NotifyFoldersRefresh(int value) override;
    void NotifyCategoriesRefresh(int value) override;
    void NotifyLabelsRefresh(int value) override;
    void NotifyCategoriesMerged(std::int64_t merged, std::int64_t into) override;
    void NotifyKeywordsMerged(std::int64_t merged, std::int64_t into) override;
    void RemoveFromScope(const std::vector<CCategory>& categories, const std::vector<CKeyword>& keywords,
                         const std::vector<CMetadataValueNode>& metadataValues) override;
    void NotifyUpdate39() override { NotifyUpdate(39); }
    void NotifyCategoryTreeReload() override { NotifyUpdate(38); }
    void NotifyCategoryAssignmentsChanged() override { NotifyUpdate(47); }
    void RefreshPreviewAndProperties() override;
    void ResetScopeView() override;
    int PostOptimizeCommand() override;
    int IsComparatorActive() override { return m_comparatorActive; }
    HWND GetFocusedPaneWindow() override;
    void FocusNextPane(int forward) override;
    int OnComparatorClosed() override;
    /// While a comparison window is open it answers the entries of kind 8 (its context item);
    /// the frame counts as comparing until OnComparatorClosed.
    void SetComparatorEntrySource(std::function<void(CDirRefTable&)> source)
    {
        m_comparatorEntries = std::move(source);
        m_comparatorActive = m_comparatorEntries ? 1 : 0;
    }
    bool GetComparatorEntries(CDirRefTable& entries)
    {
        if (!m_comparatorEntries)
            return false;
        m_comparatorEntries(entries);
        return true;
    }
    /// The list thumbnails' box from the thumbnail options ("ThumbWidth", "ThumbAspect").
    SIZE GetThumbnailBox() const { return m_thumbnailBox; }
    /// The scan options of the frame's scans; the scan after a finished browse also reads the
    /// pictures' own metadata into the catalogue when "ImportExifMetadata" is on.
    orquil::browse::CScanParam MakeScanParam(bool forScope, bool afterBrowse = false);
    /// The latest total-size text of the scope (0), the image basket (1) or the burn basket (2).
    const std::u16string& GetTotalSizeText(int which) const
    {
        return m_totalSizeTexts[which < 0 || which > 2 ? 0 : which];
    }
    /// What the frame's tests see of the services.
    struct ServiceCalls {
        int scans = 0;
        int viewerOpens = 0;
        int emptyViewerWarnings = 0;
    };
    const ServiceCalls& GetServiceCalls() const { return m_serviceCalls; }

    bool Update(Observable* observable, void* hint) override;
    RequestObjectBase* HandleRequest(const GUID& kind, WPARAM wParam, LPARAM lParam) override;
    /// Tells the component host that this frame answers the entry requests (the frame's entries,
    /// the focused entry, the selected entries); undone when the window goes.
    void RegisterRequestHandlers();
    void UnregisterRequestHandlers();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnClose() override;
    bool OnFrameCommand(WORD command) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    /// Gives a pane its window; a failure stops CreateDockingPanes.
    virtual BOOL CreatePane(COrquilDockingControlBar* pane, UINT id, Qt::DockWidgetArea side);

public:
    /// One row of the pane table: identifier, caption string, initial size and side.
    struct PaneRow;

    // ---- File commands (CBrowserFileCommands.cpp) ----
    /// Clipboard formats a copy or cut writes beside the file list, the text and the HTML: the
    /// entries' own paths after a DROPFILES header, and the 32-bit drop effect (2 move, 1 copy).
    static constexpr char kFilesToCategoryMimeType[] = "application/x-orquil-filestocategory-format";
    static constexpr char kPreferredDropEffectMimeType[] = "application/x-orquil-preferred-dropeffect";
    /// Chooses the destination of Copy to Folder (type 1) or Move to Folder (type 0), starting at
    /// folder; false when the user cancelled. Tests script it; empty shows the folder dialog.
    using FolderChooser = std::function<bool(QWidget* owner, int type, std::u16string& folder)>;
    static void SetFolderChooser(FolderChooser chooser);
    /// The move, copy and extract dialog the application installs: it fills the operation's
    /// destination (and may turn a copy into shortcuts) and the folder; false when cancelled.
    /// Without one the folder chooser above serves.
    using MoveCopyDialog = std::function<bool(QWidget* owner, int type, CFileOperation& set, std::u16string& folder)>;
    static void SetMoveCopyDialog(MoveCopyDialog dialog);
    /// The list of the items an extraction went on without, one line each, that the application
    /// installs. Without one they show in a message box.
    using ExtractErrorList = std::function<void(QWidget* owner, const std::vector<std::u16string>& lines)>;
    static void SetExtractErrorList(ExtractErrorList list);
    /// The folder exclusion the application installs (showMessages and skipChecks as the callers
    /// of ExcludeFolders give them); without one the folders' states are set directly.
    using FolderExclusion = std::function<bool(IBrowser& frame, HWND owner, int exclude, const CDirRefTable& entries,
                                               int showMessages, int skipChecks)>;
    static void SetFolderExclusion(FolderExclusion exclusion);
    /// Excludes or includes the folders for a frame (the Manage frame or the viewer) through the
    /// installed folder exclusion.
    static bool RunFolderExclusion(IBrowser& frame, HWND owner, int exclude, const CDirRefTable& entries,
                                   int showMessages, int skipChecks);
    /// The pane a file command acts on: the focused pane, or the one before when the focus is in
    /// none of them (a menu, the task pane).
    int GetFileCommandPane();
    /// Ends the note of the last cut: the folder tree's highlight, timer 6 and the remembered text.
    void ClearCutNote();
    /// Puts the selection on the clipboard as a copy or a cut; false when it was left alone.
    bool CopySelectionToClipboard(bool cut);
    /// The file URL of a local path: its bytes percent-encoded, the slashes kept.
    static QString FileUrlOf(const std::u16string& path);
    /// The text of the cut that timer 6 watches; empty when no cut is noted.
    const std::u16string& GetCutNoteText() const { return m_cutNoteText; }
    /// The image basket's delete question: choice 1 deletes the files, 0 takes them out of the
    /// basket only; false cancels. Tests script it; empty asks through the prompt service.
    using BasketDeleteChooser = std::function<bool(QWidget* owner, int& choice)>;
    static void SetBasketDeleteChooser(BasketDeleteChooser chooser);
    /// The new-shortcut wizard's choice of the item the shortcut leads to. Empty: a file dialog.
    using ShortcutTargetChooser = std::function<bool(QWidget* owner, std::u16string& target)>;
    static void SetShortcutTargetChooser(ShortcutTargetChooser chooser);
    /// How an extract lets go of an archive it read. Empty: the entry cache forgets the entry.
    using PackedSourceReleaser = std::function<void(const DirEntryRefCountPtr& entry)>;
    static void SetPackedSourceReleaser(PackedSourceReleaser releaser);

private:
    class FileCommandWatchPause;
    void RegisterFileCommands();
    void RegisterPrivateFolderCommands();
    /// Import Disc Index (2226), Update Offline Disc (2383) and Catalogue a Disc (2082), carried
    /// out by the folder pane.
    void RegisterOfflineDiscCommands();
    void OnFileAddToPrivate();
    /// What Restore from the private folder takes: the file list's selection, or the private
    /// pane's current item; only items inside the open private folder.
    CDirRefTable PrivateRestoreSources();
    void OnFileRestoreFromPrivate();
    void UpdateFileCommand(UINT id, CCmdUI* state);
    /// The current selection of the pane: the image basket's selected entries while it shows some,
    /// a tree's selected folder, otherwise the file list's selection.
    CDirRefTable FileCommandEntries(int pane);
    CDirRefTable BasketSelectedEntries() const;
    /// The pane's own operations when it carries the command itself; null for the frame's.
    CPaneFileOperations* PaneFileOperations(int pane, UINT command);
    /// The scope is one plain folder that takes new items.
    bool ScopeAcceptsNewItems();
    /// The scope is one plain folder, no archive nor the private root, that takes new items.
    bool ScopeTakesNewShortcut();
    /// The one folder or archive of the scope that a paste goes into; false when there is none
    /// or it takes no items.
    bool GetPasteScopeFolder(DirEntryRefCountPtr& folder);
    void OnFileOpen();
    void OnFileNewFolder();
    void OnFileNewShortcut();
    void OnFileAddToFavourites();
    void OnFileGoToFile();
    void OnFileProperties();
    void OnEditDelete();
    void DeleteFromImageBasket();
    void OnEditRename();
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste(bool intoSelectedFolder);
    void OnEditCopyImage();
    void OnMoveCopyToFolder(int type);
    void OnSelectTagged();

    // ---- Viewing, editing, developing and external editors (CBrowserEditCommands.cpp) ----
public:
    /// What the edit and develop commands read of an entry (a shortcut's resolved target).
    struct EditEntryFacts {
        bool folder = false;
        bool image = false;
        /// A sound or movie.
        bool media = false;
        bool readOnly = false;
        /// 1 for a plain image.
        int imageType = 1;
        /// 0 when the format is unknown.
        std::uint32_t formatCode = 0;
        /// The parent folder lies inside an archive.
        bool inArchive = false;
        /// The image keeps a saved original.
        bool savedOriginal = false;
    };
    EditEntryFacts ReadEditEntryFacts(const DirEntryRefCountPtr& entry);
    using EditEntryReader = std::function<EditEntryFacts(const DirEntryRefCountPtr& entry)>;
    /// Tests give entries the facts they need; empty reads the entry model.
    static void SetEditEntryReader(EditEntryReader reader);
    /// Starts an editor (program, one argument per item, working folder); empty: StartProcess.
    using ProgramStarter = std::function<bool(const std::u16string& program,
                                              const std::vector<std::u16string>& arguments,
                                              const std::u16string& folder)>;
    static void SetProgramStarter(ProgramStarter starter);
    /// An editor's version code (major x 100 + minor x 10 + build); empty reads its version note.
    using EditorVersionReader = std::function<int(const std::u16string& program)>;
    static void SetEditorVersionReader(EditorVersionReader reader);
    /// The warning before an image with a saved original is developed: 0 cancel, 1 go on, 2 a
    /// copy was saved at copyPath. Empty: go on.
    using StorageWarning = std::function<int(QWidget* owner, const DirEntryRefCountPtr& entry, std::u16string& copyPath)>;
    static void SetStorageWarning(StorageWarning warning);
    /// One configured external editor.
    struct ExternalEditor {
        std::u16string programPath;
        std::u16string name;
        bool multipleFiles = false;
        /// Read from the program on first need; 0 until then.
        int versionCode = 0;
        /// Found through its App Paths registration: not saved with the list, not edited or removed.
        bool builtIn = false;
    };
    const std::vector<ExternalEditor>& GetExternalEditors();
    int GetDefaultEditorIndex() { GetExternalEditors(); return m_defaultEditor; }
    void ReloadExternalEditors();
    /// What the last view, edit or develop command handed to the viewer.
    struct ViewerRequest {
        CDirRefTable entries;
        int index = 0;
        bool selectionOnly = false;
        bool edit = false;
        bool develop = false;
    };
    const std::optional<ViewerRequest>& GetLastViewerRequest() const { return m_lastViewerRequest; }
    /// Writes the "/FileList" file: each path in UTF-8 and CR LF, in a new private file; its path,
    /// empty when it could not be written.
    static std::u16string WriteEditorFileList(const std::vector<std::u16string>& paths);
    /// "Editors" under the program key, where the editor list is kept.
    static std::u16string EditorsKeyPath();
    /// Writes the editor list as it is read back: one value per editor (name, program), its place
    /// under "Order", a value under "MultipleSupport" when it takes several files, the default's
    /// name as the key's unnamed value.
    static bool SaveExternalEditors(const std::vector<ExternalEditor>& editors, int defaultIndex);
    /// The editor list's dialog; tests script it. Empty: the dialog.
    using EditorListRunner = std::function<bool(QWidget* owner, std::vector<ExternalEditor>& editors, int& defaultIndex)>;
    static void SetEditorListRunner(EditorListRunner runner);
    /// The installed editor list dialog (the viewer's Configure Editors runs the same); empty: none.
    static const EditorListRunner& GetEditorListRunner();

private:
    void RegisterEditCommands();
    void UpdateEditCommand(UINT id, CCmdUI* state);
    static bool IsEditableImage(const EditEntryFacts& facts, bool develop);
    static int PositionOf(const CDirRefTable& entries, const DirEntryRefCountPtr& entry);
    DirEntryRefCountPtr EditFocusedEntry(int pane);
    void HandOverToViewer(const CDirRefTable& entries, int index, bool selectionOnly, bool edit, bool develop);
    void OnViewImage();
    void LaunchEditSession(bool develop);
    bool SelectionHasEditable(bool develop);
    int EditorVersion(ExternalEditor& editor);
    bool IsNewMakerEditor(ExternalEditor& editor);
    bool UsesFileList(ExternalEditor& editor);
    ExternalEditor* EditorOfCommand(UINT id);
    CDirRefTable ImagesForEditor(ExternalEditor& editor);
    static bool StartProgram(const std::u16string& program, const std::vector<std::u16string>& arguments,
                             const std::u16string& folder);
    void LaunchExternalEditor(UINT id);
    bool CanLaunchExternalEditor(UINT id);
    void OnShellVerb(bool edit);
    void OnConfigureEditors();

    std::vector<ExternalEditor> m_editors;
    int m_defaultEditor = -1;
    bool m_editorsLoaded = false;
    std::optional<ViewerRequest> m_lastViewerRequest;

    // ---- Audio annotations (CBrowserAudioCommands.cpp) ----
public:
    /// Plays (1), stops (0) or toggles (-1) the focused item's audio: 1 when done as asked, 0 when
    /// playing failed.
    int ControlAudioAnnotation(int mode);
    int GetPlayingAudioItemID() override;
    /// The frame's player of media entries; made on first use.
    CMciWndPlayer& GetAudioPlayer();
    /// Whether an item has audio and the file to play (empty for a sound inside the file).
    using AudioSource = std::function<bool(const DirEntryRefCountPtr& entry, std::u16string& audioPath)>;
    /// Tests say which items have audio; empty asks the item's asset.
    static void SetAudioSource(AudioSource source);

private:
    void RegisterAudioCommands();
    bool GetItemAudio(const DirEntryRefCountPtr& entry, std::u16string* audioPath);
    DirEntryRefCountPtr AudioFocusedEntry();
    void RepaintAudioRow(std::int32_t itemId);
    bool CanDeleteAudio();
    void DeleteAudioAnnotation();
    /// Records or edits the focused image's annotation in the editor.
    void EditAudioAnnotationOfFocused();

    std::unique_ptr<CMciWndPlayer> m_audioPlayer;

    // ---- Sorting, grouping, view filters and quick assignment (CBrowserSortCommands.cpp) ----
public:
    /// Copies the file-list options' sort, grouping and view filter into the scope, which orders,
    /// groups and filters what the list holds by them.
    void ApplyListOptionsToScope();
    /// Sorts what the list holds again under the options (the user order when asked), keeping
    /// the focused and selected items.
    void ResortScope(int userSort);
    /// Fills the sort-column pop-up (the one with POPUP_ARRANGE) from the list's columns; the
    /// other pop-ups are left as they are.
    BOOL FillSortColumnPopup(QMenu* popup);
    /// Runs the sort-field picker over the fields' display names; OK gives the chosen tag. Tests
    /// script it; empty: the dialog runs modally.
    using SortFieldPickerRunner = std::function<bool(QWidget* owner, const std::vector<std::pair<int, std::u16string>>& fields, int& tag)>;
    static void SetSortFieldPickerRunner(SortFieldPickerRunner runner);
    bool IsGroupContentsShownWhenGrouped() const { return m_groupContentsWhenGrouped; }
    bool IsGroupContentsHiddenWhenUngrouped() const { return m_groupContentsHiddenUngrouped; }

private:
    void RegisterSortCommands();
    void OnArrangeBy(UINT id);
    void OnPickSortField();
    void OnGroupBy(std::int32_t tag, DWORD groupById);
    void OnGroupContents();
    void OnGroupDirection(bool descending);
    void OnViewFilter(std::int32_t value);
    /// Re-lists the scope under the new view filter.
    void RebrowseWithFilter();
    void OnAssignRatingOrLabel(bool label, int value);
    /// The selected entries a rating or label goes to, and whether they may take one.
    bool GetAssignmentSelection(CDirRefTable& entries);
    bool m_groupContentsWhenGrouped = true;
    bool m_groupContentsHiddenUngrouped = true;

public:
    /// Fills the pop-ups whose items change (sort columns, workspaces) as they open.
    BOOL OnShowPopupMenu(QMenu* popup) override;

public:
    // ---- Metadata, file exchange and auto exposure (CBrowserMetadataCommands.cpp, CBrowserFileExchange.cpp,
    //      CBrowserRotateCommands.cpp) ----
    /// Chooses what removing metadata takes from the files; false when cancelled. Tests script
    /// it; empty shows the dialog.
    using RemoveMetadataChooser = std::function<bool(QWidget* owner, orquil::browser::RemoveMetadataChoice& choice)>;
    static void SetRemoveMetadataChooser(RemoveMetadataChooser chooser);
    /// Chooses the description file to write, starting at path; false when cancelled.
    using DescriptionFileChooser = std::function<bool(QWidget* owner, std::u16string& path)>;
    static void SetDescriptionFileChooser(DescriptionFileChooser chooser);
    /// The exchange commands over the list's selection (the menu items run them when enabled).
    void OnExportRppFiles();
    void OnImportRppFiles();
    void OnExportDescriptions();

private:
    void RegisterMetadataCommands();
    void RegisterFileExchangeCommands();
    void ShowProcessingLog(const std::vector<orquil::browser::ProcessingLogLine>& log, UINT title);
    void ShowExchangeSummary(const std::u16string& log, UINT title);
    void OnToggleTag();
    void OnRemoveMetadata();
    void OnDiscardOriginals();
    void RegisterRotateCommands();
    void OnAutoExposure();
    void OnRotate(bool clockwise);

public:
    // ---- Develop settings: copy, paste and presets (CBrowserDevelopCommands.cpp) ----
    static constexpr UINT DEVELOP_COPYSETTINGS = 21973;
    static constexpr UINT DEVELOP_PASTESETTINGS = 21974;
    /// The presets' commands run from DEVELOP_PRESET_FIRST up to here.
    static constexpr UINT DEVELOP_APPLYPRESET_LAST = 21150;
    /// Puts the masked groups of the settings on every selected picture that takes them.
    void ApplyDevelopSettings(const CDevelopParams& settings, const DevelopGroupMask& mask);
    /// The entry's own settings with the masked groups of settings over them, every group
    /// written; none when its own settings cannot be read (they are then kept as they are).
    static std::optional<std::u16string> MergeDevelopSettings(const DirEntryRefCountPtr& entry,
                                                              const CDevelopParams& settings,
                                                              const DevelopGroupMask& mask);
    /// Reads the presets again; their names are the pop-up's items.
    std::vector<std::u16string> ReloadDevelopPresetNames();

private:
    void RegisterDevelopCommands();
    void OnCopyDevelopSettings();
    void OnPasteDevelopSettings();
    void OnApplyDevelopPreset(UINT id);
    DevelopPresetList& DevelopPresets();
    // Shared: its deleter is made where the class is complete.
    std::shared_ptr<DevelopPresetList> m_developPresets;

public:
    // ---- Metadata editing (CBrowserMetadataEditCommands.cpp) ----
    /// Runs a stand-in dialog of the metadata editing commands in place of its modal loop and
    /// answers its result; tests fill the dialog in and press its buttons. Empty runs it modally.
    using MetadataDialogRunner = std::function<int(QDialog& dialog)>;
    static void SetMetadataDialogRunner(MetadataDialogRunner runner);
    /// The caption dialog's place ("SetCaptionDlgLeft", "SetCaptionDlgTop"; -1 centres it).
    static void ReadCaptionDialogPosition(int& left, int& top);
    static void WriteCaptionDialogPosition(int left, int top);

private:
    void RegisterMetadataEditCommands();
    int RunMetadataDialog(QDialog& dialog);
    void OnCopyMetadata();
    void OnPasteMetadata();
    void OnDescribe();
    void OnSetKeywords();
    void OnMetadataPresets();
    void OnApplyMetadataPreset(UINT id);
    void FillMetadataPresetsPopup(QMenu* popup);
    void OnRestoreOriginal();
    void OnRestoreDeveloped();
    void OnRebuildPreviews();
    void OnAutoRotate();
    /// Turns the entry upright by its EXIF orientation; with confirm, asks first (a box whose check
    /// turns the question off).
    void AutoRotateEntry(DirEntryRefCountPtr entry, bool confirm, bool force);
    /// Shows the properties pane on the tab (CPropertyBar2 ids) with the focus in it.
    void ShowPropertiesTab(int tab);

private:
    int OnCreate();
    /// The frame's own command handlers; each group of commands adds its own.
    void RegisterFrameCommands();
    /// Says which folders of a finished browse could not be read, and why.
    void ReportUnreadableFolders(const orquil::browse::CBrowseJob& job);
    /// Help links and pane toggles, whose ids are known only at run time.
    BOOL OnFrameFallbackCmdMsg(UINT id, int code, void* extra, void* handlerInfo);
    void OnDestroy();
    void OnSize(bool minimized);
    LRESULT OnModeMessage(UINT message);
    void OnDeferredSelectionChange();
    /// The panes in creation order, with their table rows.
    std::vector<std::pair<COrquilDockingControlBar*, const PaneRow*>> PaneTable() const;
    void AddObservers();
    void RemoveObservers();
    /// The docking layout under the section path.
    void SaveDockingState();
    void SaveBarState(const std::u16string& sectionPath);
    void LoadBarState(const std::u16string& sectionPath);
    /// The saved table of the section; without one, the bundle's table of the frame resource.
    void LoadAcceleratorState(UINT resourceId);
    void HidePlugInPanes();
    CDirRefTable SelectedEntries() const;

    std::u16string m_registryBase;
    COrquilStatusBar* m_statusBar = nullptr;
    COrquilMenuAndModeBar* m_menuBar = nullptr;
    COrquilToolBar* m_mainToolBar = nullptr;
    std::unique_ptr<COrquilToolBar> m_plugInButtons;
    std::unique_ptr<COrquilToolBar> m_editorButtons;
    std::unique_ptr<COrquilToolBar> m_menuImages;
    BrowserPlugIns m_plugIns;
    std::vector<COrquilPaneExtBar*> m_plugInPanes;
    std::unique_ptr<CPaneExtensions> m_paneExtensions;

    CFavoritesTreeBar* m_favorites = nullptr;
    CPrivateFolderTreeBar* m_privateFolders = nullptr;
    CFolderTreeBar* m_folderTree = nullptr;
    CCategoryTreeBar* m_categoryTree = nullptr;
    CCalendarBar* m_calendar = nullptr;
    CSearchBar* m_search = nullptr;
    CPropertyBar2* m_properties = nullptr;
    CPreviewBar* m_preview = nullptr;
    CImageBasketBar* m_imageBasket = nullptr;
    CBurnBasketBar* m_burnBasket = nullptr;
    CTaskPaneBar* m_taskPane = nullptr;
    CGeoTagMapBar* m_mapBar = nullptr;
    /// Whether the map may ask about the network at once: its first page has been opened.
    bool m_mapMayAsk = false;

    std::unique_ptr<CViewFilter> m_viewFilter;
    std::unique_ptr<CFileListController> m_fileList;
    // The floating strips, made on first use (children of the frame).
    CRatingPopup* m_ratingStrip = nullptr;
    CLabelPopup* m_labelStrip = nullptr;
    CrossModeNotificationFilter m_crossModeFilter;
    CGeoTagMap** m_geoTagMap;
    CDirRefTable m_scope;
    // The folders whose entries the list holds, by unique ID: a listing of them that fails keeps them.
    std::vector<std::int32_t> m_listedFolders;
    CDirRefTable m_listedEntries;

    // Timer state.
    std::u16string m_cutNoteText;
    DirEntryRefCountPtr m_cutNoteEntry;
    std::vector<std::u16string> m_queuedPaths;
    bool m_queuedPathDelay = false;
    std::vector<std::u16string> m_handledPaths;
    bool m_acceleratorRefreshArmed = false;
    bool m_acceleratorRefreshAgain = false;
    bool m_optionRefreshGateOpen = true;
    int m_viewerFrameRequests = 0;

    // The frame services' state (CBrowserServices.cpp).
    class PaneView;
    std::unique_ptr<PaneView> m_paneView;
    std::unique_ptr<CThreadStore> m_sizeWorkers;
    /// The reader of the focused entry's catalogue facts and picture text, off the user-interface
    /// thread, and the text it read last, which the next status update takes.
    std::unique_ptr<CThreadStore> m_statusReaders;
    std::optional<std::pair<std::int32_t, std::u16string>> m_statusImageText;
    /// The entries whose records the reader has filled from the catalogue: the bar reads their
    /// facts itself from then on, from memory.
    std::set<std::int32_t> m_statusCatalogueRead;
    /// The metadata rows of the category pane; it outlives the pane (deleted in the destructor).
    std::unique_ptr<CAutoCategoryManager> m_metadataFields;
    std::u16string m_totalSizeTexts[3];
    DirEntryRefCountPtr m_currentFolder;
    SIZE m_thumbnailBox{130, 97};
    int m_customValue = 0;
    int m_comparatorActive = 0;
    std::function<void(CDirRefTable&)> m_comparatorEntries;
    bool m_pendingSelection = false;
    ServiceCalls m_serviceCalls;
    /// The pane window that had the focus last (GetFocusedPaneWindow).
    QPointer<QWidget> m_lastFocusPaneWindow;
    /// The pane window that holds the focus now; null outside every pane.
    QWidget* FocusedPaneWidget();
    /// The thumbnail box from the options; handed to the thumbnail cache (cleared when asked).
    void ApplyThumbnailBox(bool clearCache);
    /// WM_USER+26..28 from the total-size worker.
    void OnTotalSize(UINT message, LPARAM lParam);
    /// Reads the picture's text from its file on a thread of its own, for WM_STATUS_IMAGE_TEXT.
    void StartStatusImageRead(const DirEntryRefCountPtr& entry);
    void OnStatusImageText(LPARAM lParam);
    /// What the list shows and the selective browsing asks for, on a job's field selection.
    void AddRequiredMetadataFields(ScanFieldSelection& selection);

    QWidget* m_busyIndicator = nullptr;
    int m_importQuestions = 0;
    int m_focusPane = 5;
    int m_lastFocusPane = 5;
    int m_acceleratorBlock = 0;
    int m_menuBarActivations = 0;
    int m_statusUpdates = 0;
    int m_dockingSaves = 0;
    bool m_minimized = false;
    bool m_browseCancelled = false;
    std::uint8_t m_created = 0;
    bool m_online = false;
    bool m_catalogFilesAllowed = true;
    orquil::widgets::CPreTranslateFilter* m_keyFilter = nullptr;
    orquil::widgets::CAppCommandFilter* m_appCommands = nullptr;
    /// What the component host hands a component asking the frame for entries: the frame's
    /// request handler.
    class FrameRequestService final : public IComponentService {
    public:
        explicit FrameRequestService(CBrowser& frame) : m_frame(frame) {}
        void* QueryService(const GUID* guid) override;

    private:
        CBrowser& m_frame;
    };
    std::unique_ptr<FrameRequestService> m_requestService;
    /// "AutoOpenPX": plug-in panes open as they were left; otherwise they start and are saved hidden.
    bool m_autoOpenPlugInPanes = false;

    // ---- The viewer hand-over and the return from it, the task-pane context, a changed folder's
    // refresh and the basket commands (CBrowserViewerHandOver.cpp, CBrowserTaskPane.cpp,
    // CBrowserBaskets.cpp) ----
public:
    /// After the viewer took over: the frame goes behind every window and its floating panes hide.
    void SendFrameBack();
    /// The user comes back from the viewer: the browse state of the family is restored.
    void ReactivateAfterViewer(bool refresh, bool restorePlacement);
    /// The user comes back from the Online mode: as from the viewer, but the placement is always
    /// applied and the scope always scanned when no browse runs.
    void ReactivateAfterOnline();
    /// Captures the frame's view into its family before another mode takes over.
    void PrepareModeHandOver(bool returnFlag);
    /// Stops every browse and scan job of the frame.
    virtual void CancelBrowseJobs();
    virtual CBrowser* GetFrame() { return this; }
    /// Forgets the entries to select after the next browse.
    void ClearPendingSelection();
    /// What the family's hand-over state captures from and applies to.
    orquil::browser::IBrowseStateHost& GetBrowseStateHost();
    /// What the viewer hand-over's tests see.
    struct ViewerHandOverCalls {
        int topmostRaises = 0;
        int frameSentBack = 0;
        int reactivations = 0;
        int startFileMissing = 0;
    };
    const ViewerHandOverCalls& GetViewerHandOverCalls() const { return m_viewerHandOverCalls; }
    int GetFocusPane() const { return m_focusPane; }
    /// Deactivated, disabled or hidden: the pane that holds the focus becomes the focus pane,
    /// unless one is recorded already.
    void RecordFocusPane();
    /// Activated: the task pane under the pointer takes the focus; a focus lost meanwhile goes to
    /// the focus pane, else to the list. The focus pane is used up.
    void RestoreFocusPane();
    bool IsPendingSelection() const { return m_pendingSelection; }

    /// What the task-pane context is chosen from: the focused pane's selection.
    struct TaskPaneSelection {
        int count = 0;
        bool allImages = false;
        bool hasFolders = false;
        bool hasNonEncodable = false;
        bool inArchive = false;
        bool onCatalogedDisc = false;
        bool isPrivate = false;
        bool allArchives = false;
        /// The folder tree's selected item: none, missing, a shortcut or not a folder, on an
        /// offline disc, a plain folder.
        enum class Folder { None, Missing, NotFolder, OfflineDisc, Plain } folder = Folder::None;
        /// The calendar's "CalendarViewMode" (0 events, 1 year, 2 month, 3 day, 4 expanded month).
        int calendarView = 0;
        /// The category tree's selected item.
        enum class Category { Locked, LockedCanAddSubCategories, Normal, Special } category = Category::Locked;
    };
    static TaskPaneSelection SummariseSelection(const CDirRefTable& selected);
    /// The three questions the category tree answers of its drop-highlighted, else selected, item.
    class TaskPaneCategoryQueries {
    public:
        virtual ~TaskPaneCategoryQueries() = default;
        virtual bool IsImageWellSelected() const = 0;
        virtual bool IsNormalCategorySelected() const = 0;
        virtual bool CanAddSubCategories() const = 0;
    };
    /// The category tree's item as the task pane tells them apart: an image well before an
    /// ordinary category before one that takes sub-categories.
    static TaskPaneSelection::Category CategoryOf(const TaskPaneCategoryQueries& tree);
    /// The context (0-60) of the pane; -1 keeps the task pane's context.
    static int ChooseTaskPaneContext(int pane, const TaskPaneSelection& selection);
    /// Timer 9: the task pane shows the context of the pane that had the focus last.
    void UpdateTaskPaneContext();

    /// Lists a changed folder again and tells every frame what was added and deleted. New entries are
    /// selected only when asked, the option "AutoSelectNewFiles" is on and no sidecar or
    /// originals or developed folder is among them; done is set when something changed. False
    /// when the folder cannot be listed.
    bool RefreshChangedFolder(const DirEntryRefCountPtr& folder, bool autoSelect, bool* done);

    static constexpr UINT EDIT_ADDTOIMAGEBASKET = 2144;
    static constexpr UINT EDIT_CLEAR_IMAGEBASKET = 2382;
    static constexpr UINT IMAGEBASKET_REMOVE = 2384;
    static constexpr UINT BURNBASKET_ADD = 102;
    static constexpr UINT BURNBASKET_REMOVE = 3882;
    CImageBasketBar* GetImageBasketBar() const { return m_imageBasket; }
    CBurnBasketBar* GetBurnBasketBar() const { return m_burnBasket; }

private:
    class BrowseStateAdapter;
    void ReturnToManageMode(bool refresh, bool restorePlacement, bool fromViewer);
    void RegisterBasketCommands();
    void AddSelectionToImageBasket();
    void AddSelectionToBurnBasket();
    void ClearImageBasket();
    bool CanAddSelectionToImageBasket();
    /// Whether the start file of the viewer is there to open (a message says when it is not).
    bool StartFileExists(const DirEntryRefCountPtr& entry);

    // Shared: its deleter is made where the class is complete.
    std::shared_ptr<BrowseStateAdapter> m_browseStateAdapter;
    ViewerHandOverCalls m_viewerHandOverCalls;
    std::vector<QPointer<QWidget>> m_floatingPanesSentBack;
    /// The last selection the task pane's context was chosen from, by pane and unique IDs.
    TaskPaneSelection m_taskPaneSummary;
    int m_taskPaneSummaryPane = -1;
    std::vector<std::int32_t> m_taskPaneSummaryIds;

    // ---- Status bar, title and asset notifications (CBrowserStatus.cpp) ----
public:
    /// The pane identifier of the status bar's text panes.
    static constexpr int kStatusTextPane = 2145;
    /// What the status bar says of the focused entry, read from it once.
    struct StatusEntryFacts {
        std::u16string name;
        /// The resolved shortcut target's path; empty for no shortcut or one that does not resolve.
        std::u16string shortcutTarget;
        bool pendingChanges = false;
        /// A file or viewable item that is no folder: its size leads the size-and-date field.
        bool showSize = false;
        std::uint64_t size = 0;
        /// StatusbarDateType; 4 and above is the date taken.
        int dateKind = 0;
        std::optional<FILETIME> date;
        bool viewable = false;
        std::u16string imageText;
        /// The catalogue does not know the picture's text yet: it has to be read from the file.
        bool imageTextPending = false;
        std::u16string typeText;
    };
    /// Everything the status texts are made of.
    struct StatusSummary {
        int itemCount = 0;
        std::u16string totalSizeText;
        /// The selection summary's count; above 1 a summary replaces the focused entry's texts.
        int selectedCount = 0;
        int selectedFolders = 0;
        std::uint64_t selectionSize = 0;
        std::optional<StatusEntryFacts> focused;
    };
    static constexpr std::size_t kStatusTextFields = 5;
    using StatusTexts = std::array<std::u16string, kStatusTextFields>;
    static StatusTexts BuildStatusTexts(const StatusSummary& summary);
    /// Without file reads, a picture text the catalogue does not have is left pending. Without
    /// catalogue reads, the pending-changes mark and the picture text are what the entry's record
    /// holds, and a picture text it lacks is left pending.
    static StatusEntryFacts ReadStatusEntryFacts(const DirEntryRefCountPtr& entry, int dateKind,
                                                 bool fileReads = true, bool catalogueReads = true);
    /// At most max UTF-16 units, never ending inside a surrogate pair.
    static std::u16string CutStatusText(const std::u16string& text, std::size_t max);

    /// A frame that answers true keeps its status bar as it is.
    virtual BOOL SkipStatusBarUpdate() { return FALSE; }
    /// Sets the window title when it differs from the current one.
    virtual void UpdateTitle();
    /// The scope, " - " and the program's name, and with ShowDBFileInTitle the catalogue's name.
    std::u16string BuildWindowTitle();
    /// The list whose counts the status bar shows: a focused basket's, else the file list's.
    orquil::browser::IEntryListPane* GetStatusBarSource();
    /// Code 36 is told on the user-interface thread as each 20147 arrives: no notifier thread
    /// is left to wait for.
    void WaitForAssetNotifier() {}

private:
    void OnAssetRecordUpdated(WPARAM value);
    void LayoutStatusPanes(const StatusTexts& texts, const DirEntryRefCountPtr& iconEntry);

    // ---- Catalogue commands and embedding (CBrowserCatalogCommands.cpp, CBrowserEmbed.cpp) ----
public:
    static constexpr UINT DATABASE_NEWCATALOG = 22774;
    static constexpr UINT DATABASE_OPENCATALOG = 22773;
    static constexpr UINT DATABASE_MAINTENANCE = 2531;
    static constexpr UINT DATABASE_BACKUP = 2197;
    static constexpr UINT DATABASE_RESTORE = 2198;
    static constexpr UINT DATABASE_IMPORTDATABASE = 2055;
    static constexpr UINT DATABASE_OPTIMIZE = 2057;
    static constexpr UINT DATABASE_EXPORTDATABASEINFORMATION = 2054;
    static constexpr UINT DATABASE_CATALOGFOLDER = 21993;
    static constexpr UINT DATABASE_CATALOGSELECTEDFOLDERS = 22005;
    static constexpr UINT DATABASE_EXCLUDEDFOLDERSETTINGS = 2540;
    static constexpr UINT DATABASE_EMBED_DB_INFO = 21570;
    static constexpr UINT EMBEDPENDING_EMBED = 21813;
    static constexpr UINT EMBEDPENDING_EMBEDITEM = 22813;
    static constexpr UINT EMBEDPENDING_CLEAR = 22814;
    static constexpr UINT EMBEDPENDING_CLEARITEM = 22815;
    /// The catalogue format this program writes and accepts, and the identity text's string.
    static constexpr UINT kCatalogIdentityText = 1;

    /// What the catalogue commands need of the application; an empty member does without.
    struct CatalogServices {
        /// Visible browser and viewer windows of every family.
        std::function<int()> countVisibleFrames;
        /// The family's viewer has edits or develop work pending.
        std::function<bool(CBrowser&)> isFamilyBusy;
        /// The application-wide flag that refuses requests of a second instance.
        std::function<void(bool)> setCatalogOperation;
        std::function<void()> hideAllFrames;
        /// Sets the restart request and closes the main window.
        std::function<void()> requestRestart;
        std::function<LockedSharedRef<CGlobalOptions>()> globalOptions;
        /// Shows or removes the tray icon after "ShowTrayIcon".
        std::function<void()> applyTrayIcon;
        /// Cancels every browse and scan job and waits for them; false while one still runs.
        std::function<bool(CBrowser&)> endCatalogJobs;
        std::function<int()> closeCatalogConnections;
        /// Where catalogue files are made and looked for; empty when there is no such folder.
        std::function<std::u16string()> defaultCatalogFolder;
    };
    static void SetCatalogServices(CatalogServices services);

    /// The catalogue wizards and the dialogs of the catalogue switch; tests script them. A wizard
    /// that is missing says so and changes nothing.
    struct CatalogWizards {
        /// 0 done, 1 restart, 2 list again.
        std::function<int(CBrowser&)> maintenance;
        std::function<bool(CBrowser&)> conversion;
        std::function<bool(CBrowser&)> backup;
        std::function<int(CBrowser&)> restore;
        std::function<bool(CBrowser&)> importCatalog;
        std::function<bool(CBrowser&)> optimize;
        /// The maintenance object's restart-needed test after a wizard.
        std::function<bool()> restartNeeded;
        /// Mode 3: catalogue folder identifiers; mode 1: asset identifiers.
        std::function<void(CBrowser&, int mode, const std::vector<std::int64_t>& ids)> exportInformation;
        /// The catalogue scan wizard over the folders (none: the wizard asks).
        std::function<void(CBrowser&, const CDirRefTable* folders)> catalogScan;
        /// The new-catalogue dialog; empty: DoModal.
        std::function<INT_PTR(orquil::options::CNewDatabaseDlg&)> newCatalogDialog;
        /// The open-file dialog of a catalogue file; false on Cancel. Empty: the standard dialog.
        std::function<bool(QWidget* owner, const std::u16string& folder, std::u16string& chosen)> openCatalogDialog;
    };
    static void SetCatalogWizards(CatalogWizards wizards);

    /// The acquire commands, given by the application (the acquire wizards stand above the frame).
    struct AcquireServices {
        /// File > Acquire from scanner (2532).
        std::function<void(CBrowser&)> scanner;
        /// File > Get photos from phone (2538).
        std::function<void(CBrowser&)> phone;
        /// File > Import Descriptions (2400).
        std::function<void(CBrowser&)> descriptions;
        /// Tools > Screen Capture (2396).
        std::function<void(CBrowser&)> screenCapture;
    };
    static void SetAcquireServices(AcquireServices services);
    /// Runs the installed screen capture; false without one.
    bool RunScreenCaptureService();
    /// The import commands (2028, 21654-21656), given by the application: the command's id.
    static void SetImportCommand(std::function<void(CBrowser&, UINT command)> command);

    /// One file that the embedding could not write.
    struct EmbedError {
        std::u16string path;
        std::u16string reason;
        /// The file's name and the text of where it lies, as the error list shows them.
        std::u16string name = {};
        std::u16string location = {};
        int status = 0;
    };
    /// What the embed worker is given; it releases `finished` once it has ended.
    struct EmbedRun {
        HANDLE finished = nullptr;
        const CDirRefTable* local = nullptr;
        /// Null when network files are left alone.
        const CDirRefTable* remote = nullptr;
        int fileCount = 0;
        bool writeSidecars = true;
        bool entryList = false;
        std::vector<EmbedError>* errors = nullptr;
        /// Files the worker handled, written or failed (skipped ones are not counted).
        int processed = 0;
    };
    /// The embed dialog's choices, in and out.
    struct EmbedChoices {
        bool includeNetworkFiles = true;
        bool dontShowAgain = true;
        bool writeSidecars = true;
        bool quiet = false;
        bool entryList = false;
        int totalCount = 0;
        int remoteCount = 0;
    };
    /// The embed dialogs, the worker and the catalogue look-ups behind them; tests script them.
    struct EmbedServices {
        /// Every catalogued file with pending changes, sorted into local and remote; false on failure.
        std::function<bool(CBrowser&, CDirRefTable& local, CDirRefTable& remote)> collectPending;
        /// The entry's changes are not yet in its file (re-read from the catalogue).
        std::function<bool(const DirEntryRefCountPtr&)> hasPendingChanges;
        /// The type text of the entry's folder root ("Remote" for network roots); none: skipped.
        std::function<std::optional<std::u16string>(const DirEntryRefCountPtr&)> folderRootType;
        /// The embed dialog: IDOK or IDCANCEL with the choices.
        std::function<INT_PTR(CBrowser&, EmbedChoices&)> choose;
        /// The progress dialog; the worker it starts may still run when it returns.
        std::function<void(CBrowser&, EmbedRun&)> run;
        std::function<void(CBrowser&, int fileCount, int processed, const std::vector<EmbedError>& errors)> summary;
    };
    static void SetEmbedServices(EmbedServices services);
    static const EmbedServices& GetEmbedServices();

    /// 1 (after saying so) when two or more frames are visible, else 0.
    int EnsureSingleFrame();
    /// 1 when the tray icon was on and has been taken away for the command.
    int SuspendTrayIcon();
    /// The catalogue scan wizard over the folders, or none.
    void CatalogFolders(const CDirRefTable* folders);
    /// Writes pending catalogue changes into the files; true when a run took place.
    bool EmbedCatalogInfo(bool quiet, const CDirRefTable* entries);
    /// Closing asks to embed: "DontShowEmbedZELInfo" is 0 and this is the application's last
    /// Manage window.
    bool EmbedsAtClose();
    /// The catalogue file a new-catalogue name and folder make: ".dbin" appended unless the name
    /// ends in it, "/" between folder and name.
    static std::u16string MakeCatalogFilePath(std::u16string folder, std::u16string name);
    /// The item whose overlay was clicked; the *ITEM embed commands take it alone.
    void SetContextItem(DirEntryRefCountPtr entry) { m_contextItem = std::move(entry); }

private:
    void RegisterCatalogCommands();
    void OnNewCatalog();
    void OnOpenCatalog();
    void SwitchCatalog(const std::u16string& path);
    void OnMaintenance();
    /// The quiet run around a wizard; the wizard answers whether to restart.
    void RunQuietWizard(bool trayFirst, bool watchers, UINT restartText, const std::function<bool()>& wizard);
    void OnExportInformation();
    void OnEmbedPending(bool clear, bool contextFirst);
    CDirRefTable EmbedTargets(bool contextFirst);
    void FinishQuietRun(int tray, bool stopped);
    bool WizardMissing(bool present);
    int SelectedCountOf(int source);
    /// Lists the scope's folders again when the list shows sidecar files; true when it did.
    bool RefreshShownSidecars();
    CDirRefTable CatalogableSelection();
    CDirRefTable ExcludableSelection();
    DirEntryRefCountPtr m_contextItem;

    // ---- View modes, panes, bars and navigation (CBrowserViewCommands.cpp) ----
public:
    static constexpr UINT MODE_THUMBNAIL = 2009;
    static constexpr UINT MODE_ICON = 2010;
    static constexpr UINT MODE_LIST = 2011;
    static constexpr UINT MODE_DETAILS = 2012;
    static constexpr UINT MODE_TILES = 2013;
    static constexpr UINT MODE_FILMSTRIP = 2014;
    static constexpr UINT MODE_THUMBSPLUS = 2015;
    static constexpr UINT VIEW_PROPERTIES2 = 2004;
    static constexpr UINT GOTO_FOLDERSPANE = 1568;
    static constexpr UINT GOTO_PRIVATEFOLDERSPANE = 1576;
    static constexpr UINT GOTO_FAVORITESPANE = 1577;
    static constexpr UINT VIEW_MENU = 2149;
    static constexpr UINT VIEW_STATUSBAR1 = 2151;
    static constexpr UINT VIEW_FILELISTBOTTOMTOOLBAR = 2152;
    static constexpr UINT VIEW_FILELISTTOOLBAR = 2153;
    static constexpr UINT VIEW_TOOLBAR1 = 2154;
    static constexpr UINT VIEW_MAXIMIZEFILELIST = 2181;
    static constexpr UINT VIEW_FULLSCREEN = 2075;
    static constexpr UINT VIEW_SECONDMONITOR = 22780;
    static constexpr UINT ID_ESCAPE = 2162;
    static constexpr UINT PREVIEW_AUTOSIZE = 2120;
    static constexpr UINT PREVIEW_EIGHTHSIZE = 2124;
    static constexpr UINT PREVIEW_SHOWPART1 = 21994;
    static constexpr UINT PREVIEW_SHOWPART2 = 21995;
    static constexpr UINT PREVIEW_SHOWINFO = 21996;
    static constexpr UINT PREVIEW_INFO_POS0 = 10731;
    static constexpr UINT PREVIEW_INFO_POS1 = 10732;
    static constexpr UINT VIEW_REFRESH = 2143;
    static constexpr UINT ID_UP = 2022;
    static constexpr UINT ID_BACKSPACE = 2157;
    static constexpr UINT MENU_BACK = 2172;
    static constexpr UINT ID_FORWARD = 2021;
    static constexpr UINT BROWSEFOLDER = 2139;
    static constexpr UINT DROPDOWN_PATHBOX = 2194;
    static constexpr UINT ID_TAB = 2235;
    static constexpr UINT ID_SHIFT_TAB = 2229;
    static constexpr UINT NEXTIMAGE = 1992;
    static constexpr UINT PREVIMAGE = 1993;
    static constexpr UINT VIEW_AUTOCHECKFORNEWFILES = 2399;
    static constexpr UINT VIEW_CHECKFORNEWFILES = 2398;
    static constexpr UINT STATUSBAR_UPDATE = 2145;
    static constexpr UINT FILE_NEW_WINDOW = 2024;
    static constexpr UINT VIEW_CHOOSEDETAILS = 2041;
    static constexpr UINT VIEW_AUTOSIZECOLUMNS = 2430;
    static constexpr UINT THUMB_MODE_PREV = 22730;
    static constexpr UINT THUMB_MODE_NEXT = 22731;
    static constexpr UINT THUMB_INFO_PREV = 22732;
    static constexpr UINT THUMB_INFO_NEXT = 22733;
    static constexpr UINT PROPERTYTAB_RIGHT = 2533;
    static constexpr UINT PROPERTYTAB_LEFT = 2534;
    static constexpr UINT OPTIONS_PROPERTIESPANE = 11179;
    static constexpr UINT OPTIONS_NEWUI = 10660;
    /// The option-change bit of the display commands.
    static constexpr DWORD kViewOptionsChanged = 0x4000;

    bool IsFileListMaximized() const { return m_fileListMaximized; }
    bool IsFullScreen() const { return m_fullScreen; }
    /// The grouping that list and filmstrip modes switched off and the other modes bring back.
    int GetRememberedGroupingField() const { return m_rememberedGrouping; }
    void SetRememberedGroupingField(int tag) { m_rememberedGrouping = tag; }
    /// Entries to select when the next browse finishes (the folder that Up came from).
    const std::vector<std::int32_t>& GetSelectAfterBrowse() const { return m_selectAfterBrowse; }
    bool IsSelectAfterBrowsePending() const { return m_selectAfterBrowsePending; }
    void ClearSelectAfterBrowse()
    {
        m_selectAfterBrowse.clear();
        m_selectAfterBrowsePending = false;
        m_selectAfterBrowseHeld.RemoveAll();
        m_relistedSelection.RemoveAll();
    }
    /// Shows the panes and the tool bar as they were before the file list was maximised; a
    /// workspace leaves the maximised state before it lays the frame out.
    void LeaveMaximizedFileList();
    std::size_t GetBackHistoryCount() const;
    std::size_t GetForwardHistoryCount() const;

protected:
    /// Called before a pane command shows or hides its pane.
    virtual void OnPaneToggle(QDockWidget* pane, UINT command)
    {
        (void)pane;
        (void)command;
    }

private:
    class ScopeHistoryObserver;
    void RegisterViewCommands();
    void RegisterPaneCommands();
    void RegisterPreviewCommands();
    void RegisterNavigationCommands();
    void SetViewMode(int style, bool filmstrip);
    void SetViewGrouping(int tag);
    /// The kind of pane that holds the keyboard focus; the remembered kind while none does.
    int FocusedPaneKind();
    void ShowPane(QDockWidget* pane);
    void TogglePane(UINT id);
    void ToggleFullScreen();
    void ToggleFileListBar(bool upper);
    void TogglePreviewPart(DWORD bit);
    void SetBrowserOption(DWORD CBrowserOptions::*field, DWORD value);
    DWORD GetPreviewParts();
    void RefreshThroughGate();
    bool CanGoUp();
    void GoToParent();
    void NavigateHistory(bool back);
    /// Auto-size columns, the thumbnails' overlay mode and information steps, the properties
    /// pane's tabs and its options pages, Choose Details.
    void RegisterListDisplayCommands();
    /// WM_APPCOMMAND: back and forward step the browse history where it has a step; TRUE for
    /// those two, FALSE for any other command.
    BOOL OnAppCommand(int command);
    QWidget* PaneOfKind(int kind) const;
    void OnScopeChanged();
    /// The scope took an organize selection (code 43): its own request lists it.
    void OnOrganizeScopeSet();
    /// The scope answers a search notice; the frame leaves the folders and records the step.
    void AnswerSearch(UpdateType* notification);
    /// The list's message while it is empty or filling: the scope's, by its mode and whether it browses.
    void ShowBrowsingMessage();
    /// Deleted folders leave the scope (which is listed again) and every history snapshot.
    void DropDeletedScopeFolders(const CDirRefTable& entries);
    bool ReadStartInLastDir();
    orquil::scope::ScopeStoreServices ScopeStoreServices(bool forReading);
    void ReadStoredScope();
    void WriteStoredScope();
    std::optional<orquil::scope::StoredScope> m_storedScope;
    /// Set once the frame showed its first scope: only then is there a scope to store.
    bool m_scopeStarted = false;
    std::u16string m_scopeKeyPath;
    bool m_startInLastDir = false;

    // Shared: its deleter is made where the class is complete.
    std::shared_ptr<ScopeHistoryObserver> m_scopeHistory;
    /// The scope as it stood after the last change: what goes on the back stack at the next.
    orquil::scope::ScopeSelection m_historyCurrent;
    bool m_navigatingHistory = false;
    bool m_fileListMaximized = false;
    bool m_toolBarBeforeMaximize = false;
    std::vector<std::pair<QDockWidget*, bool>> m_panesBeforeMaximize;
    bool m_fullScreen = false;
    bool m_maximizedBeforeFullScreen = false;
    std::vector<std::pair<QWidget*, bool>> m_barsBeforeFullScreen;
    QAction* m_leaveFullScreenKey = nullptr;
    int m_rememberedGrouping = -1;
    std::vector<std::int32_t> m_selectAfterBrowse;
    bool m_selectAfterBrowsePending = false;
    /// An entry to select that nothing else holds is held until the listing ends, so that the
    /// listing finds that entry (and its number) rather than making the file a new one.
    CDirRefTable m_selectAfterBrowseHeld;
    /// While the calendar's dates are listed again, the pictures selected before: they are the
    /// selection until the listing ends and selects them again.
    CDirRefTable m_relistedSelection;

    // ---- Selective browsing, selection, search and calendar (CBrowserSearchCommands.cpp) ----
public:
    static constexpr UINT SELECTIVE_BROWSING = 2437;
    static constexpr UINT SBPANE_FOLDER_INSCOPE = 2438;
    static constexpr UINT SBPANE_FOLDER_CLEARALL = 2439;
    static constexpr UINT SBPANE_SHOWFOLDERSPANE = 2440;
    static constexpr UINT SBPANE_ORGANIZE_INSCOPE = 2441;
    static constexpr UINT SBPANE_ORGANIZE_CLEARALL = 2442;
    static constexpr UINT SBPANE_SHOWORGANIZEPANE = 2443;
    static constexpr UINT SBPANE_CALENDAR_INSCOPE = 2444;
    static constexpr UINT SBPANE_CALENDAR_CLEARALL = 2445;
    static constexpr UINT SBPANE_SHOWCALENDARPANE = 2446;
    static constexpr UINT SBPANE_FOLDER_CLEAR = 2447;
    static constexpr UINT SBPANE_IMAGEWELL_CLEAR = 2448;
    static constexpr UINT SBPANE_UNCATEGORIZED_CLEAR = 2449;
    static constexpr UINT SBPANE_GROUP_RATING_CLEAR = 2450;
    static constexpr UINT SBPANE_RATING_CLEAR = 2451;
    static constexpr UINT SBPANE_CATEGORY_MATCHALL = 2452;
    static constexpr UINT SBPANE_CATEGORY_MATCHANY = 2453;
    static constexpr UINT SBPANE_GROUP_CATEGORY_CLEAR = 2454;
    static constexpr UINT SBPANE_CATEGORY_CLEAR = 2455;
    static constexpr UINT SBPANE_CALENDAR_CLEAR = 2456;
    static constexpr UINT SBPANE_SPECIAL_CLEAR = 2457;
    static constexpr UINT SBPANE_EMBEDPENDING_CLEAR = 2458;
    static constexpr UINT SBPANE_GROUP_METADATA_CLEAR = 2459;
    static constexpr UINT SBPANE_METADATA_CLEAR = 2460;
    static constexpr UINT SBPANE_KEYWORD_MATCHALL = 2461;
    static constexpr UINT SBPANE_KEYWORD_MATCHANY = 2462;
    static constexpr UINT SBPANE_GROUP_KEYWORD_CLEAR = 2463;
    static constexpr UINT SBPANE_KEYWORD_CLEAR = 2464;
    static constexpr UINT SBPANE_NOKEYWORDS_CLEAR = 2465;
    static constexpr UINT SBPANE_GROUP_LABEL_CLEAR = 22343;
    static constexpr UINT SBPANE_LABEL_CLEAR = 22344;
    static constexpr UINT EDIT_SEARCH = 2035;
    static constexpr UINT EDIT_SELECTALL = 2037;
    static constexpr UINT EDIT_SELECTALLFILES = 2038;
    static constexpr UINT EDIT_SELECTALLIMAGES = 2039;
    static constexpr UINT EDIT_SELECTNONE = 2040;
    static constexpr UINT EDIT_INVERT_SELECTION = 2494;
    static constexpr UINT EDIT_SELECT_RATING_ONE = 2076;
    static constexpr UINT EDIT_SELECT_RATING_ZERO = 2081;
    static constexpr UINT EDIT_SELECT_LABEL_ONE = 22329;
    static constexpr UINT EDIT_SELECT_LABEL_NONE = 22334;
    static constexpr UINT CAL_MOVETO_PREV_DATE = 2378;
    static constexpr UINT CAL_MOVETO_NEXT_DATE = 2379;
    static constexpr UINT CALENDAR_YEAR_VIEW = 2146;
    static constexpr UINT CALENDAR_MONTH_VIEW = 2147;
    static constexpr UINT CALENDAR_DAY_VIEW = 2148;
    static constexpr UINT CALENDAR_MONTHEXPANDED_VIEW = 1112;
    static constexpr UINT CALENDAR_EVENTS_VIEW = 12216;
    static constexpr UINT CALENDAR_DATE_DATABASE = 12231;
    static constexpr UINT CALENDAR_DATE_TAKEN = 12232;
    static constexpr UINT CALENDAR_DATE_FIELD10 = 12233;
    static constexpr UINT CALENDAR_DATE_FIELD11 = 12234;
    static constexpr UINT CALENDAR_SHOWOPTIONS = 12235;
    static constexpr UINT VIEW_EDITFILTERS = 12262;

    /// A clear command of the selective-browsing pane and the kind of item it takes out of scope.
    struct SelectiveBrowsingClear {
        UINT id;
        int kind;
    };
    static const std::vector<SelectiveBrowsingClear>& SelectiveBrowsingClears();
    /// Whether the pane of a pane command exists and shows.
    BOOL IsPaneVisible(UINT id);
    /// The scope's mode bits (1 folders, 2 organise, 4 calendar, 8 search, 0x10 selective).
    std::uint32_t GetScopeMode() const;
    std::uint32_t GetPreviousScopeMode() const { return m_previousScopeMode; }
    /// The quick search (31): the scope searches the catalogue for the text's words.
    void RunSimpleSearch(const std::u16string& text) override;
    /// Checked saved searches (51), which the scope runs as one search list.
    void RunSearchRequests(const std::vector<orquil::browse::CSingleSearchParam>& requests) override;
    /// Turns the tree's checked saved searches and rows into the search list it runs; false, with
    /// nothing run, when no request results.
    bool RunTreeSearches(const std::vector<std::u16string>& savedSearchNames, const std::vector<CCategory>& categories,
                         const std::vector<CKeyword>& keywords, const std::vector<std::int32_t>& ratings,
                         const std::vector<std::u16string>& labels,
                         const std::vector<CMetadataValueNode>& metadataValues, DWORD flags) override;
    /// A saved-search notice: kinds 4 and 5 show the search pane first and then put the focus
    /// in its file-name box, kind 6 shows the category pane.
    void ShowPaneAndNotify(UpdateType* notification) override;
    /// A search request of the search pane (30) to every observer; then the scope runs it.
    void NotifyScopeChanging(UpdateType* notification) override;
    /// Stops the running search (33).
    int EndSearch() override;
    /// The selective-browsing pane's selected item: its kind (20: none) and, for a folder (3) or a
    /// date range (13), that folder or range.
    struct SelectiveBrowsingSelection {
        int kind = 20;
        DirEntryRefCountPtr folder;
        CCalendarDateRange range;
        /// The row itself, for the organize rows: what it stands for.
        orquil::scope::SelectiveBrowsingRow row;
    };
    using SelectiveBrowsingItem = std::function<SelectiveBrowsingSelection()>;
    void SetSelectiveBrowsingItem(SelectiveBrowsingItem item) { m_selectiveBrowsingItem = std::move(item); }
    int GetSelectiveBrowsingClears() const { return m_selectiveBrowsingClears; }
    /// Tells the calendar views and the events list that this range left the selected ranges.
    void NotifyCalendarDateRange(const CCalendarDateRange& range);
    int GetCategoryTreeApplies() const { return m_categoryTreeApplies; }
    int GetCalendarSteps() const { return m_calendarSteps; }
    /// Runs the file-types dialog modally; tests script it. Empty: DoModal.
    using FiltersDialogRunner = std::function<INT_PTR(orquil::options::CFiltersDlg&)>;
    static void SetFiltersDialogRunner(FiltersDialogRunner runner);
    bool IsAcceleratorBlocked() const { return m_acceleratorBlock != 0; }
    int GetFilterRescans() const { return m_filterRescans; }

private:
    void RegisterSearchCommands();
    void ToggleSelectiveBrowsing();
    void BrowseSelectiveScope(std::uint32_t mode);
    void ToggleScopeBit(std::uint32_t bit);
    SelectiveBrowsingSelection GetSelectiveBrowsingItem();
    void ClearScopeFolder(const DirEntryRefCountPtr& folder);
    /// Takes what an organize row stands for out of the scope: through the category pane's
    /// selection when it exists, else straight into the scope.
    void ClearOrganizeRow(const orquil::scope::SelectiveBrowsingRow& row);
    void ApplyCategoryTree();
    void SetMatchAll(DWORD CCategoryTreeOptions::*field, DWORD value);
    DWORD GetMatchAll(DWORD CCategoryTreeOptions::*field);
    void RunSelectionCommand(UINT id);
    void UpdateSelectionCommand(UINT id, CCmdUI* state);
    void OnEditSearch();
    void SetCalendarView(DWORD view);
    void StepCalendar(int step);
    void SetCalendarDateSource(DWORD groupName, DWORD tagName);
    void OnEditFilters();

    std::uint32_t m_previousScopeMode = orquil::scope::kInitialSavedMode;
    SelectiveBrowsingItem m_selectiveBrowsingItem;
    bool m_scopeWaitsForStart = false;
    int m_selectiveBrowsingClears = 0;
    int m_categoryTreeApplies = 0;
    int m_calendarSteps = 0;
    int m_filterRescans = 0;

    // ---- Workspaces (CBrowserWorkspaces.cpp) ----
public:
    static constexpr UINT WORKSPACE_MANAGE = 2101;
    static constexpr UINT VIEW_RESET = 2107;
    static constexpr UINT WORKSPACE_MANAGE2 = 21780;
    static constexpr UINT WORKSPACE_RESET = 21781;
    static constexpr UINT WORKSPACE_BUILTIN = 21782;
    static constexpr UINT WORKSPACES_DUMMY = 21783;
    static constexpr UINT WORKSPACE_FIRST = 34000;
    static constexpr UINT WORKSPACE_LAST = 34999;
    /// The string ids of the special workspaces and of the saved notice.
    static constexpr UINT kDefaultWorkspaceText = 2386;
    static constexpr UINT kLiveWorkspaceText = 2387;
    static constexpr UINT kBuiltInWorkspaceText = 21778;
    static constexpr UINT kWorkspaceSavedText = 11144;
    /// A key name holds at most this many characters.
    static constexpr std::size_t kLongestWorkspaceName = 255;

    /// "<program key>\<root word>": one sub-key per workspace.
    static std::u16string WorkspaceFolder();
    /// The registry base of a workspace: "<program key>\<root word>\<name>".
    static std::u16string WorkspaceBase(const std::u16string& name);
    /// The base the frame works in between workspace operations (string 2387's).
    static std::u16string LiveWorkspaceBase();
    /// A name that is one key below the workspace folder: not empty, no "\" or NUL, at most 255
    /// characters.
    static bool IsUsableWorkspaceName(std::u16string_view name);
    /// The special workspaces' names as the bundle gives them.
    static std::u16string DefaultWorkspaceName();
    static std::u16string LiveWorkspaceName();
    static std::u16string BuiltInWorkspaceName();

    /// Lays the frame out as the workspace was saved; false for a refused name.
    bool LoadWorkspaceLayout(const std::u16string& name);
    /// Saves the frame's layout as the workspace and says so; false for a refused name.
    bool SaveWorkspaceLayout(const std::u16string& name);
    /// The factory layout (string 2386's).
    void ResetWorkspace();
    /// The built-in layout (string 21778's): made on first use, loaded afterwards.
    void ShowBuiltInWorkspace();
    /// Loads the workspace of a menu item (34000 + its index among the workspace keys).
    void OnWorkspaceItem(UINT id);
    /// The workspace dialog: a listed name is loaded, a new one saved.
    void OnManageWorkspaces();
    /// Fills the pop-up that holds the workspaces placeholder with the saved workspaces.
    BOOL FillWorkspacesPopup(QMenu* popup);

    /// Runs the workspace dialog; tests script it. Empty: the real dialog. Answers IDOK or IDCANCEL
    /// with the chosen name.
    using WorkspaceDialogRunner = std::function<INT_PTR(QWidget* owner, std::u16string& chosenName)>;
    static void SetWorkspaceDialogRunner(WorkspaceDialogRunner runner);

private:
    class WorkspaceBaseGuard;
    void RegisterWorkspaceCommands();
    /// What a workspace holds, to and from the section path of the current base.
    void SaveWorkspaceState(const std::u16string& section);
    void LoadWorkspaceState(const std::u16string& section);

    // ---- Batch, output, printing and presentation commands (CBrowserToolCommands.cpp) ----
public:
    /// What the commands run: the tools, the entry questions and the encoder lookup. Members left
    /// empty take the program's own.
    struct ToolServices {
        std::unique_ptr<orquil::browser::tools::IBrowserTools> tools;
        orquil::browser::tools::EntryFacts facts;
        orquil::browser::tools::EncoderLookup encoders;
    };
    using ToolServicesFactory = std::function<ToolServices(CBrowser&)>;
    /// Installs what every frame made afterwards runs its tool commands with; tests give fakes.
    static void SetToolServices(ToolServicesFactory factory);
    /// The factory installed so far (empty for none), so that another subsystem can wrap it.
    static ToolServicesFactory GetToolServices();
    using ToolsWrapper = std::function<std::unique_ptr<orquil::browser::tools::IBrowserTools>(
        CBrowser&, std::unique_ptr<orquil::browser::tools::IBrowserTools>)>;
    /// Wraps the tools of every frame made afterwards (those installed before, or the default
    /// ones) in what the wrapper makes of them.
    static void WrapToolServices(ToolsWrapper wrap);
    /// 1 while a modal tool started from the frame runs.
    int GetToolRunning() const { return m_toolRunning; }
    orquil::browser::tools::ToolCommands& GetToolCommands();

private:
    class ToolFrame;
    void RegisterToolCommands();
    orquil::browser::tools::EntryFacts ToolEntryFacts() const;
    bool StretchWallpaperOption();
    int m_toolRunning = 0;
    // Shared: its deleter is made where the class is complete.
    std::shared_ptr<ToolFrame> m_toolFrame;
    std::unique_ptr<orquil::browser::tools::IBrowserTools> m_toolServices;
    std::unique_ptr<orquil::browser::tools::ToolCommands> m_toolCommands;
    // ---- Pop-up menus, their dynamic items, and the map, help and device commands
    // (CBrowserPopupMenus.cpp, CBrowserHelpCommands.cpp) ----
public:
    static constexpr UINT CATEGORY_FIRST = 8000;
    static constexpr UINT CATEGORY_LAST = 9500;
    static constexpr UINT CT_UNCATEGORIZE = 9501;
    static constexpr UINT CT_NEWROOTCATEGORY = 9502;
    static constexpr UINT CATEGORY_DUMMY1 = 2529;
    static constexpr UINT VIEW_BY_ALL = 12077;
    static constexpr UINT EDIT_CUT1 = 2103;
    static constexpr UINT VIEWIMAGE = 2137;
    static constexpr UINT CATALOG_HISTORY_DUMMY = 22776;
    static constexpr UINT CATALOG_HISTORY_FIRST = 22784;
    static constexpr UINT CATALOG_HISTORY_LAST = 22794;
    static constexpr UINT DEVELOP_PRESETS_DUMMY = 21078;
    static constexpr UINT DEVELOP_PRESET_FIRST = 21080;
    static constexpr UINT DEVELOP_PRESET_LAST = 21149;
    static constexpr UINT POPUP_ARRANGE = 2141;
    static constexpr UINT ARRANGE_BY_MENU_START = 2621;
    static constexpr UINT ARRANGE_BY_MENU_END = 2671;
    static constexpr UINT VIEW_USERSORTFIELD = 2423;
    static constexpr UINT SYNC_CREATESYNC = 2542;
    static constexpr UINT SYNC_RECORD_FIRST = 25000;
    static constexpr UINT SEND_DUMMY = 2404;
    static constexpr UINT MAP_SAVEPOSITION = 22314;
    static constexpr UINT MAP_REMOVEGEOTAGS = 22158;
    static constexpr UINT HELP_CONTENTS = 2211;
    static constexpr UINT HELP_TABLEOFCONTENTS = 2872;
    static constexpr UINT HELP_RELEASENOTES = 21297;
    static constexpr UINT ID_APP_ABOUT = 0xE140;
    static constexpr UINT CTM_OPTIONS = 2100;
    static constexpr UINT TOOLS_FILEASSOCIATIONS = 2052;
    static constexpr UINT TOOLS_DEFAULTPROGRAMS = 21262;
    static constexpr UINT GO_DEFAULTFOLDER = 21777;
    static constexpr UINT VIEW_VITRELLE = 21079;
    static constexpr UINT ONLINE_SIGNOUT = 21674;
    static constexpr UINT UPDATES_SUBSCRIBE = 2209;
    /// Labels of the recent catalogues keep at most this many characters.
    static constexpr std::size_t kMenuPathLimit = 50;

    /// A path for a menu label: at most limit characters, its first folder and its last parts kept
    /// around "...".
    static std::u16string ShortenMenuPath(const std::u16string& path, std::size_t limit = kMenuPathLimit);

    /// A synchronisation record of the catalogue, as the sync list shows it.
    struct SyncRecordItem {
        std::uint8_t kind = 0;
        std::int8_t second = 0;
        bool valid = false;
        std::u16string name;
    };
    /// The map view the map page reports: centre, zoom level and map type.
    struct MapView {
        double latitude = 0;
        double longitude = 0;
        double zoom = 0;
        DWORD type = 0;
    };
    /// What the pop-ups and these commands read of the rest of the program; each may be empty.
    struct PopupMenuServices {
        /// The catalogue's synchronisation records.
        std::function<std::vector<SyncRecordItem>()> syncRecords;
        /// The develop presets' names, in menu order.
        std::function<std::vector<std::u16string>()> developPresets;
        /// How far a category is assigned to the selection: 0 none, 1 partly, 2 fully.
        std::function<int(std::int64_t category)> categoryState;
        /// Toggles a category on the selected entries.
        std::function<void(std::int64_t category)> toggleCategory;
        /// The category tree the category menus show; the category pane's by default.
        std::function<CCategoryTree*()> categoryTree;
        /// The GPS position of an entry, none when it has none.
        std::function<std::optional<std::pair<double, double>>(const DirEntryRefCountPtr&)> gpsPosition;
        /// Whether an entry can be given a GPS position; the map's own test by default.
        std::function<bool(const DirEntryRefCountPtr&)> canGeotag;
        /// The map page's view; none while the page cannot tell.
        std::function<std::optional<MapView>()> mapView;
        /// Opens a help topic (0 the contents); the help pages by default.
        std::function<void(int topic)> openHelp;
        /// Opens a file or address with its program; ShellOpenFile by default.
        std::function<bool(const std::u16string&)> shellOpen;
        /// The picture types the decoders open, for the file-association check.
        std::function<std::vector<std::string>()> imageMimeTypes;
    };
    static void SetPopupMenuServices(PopupMenuServices services);
    static PopupMenuServices& GetPopupMenuServices();

    /// 1 while the category submenu filters the list, 0 while it assigns categories.
    int GetCategoryMenuMode() const { return m_categoryMenuMode; }
    /// The category behind a category command; none outside the map.
    std::optional<std::int64_t> GetCategoryOfCommand(UINT id) const;
    std::size_t GetCategoryCommandCount() const { return m_categoryCommands.size(); }
    /// The category menu's commands (8000-9500) with the categories they choose.
    const std::map<UINT, std::int64_t>& GetCategoryCommands() const { return m_categoryCommands; }
    /// The category pane's tree control; null before the pane stands.
    CCategoryTreeCtrl* GetCategoryPaneTree() const;
    /// Numbers the category tree's items from 8000, as the category submenu does, so their keys
    /// reach them before any menu opened.
    void RebuildCategoryCommandMap();
    /// The category items as the category submenu shows them, into menu; the map is numbered
    /// afresh with them (the viewer's category submenu is the same one).
    void BuildCategoryMenu(QMenu& menu) { BuildCategoryMenuItems(menu); }
    /// The help topic of the focused pane (0: the contents).
    int GetHelpTopicOfFocusedPane();
    /// Writes the map's centre, zoom and type under "\Map"; false while the page cannot tell.
    bool SaveMapPosition();

private:
    void RegisterPopupMenuCommands();
    void RegisterHelpCommands();
    /// Browses the stored default folder (the pictures folder when none is stored).
    void BrowseDefaultFolder();
    /// Whether the scope is one ordinary folder the desktop display program can show.
    bool DisplayProgramTakesScope();
    /// Hands the scope's folder to the desktop display program, starting it when it is not running.
    void ShowInDisplayProgram();
    /// The pop-up steps before and after the workspaces; nullopt hands the pop-up on to them.
    std::optional<BOOL> BuildFramePopup(QMenu* popup);
    void FillRecentCatalogues(QMenu* popup);
    void FillCategoryMenu(QMenu* popup);
    /// The category items (sub-menus for categories with children) numbered from 8000 into menu.
    void BuildCategoryMenuItems(QMenu& menu);
    CCategoryTree* GetMenuCategoryTree() const;
    /// 0 none, 1 some, 2 every one of the current images carries the category.
    int CategoryAssignmentState(std::int64_t category);
    void SetCategoryImages(QMenu* popup);
    void FillDevelopPresets(QMenu* popup);
    void FillSyncRecords(QMenu* popup);
    void RemoveSwitchedOffItems(QMenu* popup);
    /// Hides the fixed commands whose command-extension plug-in is not loaded, and Print Designer
    /// without its plug-in.
    void HideUnloadedPlugInCommands(QMenu* popup);
    void OnRecentCatalogue(UINT id);
    void OnCategoryCommand(UINT id);
    void UpdateCategoryCommand(CCmdUI* state);
    void RunMapCommand(UINT id);
    bool MapSelectionAllows(UINT id);
    void OnHelpContents();

    int m_categoryMenuMode = 0;
    std::map<UINT, std::int64_t> m_categoryCommands;
    /// Set while the images of a category sub-menu are set: the states were read for its parent.
    bool m_categoryImagesFresh = false;

    // ---- Plug-in, share and sync commands (CBrowserPlugInCommands.cpp, CBrowserSyncCommands.cpp) ----
public:
    static constexpr UINT PANEEXT_START = 2601;
    static constexpr UINT PANEEXT_END = 2620;
    static constexpr UINT IMAGE_DECODER_HELP_FIRST = 2679;
    static constexpr UINT ARCHIVE_HELP_LAST = 2850;
    static constexpr UINT TOOLS_PLUGINSETTINGS = 2051;
    static constexpr UINT DATABASE_QUARANTINEFILES = 2058;
    static constexpr UINT CREATE_PLUGIN_LOCATION = 2158;
    static constexpr UINT FILE_SHARE_FACEBOOK = 22652;
    static constexpr UINT FILE_SHARE_ZENFOLIO = 22655;
    static constexpr UINT SYNC_EDITSYNC = 2543;
    static constexpr UINT SYNC_RUN_LAST = 25999;
    static constexpr UINT MEMCARDSYNC_RUN_FIRST = 26000;
    static constexpr UINT MEMCARDSYNC_RUN_LAST = 26999;
    static constexpr UINT ACQUIRE_EDITMEMCARDSYNC = 2863;
    static constexpr UINT HELP_PLUGINS_CX = 2673;
    static constexpr UINT HELP_PLUGINS_AM = 2678;
    static constexpr UINT PI_HELP = 2470;

    /// The commands of the command-extension plug-ins, built on first use.
    CCmdExtInfoList* GetCmdExtInfoList() override;
    /// The plug-in host the plug-in commands of every frame use (null: the program's); tests give
    /// their own.
    static void SetCommandPlugInManager(PlugInManager* manager);
    static PlugInManager& CommandPlugInManager();
    /// Runs the extension command bound to the identifier over the entries: whether files changed;
    /// none when no listed plug-in offers it.
    std::optional<bool> RunCommandExtension(UINT command, const CDirRefTable& entries);

    /// What the sync commands use of the rest of the program; members left empty take the
    /// program's own (the frame's catalogue, the settings folder, the synchronisation program).
    struct SyncWizardResult {
        std::u16string name;
        std::vector<std::uint8_t> settings;
        bool runNow = false;
        bool schedule = false;
        int scheduleKind = 1;
    };
    struct SyncServices {
        std::function<bool(std::vector<CDBSyncDeviceRec>&)> listRecords;
        std::function<bool(CDBSyncDeviceRec&)> addRecord;
        std::function<bool(std::int64_t id)> deleteRecord;
        /// The folder-sync wizard with a proposed source; none when cancelled.
        std::function<std::optional<SyncWizardResult>(CBrowser&, const std::u16string& source)> wizard;
        /// The list dialog in folder (1) or memory-card (0) mode: whether it was confirmed.
        std::function<bool(CBrowser&, int mode)> listDialog;
        std::function<std::u16string()> settingsFolder;
        std::function<bool(const std::u16string& name)> startProgram;
        std::function<bool(const std::u16string& name, int scheduleKind)> schedule;
        /// Edits a memory card's rules (the acquire wizard's, above the frame): true when the
        /// record's rules were changed.
        std::function<bool(CBrowser&, CDBSyncDeviceRec&)> editCard;
    };
    static void SetSyncServices(SyncServices services);
    /// The installed services, for an installer that adds its own to them.
    static SyncServices GetSyncServices();

private:
    void RegisterPlugInCommands();
    void RegisterSyncCommands();
    /// The plug-in steps of the pop-up builder: help submenus and the extension commands.
    void FillPlugInMenus(QMenu* popup);
    void OnCommandExtension(UINT id);
    void UpdateCommandExtension(CCmdUI* state);
    void OnPaneExtension(UINT id);
    /// Starts a pane extension in its pane; false when it cannot start (the pane then hidden when
    /// asked).
    bool StartPlugInPane(COrquilPaneExtBar* bar, const PaneExtensionInfo& pane, bool hideOnFailure);
    /// Lists the pane extensions' panes in the host; the frame's pane rows follow its table.
    void InitPaneExtensions();
    /// Closes the started panes as the frame closes; the prints pane keeps its window.
    void ClosePaneExtensions();
    /// Makes a pane extension start when its pane first shows.
    void StartShownPlugInPanes();
    void OnPlugInHelp(UINT id);
    void OnShareService(UINT id);
    void OnShareOnline();
    void OnCreateSync();
    void OnRunSync(UINT id);
    void OnRunMemoryCardSync(UINT id);
    void OnEditSyncs(int mode);
    bool ReadSyncRecords(std::vector<CDBSyncDeviceRec>& records);
    bool RunFolderSync(const std::u16string& name, const std::vector<std::uint8_t>& settings);
    /// The catalogue's synchronisation records as the sync list shows them.
    std::vector<SyncRecordItem> CatalogueSyncRecords();
    /// The memory-card synchronisations' numbered items, before the command that edits them.
    void FillMemoryCardSyncs(QMenu* popup);
    std::shared_ptr<CCmdExtInfoList> m_cmdExtInfoList;

    // ---- Browse and search results, frame notifications and component requests (CBrowserResults.cpp) ----
public:
    /// The frame's messages of this group beside the browse jobs' ones.
    static constexpr UINT WM_DEVICE_ARRIVED = WM_APP + 7;
    static constexpr UINT WM_SHELL_CHANGE = WM_APP + 11;
    /// A disc to show or catalogue as an offline disc (a DeviceRecord of kind 0 with its root).
    static constexpr UINT WM_CREATE_OFFLINE_DISC = WM_APP + 13;
    /// A partner's list settings, applied after the notification that brought them has returned.
    static constexpr UINT WM_APPLY_FILELIST_SYNC = WM_APP + 405;
    /// The busy indicator's step timer.
    static constexpr UINT_PTR kProgressTimer = 8989;
    /// Shell change events of WM_SHELL_CHANGE.
    static constexpr LONG kMediaInserted = 0x20;
    static constexpr LONG kMediaRemoved = 0x40;
    static constexpr LONG kDriveRemoved = 0x80;
    static constexpr LONG kDriveAdded = 0x100;
    /// The first of the six rating commands (0 to 5 stars).
    static constexpr UINT RATING_ZERO = 2114;
    static constexpr DWORD kLabelCommandBase = 22323;

    /// The owned payload of WM_SHELL_CHANGE: the event's path (empty when it has none) and event.
    struct ShellChangeRecord {
        std::u16string path;
        LONG event = 0;
        bool operator==(const ShellChangeRecord&) const = default;
    };
    /// The owned payload of WM_DEVICE_ARRIVED: 0 a drive (with its root), 1 a device (its name).
    /// A memory card to be run by its sync rules (a camera card that came) goes to the acquire
    /// wizard instead of the import.
    struct DeviceRecord {
        int kind = 0;
        std::u16string root;
        bool memoryCardSync = false;
    };
    /// A click on an item's rating or label spot opens the floating strip for it.
    int OnOverlayIconClicked(DirEntryRefCountPtr entry, POINT screenPoint, int kind, int flag) override;
    /// The kit's message for a right click on a bar (lParam: the screen point).
    static UINT ToolBarPopupMessage();
    /// The menu of the panes and bars, at a screen point: Customize only over the frame while
    /// the main tool bar shows; panes whose feature is off are left out.
    void ShowToolBarPopupMenu(QPoint globalPoint);
    /// Help of the tool bar customisation sheet, on its page (0 bars, 1 commands, 2 keyboard).
    void OnCustomizeHelp(int page);
    /// A right click on the bar asks the frame for that menu.
    void WatchBarMenuRequests(QWidget* bar);
    /// Opens the rating (or label) strip at a point of the frame with the entry's value. With
    /// forSelection the strip has no target, so a pick applies to the selection through the
    /// rating or label command; otherwise to the entry alone.
    void OpenValueStrip(bool label, const DirEntryRefCountPtr& entry, QPoint framePoint, bool forSelection);
    CRatingPopup* GetRatingStrip() const { return m_ratingStrip; }
    CLabelPopup* GetLabelStrip() const { return m_labelStrip; }
    /// What an arrived device starts: the import of a drive or device (answers 4 when the device
    /// goes to the acquire wizard), and the acquire wizard (answers 12325 when it finished, 2
    /// when it was cancelled or could not start). Neither runs while none is installed.
    /// The wizard is opened on the record when there is one (a memory card by its sync rules, or
    /// the device the import handed over), else on the scanner.
    struct DeviceServices {
        std::function<int(CBrowser&, const DeviceRecord&)> import;
        std::function<int(CBrowser&, WPARAM, const DeviceRecord* device, std::vector<std::u16string>& acquired,
                          std::u16string& destination)>
            acquire;
    };
    static void SetDeviceServices(DeviceServices services);
    /// Forgets the last shell change all frames share (tests start from none).
    static void ResetShellChangeFilter();

    void OnDirEntriesAdded(DirEntryRefCountPtr folder, const CDirRefTable& entries, std::uint32_t flags) override;
    void OnDirEntriesDeleted(const CDirRefTable& entries) override;
    void OnDirEntriesChanged(const CDirRefTable& entries) override;
    void NotifyFileListSync(int flags) override;
    void NotifyCalendarDescriptionSync(const CalendarDateKey& key, const std::u16string& text) override;

    /// Watches every folder of the scope again when "AutoRefresh" is on; the watchers post
    /// delayed WM_FOLDER_CHANGED records.
    void RestartFolderWatching();
    int SuspendFolderWatching() override;
    void ResumeFolderWatching() override;
    bool StopWatchingFolder(const std::u16string& path) override;
    void StartWatchingFolder(const std::u16string& path) override;
    const std::vector<std::u16string>& GetWatchedFolderList() const { return m_watchedFolderList; }
    /// The paths whose watcher runs now.
    std::vector<std::u16string> GetRunningWatchers() const;

    /// The busy indicator's state: running, its percentage and caption.
    bool IsProgressRunning() const { return m_progressRunning; }
    int GetProgressPercent() const { return m_progressPercent; }
    const std::u16string& GetProgressCaption() const { return m_progressCaption; }
    /// The partner list settings this frame applied.
    int GetFileListSyncs() const { return m_fileListSyncs; }

private:
    /// The frame's folder watcher, made on first use.
    FolderChangeWatcher& FolderWatchers();
    /// The messages of this group; false for any other.
    bool OnResultsMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void OnBrowseFinished(WPARAM wParam, LPARAM lParam);
    void OnEntriesUpdatedMessage(LPARAM lParam);
    void OnProgress(WPARAM done, LPARAM total);
    void OnScanRunning(LPARAM running);
    void OnSearchResults(UINT message, LPARAM lParam);
    void OnBrowseFinishedQuiet();
    void OnShellChange(LPARAM lParam);
    void OnDeviceArrived(WPARAM wParam, LPARAM lParam);
    void OnDiscToCatalogue(LPARAM lParam);
    void OnPopupValue(bool label, WPARAM wParam, LPARAM lParam);
    void ApplyFileListSync(int flags);
    void StartProgress();
    void OnProgressTimer();
    /// The list's entries of the path: what a vanished path takes along when the data manager
    /// has no entry for it any more.
    CDirRefTable ShownEntriesOfPath(const std::u16string& path) const;
    /// Whether the path lies in one of the scope's folders (or is one).
    bool ScopeConcerns(const std::u16string& path) const;

    // Shared: its deleter is made where the class is complete.
    std::shared_ptr<FolderChangeWatcher> m_folderWatchers;
    std::vector<std::u16string> m_watchedFolderList;
    bool m_progressRunning = false;
    int m_progressPercent = 0;
    int m_progressStep = 0;
    std::u16string m_progressCaption;
    int m_fileListSyncs = 0;

    // ---- Deferred start-up, settings migration and the options dialog (CBrowserStartup.cpp,
    // CBrowserOptions.cpp) ----
public:
    /// Tells the category tree to load its label presets again.
    static constexpr UINT WM_RELOAD_LABEL_PRESETS = 1012;
    /// The events between two lists of volumes: mount points gone, then mount points new.
    static std::vector<ShellChangeRecord> DiffVolumes(const std::vector<VolumeInfo>& before,
                                                     const std::vector<VolumeInfo>& after);

    /// What a first run copied from older versions.
    struct SettingsMigration {
        /// The old keys copied, in order.
        std::vector<std::u16string> copiedFrom;
        bool labelPresetsCopied = false;
        bool labelPresetsFromVersion50 = false;
    };
    /// Copies the settings keys of the newest older version present under the program key.
    static SettingsMigration MigrateOlderSettings();
    /// Rotates "Label2", "Label3" and "Label4" of every preset under the key (version 50's order).
    static void RotateVersion50Labels(HKEY labelPresets);

    /// Whether the computer reaches the internet; tests replace it. Empty: the system's network
    /// information, where an unknown state counts as offline.
    using ReachabilityProbe = std::function<bool()>;
    static void SetReachabilityProbe(ReachabilityProbe probe);

    /// What the deferred start-up did, for the frame's tests.
    struct StartupReport {
        bool ran = false;
        bool firstRun = false;
        bool olderCatalog = false;
        bool backupRan = false;
        bool startupPanelOpened = false;
        int labelReloadsPosted = 0;
        SettingsMigration migration;
    };
    const StartupReport& GetStartupReport() const { return m_startupReport; }
    bool IsDriveNotificationRegistered() const { return m_driveSubscription != 0; }
    /// Full rescans the options dialog ran.
    int GetOptionRescans() const { return m_optionRescans; }

private:
    LRESULT OnDeferredStartup();
    void RunFirstRunMigration();
    void RunBackupReminder();
    /// The map page, when the map pane shows: at the map page's timer until the first page is open.
    void StartMapPage();
    /// The map's own page when the system is online, its local notice otherwise.
    void OpenMapPage();
    void RegisterDriveNotifications();
    void UnregisterDriveNotifications();
    void RunOptionsRescan();

    StartupReport m_startupReport;
    std::shared_ptr<VolumeProvider> m_driveProvider;
    int m_driveSubscription = 0;
    int m_optionRescans = 0;
};
