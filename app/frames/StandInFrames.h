#pragma once
// Stand-ins for what the shell uses of subsystems not built yet: the Manage, viewer and online
// frames, the geotag map and the second-monitor bar. The frames work on their family's real
// browse-and-scan manager and thumbnail cache. Each does only what the shell calls of it, and
// records it, until its own subsystem replaces it.

#include "app/services/CommandLine.h"
#include "app/services/CrossModeNotificationFilter.h"
#include "browser/IBrowser.h"
#include "core/Observable.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "options/COptions.h"
#include "platform/base/WinTypes.h"
#include "platform/window/CWindowBase.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CBrowserViewerTreo;
class CDBNotificationHandlers;
class CFileListController;
class CViewFilter;
class IShellDataManager;
namespace orquil::options {
class COptionsDlg;
}

inline constexpr UINT WM_DIR_ENTRIES_CHANGED = 20148;
inline constexpr UINT WM_DIR_ENTRY_CHANGED = 20149;
/// The user data that marks a top-level window as a frame of the program.
inline constexpr std::uintptr_t kFrameWindowMarker = 0xDEADBEEF;
inline constexpr char kFrameWindowMarkerProperty[] = "orquilUserData";

/// The geotag map window of a family, made by its Manage frame on first use.
class CGeoTagMap {
public:
    static int LiveCount();
    CGeoTagMap();
    ~CGeoTagMap();
};

/// The bar on a second monitor, shared by the frames of a family.
class CSecondMonitorBar {
public:
    static int LiveCount();
    CSecondMonitorBar();
    ~CSecondMonitorBar();
    void DropObserverAndPreview() { m_dropped = true; }
    bool HasDropped() const { return m_dropped; }

private:
    bool m_dropped = false;
};

/// What a stand-in frame was asked to do, for the shell's tests.
struct FrameCalls {
    int idle = 0;
    int swapped = 0;
    int added = 0;
    int deleted = 0;
    int replaced = 0;
    int replacedDataSteps = 0;
    int entriesChangedMessages = 0;
    int entryChangedMessages = 0;
    int changedEntries = 0;
    int restarts = 0;
    int browseFolders = 0;
    int sysColorChanges = 0;
    int closeMessages = 0;
    int shortcutSaves = 0;
    int releases = 0;
    int browsesFinished = 0;
    // The start-up panel's requests.
    int convertDatabaseCommands = 0;
    int catalogFilesCommands = 0;
    int schemeUpdates = 0;
};

/// Manage-window commands the start-up panel runs, and the frames' commands that open it.
inline constexpr WORD DATABASE_CONVERTDATABASE = 2059;
inline constexpr WORD DATABASE_CATALOGFILES = 2053;
inline constexpr WORD ID_BROWSER_STARTUP_WIZARD = 21513;
inline constexpr WORD ID_VIEWER_STARTUP_WIZARD = 21514;
/// The Manage frame's command that opens the options dialog.
inline constexpr WORD ID_BROWSER_OPTIONS = 2050;
/// The update code a Manage window gets after the colour scheme changed.
inline constexpr int kSchemeChangedUpdate = 64;

/// The box of the list thumbnails the Manage frame's scans make.
inline constexpr SIZE kListThumbnailBox{130, 97};

/// The part common to the stand-in frames: a top-level widget with a handle and a
/// notification hub.
class CShellFrame : public QWidget, public CWindowBase, public IBrowser {
public:
    CShellFrame(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
                orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
                CSecondMonitorBar** secondMonitorBar);
    ~CShellFrame() override;

    /// Creates the frame's window (hidden until shown).
    bool LoadFrame(UINT resourceId, DWORD style);
    /// Removes the handle at once and the widget later, as a destroyed window goes.
    void DestroyFrameWindow();

    /// The frame is its own hub (the interface's observable).
    Observable& GetNotificationHub() { return *this; }
    FrameCalls& Calls() { return m_calls; }
    void SetIdleResult(bool more) { m_idleResult = more; }
    /// The user's answer when the frame is asked to close (false: it stays open).
    void SetAllowClose(bool allow) { m_allowClose = allow; }
    bool IsStopped() const { return m_stopped; }
    void SetScopeKind(int kind) { m_scopeKind = kind; }
    int GetScopeKind() const { return m_scopeKind; }
    CSecondMonitorBar** GetSecondMonitorBarSlot() const { return m_secondMonitorBar; }
    /// The folders the frame shows; one plain folder makes a one-folder scope.
    virtual const CDirRefTable* GetScopeEntries() const { return nullptr; }

    bool OnIdle();
    /// The frame's own idle work (its lists' idle steps); true while it wants more.
    virtual bool DoIdleWork() { return false; }
    /// Stops browsing when the family's manager has a running job.
    void StopBrowsing();
    void ClearStopped() { m_stopped = false; }

    HWND GetFrameWindow() override { return GetSafeHwnd(); }
    /// The frame's own option set (the application's per-frame table owns it).
    COptions* GetFrameOptions() { return m_options; }
    IShellDataManager* GetFrameDataManager() { return m_dataManager; }
    CDataManager* GetDataManager() override;
    COptions* GetOptions() override { return m_options; }
    bool GetSingleScopeFolder(DirEntryRefCountPtr& folder) override;
    CDBNotificationHandlers* GetNotificationHandlers() override { return m_handlers; }
    orquil::browse::CBrowseAndScanManager* GetBrowseAndScanManager() override { return m_browseManager; }
    CThumbnailCache* GetThumbnailCache() override { return m_cache; }
    void BrowseFolders(const CDirRefTable& folders, int first, int second) override;
    void OnDirEntrySwapped(DirEntryRefCountPtr first, DirEntryRefCountPtr second) override;
    void OnDirEntriesAdded(DirEntryRefCountPtr folder, const CDirRefTable& entries, std::uint32_t flags) override;
    void OnDirEntriesDeleted(const CDirRefTable& entries) override;
    void OnDirEntriesReplaced(const CDirRefTable& entries, std::int32_t* flag) override;
    void Refresh() override;
    bool StopWatchingFolder(const std::u16string& path) override;
    void StartWatchingFolder(const std::u16string& path) override;
    void SetNotificationHandlers(CDBNotificationHandlers* handlers) override;
    // The rest of the frame services, which the shell does not reach yet: they do nothing.
    void InvokeHistory(CHistoryRecord*) override {}
    void BrowseCategories(const Table<CCategory>&, const Table<CKeyword>&, int, const CCriteriaTable&, int,
                          const CCriteriaTable&, const CCriteriaTable&) override
    {
    }
    void BrowseCalendarDates(const Table<CCalendarDateRange>&) override {}
    void OnDirEntriesUpdated(const CDirRefTable&) override {}
    void OnDirEntriesChanged(const CDirRefTable&) override {}
    void NotifyScopeChanging(UpdateType*) override {}
    int EndSearch() override { return 0; }
    void NotifyUpdate39() override {}
    void NotifyCategoryTreeReload() override {}
    void NotifyOptionsUpdated(DWORD, BOOL) override {}
    void SelectEntries(const CDirRefTable&) override {}
    void ComputeSelectionProperties(const CDirRefTable&, int, int) override {}
    CSelectionProperties* GetSelectionProperties(int) override { return nullptr; }
    bool CanUseUserSortOrder() override { return false; }
    void WatchCutClipboard(const std::u16string&) override {}
    void OnPasteCompleted(int, int) override {}
    void UpdateThumbnailLayout() override {}
    void SortScope(int) override {}
    void GetEntries(int, CDirRefTable&, int) override {}
    void GetSelectedCount(int, int& count, int) override { count = 0; }
    DirEntryRefCountPtr GetFocusedEntry(DirEntryRefCountPtr& entry, int) override
    {
        entry = DirEntryRefCountPtr();
        return entry;
    }
    void IsCalendarScope(int& calendar) override { calendar = 0; }
    void ShowOptionsPage() override {}
    void RescanEntries(CDirRefTable, int) override {}
    void ScanScope() override {}
    void OpenViewer(CDirRefTable, int, int, int, int, int, int) override {}
    void ResetScopeView() override {}
    int PostOptimizeCommand() override { return 0; }
    int OnComparatorClosed() override { return 1; }
    CCmdExtInfoList* GetCmdExtInfoList() override { return nullptr; }
    CBrowserViewerTreo* GetWindowFamily() override { return nullptr; }
    STable<PhotoEditor>* GetPhotoEditors() override { return nullptr; }
    CMetadataNodeCache* GetMetadataNodeCache() override { return nullptr; }
    /// Leaves the catalogue relay (if it is in it); the most-derived frame calls it first thing in its
    /// destructor, so no delivery meets a frame being torn down.
    void LeaveCatalogRelay();
    std::vector<ACCEL> GetAccelerators() override { return m_accelerators; }
    void SetAccelerators(const ACCEL* entries, int count) override;
    void SaveKeyboardShortcuts() override { ++m_calls.shortcutSaves; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// The window system's close request (the title bar's close button) is the frame's WM_CLOSE:
    /// the frame's own close decides, and takes the window down when it goes.
    void closeEvent(QCloseEvent* event) override;
    /// WM_CLOSE once the user allowed it.
    virtual void OnClose() = 0;
    /// A menu command; false when the frame has no handler for it. Both frames open the Help
    /// menu's web links.
    virtual bool OnFrameCommand(WORD command);

private:
    CDBNotificationHandlers* m_handlers;
    COptions* m_options;
    IShellDataManager* m_dataManager;
    orquil::browse::CBrowseAndScanManager* m_browseManager;
    CThumbnailCache* m_cache;
    CSecondMonitorBar** m_secondMonitorBar;
    FrameCalls m_calls;
    std::vector<ACCEL> m_accelerators;
    std::set<std::u16string> m_watchedFolders;
    int m_scopeKind = 0;
    bool m_idleResult = false;
    bool m_allowClose = true;
    bool m_stopped = false;
};

/// The Manage frame.
class CBrowser : public CShellFrame {
public:
    CBrowser(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
             orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
             CGeoTagMap** geoTagMap, CSecondMonitorBar** secondMonitorBar);
    ~CBrowser() override;

    CrossModeNotificationFilter& GetCrossModeFilter() { return m_crossModeFilter; }
    bool IsOnlineBrowser() const { return m_online; }
    void SetOnlineBrowser(bool online) { m_online = online; }
    CGeoTagMap** GetGeoTagMapSlot() const { return m_geoTagMap; }
    /// Cancels the family's jobs, then lets go of the browser's own data.
    void ReleaseData();
    /// Makes the file list and its panes once the window exists; false fails the frame.
    bool FinishCreation();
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
    bool DoIdleWork() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnClose() override;
    bool OnFrameCommand(WORD command) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Places the file list's bars and list in the frame (there is no wrapper window yet).
    void LayoutFileList();

    std::unique_ptr<CViewFilter> m_viewFilter;
    std::unique_ptr<CFileListController> m_fileList;
    CrossModeNotificationFilter m_crossModeFilter;
    CGeoTagMap** m_geoTagMap;
    CDirRefTable m_scope;
    bool m_online = false;
    bool m_catalogFilesAllowed = true;
};

/// The viewer frame.
class Viewer : public CShellFrame {
public:
    /// What the viewer's edit session asks the application through.
    class EditHost {
    public:
        explicit EditHost(Viewer* viewer) : m_viewer(viewer) {}
        Viewer* GetViewer() const { return m_viewer; }

    private:
        Viewer* m_viewer;
    };

    Viewer(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
           orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
           CSecondMonitorBar** secondMonitorBar);
    ~Viewer() override;

    std::int32_t m_inEditMode = 0;
    std::int32_t m_inDevelopMode = 0;
    EditHost* GetEditHost() { return &m_editHost; }
    void ReleaseFrameResources() { ++Calls().releases; }
    /// The paths of the last WM_USER+10 it took.
    const std::vector<std::u16string>& GetOpenedPaths() const { return m_openedPaths; }

    /// WM_USER+10: takes a request with paths (answers 1) and shows itself.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnClose() override;
    bool OnFrameCommand(WORD command) override;

private:
    EditHost m_editHost{this};
    std::vector<std::u16string> m_openedPaths;
};

/// The online frame, with the Manage-type browser it embeds.
class COnlineFrameWnd : public QWidget, public CWindowBase {
public:
    /// Builds the online browser on the family's second browse manager.
    COnlineFrameWnd(CBrowserViewerTreo* family, CDBNotificationHandlers* handlers, COptions* options);
    ~COnlineFrameWnd() override;

    bool LoadFrame();
    void DestroyFrameWindow();
    CBrowser* GetOnlineBrowser() const { return m_browser; }
    COptions* GetOptions() const { return m_options; }
    /// 0 when the online frame is ready for use.
    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    void RefreshBrowser() { ++m_refreshes; }
    int GetRefreshCount() const { return m_refreshes; }
    /// The transfer manager's answer on closing: false while the user keeps running transfers.
    bool QueryCloseTransfers() const { return m_allowClose; }
    void SetAllowClose(bool allow) { m_allowClose = allow; }
    int GetSysColorChanges() const { return m_sysColorChanges; }
    int GetCloseMessages() const { return m_closeMessages; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// The window system's close request is the frame's WM_CLOSE.
    void closeEvent(QCloseEvent* event) override;

private:
    COptions* m_options;
    CBrowser* m_browser;
    int m_state = 0;
    int m_refreshes = 0;
    int m_sysColorChanges = 0;
    int m_closeMessages = 0;
    bool m_allowClose = true;
};
