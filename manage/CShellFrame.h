#pragma once
// The part common to the program's top-level frames: a main window with a handle and a notification
// hub, what the shell calls of every frame (idle work, stopping the browse, the catalogue relay, entry
// changes, keyboard shortcuts), and the shell's record of those calls for its tests.

#include "browser/IBrowser.h"
#include "core/Observable.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "options/COptions.h"
#include "platform/base/WinTypes.h"
#include "platform/window/CWindowBase.h"
#include "ui/bars/COrquilStatusBar.h"

#include <QMainWindow>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CDBNotificationHandlers;
class CSecondMonitorBar;
class IShellDataManager;

inline constexpr UINT WM_DIR_ENTRIES_CHANGED = 20148;
inline constexpr UINT WM_DIR_ENTRY_CHANGED = 20149;
/// Posted to a frame after a print job changed the shared proof profile or intent (no parameters):
/// the frame takes its colour-management options again.
inline constexpr DWORD WM_COLOR_OPTIONS_CHANGED = WM_USER + 9026;
/// The user data that marks a top-level window as a frame of the program.
inline constexpr std::uintptr_t kFrameWindowMarker = 0xDEADBEEF;
inline constexpr char kFrameWindowMarkerProperty[] = "orquilUserData";

/// What a frame was asked to do, for the shell's tests.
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

class CShellFrame : public QMainWindow, public CWindowBase, public IBrowser {
public:
    CShellFrame(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
                orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
                CSecondMonitorBar** secondMonitorBar);
    ~CShellFrame() override;

    /// Creates the frame's window (hidden until shown); false when it has one or creation failed.
    virtual bool LoadFrame(UINT resourceId, DWORD style);
    /// Removes the handle at once and the widget later, as a destroyed window goes.
    void DestroyFrameWindow();
    /// The frame hears the background engine's task notices (its status bar follows them) until
    /// its window goes.
    void AttachToBackgroundEngine();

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
    /// The family lets go of the frame: its slot for the family's window goes with it.
    void ForgetSecondMonitorBarSlot() { m_secondMonitorBar = nullptr; }
    /// The frame's window moved: the family's second-monitor window leaves the monitor it is now on.
    void MoveSecondMonitorAway();
    /// The folders the frame shows; one plain folder makes a one-folder scope.
    virtual const CDirRefTable* GetScopeEntries() const { return nullptr; }

    bool OnIdle();
    /// The frame's own idle work (its lists' idle steps); true while it wants more.
    virtual bool DoIdleWork() { return false; }
    /// Cancels the running browse jobs; true when one was running.
    virtual bool StopBrowsing();
    void ClearStopped() { m_stopped = false; }

    HWND GetFrameWindow() override { return GetSafeHwnd(); }
    /// What the frame's status bar reports its clicks to and takes its item tips from.
    IStatusBarOwner* GetStatusBarOwner() { return &m_statusBarOwner; }
    /// Shows the background engine's task window in front; nothing without an engine.
    void ShowBackgroundTasks() override;
    /// The frame's own option set (the application's per-frame table owns it).
    COptions* GetFrameOptions() { return m_options; }
    IShellDataManager* GetFrameDataManager() { return m_dataManager; }
    CDataManager* GetDataManager() override;
    /// Before a catalogued file is opened, edited or handed on: whether it is there, asking for an
    /// unmounted volume (askForVolume) or to drop a gone file from the catalogue. 0: go on; the
    /// other answers are those of the missing-entry handling (1 dropped, 2 missing, 3 not inserted).
    int EnsureEntryReachable(const DirEntryRefCountPtr& entry, int errorOnly, int askForVolume);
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
    // The rest of the frame services, which the shell does not reach yet: they do nothing (the
    // Manage frame answers those it can; the viewer keeps its own).
    void InvokeHistory(CHistoryRecord*) override {}
    void BrowseCategories(const Table<CCategory>&, const Table<CKeyword>&, int, const CCriteriaTable&, int,
                          const CCriteriaTable&, const CCriteriaTable&) override
    {
    }
    void BrowseCalendarDates(const Table<CCalendarDateRange>&) override {}
    void OnDirEntriesChanged(const CDirRefTable&) override {}
    void NotifyScopeChanging(UpdateType*) override {}
    int EndSearch() override { return 0; }
    void NotifyOptionsUpdated(DWORD, BOOL) override {}
    void SelectEntries(const CDirRefTable&) override {}
    bool CanUseUserSortOrder() override { return false; }
    void WatchCutClipboard(const std::u16string&) override {}
    void OnPasteCompleted(int, int) override {}
    void SortScope(int) override {}
    void ShowOptionsPage() override {}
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
    /// The background tasks' window stays above a frame that moves.
    void moveEvent(QMoveEvent* event) override;
    /// WM_CLOSE once the user allowed it.
    virtual void OnClose() = 0;
    /// A menu command; false when the frame has no handler for it. Every frame opens the Help
    /// menu's web links.
    virtual bool OnFrameCommand(WORD command);

private:
    void DetachFromBackgroundEngine();
    /// WM_SYSCOLORCHANGE goes on to the frame's windows.
    void ForwardSysColorChange();

    /// The frame's side of its status bar: a click on the pane of the background tasks opens their
    /// window; item tips draw in the frame's thumbnail options over its thumbnail cache.
    class StatusBarOwner final : public IStatusBarOwner {
    public:
        explicit StatusBarOwner(CShellFrame& frame) : m_frame(frame) {}
        /// No frame gives the icons of the status bar an action.
        void OnStatusIconClicked(POINT, const DirEntryRefCountPtr&, int) override {}
        void OnTaskPaneClicked() override { m_frame.ShowBackgroundTasks(); }
        LockedSharedRef<CThumbnailOptions> GetTipOptions() override;
        CThumbnailCache* GetTipThumbnailCache() override { return m_frame.m_cache; }
        QWidget* GetTipParent() override { return &m_frame; }
        std::int32_t GetCurrentEntryID() override { return 0; }

    private:
        CShellFrame& m_frame;
    };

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
    /// The window the background engine posts its task notices to; null when not attached.
    HWND m_engineWindow = nullptr;
    StatusBarOwner m_statusBarOwner{*this};
    bool m_stopped = false;
};
