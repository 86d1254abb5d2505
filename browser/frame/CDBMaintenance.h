#pragma once
// The catalogue maintenance the Manage frame's start-up asks: whether a catalogue of an earlier
// version is there, whether a backup is due, the reminder and the backup itself. Until the
// maintenance tools come this answers "no older catalogue" and "no backup due"; tests install a
// maker that scripts the answers.

#include "platform/base/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

class IShellDataManager;

class CDBMaintenance {
public:
    CDBMaintenance(std::u16string catalogPath, std::u16string programKey);
    virtual ~CDBMaintenance() = default;
    CDBMaintenance(const CDBMaintenance&) = delete;
    CDBMaintenance& operator=(const CDBMaintenance&) = delete;

    /// True when a catalogue of an earlier version is found.
    virtual bool FindOlderCatalog();
    /// Reads the backup bookkeeping again; then IsBackupDue answers.
    virtual void Refresh();
    virtual bool IsBackupDue();
    /// Shows the reminder over the owner; showReminder may change. True when the user chose to
    /// back up now.
    virtual bool ShowBackupReminder(HWND owner, DWORD& showReminder);
    /// Runs the backup; false when it failed or was cancelled.
    virtual bool RunBackup(HWND owner, const std::u16string& programKey, IShellDataManager* dataManager);

    const std::u16string& GetCatalogPath() const { return m_catalogPath; }
    const std::u16string& GetProgramKey() const { return m_programKey; }

    /// Makes the maintenance object for a catalogue and program key.
    using Maker = std::function<std::unique_ptr<CDBMaintenance>(const std::u16string& catalogPath,
                                                                const std::u16string& programKey)>;
    static std::unique_ptr<CDBMaintenance> Make(const std::u16string& catalogPath, const std::u16string& programKey);
    /// Replaces the maker; empty restores the default.
    static void SetMaker(Maker maker);

private:
    std::u16string m_catalogPath;
    std::u16string m_programKey;
};
