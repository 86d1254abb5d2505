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

class QLabel;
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

class COnlineSyncManageDlg : public QDialog {
public:
    COnlineSyncManageDlg(QWidget* parent, COnlineSyncList& list, std::function<bool()> signedIn, FolderSyncRunner runner);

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
    int RowCount() const;

private:
    void ShowSelection();
    int SelectedRow() const;

    COnlineSyncList& m_list;
    std::function<bool()> m_signedIn;
    FolderSyncRunner m_runner;
    std::function<void(int)> m_message;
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
