// The frame's deferred start-up (WM_APP+12): what must not slow the window's first appearance.
// On a user's first run it copies the settings of the newest older version present; later runs
// remind of catalogue backups. Then the start-up panel, the map page's timer, drive and media events,
// plug-in panes, the focus and the start-up timers.
#include "manage/CBrowser.h"

#include "shell/options/OptionsPageServices.h"
#include "shell/services/IShellDataManager.h"
#include "shell/services/ShellConstants.h"
#include "shell/startup/WebLinks.h"
#include "browser/geotag/GeoTagMapWindow.h"
#include "browser/CFileListController.h"
#include "maintenance/CDBMaintenance.h"
#include "manage/CFramePaneBar.h"
#include "manage/IBrowserFrameHost.h"
#include "manage/IBrowserStartupHost.h"
#include "core/RegistrySettings.h"
#include "core/Volumes.h"
#include "options/COptions.h"
#include "options/GlobalOptions.h"
#include "options/ModeOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/network/NetworkInformation.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "ui/bars/COrquilStatusBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

IBrowserStartupHost*& StartupHostSlot()
{
    static IBrowserStartupHost* host = nullptr;
    return host;
}

CBrowser::ReachabilityProbe& ReachabilitySlot()
{
    static CBrowser::ReachabilityProbe probe;
    return probe;
}

/// "Close the other windows first" and its caption, for a backup refused beside other frames.
constexpr UINT kSingleFrameString = 1508;
constexpr UINT kSingleFrameCaption = 1034;

constexpr char16_t kVersionsRoot[] = u"Software\\ZEL Systems\\Orquil Vantor\\";

/// A key the first run takes over and the older versions it is looked for in, newest first.
struct MigratedKey {
    const char16_t* name;
    std::array<const char16_t*, 3> versions;
};

constexpr MigratedKey kMigratedKeys[] = {
    {u"BatchSetMetadata", {u"60", u"50", u"40"}},
    {u"LabelPresets", {u"60", u"50", nullptr}},
    {u"CategorySets", {u"60", u"50", nullptr}},
    {u"KeywordSets", {u"60", nullptr, nullptr}},
};

/// The map page's wait after the deferred start-up, the viewer frame's: the first screen is up by then.
constexpr UINT kMapPagePeriod = 300;

/// A label longer than this is no label: it reads as missing.
constexpr DWORD kMaxLabelBytes = 64 * 1024;

/// A REG_SZ value as text; anything else (absent, another type, an odd or huge size) is empty.
std::u16string ReadLabel(HKEY key, const char16_t* name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ ||
        size % 2 != 0 || size > kMaxLabelBytes)
        return {};
    std::u16string text(size / 2, u'\0');
    if (size > 0 &&
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
        return {};
    text.resize(std::min<std::size_t>(text.size(), size / 2));
    // The stored terminator, and whatever a hand edit left after an inner one, are not the label.
    if (const std::size_t end = text.find(u'\0'); end != std::u16string::npos)
        text.resize(end);
    return text;
}

void WriteLabel(HKEY key, const char16_t* name, const std::u16string& text)
{
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

std::vector<std::u16string> SubKeyNames(HKEY key)
{
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        char16_t name[256];
        DWORD length = static_cast<DWORD>(std::size(name));
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

/// The machine-wide "ShowStartupWizard": 1 unless a four-byte number says otherwise.
DWORD ReadMachineStartupPanelSwitch()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProgramRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 1;
    DWORD type = 0;
    DWORD value = 1;
    DWORD size = sizeof value;
    const LONG result =
        RegQueryValueExW(key, u"ShowStartupWizard", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : 1;
}

bool SystemReachesInternet()
{
    // Unknown (no network module, no back end) is offline: the map then shows its local page
    // instead of waiting for a server.
    return orquil::network::SystemReachability() == orquil::network::Reachability::Online;
}

} // namespace

IBrowserStartupHost* IBrowserStartupHost::Get()
{
    return StartupHostSlot();
}

void IBrowserStartupHost::Set(IBrowserStartupHost* host)
{
    StartupHostSlot() = host;
}

void CBrowser::SetReachabilityProbe(ReachabilityProbe probe)
{
    ReachabilitySlot() = std::move(probe);
}

// ---- Settings migration ----

CBrowser::SettingsMigration CBrowser::MigrateOlderSettings()
{
    SettingsMigration migration;
    HKEY program = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, nullptr, 0, KEY_CREATE_SUB_KEY | KEY_READ, nullptr,
                        &program, nullptr) != ERROR_SUCCESS)
        return migration;
    for (const MigratedKey& migrated : kMigratedKeys) {
        for (const char16_t* version : migrated.versions) {
            if (!version)
                break;
            const std::u16string path = std::u16string(kVersionsRoot) + version + u"\\" + migrated.name;
            HKEY old = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &old) != ERROR_SUCCESS)
                continue;
            // A copy that fails part-way keeps what it copied; the later candidates are not looked at.
            RegCopyKeyTree(old, program, migrated.name);
            RegCloseKey(old);
            migration.copiedFrom.push_back(path);
            if (std::u16string_view(migrated.name) == u"LabelPresets") {
                migration.labelPresetsCopied = true;
                migration.labelPresetsFromVersion50 = std::u16string_view(version) == u"50";
            }
            break;
        }
    }
    if (migration.labelPresetsFromVersion50) {
        HKEY presets = nullptr;
        if (RegOpenKeyExW(program, u"LabelPresets", 0, KEY_ALL_ACCESS, &presets) == ERROR_SUCCESS) {
            RotateVersion50Labels(presets);
            RegCloseKey(presets);
        }
    }
    RegCloseKey(program);
    return migration;
}

void CBrowser::RotateVersion50Labels(HKEY labelPresets)
{
    for (const std::u16string& name : SubKeyNames(labelPresets)) {
        HKEY preset = nullptr;
        if (RegOpenKeyExW(labelPresets, name.c_str(), 0, KEY_ALL_ACCESS, &preset) != ERROR_SUCCESS)
            continue;
        const std::u16string label2 = ReadLabel(preset, u"Label2");
        const std::u16string label3 = ReadLabel(preset, u"Label3");
        const std::u16string label4 = ReadLabel(preset, u"Label4");
        WriteLabel(preset, u"Label2", label4);
        WriteLabel(preset, u"Label3", label2);
        WriteLabel(preset, u"Label4", label3);
        RegCloseKey(preset);
    }
}

// ---- Drive and media events ----

std::vector<CBrowser::ShellChangeRecord> CBrowser::DiffVolumes(const std::vector<VolumeInfo>& before,
                                                              const std::vector<VolumeInfo>& after)
{
    const auto holds = [](const std::vector<VolumeInfo>& volumes, const std::u16string& root) {
        return std::any_of(volumes.begin(), volumes.end(), [&](const VolumeInfo& v) { return v.root == root; });
    };
    std::vector<ShellChangeRecord> events;
    for (const VolumeInfo& volume : before)
        if (!holds(after, volume.root))
            events.push_back(
                {volume.root, volume.removable || volume.optical ? kMediaRemoved : kDriveRemoved});
    for (const VolumeInfo& volume : after)
        if (!holds(before, volume.root))
            events.push_back(
                {volume.root, volume.removable || volume.optical ? kMediaInserted : kDriveAdded});
    return events;
}

void CBrowser::RegisterDriveNotifications()
{
    const HWND window = GetSafeHwnd();
    if (m_driveSubscription != 0 || !window)
        return;
    m_driveProvider = GetVolumeProvider();
    if (!m_driveProvider)
        return;
    // The provider calls on a thread of its own: the last list it saw lives with the handler, and
    // the frame hears of each change by a posted message, which fails cleanly once it is gone.
    struct Known {
        std::mutex lock;
        std::vector<VolumeInfo> volumes;
    };
    auto known = std::make_shared<Known>();
    known->volumes = m_driveProvider->GetVolumes();
    VolumeProvider* provider = m_driveProvider.get();
    m_driveSubscription = m_driveProvider->Subscribe([known, provider, window] {
        std::vector<VolumeInfo> now = provider->GetVolumes();
        std::vector<ShellChangeRecord> events;
        {
            std::lock_guard lock(known->lock);
            events = DiffVolumes(known->volumes, now);
            known->volumes = std::move(now);
        }
        for (ShellChangeRecord& event : events)
            orquil::window::PostOwnedMessage(window, WM_SHELL_CHANGE, 0,
                                             std::make_unique<ShellChangeRecord>(std::move(event)));
    });
}

void CBrowser::UnregisterDriveNotifications()
{
    // Unsubscribe waits for a call still running, so the provider outlives every call.
    if (m_driveProvider && m_driveSubscription != 0)
        m_driveProvider->Unsubscribe(m_driveSubscription);
    m_driveSubscription = 0;
    m_driveProvider.reset();
}

// ---- The start-up steps ----

void CBrowser::RunFirstRunMigration()
{
    IShellDataManager* data = GetFrameDataManager();
    const std::unique_ptr<CDBMaintenance> maintenance =
        CDBMaintenance::Make(data ? data->GetCatalogPath() : std::u16string(), kProgramRegistryKey);
    m_startupReport.olderCatalog = maintenance && maintenance->FindOlderCatalog();

    if (IBrowserStartupHost* host = IBrowserStartupHost::Get())
        host->DisableSupersededPlugIns({{u"ID_CRW.qxm", u"ID_DCRAW.qxm"}});

    m_startupReport.migration = MigrateOlderSettings();
    if (m_startupReport.migration.labelPresetsCopied && m_categoryTree && m_categoryTree->GetSafeHwnd() &&
        PostMessageW(m_categoryTree->GetSafeHwnd(), WM_RELOAD_LABEL_PRESETS, 0, 0))
        ++m_startupReport.labelReloadsPosted;

    const DWORD showPanel = ReadMachineStartupPanelSwitch();
    LockedSharedRef<CGlobalOptions> global = orquil::options::GetOptionsGlobalOptions();
    auto guard = global.GetGuard();
    if (CGlobalOptions* values = guard.Lock())
        values->ShowStartupWizard = showPanel;
}

void CBrowser::RunBackupReminder()
{
    COptions* options = GetFrameOptions();
    if (!options)
        return;
    DWORD showReminder = 1;
    {
        auto group = options->GetDisplayOptions();
        auto guard = group.GetGuard();
        if (const CDisplayOptions* values = guard.Lock())
            showReminder = values->ShowBackupReminder;
    }
    if (!showReminder)
        return;
    IShellDataManager* data = GetFrameDataManager();
    const std::unique_ptr<CDBMaintenance> maintenance =
        CDBMaintenance::Make(data ? data->GetCatalogPath() : std::u16string(), kProgramRegistryKey);
    if (!maintenance)
        return;
    maintenance->Refresh();
    if (!maintenance->IsBackupDue())
        return;
    DWORD chosen = showReminder;
    if (maintenance->ShowBackupReminder(GetSafeHwnd(), chosen)) {
        IBrowserStartupHost* host = IBrowserStartupHost::Get();
        // A backup needs the catalogue to itself: with other frames open only the backup is
        // skipped, and the frame still starts up.
        if (host && host->CountVisibleFrames() >= 2) {
            const std::u16string text = orquil::lang::LoadString(kSingleFrameString);
            const std::u16string caption = orquil::lang::LoadString(kSingleFrameCaption);
            MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
        } else {
            if (host)
                host->SetBackupRunning(true);
            const bool stopped = StopBrowsing();
            maintenance->SetDataManager(GetDataManager());
            maintenance->RunBackup(GetSafeHwnd(), kProgramRegistryKey, data);
            if (stopped)
                ScanScope();
            if (host)
                host->SetBackupRunning(false);
            m_startupReport.backupRan = true;
        }
    }
    auto group = options->GetDisplayOptions();
    auto guard = group.GetGuard();
    if (CDisplayOptions* values = guard.Lock())
        values->ShowBackupReminder = chosen;
}

void CBrowser::StartMapPage()
{
    if (!m_mapBar || !m_mapBar->isVisible())
        return;
    // The question of the network maps Qt Network with its back end: not before the first screen
    // is up, as the viewer frame waits; once it has been, a pane shown asks at once.
    if (m_mapMayAsk)
        OpenMapPage();
    else
        SetTimer(GetSafeHwnd(), kMapPageTimer, kMapPagePeriod);
}

void CBrowser::OpenMapPage()
{
    m_mapMayAsk = true;
    if (!m_mapBar)
        return;
    const ReachabilityProbe& probe = ReachabilitySlot();
    if (probe ? probe() : SystemReachesInternet()) {
        // The map page is the program's own, beside it; its tile and geocoding servers are settings.
        const GeoTagMapSettings settings =
            GeoTagMapSettings::Read(std::u16string(kProgramRegistryKey) + u"\\Map");
        m_mapBar->Navigate(GeoTagMapWindow::MapPageAddress(settings).toString().toStdU16String());
        return;
    }
    const QString page =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("GeoTag/connect-to-internet.html"));
    m_mapBar->Navigate(QUrl::fromLocalFile(page).toString().toStdU16String());
}

LRESULT CBrowser::OnDeferredStartup()
{
    m_startupReport.ran = true;
    BuildPopupMenuImages();
    if (m_statusBar && isMaximized()) {
        m_statusBar->setSizeGripEnabled(false);
        m_statusBar->update();
    }
    bool takeFocus = true;
    if (!m_online) {
        IBrowserStartupHost* host = IBrowserStartupHost::Get();
        m_startupReport.firstRun = host && host->IsFirstRun();
        if (m_startupReport.firstRun)
            RunFirstRunMigration();
        else
            RunBackupReminder();
        if (host && host->OpenStartupPanel(this, m_startupReport.olderCatalog)) {
            m_startupReport.startupPanelOpened = true;
            takeFocus = false;
        }
        StartMapPage();
    }
    RegisterDriveNotifications();
    if (takeFocus && m_fileList && m_fileList->GetListWidget())
        m_fileList->GetListWidget()->setFocus();
    StartDeferredTimers();
    if (IBrowserFrameHost* frames = IBrowserFrameHost::Get())
        frames->RefreshCategoryAccelerators(this);
    return 0;
}
