#pragma once
// The one application object: brings the process-wide services up in a fixed order, lets the
// command line open the first frame, hands requests of other instances to it and takes every
// service down again at exit. `CrashDetected` tells the next run whether this one ended cleanly.
// It owns the window families and their option sets (its frame management base) and serves them
// as their host.

#include "app/frames/COrquilAppFrames.h"
#include "app/frames/IAppFrameHost.h"
#include "shell/services/CommandLine.h"
#include "shell/services/IShellDataManager.h"
#include "shell/services/IShellFrames.h"
#include "manage/CBrowser.h"
#include "core/LockedSharedRef.h"
#include "options/COptions.h"
#include "options/GlobalOptions.h"
#include "plugins/CComponentManager.h"

#include "platform/base/WinTypes.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CCatalogOpenAhead;
class CRegistrySettings;
class QObject;
class ComponentManagerHostAdapter;
class CIdleDriver;
class CTrayWnd;
class ITrayHost;
class PlugInManager;

// The host comes first among the bases: the frame management keeps a reference to it.
class COrquilApp final : public IAppFrameHost, public COrquilAppFrames {
public:
    /// The application profile's name: choices kept by the program's own dialogs live under
    /// "Software\ZEL Systems\<profile name>".
    static constexpr const char16_t* kProfileName = u"OrquilVantor.sip";

    COrquilApp();
    ~COrquilApp() override;
    COrquilApp(const COrquilApp&) = delete;
    COrquilApp& operator=(const COrquilApp&) = delete;

    /// The running application object; null outside its lifetime.
    static COrquilApp* Get();
    /// The per-user program key, relative to HKEY_CURRENT_USER.
    static std::u16string GetAppKeyPath();

    /// The running import as a closing frame sees it, and its stop (the frame closes after it).
    ImportTaskState QueryImportTask() override;
    void StopImportTask(HWND frame) override;

    // Set before InitInstance; tests replace what the program's own frames and data side do.
    void SetExecutablePath(std::filesystem::path path) { m_executable = std::move(path); }
    /// The frame requests of the command line; by default those of the window families.
    void SetFrames(std::unique_ptr<IShellFrames> frames);
    void SetDataManagerFactory(ShellDataManagerFactory factory)
    {
        m_dataManagerFactory = std::move(factory);
        m_ownDataManagerFactory = false;
    }
    /// Called with the colour scheme index (0-2) once it is the process-wide scheme: the visual style follows it.
    void SetColorSchemeLoader(std::function<void(int)> loader) { m_loadColorScheme = std::move(loader); }
    /// How the about box is opened over an owner; the dialogs sit above the shell, so the program sets it.
    void SetAboutBoxShower(std::function<void(HWND owner)> shower) { m_showAboutBox = std::move(shower); }
    /// How the start-up panel is run over a frame (parent, viewer flag, earlier-catalogue flag);
    /// the panel sits above the shell, so the program sets it. With it set, the first Manage frame's
    /// start-up opens the panel when "ShowStartupWizard" is on, and the frames' commands open it.
    void SetStartupWizardShower(std::function<void(HWND, int, int)> shower);
    /// Stops the catalogue request layer (the crash filter and exit use the same calls).
    void SetRequestLayerStop(std::function<void()> stop) { m_stopRequestLayer = std::move(stop); }
    /// Whether the tray window is made (off in tests that run without a window system).
    void SetCreateTrayWindow(bool create) { m_createTray = create; }

    /// Start-up; false ends the program (ExitInstance runs all the same).
    BOOL InitInstance(std::u16string_view commandLine);
    int ExitInstance();

    // The command line and forwarded requests.
    BOOL ProcessCommandLine(StartupCommandInfo& info, std::u16string_view commandLine);
    BOOL RunForwardedRequest(std::u16string_view text);
    BOOL RunOpenRequest(std::u16string_view verb, std::u16string_view argument);
    void RunQueuedRequests();
    /// False in a second instance, which has then handed its line to the first.
    BOOL CheckSingleInstance(const std::u16string& programKey, std::u16string_view commandLine);
    /// Stops the request monitor and closes the single-instance objects (shut-down).
    void StopRequestMonitor();

    // Crash flag and restart.
    static std::int32_t IsCrashDetected();
    static void SetCrashDetected(std::int32_t value);
    /// What is done to every catalogue the data manager has just made (its default exclusions);
    /// installed by the file operation dialogs.
    static void SetCatalogCreatedHandler(std::function<void(CDataManager*)> handler);
    void RequestRestart() { m_restartRequested = 1; }
    bool IsRestartRequested() const { return m_restartRequested != 0; }

    std::filesystem::path GetExecutablePath() const;

    // Services to the rest of the program.
    /// A new reference to the application's one global group, made and loaded on the first call.
    LockedSharedRef<CGlobalOptions> GetGlobalOptions();
    std::u16string GetUILanguageCode() const override;
    IShellDataManager* GetDataManager(const std::u16string& basePath, int value);
    IShellFrames* GetFrames() const { return m_frames.get(); }
    /// The first frame's option set; null while no frame exists.
    COptions* GetFirstOptions();
    /// The host adapter of the component libraries, made at start-up.
    ComponentManagerHostAdapter* GetHostAdapter() const { return m_hostAdapter.get(); }
    /// The one component manager: filled at start-up, emptied at exit; the Manage frames are its
    /// consumers.
    CComponentManager& GetComponentManager() { return m_componentManager; }
    /// Shows the about box over the owner (a prompt with the product's texts when none was set).
    void ShowAboutBox(HWND owner);
    /// The start-up panel when feature 4 is on (a prompt when no shower is set).
    void ShowStartupWizard(HWND parent, std::int32_t first, std::int32_t second);
    /// A Manage frame's start-up offers the panel: it opens over the run's first frame that asks,
    /// once a shower is set and "ShowStartupWizard" is on. True when it opened.
    bool OfferStartupPanel(CBrowser* browser, bool olderCatalog);

    // IAppFrameHost
    /// The current catalogue file, else "DBFile", without its last "." and what follows.
    std::u16string GetCatalogBasePath() override;
    IShellDataManager* GetOrCreateDataManager(const std::u16string& basePath, UINT nameStringId,
                                              DWORD maxThumbSize) override;
    IShellDataManager* GetCurrentDataManager() override { return m_dataManager.get(); }
    /// The data manager's opening connects the catalogue notifications; a request layer that
    /// already failed to start for the early opening fails that first opening as it would have.
    std::int32_t ConnectNotificationsForOpening();
    void ReleaseDataManager(IShellDataManager* keep) override;
    // The application's background engine, made at start-up: it hears of deleted and changed
    // entries, so that a preview being made of a changed file starts again and a deleted one's
    // waiting tasks go.
    void SetForwardingBlocked(bool blocked) override;
    bool HasBackgroundEngine() override;
    void CreateBackgroundEngine() override;
    void BackgroundEntriesDeleted(const CDirRefTable& entries) override;
    void BackgroundEntriesChanged(const CDirRefTable& entries) override;
    DWORD GetRunInTray() override;
    DWORD GetShowTrayIcon() override;
    DWORD GetUseExceptionFilter() override;
    std::u16string GetCatalogFileOption() override;
    void SaveGlobalOptions() override;
    void CloseTrayWindow() override;
    void AddTrayIcon() override;
    void RemoveTrayIcon() override;
    void LoadColorScheme(DWORD index) override;
    void ScanPlugIns(int kindMask) override;
    bool IsScanningPlugInsAhead() override { return m_plugInScanAhead; }
    std::vector<CommandPlugIn> GetCommandPlugIns() override;
    std::u16string GetPlugInFolder() override;
    int StartCatalogRequests(CDBNotificationHandlers* handlers) override;

    /// The process's plug-in host, through which the decoders find their plug-ins.
    PlugInManager& GetPlugInManager();
    HWND GetMainWindow() const;
    int GetColorScheme() const { return m_colorScheme; }
    bool IsInitialised() const { return m_initialised != 0; }

    /// Where new catalogues are made when the current one cannot be used:
    /// <local application data>/ZEL Systems/Catalogs/70Vantor.
    static std::u16string DefaultCatalogFolder();
    /// The program's own temporary folder (0700): crash clean-up and temporary files.
    static std::filesystem::path TemporaryFolder();

    /// True when the command line opens a Manage frame first (whose first scan is of every
    /// kind): none, or one folder to browse.
    static bool StartsOnManageFrame(std::u16string_view commandLine);
    /// The existing folder the command line browses, alone on it; empty for any other line.
    static std::u16string CommandLineFolder(std::u16string_view commandLine);

private:
    bool SwitchCatalogue(const std::u16string& path);
    bool IsCurrentCatalogue(const std::u16string& path);
    BOOL PrintFromCommandLine(const std::vector<std::u16string>& files, bool alternate);
    BOOL ShowInBrowser(const std::vector<std::u16string>& files);
    BOOL PostDeviceRequest(std::unique_ptr<DeviceRequest> request, UINT message);
    HWND OpenViewer(const StartupCommandInfo& info);
    void CleanUpAfterCrash(const std::u16string& catalogBasePath);
    /// Starts making or opening the catalogue on a thread of its own (the request layer first).
    void StartCatalogOpenAhead(const std::u16string& basePath, std::u16string_view commandLine);
    /// Starts the plug-in scan on a thread of its own when the start makes a Manage frame first,
    /// whose first scan is of every kind.
    void StartPlugInScanAhead(std::u16string_view commandLine);
    /// Starts decoding the first pictures of the command line's folder for its first screen, when
    /// the catalogue is made by this start (so that the first scan would decode every one of
    /// them), in the form the start-up options give the list.
    void StartFirstScreenDecodes(std::u16string_view commandLine, COptions& options);
    /// What every scan of the program's manager is started with.
    void PreparePlugInScan();
    /// The data manager just made takes the early opening.
    void HandOverCatalogOpenAhead();
    /// Waits for the early opening's thread: it uses the request layer, which stops after it.
    void EndCatalogOpenAhead();
    void InstallCallbackTables();
    /// Where the option groups reach the folder model and the current colour scheme.
    /// What the Manage frame's catalogue commands need of the application.
    CBrowser::CatalogServices MakeCatalogServices();
    static void InstallOptionHooks();
    static void RemoveOptionHooks();
    /// What the frames' bars wait for: the known extension rows, the customisation hook, the tasks.
    void InstallBarServices();
    /// Runs the frames' idle work whenever the event loop has nothing else to do.
    void StartIdleDriver();
    DWORD ReadGlobalValue(DWORD CGlobalOptions::*value);
    /// Deletes the global group, which saves it; references must be gone by then.
    void DeleteGlobalOptions();

    std::filesystem::path m_executable;
    std::unique_ptr<CRegistrySettings> m_settings;
    std::unique_ptr<IShellFrames> m_frames;
    /// Camera cards that come open the acquire wizard on them, by their sync rules.
    std::shared_ptr<QObject> m_cameraCards;
    ShellDataManagerFactory m_dataManagerFactory;
    // Only the program's own data manager takes an early opening of the catalogue.
    bool m_ownDataManagerFactory = true;
    std::shared_ptr<CCatalogOpenAhead> m_catalogAhead;
    std::atomic<bool> m_catalogStartRefused{false};
    // 1 once a data manager gave up on the catalogue: the run ends with it.
    int m_catalogExitCode = 0;
    // A scan begun with the program that no scan request has taken yet.
    bool m_plugInScanAhead = false;
    std::unique_ptr<IShellDataManager> m_dataManager;
    CComponentManager m_componentManager;
    std::unique_ptr<ComponentManagerHostAdapter> m_hostAdapter;
    std::unique_ptr<ITrayHost> m_trayHost;
    std::unique_ptr<CTrayWnd> m_tray;
    std::unique_ptr<CIdleDriver> m_idleDriver;
    // The group belongs to the application; its holder only lends it out.
    std::unique_ptr<CGlobalOptions> m_globalOptions;
    LockedSharedRef<CGlobalOptions> m_globalOptionsHolder;
    std::function<void(int)> m_loadColorScheme;
    std::function<void(HWND)> m_showAboutBox;
    std::function<void(HWND, int, int)> m_showStartupWizard;
    bool m_startupWizardOffered = false;
    std::function<void()> m_stopRequestLayer;
    std::u16string m_languageId = u"1033";
    int m_colorScheme = 2;
    int m_initialised = 0;
    int m_crashStepRan = 0;
    int m_restartRequested = 0;
    bool m_createTray = true;
    bool m_threadLibraryUp = false;
};
