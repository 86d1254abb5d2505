#pragma once
// The backup wizard: a new backup set or an update of one, what goes into a new set and where, a
// summary with the estimated size, the run with its progress and a last page naming the set.
// The run goes on a worker thread; the progress page shows what it posts, asks its questions on
// the user-interface thread, and closing the wizard waits for the worker.

#include "maintenance/CBackup.h"
#include "maintenance/WorkerProgressPage.h"
#include "ui/CPropertySheet.h"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;

namespace orquil::backup {

inline constexpr int IDD_BACKUP_WELCOME = 6015;
inline constexpr int IDD_BACKUP_UPDATE = 6303;
inline constexpr int IDD_BACKUP_TYPE = 6177;
inline constexpr int IDD_BACKUP_LOCATION = 6179;
inline constexpr int IDD_BACKUP_SUMMARY = 6182;
inline constexpr int IDD_BACKUP_PROGRESS = 6183;
inline constexpr int IDD_BACKUP_FINISH = 6184;

// Controls of the pages.
inline constexpr int IDC_BACKUP_NEW = 6115;
inline constexpr int IDC_BACKUP_UPDATE = 6116;
inline constexpr int IDC_BACKUP_SETS = 6156;
inline constexpr int IDC_BACKUP_FILES = 6119;
inline constexpr int IDC_BACKUP_THUMBS_NONE = 6130;
inline constexpr int IDC_BACKUP_THUMBS_OFFLINE = 6131;
inline constexpr int IDC_BACKUP_THUMBS_ALL = 6132;
inline constexpr int IDC_BACKUP_IMAGES = 6337;
inline constexpr int IDC_BACKUP_MEDIA = 6338;
inline constexpr int IDC_BACKUP_ARCHIVES = 6340;
inline constexpr int IDC_BACKUP_SCOPE_LOCAL = 6134;
inline constexpr int IDC_BACKUP_SCOPE_NETWORK = 6135;
inline constexpr int IDC_BACKUP_SCOPE_FOLDER = 6136;
inline constexpr int IDC_BACKUP_FOLDER = 6170;
inline constexpr int IDC_BACKUP_FOLDER_BROWSE = 6171;
inline constexpr int IDC_BACKUP_LOCATIONS = 11007;
inline constexpr int IDC_BACKUP_LOCATION_BROWSE = 6143;
inline constexpr int IDC_BACKUP_NAME = 6175;
inline constexpr int IDC_BACKUP_ESTIMATE = 6158;
inline constexpr int IDC_BACKUP_BAR = 6335;
inline constexpr int IDC_BACKUP_STATUS = 6332;
inline constexpr int IDC_BACKUP_FINISH_NAME = 11010;

/// What the wizard asks of the desktop; tests script it.
struct BackupWizardServices {
    /// Lets the user pick a folder starting at start; false when cancelled.
    std::function<bool(QWidget* owner, const std::u16string& title, const std::u16string& start,
                       std::u16string& folder)>
        browseFolder;
};

class CBackupProgressPage;

class CBackupWizard : public orquil::ui::CPropertySheet {
public:
    CBackupWizard(CBackup& backup, BackupWizardServices services, QWidget* owner);
    CBackup& Backup() { return m_backup; }
    BackupWizardServices& Services() { return m_services; }
    CBackupProgressPage* ProgressPage() const { return m_progress; }

private:
    CBackup& m_backup;
    BackupWizardServices m_services;
    CBackupProgressPage* m_progress = nullptr;
};

/// The progress page: runs the backup on a worker thread.
class CBackupProgressPage : public CWorkerProgressPage, public IBackupProgress {
public:
    explicit CBackupProgressPage(CBackup& backup);
    ~CBackupProgressPage() override;

    bool OnSetActive() override;
    /// Cancel: asks the run to stop and waits for its worker, answering its questions meanwhile.
    void OnReset() override;
    void OnHelp() override;

    int Position() const { return m_position; }

    // IBackupProgress, called on the worker thread.
    bool SetPos(int position) override;
    void SetStatusText(const std::u16string& text) override;
    void HideThirdStep() override;
    void ShowFirstStepActive() override;
    void ShowSecondStepActive() override;
    void ShowMessage(int textId, const std::u16string& detail) override;

private:
    void Start() override;

    CBackup& m_backup;
    QProgressBar* m_bar = nullptr;
    QLabel* m_status = nullptr;
    std::atomic<int> m_position{0};
};

/// Runs the wizard modally (or through the test runner); 1 when a backup was written.
int RunBackupWizard(CBackup& backup, QWidget* owner, BackupWizardServices services = {});
using BackupWizardRunner = std::function<int(CBackupWizard&)>;
void SetBackupWizardRunner(BackupWizardRunner runner);
/// Checks a set's name and warns about a bad one; the program installs its shell's file-name check.
using BackupNameValidator = std::function<bool(QWidget* owner, std::u16string_view name)>;
void SetBackupNameValidator(BackupNameValidator validator);

} // namespace orquil::backup
