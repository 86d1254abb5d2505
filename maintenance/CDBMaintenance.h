#pragma once
// The object through which the Manage frame runs a catalogue maintenance command: one per command,
// on the caller's stack. It also decides when the user is reminded to back the catalogue up and
// shows the reminder. Tests install a maker that scripts its answers to the frame.

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDataManager;
class IShellDataManager;

namespace orquil::maintenance {
class CBackupReminderDlg;
}

class CDBMaintenance {
public:
    /// The folder gets a trailing separator; the settings key is the program key's "\DBMaint".
    CDBMaintenance(std::u16string catalogPath, std::u16string programKey);
    virtual ~CDBMaintenance() = default;
    CDBMaintenance(const CDBMaintenance&) = delete;
    CDBMaintenance& operator=(const CDBMaintenance&) = delete;

    /// True when a catalogue of an earlier version is found.
    virtual bool FindOlderCatalog();
    /// Runs the conversion wizard; true when the user finished it, or closed it after a run that
    /// changed the catalogue. RestartNeeded then tells whether it changed (the program then
    /// restarts).
    virtual bool RunConversion(HWND owner);
    /// Reads the backup bookkeeping again; then IsBackupDue answers.
    virtual void Refresh();
    /// The reminder rule on the program key given at construction.
    virtual bool IsBackupDue();
    /// Shows the reminder over the owner; showReminder becomes 0 when the user stopped the
    /// reminders. True when the user chose to back up now.
    virtual bool ShowBackupReminder(HWND owner, DWORD& showReminder);
    /// Runs the backup wizard on the catalogue; false when nothing was written (failed, cancelled,
    /// no catalogue).
    virtual bool RunBackup(HWND owner, const std::u16string& programKey, IShellDataManager* dataManager);
    /// Runs the restore wizard on the catalogue: 1 when the catalogue was replaced by a backup's
    /// (the program then restarts), else 0.
    virtual int RunRestore(HWND owner);
    /// Runs the optimisation wizard; true when the user finished it, or closed it after the
    /// catalogue lost pictures whose files were gone. RestartNeeded then tells whether it did (the
    /// program then restarts).
    virtual bool RunOptimize(HWND owner);
    static bool RestartNeeded();
    /// Runs the export wizard over the browser's selection (mode 1 asset IDs, 3 folder IDs); true
    /// when the user finished it.
    virtual bool RunExportWizard(HWND owner, int mode, const std::vector<std::int64_t>& ids);
    /// Runs the import wizard; true when the user finished it, or closed it after a run that
    /// changed the catalogue. RestartNeeded then tells whether it changed (the program then
    /// restarts).
    virtual bool RunImportWizard(HWND owner);
    /// Runs the folder maintenance dialog: 1 when the catalogue changed (the program then
    /// restarts), 2 when only stored thumbnails were deleted (the views refresh), else 0.
    /// resolveEntry gives the data manager's entry of a path.
    virtual int RunFolderMaintenance(HWND owner, const std::u16string& programKey,
                                     std::function<DirEntryRefCountPtr(const std::u16string&)> resolveEntry,
                                     bool onlineRoots);

    /// Reads "ZELDBWizLastBackup" and "BackupTimeInterval" under the program key. A missing or
    /// unreadable last time is replaced by now and is not due.
    bool IsBackupDue(const std::u16string& programKey);
    /// The reminder dialog; writes now as the last reminder whatever the user did. keepReminding
    /// is false only when the user ticked the stop box and pressed OK. True: back up now.
    bool PromptBackup(HWND owner, const std::u16string& programKey, bool* keepReminding);

    /// True when the last run's result is 0.
    bool Succeeded() const { return m_result == 0; }

    const std::u16string& GetCatalogPath() const { return m_catalogPath; }
    const std::u16string& GetProgramKey() const { return m_programKey; }
    const std::u16string& GetSettingsKey() const { return m_settingsKey; }

    /// The data manager whose entries a backup marks outside the catalogue.
    void SetDataManager(CDataManager* data) { m_data = data; }
    /// Reads pictures of the catalogue again from their files (the browser's scan), for a
    /// conversion whose user asked for it; called on the wizard's worker thread.
    void SetAssetReReader(std::function<void(const std::vector<std::int64_t>& assetIds)> reReader)
    {
        m_reReader = std::move(reReader);
    }

    /// The clock the reminder reads (UTC); tests set one.
    using Clock = std::function<SYSTEMTIME()>;
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    /// Runs the reminder dialog; empty: modally. Tests script it.
    using ReminderRunner = std::function<INT_PTR(orquil::maintenance::CBackupReminderDlg&)>;
    static void SetReminderRunner(ReminderRunner runner);

    /// Makes the maintenance object for a catalogue and program key.
    using Maker = std::function<std::unique_ptr<CDBMaintenance>(const std::u16string& catalogPath,
                                                                const std::u16string& programKey)>;
    static std::unique_ptr<CDBMaintenance> Make(const std::u16string& catalogPath, const std::u16string& programKey);
    /// Replaces the maker; empty restores the default.
    static void SetMaker(Maker maker);

private:
    SYSTEMTIME Now() const;

    std::u16string m_catalogPath;
    std::u16string m_programKey;
    CDataManager* m_data = nullptr;
    std::function<void(const std::vector<std::int64_t>&)> m_reReader;
    std::u16string m_settingsKey;
    Clock m_clock;
    /// 0 success, 1 failure, 2 unknown format.
    int m_result = 0;
};
