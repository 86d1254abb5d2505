#pragma once
// The folder synchronisation windows: the three-page wizard that makes one, the list that edits,
// renames, deletes and schedules them (and resets the device-import synchronisations), the edit
// dialog and the rename dialog.

#include "manage/SyncSettings.h"
#include "catalog/interface/CDBRecords.h"
#include "tools/fileops/FolderSync.h"

#include <QDialog>
#include <QWizard>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTimeEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace orquil::fileops::sync {

using orquil::browser::sync::SyncFolderSettings;

/// What the windows use of the catalogue and the system; the application fills it from the frame.
struct SyncDialogServices {
    std::function<bool(std::vector<CDBSyncDeviceRec>&)> listRecords;
    std::function<bool(CDBSyncDeviceRec&)> editRecord;
    std::function<bool(std::int64_t id)> deleteRecord;
    /// Forgets the files a device-import synchronisation brought over (its asset joins).
    std::function<bool(std::int64_t id)> resetDevice;
    /// Edits a device-import synchronisation's rules: true when they changed.
    std::function<bool(QWidget* owner, CDBSyncDeviceRec&)> editDevice;
    std::u16string settingsFolder;
    std::function<bool(const std::u16string& name)> schedule;
    std::function<bool(const std::u16string& name)> deleteTask;
    std::function<bool(const std::u16string& oldName, const std::u16string& newName)> renameTask;
    /// The serial number of the volume holding a path (0 for a network path or none).
    std::function<std::uint32_t(const std::u16string& path)> signature;
    std::function<void(std::uint32_t topic)> help;
};

/// The controls of a synchronisation's settings, shared by the wizard's second page and the edit
/// dialog.
class CSyncSettingsPanel : public QWidget {
public:
    explicit CSyncSettingsPanel(QWidget* parent);
    void Load(const SyncFolderSettings& settings);
    /// The controls' values over the settings (each folder cut to 259 characters).
    void Read(SyncFolderSettings& settings) const;
    bool BothFoldersGiven() const;

    QLineEdit* Source() const { return m_source; }
    QLineEdit* Destination() const { return m_destination; }
    QCheckBox* Details() const { return m_details; }
    QPushButton* LogButton() const { return m_logButton; }

    /// Called after every change of a folder or of the detailed-log box.
    std::function<void()> onChanged;
    /// The log file an empty one becomes when the log button is used.
    std::u16string defaultLog;

private:
    void BrowseFolder(QLineEdit* edit, unsigned titleId);
    void ChooseLogFile();

    QRadioButton* m_conflict[3] = {};
    QLineEdit* m_source = nullptr;
    QLineEdit* m_destination = nullptr;
    QCheckBox* m_stop = nullptr;
    QCheckBox* m_replace = nullptr;
    QCheckBox* m_details = nullptr;
    QCheckBox* m_summary = nullptr;
    QPushButton* m_logButton = nullptr;
    std::u16string m_logFile;
};

/// New Folder Sync: a welcome, the settings, the name with what happens at the end.
class CSyncWizard : public QWizard {
public:
    CSyncWizard(QWidget* owner, const std::u16string& source, SyncDialogServices services);

    const SyncFolderSettings& Rules() const { return m_rules; }
    const std::u16string& Name() const { return m_name; }
    bool RunNow() const { return m_runNow; }
    bool Schedule() const { return m_schedule; }

    CSyncSettingsPanel* SettingsPanel() const { return m_panel; }
    QLineEdit* NameEdit() const { return m_nameEdit; }
    QCheckBox* RunNowBox() const { return m_runNowBox; }
    QCheckBox* ScheduleBox() const { return m_scheduleBox; }

    /// The finish checks: false (with the message) when the name is taken.
    bool AcceptName();

private:
    friend class SyncSettingsPage;
    friend class SyncFinishPage;
    void TakeSettings();
    void TakeName();

    SyncDialogServices m_services;
    SyncFolderSettings m_rules;
    std::u16string m_name;
    bool m_runNow = true;
    bool m_schedule = false;
    CSyncSettingsPanel* m_panel = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QCheckBox* m_runNowBox = nullptr;
    QCheckBox* m_scheduleBox = nullptr;
};

/// Editing a folder synchronisation's settings: Save ends with kSave, Cancel with kCancel.
class CSyncSettingsDiag : public QDialog {
public:
    static constexpr int kSave = 10088;
    static constexpr int kCancel = 10089;
    CSyncSettingsDiag(QWidget* owner, const SyncFolderSettings& settings, std::function<void(std::uint32_t)> help,
                      const std::u16string& defaultLog = {});
    const SyncFolderSettings& Rules() const { return m_rules; }
    CSyncSettingsPanel* Panel() const { return m_panel; }
    QPushButton* SaveButton() const { return m_save; }

private:
    SyncFolderSettings m_rules;
    CSyncSettingsPanel* m_panel = nullptr;
    QPushButton* m_save = nullptr;
};

/// A new name for a synchronisation; OK only with a name that can be used.
class CSyncRename : public QDialog {
public:
    CSyncRename(QWidget* owner, const std::u16string& name);
    std::u16string Name() const;
    QLineEdit* Edit() const { return m_edit; }
    QPushButton* OkButton() const { return m_ok; }

private:
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
};

/// The list of folder synchronisations (folder mode) or of device-import synchronisations.
class CSyncMainSettings : public QDialog {
public:
    CSyncMainSettings(QWidget* owner, bool folderMode, SyncDialogServices services);

    void FillList();
    /// The commands on the selected row's record.
    void OnEdit();
    void OnRename();
    void OnDelete();
    void OnScheduleOrReset();

    QTreeWidget* List() const { return m_list; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* RenameButton() const { return m_rename; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* ScheduleButton() const { return m_schedule; }

protected:
    /// The rename dialog: the new name, none when cancelled.
    virtual std::optional<std::u16string> AskName(const std::u16string& current);
    /// The edit dialog over a copy of the rules: true when saved.
    virtual bool AskRules(SyncFolderSettings& rules);

private:
    /// The selected row's record read anew; none when there is no selection or it is gone.
    std::optional<CDBSyncDeviceRec> SelectedRecord();
    void UpdateButtons();

    bool m_folderMode;
    SyncDialogServices m_services;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_rename = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_schedule = nullptr;
};

/// The schedule pages of a synchronisation's task, captioned with its name: every day, on the
/// weekdays ticked or on one day of each month, at a time. OK needs a weekday when weekly.
class CSyncScheduleDlg : public QDialog {
public:
    CSyncScheduleDlg(QWidget* owner, const std::u16string& name, const SyncSchedule& schedule);
    SyncSchedule Schedule() const;

    QComboBox* Repeat() const { return m_repeat; }
    QTimeEdit* Time() const { return m_time; }
    QCheckBox* Weekday(int day) const { return m_weekdays[day]; }
    QSpinBox* DayOfMonth() const { return m_day; }
    QPushButton* OkButton() const { return m_ok; }

    /// Shows the pages over the owner: the schedule chosen, none when cancelled.
    static std::optional<SyncSchedule> Ask(QWidget* owner, const std::u16string& name, const SyncSchedule& schedule);

private:
    void Update();

    QComboBox* m_repeat = nullptr;
    QTimeEdit* m_time = nullptr;
    QCheckBox* m_weekdays[7] = {};
    QWidget* m_weekdayRow = nullptr;
    QSpinBox* m_day = nullptr;
    QWidget* m_dayRow = nullptr;
    QPushButton* m_ok = nullptr;
};

/// Gives the Manage frame's folder-sync commands these windows and the schedule pages.
void InstallFolderSyncDialogs();

} // namespace orquil::fileops::sync
