#pragma once
// The folders kept in step with the online storage, as the user edits them: storing a pair (one
// local folder at most once), synchronising one now, and the dialog that manages all pairs. The
// operations answer the string id of their message (0 when all went well) so the windows show it.

#include "options/OnlineSyncList.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

/// The synchronisation of records; false when it was refused or failed.
using FolderSyncRunner = std::function<bool(const std::vector<SyncFolderRec>&)>;

/// The last synchronisation time for the user: "n/a" when empty, unreadable or before 2010.
QString SyncTimeText(const std::u16string& lastSyncTime);
/// The 14-digit local time of a moment.
std::u16string SyncTimeStamp(const QDateTime& when);
/// The folders of originals and developed pictures are never synchronised.
bool IsReservedSyncFolder(const std::u16string& localPath);
/// Adds (id 0) or replaces the record: 339 when another record has its local folder.
int StoreSyncRecord(COnlineSyncList& list, std::uint32_t id, const SyncFolderRec& record, std::uint32_t* storedId = nullptr);
/// 338 for a missing local folder, 318 when the run failed; on success the record notes the time.
int SyncFolderNow(COnlineSyncList& list, std::uint32_t id, const FolderSyncRunner& runner, const QDateTime& now);
/// The record takes its mode as the last mode and the time as the last synchronisation.
void NoteSynced(COnlineSyncList& list, std::uint32_t id, const QDateTime& now);

/// What the pair operations need of their surroundings.
struct SyncEditHooks {
    /// Runs a modal dialog; exec when empty (tests answer it).
    std::function<int(QDialog&)> runDialog;
    /// Shows a message by its string id; a box when empty.
    std::function<void(int id)> message;
    FolderSyncRunner runner;
    /// The upload type of a pair that has none (the online options' OnlineUploadType2).
    int defaultUploadType = 3;
    /// A pair was stored or removed: the online views hear of its folder.
    std::function<void(const SyncFolderRec&)> changed;
    /// Asks a question by its string id, its text filled in: true for Yes or OK; a box when empty.
    std::function<bool(int id, const QString& text)> ask;
    /// Asks before the pair stops being synchronised: true to remove it; the question 22256 with
    /// the local folder (through ask) when empty.
    std::function<bool(const SyncFolderRec&)> confirmRemove;
};

/// One pair of a local and an online folder as the user edits it. The online folder is in the
/// sync list's form, relative to the account's root; the dialog shows "\" between its folders.
class COnlineSyncFolderDlg : public QDialog {
public:
    COnlineSyncFolderDlg(QWidget* parent, const SyncFolderRec& record, bool newRecord, int defaultUploadType);

    /// The edited copy (valid once the dialog was accepted).
    const SyncFolderRec& GetRecord() const { return m_record; }
    bool IsSyncNowChecked() const;
    /// A folder chosen with the browse button: the originals and developed folders are refused
    /// (341); an empty online folder takes the chosen folder's name.
    void ChooseLocalFolder(const QString& path);
    /// Stores the texts into the record and closes, unless a text is missing or refused.
    void accept() override;
    void SetMessageSink(std::function<void(int id)> sink) { m_message = std::move(sink); }

    QLineEdit* GetLocalEdit() const { return m_localEdit; }
    QLineEdit* GetOnlineEdit() const { return m_onlineEdit; }
    QComboBox* GetModeBox() const { return m_modeBox; }
    QCheckBox* GetSyncNowBox() const { return m_syncNow; }

private:
    void Say(int id);

    SyncFolderRec m_record;
    int m_uploadType;
    bool m_newRecord;
    std::function<void(int)> m_message;
    QLineEdit* m_localEdit;
    QLineEdit* m_onlineEdit;
    QComboBox* m_modeBox;
    QCheckBox* m_syncNow = nullptr;
};

/// Edits the pair id (0: a new pair from the texts). True when the list changed.
bool EditSyncFolder(QWidget* parent, COnlineSyncList& list, std::uint32_t id, const std::u16string& localText,
                    const std::u16string& onlineText, const SyncEditHooks& hooks);
/// The local browser's command: the pair of that folder, new or stored (341 for a reserved folder).
bool AddLocalFolderToSyncList(QWidget* parent, COnlineSyncList& list, const std::u16string& localPath,
                              const SyncEditHooks& hooks);
/// The same command on an online folder, its path in the list's form.
bool EditOnlineFolderSync(QWidget* parent, COnlineSyncList& list, const std::u16string& onlinePath,
                          const SyncEditHooks& hooks);

/// Stops synchronising the pair once the user agreed (22256). True when it was removed.
bool RemoveSyncFolder(QWidget* parent, COnlineSyncList& list, std::uint32_t id, const SyncEditHooks& hooks);
/// Synchronises every pair whose local folder is there, once the user agreed (322); a pair whose
/// folder is gone is left out, and removed when the user wants (337, then 22256). The pairs that
/// ran note the time. Messages: 319 without pairs, 318 when the run failed.
void SyncAllFoldersNow(QWidget* parent, COnlineSyncList& list, const SyncEditHooks& hooks);

class COnlineSyncManageDlg : public QDialog {
public:
    COnlineSyncManageDlg(QWidget* parent, COnlineSyncList& list, std::function<bool()> signedIn, FolderSyncRunner runner);
    /// Add and Edit open the pair dialog through these.
    void SetEditHooks(SyncEditHooks hooks);
    /// The name the account's online root is shown by: the rows show "\\name\folder".
    void SetAccountName(std::u16string name);
    /// The online folder of a row as the list shows it.
    QString RowOnlineText(int row) const;
    void OnAdd();
    void OnEdit();

    void FillList();
    void SelectRow(int row);
    void OnRemove();
    void OnSyncNow();
    /// Messages go here; a box by default.
    void SetMessageSink(std::function<void(int id)> sink) { m_message = std::move(sink); }

    QString LocalText() const;
    QString OnlineFolderText() const;
    QString ModeText() const;
    QString TimeText() const;
    bool CanSyncNow() const;
    bool CanRemove() const;
    bool CanEdit() const;
    int RowCount() const;

private:
    void ShowSelection();
    int SelectedRow() const;
    SyncEditHooks EditHooks() const;

    COnlineSyncList& m_list;
    std::function<bool()> m_signedIn;
    FolderSyncRunner m_runner;
    std::function<void(int)> m_message;
    SyncEditHooks m_hooks;
    std::u16string m_accountName;
    bool m_canEdit = false;
    std::vector<std::int32_t> m_ids;
    QTreeWidget* m_rows;
    QLabel* m_local;
    QLabel* m_online;
    QLabel* m_mode;
    QLabel* m_time;
    QPushButton* m_remove;
    QPushButton* m_edit;
    QPushButton* m_syncNow;
};
