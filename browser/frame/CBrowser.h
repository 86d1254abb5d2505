#pragma once
// The Manage mode's frame window: its docking panes and bars, the file list in its middle, its
// keyboard, timers and mode buttons, the state it saves per frame, and how it is made, closed and
// destroyed. It is the notification hub that the family's panes observe.

#include "app/services/CrossModeNotificationFilter.h"
#include "browser/IRequestHandler.h"
#include "platform/widgets/CCmdTarget.h"
#include "browser/frame/CShellFrame.h"
#include "platform/window/WindowMessages.h"
#include "ui/bars/CPlugInCommandList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBurnBasketBar;
class CCalendarBar;
class CCategoryTreeBar;
class CFavoritesTreeBar;
class CFileListController;
class CFolderTreeBar;
class CFramePaneBar;
class CGeoTagMap;
class CGeoTagMapBar;
class CImageBasketBar;
class COrquilMenuAndModeBar;
class COrquilPaneExtBar;
class COrquilStatusBar;
class COrquilToolBar;
class CPreviewBar;
class CPrivateFolderTreeBar;
class CPropertyBar2;
class CSearchBar;
class CTaskPaneBar;
class CViewFilter;
class QKeyEvent;
class QMenu;
namespace orquil::options {
class COptionsDlg;
}

/// The box of the list thumbnails the Manage frame's scans make.
inline constexpr SIZE kListThumbnailBox{130, 97};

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
/// The private-folder commands whose buttons go when private folders are not allowed.
inline constexpr UINT ID_PRIVATE_OPEN = 21260;
inline constexpr UINT ID_PRIVATE_ADD = 21261;
/// The map commands that wait for the map page (timers 17 and 18).
inline constexpr UINT ID_MAP_GEOTAG_SELECTION = 22156;
inline constexpr UINT ID_MAP_SHOW_SELECTION = 22157;

/// The frame's own window messages.
inline constexpr UINT WM_MODE_MANAGE = WM_USER + 700;
inline constexpr UINT WM_MODE_VIEW = WM_USER + 701;
inline constexpr UINT WM_MODE_DEVELOP = WM_USER + 702;
inline constexpr UINT WM_MODE_ONLINE = WM_USER + 703;
inline constexpr UINT WM_MODE_EDIT = WM_USER + 704;
inline constexpr UINT WM_DEFERRED_STARTUP = WM_APP + 12;
inline constexpr UINT WM_DEFERRED_SELECTION_CHANGE = WM_APP + 400;

/// The frame's timers.
enum BrowserTimer : UINT_PTR {
    kCutClipboardTimer = 6,
    kOptionRefreshGateTimer = 7,
    kQueuedPathsTimer = 8,
    kTaskPaneContextTimer = 9,
    kViewerFrameTimer = 15,
    kAcceleratorRefreshTimer = 16,
    kMapGeotagTimer = 17,
    kMapShowTimer = 18,
};

/// A loaded pane-extension plug-in, as the frame shows it.
struct PaneExtensionInfo {
    std::u16string fileName;
    std::u16string paneName;
    UINT paneId = 0;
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
    CCategoryTreeBar* GetCategoryTreeBar() const { return m_categoryTree; }
    CPropertyBar2* GetPropertyBar() const { return m_properties; }
    CTaskPaneBar* GetTaskPaneBar() const { return m_taskPane; }
    CGeoTagMapBar* GetMapBar() const { return m_mapBar; }
    CPrivateFolderTreeBar* GetPrivateFolderBar() const { return m_privateFolders; }
    const std::vector<COrquilPaneExtBar*>& GetPlugInPaneBars() const { return m_plugInPanes; }
    const BrowserPlugIns& GetPlugIns() const { return m_plugIns; }
    int GetStatusUpdates() const { return m_statusUpdates; }

    /// Where the frame learns its plug-ins; none without a source.
    using PlugInSource = std::function<BrowserPlugIns()>;
    static void SetPlugInSource(PlugInSource source);
    /// Whether private folders may be used: the machine value "AllowPrivateFolders" and a loaded
    /// zip archive plug-in. Computed once per process; tests reset it.
    static bool ArePrivateFoldersAllowed();
    using PrivateFolderCheck = std::function<bool()>;
    static void SetPrivateFolderCheck(PrivateFolderCheck check);

    // ---- Keyboard and commands ----
    /// The frame's key filter ahead of the shortcuts: TRUE when the key was taken.
    virtual BOOL PreTranslateMessage(QKeyEvent* key);
    /// Blocks the frame's accelerators (non-zero) or lets them work again.
    void SetAcceleratorBlock(int block) { m_acceleratorBlock = block; }
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    /// Whether the frame has a handler for a context menu's command, and whether it is enabled now.
    bool UpdateCommandState(int commandId, bool& enabled) override;
    /// The kit's own key handling after the frame's: Ctrl+F10 and Shift+F10 open the menu bar.
    virtual BOOL KitPreTranslateMessage(QKeyEvent* key);
    int GetMenuBarActivations() const { return m_menuBarActivations; }

    // ---- Timers and deferred work ----
    void OnTimer(UINT_PTR id);
    /// Starts watching the clipboard for the text of a cut (timer 6).
    void WatchCutClipboard(const std::u16string& text, const DirEntryRefCountPtr& entry);
    /// Queues a changed folder for timer 8.
    void QueueChangedPath(const std::u16string& path, bool delay);
    /// Schedules a refresh of the category shortcut keys (timer 16), once for a burst.
    void ScheduleDeferredUpdate();
    /// Runs a map command once the map page has loaded (timers 17 and 18).
    void RunMapCommandWhenLoaded(UINT command);
    void ApplyCrossModeOptionChanges(DWORD flags);
    /// The timers the deferred start-up sets (none for a hosted view).
    void StartDeferredTimers();
    bool IsOptionRefreshGateOpen() const { return m_optionRefreshGateOpen; }
    const std::vector<std::u16string>& GetHandledPaths() const { return m_handledPaths; }
    int GetViewerFrameRequests() const { return m_viewerFrameRequests; }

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
    void RunCatalogFiles() { ++Calls().catalogFilesCommands; }
    /// Tells the frame's observers of an update (64: the colour scheme changed).
    void NotifyUpdate(int code);
    /// Shows the given entries (a one-entry scope) and browses them through the family's
    /// browse-and-scan manager; the end of the listing starts the scan of its job.
    void BrowseEntries(const CDirRefTable& entries);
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
    void ShowOptions(UINT page) override { RunOptionsDialog(page); }
    void NotifyOptionsUpdated(DWORD updateFlags, BOOL refresh) override;
    bool ExcludeFolders(HWND parent, int exclude, const CDirRefTable& entries, int first, int second) override;
    bool ExcludeFolder(HWND parent, int exclude, DirEntryRefCountPtr entry, int first, int second) override;
    /// Tells the frame's panes (the previews among them) which entry the selection now stands for.
    void SelectionChanged(const CDirRefTable& entries, int first, int second) override;

    bool Update(Observable* observable, void* hint) override;
    RequestObjectBase* HandleRequest(const GUID& kind, WPARAM wParam, LPARAM lParam) override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnClose() override;
    bool OnFrameCommand(WORD command) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    /// Gives a pane its window; a failure stops CreateDockingPanes.
    virtual BOOL CreatePane(CFramePaneBar* pane, UINT id, Qt::DockWidgetArea side);

public:
    /// One row of the pane table: identifier, caption string, initial size and side.
    struct PaneRow;

    // ---- Sorting, grouping, view filters and quick assignment (CBrowserSortCommands.cpp) ----
    /// Copies the file-list options' sort, grouping and view filter into the scope, which orders,
    /// groups and filters what the list holds by them.
    void ApplyListOptionsToScope();
    /// Sorts what the list holds again under the options (the user order when asked), keeping
    /// the focused and selected items.
    void ResortScope(int userSort);
    /// Fills the sort-column pop-up (the one with POPUP_ARRANGE) from the list's columns; the
    /// other pop-ups are left as they are.
    BOOL OnShowPopupMenu(QMenu* popup) override;
    /// Runs the sort-field picker over the fields' display names; OK gives the chosen tag. Tests
    /// script it; empty: the dialog runs modally.
    using SortFieldPickerRunner =
        std::function<bool(QWidget* owner, const std::vector<std::pair<int, std::u16string>>& fields, int& tag)>;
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
    std::int32_t m_rememberedGroupingField = -1;

private:
    int OnCreate();
    /// The frame's own command handlers; each group of commands adds its own.
    void RegisterFrameCommands();
    /// Help links and pane toggles, whose ids are known only at run time.
    BOOL OnFrameFallbackCmdMsg(UINT id, int code, void* extra, void* handlerInfo);
    void OnDestroy();
    void OnSize(bool minimized);
    LRESULT OnModeMessage(UINT message);
    void OnDeferredSelectionChange();
    /// The panes in creation order, with their table rows.
    std::vector<std::pair<CFramePaneBar*, const PaneRow*>> PaneTable() const;
    void AddObservers();
    void RemoveObservers();
    /// The docking layout under the section path.
    void SaveDockingState();
    void SaveBarState(const std::u16string& sectionPath);
    void LoadBarState(const std::u16string& sectionPath);
    void LoadAcceleratorState();
    bool TranslateAccelerator(QKeyEvent* key);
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

    std::unique_ptr<CViewFilter> m_viewFilter;
    std::unique_ptr<CFileListController> m_fileList;
    CrossModeNotificationFilter m_crossModeFilter;
    CGeoTagMap** m_geoTagMap;
    CDirRefTable m_scope;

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
    bool m_keyFilterInstalled = false;
    /// "AutoOpenPX": plug-in panes open as they were left; otherwise they start and are saved hidden.
    bool m_autoOpenPlugInPanes = false;
};
