#include "maintenance/CDBMaintenance.h"

#include "maintenance/BackupReminder.h"
#include "catalog/interface/CLocalDatabase.h"
#include "maintenance/CBackupCatalogueGateway.h"
#include "maintenance/CBackupReminderDlg.h"
#include "maintenance/CBackupWizard.h"
#include "maintenance/CConversionWizard.h"
#include "maintenance/CDBFolderMaintenance.h"
#include "maintenance/CExchangeWizard.h"
#include "maintenance/COptimizeWizard.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "maintenance/CRestoreWizard.h"
#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr const char16_t* kLastBackupValue = u"ZELDBWizLastBackup";
constexpr const char16_t* kIntervalValue = u"BackupTimeInterval";

CDBMaintenance::Maker& MakerSlot()
{
    static CDBMaintenance::Maker maker;
    return maker;
}

CDBMaintenance::ReminderRunner& RunnerSlot()
{
    static CDBMaintenance::ReminderRunner runner;
    return runner;
}

void WriteLastReminder(CRegistrySettings& settings, const SYSTEMTIME& now)
{
    settings.WriteBinary(kLastBackupValue, &now, sizeof now);
}

} // namespace

CDBMaintenance::CDBMaintenance(std::u16string catalogPath, std::u16string programKey)
    : m_catalogPath(std::move(catalogPath)), m_programKey(std::move(programKey))
{
    if (!m_catalogPath.empty() && m_catalogPath.back() != u'/' && m_catalogPath.back() != u'\\')
        m_catalogPath += u'/';
    m_settingsKey = m_programKey + u"\\DBMaint";
}

SYSTEMTIME CDBMaintenance::Now() const
{
    if (m_clock)
        return m_clock();
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return now;
}

std::atomic<bool> g_restartNeeded{false};

namespace {

/// Where earlier versions kept their catalogues below the user's data folder.
std::u16string OlderCatalogDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg)
        return orquil::text::Utf8ToUtf16(xdg);
    const char* home = std::getenv("HOME");
    return home && *home ? orquil::text::Utf8ToUtf16(std::string(home) + "/.local/share") : std::u16string();
}

} // namespace

bool CDBMaintenance::FindOlderCatalog()
{
    const auto found = orquil::maintenance::FindOlderCatalogs(OlderCatalogDataFolder());
    return std::any_of(found.begin(), found.end(), [](const std::u16string& path) { return !path.empty(); });
}

bool CDBMaintenance::RunConversion(HWND owner)
{
    g_restartNeeded = false;
    m_result = 1;
    if (m_catalogPath.empty())
        return false;
    CLocalDatabase catalogue(m_catalogPath);
    const auto convert = orquil::maintenance::MakeConvertCatalogue(catalogue, m_reReader);
    const orquil::maintenance::ConversionState state = orquil::maintenance::RunConversionWizard(
        *convert, owner ? orquil::widgets::WidgetFromHandle(owner) : nullptr,
        orquil::maintenance::FindOlderCatalogs(OlderCatalogDataFolder()));
    m_result = state.result;
    g_restartNeeded = state.result == 0;
    // The catalogue changed whichever way the finished wizard was closed.
    return state.finished || state.result == 0;
}

void CDBMaintenance::Refresh() {}

bool CDBMaintenance::IsBackupDue()
{
    return IsBackupDue(m_programKey);
}

bool CDBMaintenance::IsBackupDue(const std::u16string& programKey)
{
    CRegistrySettings settings;
    settings.SetReadKey(HKEY_CURRENT_USER, programKey.c_str());
    settings.SetWriteKey(HKEY_CURRENT_USER, programKey.c_str());
    const SYSTEMTIME now = Now();
    const std::int64_t current = orquil::maintenance::CalendarTimeOf(now);

    SYSTEMTIME stored{};
    DWORD size = sizeof stored;
    if (settings.ReadBinary(kLastBackupValue, &stored, &size) != ERROR_SUCCESS || size != sizeof stored) {
        // The first reminder comes one interval after the first check.
        WriteLastReminder(settings, now);
        return false;
    }
    const std::int64_t last = orquil::maintenance::CalendarTimeOf(stored);
    const int code = settings.ReadInt(kIntervalValue, orquil::maintenance::kDefaultBackupInterval);
    return orquil::maintenance::IsBackupDueBetween(now, current, last, code);
}

bool CDBMaintenance::PromptBackup(HWND owner, const std::u16string& programKey, bool* keepReminding)
{
    CRegistrySettings settings;
    settings.SetReadKey(HKEY_CURRENT_USER, programKey.c_str());
    settings.SetWriteKey(HKEY_CURRENT_USER, programKey.c_str());
    const int code = settings.ReadInt(kIntervalValue, orquil::maintenance::kDefaultBackupInterval);

    orquil::maintenance::CBackupReminderDlg dialog(orquil::maintenance::CBackupReminderDlg::IntervalName(code),
                                                   owner ? orquil::widgets::WidgetFromHandle(owner) : nullptr);
    const INT_PTR result = RunnerSlot() ? RunnerSlot()(dialog) : dialog.DoModal();

    WriteLastReminder(settings, Now());
    if (keepReminding)
        *keepReminding = result != 1;
    return dialog.BackUpNow();
}

bool CDBMaintenance::ShowBackupReminder(HWND owner, DWORD& showReminder)
{
    bool keep = true;
    const bool backUpNow = PromptBackup(owner, m_programKey, &keep);
    showReminder = keep ? 1 : 0;
    return backUpNow;
}

namespace {

/// A backup's own folder stays out of the catalogue, so no scan takes its copies in.
void ExcludeFromCatalogue(CDataManager* data, const std::u16string& folder)
{
    const DirEntryRefCountPtr entry = data->GetDirEntryFromPath(folder, {});
    if (!entry.IsNull() && !entry->IsOutsideCatalog(1, false))
        entry->SetOutsideCatalog(true);
}

} // namespace

bool CDBMaintenance::RunBackup(HWND owner, const std::u16string& programKey, IShellDataManager*)
{
    m_result = 1;
    if (m_catalogPath.empty())
        return false;
    CLocalDatabase catalogue(m_catalogPath);
    orquil::backup::CBackupCatalogueGateway gateway(catalogue);
    orquil::backup::CBackup backup;
    backup.Setup(m_catalogPath, programKey.empty() ? m_programKey : programKey, &gateway);
    if (m_data)
        backup.SetFolderExcluder([data = m_data](const std::u16string& folder) { ExcludeFromCatalogue(data, folder); });
    backup.LoadBackupList();
    const int written =
        orquil::backup::RunBackupWizard(backup, owner ? orquil::widgets::WidgetFromHandle(owner) : nullptr);
    if (written == 1)
        m_result = 0;
    return written == 1;
}

int CDBMaintenance::RunRestore(HWND owner)
{
    m_result = 1;
    if (m_catalogPath.empty())
        return 0;
    CLocalDatabase catalogue(m_catalogPath);
    orquil::backup::CBackupCatalogueGateway backups(catalogue);
    std::vector<CBackupInfo> units;
    if (backups.GetBackupList(units) != orquil::backup::kCatalogueOk)
        units.clear();
    orquil::backup::CRestoreCatalogueGateway catalogues(catalogue);
    orquil::backup::CRestore restore;
    restore.Setup(m_catalogPath, &catalogues);
    const int restored = orquil::backup::RunRestoreWizard(restore, std::move(units),
                                                          owner ? orquil::widgets::WidgetFromHandle(owner) : nullptr);
    if (restored == 1)
        m_result = 0;
    return restored;
}

namespace {
}

bool CDBMaintenance::RunOptimize(HWND owner)
{
    g_restartNeeded = false;
    m_result = 1;
    if (m_catalogPath.empty())
        return false;
    CLocalDatabase catalogue(m_catalogPath);
    const std::unique_ptr<orquil::maintenance::IOptimizeCatalogue> jobs = orquil::maintenance::MakeOptimizeCatalogue(catalogue);
    const orquil::maintenance::OptimizeOutcome outcome =
        orquil::maintenance::RunOptimizeWizard(*jobs, owner ? orquil::widgets::WidgetFromHandle(owner) : nullptr);
    m_result = outcome.result;
    g_restartNeeded = outcome.restart;
    return outcome.finished || outcome.restart;
}

bool CDBMaintenance::RunExportWizard(HWND owner, int mode, const std::vector<std::int64_t>& ids)
{
    m_result = 1;
    if (m_catalogPath.empty())
        return false;
    CLocalDatabase catalogue(m_catalogPath);
    const auto exchange = orquil::maintenance::MakeExchangeCatalogue(catalogue, m_settingsKey);
    const orquil::maintenance::ExchangeState state = orquil::maintenance::RunExportWizard(
        *exchange, owner ? orquil::widgets::WidgetFromHandle(owner) : nullptr, mode, ids);
    m_result = state.result;
    return state.finished;
}

bool CDBMaintenance::RunImportWizard(HWND owner)
{
    g_restartNeeded = false;
    m_result = 1;
    if (m_catalogPath.empty())
        return false;
    CLocalDatabase catalogue(m_catalogPath);
    const auto exchange = orquil::maintenance::MakeExchangeCatalogue(catalogue, m_settingsKey);
    const orquil::maintenance::ExchangeState state =
        orquil::maintenance::RunImportWizard(*exchange, owner ? orquil::widgets::WidgetFromHandle(owner) : nullptr);
    m_result = state.result;
    // The views show the catalogue as it was: a changed catalogue restarts the program, however
    // the finished wizard was closed.
    g_restartNeeded = state.result == 0;
    return state.finished || state.result == 0;
}

int CDBMaintenance::RunFolderMaintenance(HWND owner, const std::u16string& programKey,
                                         std::function<DirEntryRefCountPtr(const std::u16string&)> resolveEntry,
                                         bool onlineRoots)
{
    if (m_catalogPath.empty())
        return 0;
    orquil::maintenance::CDBFolderMaintenance::Setup setup;
    setup.catalogPath = m_catalogPath;
    setup.resolveEntry = std::move(resolveEntry);
    setup.programKey = programKey;
    setup.onlineRoots = onlineRoots;
    orquil::maintenance::CDBFolderMaintenance dialog(std::move(setup),
                                                     owner ? orquil::widgets::WidgetFromHandle(owner) : nullptr);
    dialog.DoModal();
    if (dialog.CatalogChanged())
        return 1;
    return dialog.ThumbnailsDeleted() ? 2 : 0;
}

bool CDBMaintenance::RestartNeeded()
{
    return g_restartNeeded;
}

void CDBMaintenance::SetReminderRunner(ReminderRunner runner)
{
    RunnerSlot() = std::move(runner);
}

std::unique_ptr<CDBMaintenance> CDBMaintenance::Make(const std::u16string& catalogPath,
                                                     const std::u16string& programKey)
{
    if (const Maker& maker = MakerSlot())
        return maker(catalogPath, programKey);
    return std::make_unique<CDBMaintenance>(catalogPath, programKey);
}

void CDBMaintenance::SetMaker(Maker maker)
{
    MakerSlot() = std::move(maker);
}
