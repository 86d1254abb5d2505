#pragma once
// The restore wizard: a welcome page, the choice of a backup (listed in the catalogue or picked as
// a backup information file), the run with its steps on a worker thread, and a last page that
// offers the log of what could not be restored.

#include "maintenance/CRestore.h"
#include "maintenance/WorkerProgressPage.h"
#include "ui/CPropertySheet.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class QProgressBar;

namespace orquil::backup {

inline constexpr int IDD_RESTORE_WELCOME = 6186;
inline constexpr int IDD_RESTORE_OPTIONS = 6187;
inline constexpr int IDD_RESTORE_PROGRESS = 6188;
inline constexpr int IDD_RESTORE_FINISH = 6189;
inline constexpr int IDC_RESTORE_FROM_LIST = 6366;
inline constexpr int IDC_RESTORE_FROM_FILE = 6365;
inline constexpr int IDC_RESTORE_SETS = 6345;
inline constexpr int IDC_RESTORE_UNITS = 6360;
inline constexpr int IDC_RESTORE_BROWSE = 6347;
inline constexpr int IDC_RESTORE_LOCATION = 11029;
inline constexpr int IDC_RESTORE_BAR = 6351;
inline constexpr int IDC_RESTORE_LOG_LINK = 11012;
inline constexpr int IDC_RESTORE_FINISH_TITLE = 11034;

/// What the wizard asks of the desktop; tests script it.
struct RestoreWizardServices {
    /// Lets the user pick a backup information file; false when cancelled.
    std::function<bool(QWidget* owner, std::u16string& file)> browseFile;
    /// Opens the restore log.
    std::function<void(const std::u16string& path)> openLog;
};

class CRestoreProgressPage;

class CRestoreWizard : public orquil::ui::CPropertySheet {
public:
    CRestoreWizard(CRestore& restore, std::vector<CBackupInfo> backups, RestoreWizardServices services, QWidget* owner);
    CRestore& Restore() { return m_restore; }
    const std::vector<CBackupInfo>& Backups() const { return m_backups; }
    RestoreWizardServices& Services() { return m_services; }
    CRestoreProgressPage* ProgressPage() const { return m_progress; }

private:
    CRestore& m_restore;
    std::vector<CBackupInfo> m_backups;
    RestoreWizardServices m_services;
    CRestoreProgressPage* m_progress = nullptr;
};

class CRestoreProgressPage : public CWorkerProgressPage, public IRestoreProgress {
public:
    explicit CRestoreProgressPage(CRestore& restore);
    ~CRestoreProgressPage() override;
    bool OnSetActive() override;
    void OnReset() override;
    void OnHelp() override;
    bool Restored() const { return m_restored; }

    void SetRange(int low, int high) override;
    bool SetPos(int position) override;
    void SetStep(int row, StepState state) override;
    void DisableClose() override;
    void ShowMessage(int textId) override;
    /// The drive-mapping dialog, on the user-interface thread, without duplicates.
    bool MapDrives(const std::vector<CDBFolderRootRec>& roots, const std::vector<CDBFolderRootRec>& drives,
                   std::map<std::u16string, std::int64_t>& map) override;

private:
    void Start() override;
    void Ran(bool ok) override { m_restored = ok; }

    CRestore& m_restore;
    QProgressBar* m_bar = nullptr;
    std::atomic<bool> m_closeDisabled{false};
    bool m_restored = false;
};

/// The newest unit of every listed unit's set first, normalised (for the option page).
std::vector<CBackupInfo> PrepareRestoreList(std::vector<CBackupInfo> units);
/// Runs the wizard modally (or through the test runner); 1 when the catalogue was restored.
int RunRestoreWizard(CRestore& restore, std::vector<CBackupInfo> backups, QWidget* owner,
                     RestoreWizardServices services = {});
using RestoreWizardRunner = std::function<int(CRestoreWizard&)>;
void SetRestoreWizardRunner(RestoreWizardRunner runner);

} // namespace orquil::backup
