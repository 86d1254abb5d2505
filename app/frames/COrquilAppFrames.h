#pragma once
// The application object's frame management: the table of window families and the option set
// of every frame, creating, finding, activating and closing frames, the entry-change
// broadcasts to every frame, idle time shared out to the frames, and the program-wide services
// the frames call. The application object derives from it and supplies IAppFrameHost. Runs on
// the user-interface thread; the tables have no lock of their own.

#include "app/frames/CBrowserViewerTreo.h"
#include "app/frames/CCategoryAccelUpdater.h"
#include "app/frames/StandInFrames.h"
#include "shell/services/ShellConstants.h"
#include "manage/IBrowserFrameHost.h"
#include "core/Table.h"
#include "filemodel/CDirRefTable.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QWidget;
class CDBNotificationHandlers;
class IAppFrameHost;
class IShellDataManager;

/// Category shortcuts are the accelerators whose commands lie in this range.
inline constexpr WORD kFirstCategoryCommand = 8000;
inline constexpr WORD kLastCategoryCommand = 9500;

class COrquilAppFrames : public IBrowserFrameHost {
public:
    explicit COrquilAppFrames(IAppFrameHost& host);
    virtual ~COrquilAppFrames();
    COrquilAppFrames(const COrquilAppFrames&) = delete;
    COrquilAppFrames& operator=(const COrquilAppFrames&) = delete;

    /// The one instance, for the frames; null when there is none.
    static COrquilAppFrames* Get();
    IAppFrameHost& GetAppHost() const { return m_host; }

    CBrowserViewerTreoTable& GetFamilies() { return m_families; }
    /// One option set per frame made, in the order made; the table owns them until exit.
    Table<COptions, COptions*>& GetOptionsTable() { return m_options; }
    /// The set of the first frame made: what the data side's call-backs read, from any thread;
    /// null while no frame exists.
    COptions* GetFirstFrameOptions() const { return m_firstOptions.load(std::memory_order_acquire); }
    /// Deletes every set of the table and a start-up set no frame took (each saves the groups
    /// it made that save themselves).
    void DeleteOptionSets();
    /// Start-up's set, whose groups were read before any frame: the next frame made takes it
    /// over rather than read and write the same groups again.
    void KeepStartUpOptions(std::unique_ptr<COptions> options) { m_startUpOptions = std::move(options); }
    bool HasStartUpOptions() const { return m_startUpOptions != nullptr; }
    bool ArePlugInsLoaded() const { return m_plugInsLoaded != 0; }

    // Enumeration and lookup.
    /// The browser frames of all families; unless browsersOnly, then the viewers, then the online frames.
    void GetAllFrames(std::vector<QWidget*>& frames, bool browsersOnly) const;
    /// For each family its Manage frame and then its online browser.
    std::vector<CBrowser*> GetBrowserList() const;
    std::vector<Viewer*> GetViewerList() const;
    CBrowser* FindActiveBrowser() const;
    COptions* GetActiveOptions() const;
    /// The visible, not minimised viewers and then Manage frames.
    void GetShownFrames(std::vector<QWidget*>& frames) const;
    int CountBrowserFrames() const;
    int CountVisibleFrames() const;
    COnlineFrameWnd* FindOnlineFrame() const;
    CBrowser* GetBrowserOfViewer(Viewer* viewer, bool create = false, int* created = nullptr);
    CBrowser* GetBrowserOfOnlineFrame(COnlineFrameWnd* frame, bool create = false, int* created = nullptr);
    Viewer* GetViewerOfBrowser(CBrowser* browser, bool create = false, int* created = nullptr);
    Viewer* GetViewerOfOnlineFrame(COnlineFrameWnd* frame);
    COnlineFrameWnd* GetOnlineFrameOfBrowser(CBrowser* browser, bool create = false, int* created = nullptr);
    COnlineFrameWnd* GetOnlineFrameOfViewer(Viewer* viewer, bool create = false, int* created = nullptr);
    CSharedBrowseState* FindBrowseStateOfBrowser(CBrowser* browser);
    CSharedBrowseState* FindBrowseStateOfViewer(Viewer* viewer);
    orquil::browser::ModeHandOverState* FindModeHandOverState(CBrowser* browser) override;
    void ReleaseDataManagerIfUnused(IShellDataManager* dataManager);
    /// The current catalogue file, first taken from "DBFile" when empty or when reload is set.
    void GetCatalogFilePath(std::u16string& path, bool reload);
    /// The current catalogue file as it stands; empty: the "DBFile" option.
    const std::u16string& GetCurrentCatalogFile() const { return m_catalogFilePath; }
    void SetCatalogFilePath(std::u16string path) { m_catalogFilePath = std::move(path); }

    // Creation.
    /// A new family with a Manage frame showing the entry when browse is set; null without a catalogue.
    CBrowser* NewBrowserFrame(const DirEntryRefCountPtr& entry, bool browse);
    /// A new family whose Manage frame starts listing the folder before it is shown (the entry is
    /// found through the frame's own data manager); without an entry for it nothing is browsed.
    CBrowser* NewBrowserFrameOnFolder(const std::u16string& folder);
    /// A visible viewer to reuse (unless forceNew or "ViewerStartupMode" 0), else a new family's viewer.
    Viewer* NewViewerFrame(bool forceNew);
    /// 0 all kinds, 1 the viewer kinds, 2 the remaining kinds.
    void LoadPlugIns(int kindSet);
    /// The first scan of every kind and the online features its command plug-ins decide.
    void LoadFirstPlugIns();
    /// false, after a warning, while another viewer is in edit or develop mode.
    bool CanStartEditSession(Viewer* asker);
    bool CanStartEditSession(Viewer::EditHost* asker);
    /// The viewer whose window holds asker asks for itself: its own session is no other window's.
    bool MayStartEditSession(HWND asker) override;

    // Closing. A family goes as a whole: viewer, online frame, Manage frame.
    bool QueryCloseFrame(CShellFrame* frame) override;
    void OnBrowserFrameClose(CBrowser* browser) override;
    void EnsureViewerFrame(CBrowser* browser) override;
    bool OpenNewBrowserFrame(CBrowser* browser, const DirEntryRefCountPtr& folder) override;
    int CountBrowserFrames() override;
    bool IsOptionSetAlive(const COptions* options) override;
    bool ShowOnlineFrame(CBrowser* browser) override;
    bool OpenInViewer(CBrowser* browser, const std::vector<std::u16string>& paths, int index, std::uint32_t flags,
                      bool newFamily) override;
    void RefreshCategoryAccelerators(CBrowser* browser) override;
    void OnViewerFrameClose(Viewer* viewer);
    void OnOnlineFrameClose(COnlineFrameWnd* frame);
    /// Takes the viewer out of its family; its window is left to the caller.
    void DetachViewer(Viewer* viewer);
    /// WM_CLOSE to every enabled, visible online frame, viewer and Manage frame; false as soon
    /// as a Manage frame stays open.
    bool CloseAllFrames();
    /// Closes every family still in the table, whatever its frames answer (shut-down), and
    /// deletes the frames whose windows went.
    void CloseRemainingFamilies();
    /// A frame's long operation begins or ends: handed-over requests are refused meanwhile.
    void BlockForwardedRequests(bool blocked);

    // Entry-change broadcasts: every browser, then every viewer.
    void BroadcastDirEntrySwapped(const DirEntryRefCountPtr& first, const DirEntryRefCountPtr& second);
    void BroadcastDirEntriesAdded(const DirEntryRefCountPtr& folder, const CDirRefTable& entries,
                                  std::uint32_t flags) override;
    void BroadcastDirEntriesDeleted(const CDirRefTable& entries) override;
    /// Only the first browser does the data-side step.
    void BroadcastDirEntriesReplaced(const CDirRefTable& entries);
    /// Posted (20148), each receiver with its own copy of the list.
    void BroadcastDirEntriesChanged(const CDirRefTable& entries, bool skipTasks);
    /// Posted (20149) with a one-entry list.
    void BroadcastDirEntryChanged(const DirEntryRefCountPtr& entry);

    // Idle processing.
    /// Timer messages never restart idle processing.
    static bool IsIdleMessage(UINT message);
    /// Every browser and every viewer with a window gets its idle call; true when any wants more.
    bool OnIdle(long count);

    // Window services.
    void UpdateTrayIcon();
    void BringFramesToFront();
    void HideAllFrames();
    void BroadcastSysColorChange();

    // Shortcuts.
    void SaveKeyboardShortcuts();
    /// Copies the source's category shortcuts to every frame of the kind (0 browsers, 1 viewers).
    void SyncCategoryAccelerators(IBrowser* source, int frameKind);
    /// How a Manage frame's category menu numbers its categories now; by default the frame's own
    /// menu.
    using CategoryMenuSource = std::function<CCategoryAccelUpdater::CommandMap(CBrowser*)>;
    void SetCategoryMenuSource(CategoryMenuSource source) { m_categoryMenuSource = std::move(source); }
    /// A frame's customisation sheet closed: the other frames of its kind (0 browsers, else viewers)
    /// take its category shortcuts.
    void OnCustomizeClosed(QWidget* frame, int frameKind);

    // Catalogue notifications.
    std::int32_t ConnectCatalogNotifications();
    CDBNotificationHandlers* GetCatalogNotificationHandlers() const { return CatalogHandlers(); }

    // Operations on every browser.
    void StopAllBrowsing();
    void RestartStoppedBrowsing();
    void RefreshBrowsers();
    void SuspendFolderWatches(const std::u16string& path, std::vector<IBrowser*>& browsers);
    void ResumeFolderWatches(const std::u16string& path, const std::vector<IBrowser*>& browsers);

    // Lookups.
    bool IsFirstRun();
    /// Called when a frame closes and the program keeps running.
    void SetHasRun() { m_firstRunState = 1; }
    DWORD IsExifAutoRotateEnabled();
    void GetAppDataFolder(std::u16string& folder);
    DWORD IsAcquireWizardOpen() const;
    /// Held set by a Manage frame while it handles a device request.
    void SetAcquireWizardOpen(bool open) { m_acquireWizardOpen = open ? 1 : 0; }

    // The start-up panel.
    /// How the start-up panel is opened over a frame (viewer, earlier-catalogue flags); the
    /// application sets it. Without it frames open nothing.
    void SetStartupWizardOpener(std::function<void(HWND, int, int)> opener) { m_startupWizardOpener = std::move(opener); }
    /// Called when a Manage frame has finished its creation (the application opens the start-up
    /// panel over the first one when its option is set).
    void SetBrowserCreatedHook(std::function<void(CBrowser*)> hook) { m_browserCreated = std::move(hook); }
    /// Opens the start-up panel over the frame (commands 21513 and 21514).
    void OpenStartupWizard(HWND frame, int viewer, int foundDatabase) override;

    // Data manager services.
    IShellDataManager* GetCurrentDataManager();
    void ReleaseDataManager(IShellDataManager* keep);

private:
    /// Where a new frame starts, and whether it browses there at once.
    struct StartOn {
        DirEntryRefCountPtr entry;
        bool browse = false;
    };
    /// The family and its frame; the frame starts where start says once it has its data manager.
    CBrowser* MakeBrowserFrame(const std::function<StartOn(CBrowser&)>& start);
    void FamilyClosed();
    /// The set for a new frame: start-up's while no frame has taken it, else a fresh one.
    std::unique_ptr<COptions> NewOptionSet();
    /// The new frame's set, kept in the table.
    COptions* AddOptionSet(std::unique_ptr<COptions> options);
    /// Installs the set's "ColorScheme" (0-2, any other number 2).
    void ApplyColorScheme(COptions& options);
    void EnsureBackgroundEngine(const std::u16string& basePath);
    static void MarkFrameWindow(QWidget* frame);
    CDBNotificationHandlers* CatalogHandlers() const;
    /// Gives the relay's handlers to every frame without them; on the interface thread only.
    void AttachFramesToCatalogRelay();

    IAppFrameHost& m_host;
    std::function<void(HWND, int, int)> m_startupWizardOpener;
    std::function<void(CBrowser*)> m_browserCreated;
    // Before the families: frames leave the relay when they go, so it must outlive them. Made by
    // whichever thread first opens the catalogue, so its pointer is read under its lock.
    mutable std::mutex m_catalogHandlersLock;
    std::mutex m_catalogRegisterLock;
    std::unique_ptr<CDBNotificationHandlers> m_catalogHandlers;
    std::int32_t m_catalogRegistration = 0;
    CBrowserViewerTreoTable m_families;
    // One keeper per Manage frame, from its first refresh to its close: it remembers the category
    // shortcuts while the numbering they were made with is still the menu's.
    std::map<CBrowser*, std::unique_ptr<CCategoryAccelUpdater>> m_categoryShortcutKeepers;
    CategoryMenuSource m_categoryMenuSource;
    Table<COptions, COptions*> m_options;
    std::atomic<COptions*> m_firstOptions{nullptr};
    std::unique_ptr<COptions> m_startUpOptions;
    std::u16string m_catalogFilePath;
    DWORD m_colorSchemeIndex = 0;
    std::int32_t m_plugInsLoaded = 0;
    std::int32_t m_firstRunState = 2;
    std::int32_t m_acquireWizardOpen = 0;
    // Joins posted from other threads run only while this lives (both on the interface thread).
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
