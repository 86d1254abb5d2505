/*
 * Lets the user add, edit, remove and run the folder pairs of a COnlineSyncList, through one
 * dialog for a single pair and another for the whole list. EditSyncFolder gives the first dialog a
 * copy of a record; its accept checks and fills that copy, and StoreSyncRecord puts it into the
 * list. A run goes to the FolderSyncRunner, and NoteSynced stamps the records after the runner has
 * returned true. SyncEditHooks can take the place of dialogs, questions and messages. An id of 0
 * stands for no record, and online paths have "/" in the list but "\" on the screen.
 */
#include "online/mode/OnlineSyncDialogs.h"

#include "online/mode/OnlineTexts.h"
#include "online/model/OnlineNames.h"
#include "platform/base/Text.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A mode outside 2 to 5, such as the 0 of a record without a mode, gives an empty label.
QString ModeLabel(int mode)
{
    switch (mode) {
    case 2: return OnlineText(21843, "Pictures at web size");
    case 3: return OnlineText(21840, "Pictures at upload size");
    case 4: return OnlineText(21841, "Pictures at full size");
    case 5: return OnlineText(21842, "Originals and pictures");
    default: return {};
    }
}

// Takes both kinds of separator and ignores those at the end: "D:\Pics\Rome\" gives "Rome" and
// "D:\" gives "D:". A text that is just one separator keeps it in the loop and then gives an empty
// name.
QString LastComponent(const std::u16string& path)
{
    QString text = QString::fromStdU16String(path);
    while (text.size() > 1 && (text.endsWith(u'/') || text.endsWith(u'\\')))
        text.chop(1);
    const qsizetype slash = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    return slash < 0 ? text : text.mid(slash + 1);
}

// The list keeps "/" between online folders; the dialogs show "\" as the online windows do.
std::u16string ShownSyncFolder(std::u16string path)
{
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return path;
}

// The reverse of ShownSyncFolder, applied before a path typed in the dialog goes into a record.
std::u16string StoredSyncFolder(std::u16string path)
{
    std::replace(path.begin(), path.end(), u'\\', u'/');
    return path;
}

int RunModal(const SyncEditHooks& hooks, QDialog& dialog)
{
    return hooks.runDialog ? hooks.runDialog(dialog) : dialog.exec();
}

void SayTo(const SyncEditHooks& hooks, QWidget* parent, int id)
{
    if (hooks.message)
        hooks.message(id);
    else
        QMessageBox::information(parent, OnlineText(1034, "Orquil Vantor 7"), OnlineText(static_cast<unsigned>(id), ""));
}

bool AskTo(const SyncEditHooks& hooks, QWidget* parent, int id, const QString& text, bool yesNo)
{
    if (hooks.ask)
        return hooks.ask(id, text);
    // The sync questions of the manage dialog and of synchronising all name the folder dialog's caption.
    const QString caption =
        id == 321 || id == 322 ? OnlineText(240, "Online Folder Not Ready") : OnlineText(1034, "Orquil Vantor 7");
    // Whatever is not a clear Yes, or OK below, counts as a refusal, closing the box included.
    if (yesNo)
        return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    return QMessageBox::information(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool LocalFolderExists(const std::u16string& path)
{
    // False for a missing path and also for a path that names a file.
    return QFileInfo(QString::fromStdU16String(path)).isDir();
}

/// The component after the last backslash: the whole text when there is none or it is the first
/// character (the list's form starts below the account's root).
std::u16string LastOnlineComponent(const std::u16string& text)
{
    // "Trips\Rome" gives "Rome", and "Rome" stays as it is. "\Trips" comes back whole, with its
    // backslash.
    const std::size_t slash = text.rfind(u'\\');
    return slash == std::u16string::npos || slash == 0 ? text : text.substr(slash + 1);
}

} // namespace

// Two separate things are decided here. A record with mode 0 takes the default upload type and the
// title for a new pair, while newRecord alone decides whether the "Synchronise now" box exists.
COnlineSyncFolderDlg::COnlineSyncFolderDlg(QWidget* parent, const SyncFolderRec& record, bool newRecord, int defaultUploadType)
    : QDialog(parent), m_record(record), m_uploadType(record.SyncMode != 0 ? record.SyncMode : defaultUploadType),
      m_newRecord(newRecord)
{
    setWindowTitle(record.SyncMode != 0 ? OnlineText(324, "Edit Synchronised Folder")
                                        : OnlineText(22196, "Synchronise a Folder"));
    m_message = [this](int id) { QMessageBox::information(this, windowTitle(), OnlineText(static_cast<unsigned>(id), "")); };
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* localRow = new QHBoxLayout;
    m_localEdit = new QLineEdit(QString::fromStdU16String(record.LocalPath), this);
    m_localEdit->setObjectName(QStringLiteral("syncLocalFolder"));
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(OnlineText(21906, "Choose the local folder for online transfers"));
    localRow->addWidget(m_localEdit, 1);
    localRow->addWidget(browse);
    form->addRow(OnlineText(22312, "Local folder"), localRow);
    std::u16string online = ShownSyncFolder(record.OnlinePath);
    // Without an online folder the local folder's own name is proposed: "D:\Pics\Rome" suggests
    // "Rome".
    if (online.empty())
        online = LastComponent(record.LocalPath).toStdU16String();
    m_onlineEdit = new QLineEdit(QString::fromStdU16String(online), this);
    m_onlineEdit->setObjectName(QStringLiteral("syncOnlineFolder"));
    form->addRow(OnlineText(22313, "Online folder"), m_onlineEdit);
    m_modeBox = new QComboBox(this);
    // The box must be filled before currentIndexChanged is connected further down. The first item
    // added becomes current by itself; with the handler in place that would set m_uploadType to 2,
    // and a stored mode of 4 would be lost before its turn in the loop.
    for (int mode : {2, 3, 4, 5}) {
        m_modeBox->addItem(ModeLabel(mode), mode);
        if (mode == m_uploadType)
            m_modeBox->setCurrentIndex(m_modeBox->count() - 1);
    }
    form->addRow(OnlineText(22197, "Send the pictures as"), m_modeBox);
    layout->addLayout(form);
    if (m_newRecord) {
        // Made just for a new record; IsSyncNowChecked answers false when the box does not exist.
        m_syncNow = new QCheckBox(OnlineText(323, "Synchronise now"), this);
        layout->addWidget(m_syncNow);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &COnlineSyncFolderDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_modeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_uploadType = m_modeBox->itemData(index).toInt();
    });
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, OnlineText(21906, "Choose the local folder for online transfers"), m_localEdit->text());
        // The folder chooser returns an empty text when cancelled, and the field then keeps what
        // it had.
        if (!chosen.isEmpty())
            ChooseLocalFolder(chosen);
    });
}

bool COnlineSyncFolderDlg::IsSyncNowChecked() const
{
    return m_syncNow && m_syncNow->isChecked();
}

void COnlineSyncFolderDlg::Say(int id)
{
    if (m_message)
        m_message(id);
}

void COnlineSyncFolderDlg::ChooseLocalFolder(const QString& path)
{
    // A reserved folder is refused with message 341 before either field changes.
    if (IsReservedSyncFolder(path.toStdU16String())) {
        Say(341);
        return;
    }
    m_localEdit->setText(path);
    // The name is proposed only into an empty field, so an online folder the user has typed is not
    // overwritten by choosing another local one.
    if (m_onlineEdit->text().isEmpty())
        m_onlineEdit->setText(LastComponent(path.toStdU16String()));
}

void COnlineSyncFolderDlg::accept()
{
    // The local path loses blanks at both ends, the online one is taken as typed. If either is
    // empty, OK does nothing and the dialog stays open.
    const std::u16string local = m_localEdit->text().trimmed().toStdU16String();
    const std::u16string online = m_onlineEdit->text().toStdU16String();
    if (local.empty() || online.empty())
        return;
    // A starts-with test: two leading backslashes are the form in which the manage dialog lists a
    // path with its account, and such a text is refused with message 320.
    if (online.rfind(u"\\\\", 0) == 0) {
        Say(320);
        return;
    }
    // Every component, from the last, follows the folder name rules.
    std::u16string rest = online;
    // "Trips\Italy\Rome" is checked as "Rome", "Italy" and "Trips", and then the rest is empty.
    // With a leading backslash the rest ends as a single "\", which the loop condition also takes
    // as the end. The first component refused shows its message and keeps the dialog open.
    while (!rest.empty() && rest != u"\\") {
        const std::u16string component = LastOnlineComponent(rest);
        if (component.empty() || component == u"\\")
            break;
        if (const int refused = CheckOnlineFolderName(component)) {
            Say(refused);
            return;
        }
        const std::size_t slash = rest.rfind(u'\\');
        rest = slash == std::u16string::npos ? std::u16string() : slash == 0 ? std::u16string(u"\\") : rest.substr(0, slash);
    }
    // The record is filled after all the checks have passed, so a refused or cancelled dialog
    // leaves it as it was given.
    m_record.SyncMode = m_uploadType;
    m_record.LocalPath = local;
    m_record.OnlinePath = StoredSyncFolder(online);
    QDialog::accept();
}

bool EditSyncFolder(QWidget* parent, COnlineSyncList& list, std::uint32_t id, const std::u16string& localText,
                    const std::u16string& onlineText, const SyncEditHooks& hooks)
{
    // The dialog gets a copy, so the list keeps its stored record until OK, and Cancel changes
    // nothing. The two texts passed in count for a new record only; with an id the stored record
    // supplies both paths.
    SyncFolderRec record;
    if (id != 0) {
        const SyncFolderRec* stored = list.GetRecord(id);
        if (!stored)
            return false;
        record = *stored;
    } else {
        record = SyncFolderRec(localText, onlineText);
    }
    COnlineSyncFolderDlg dialog(parent, record, id == 0, hooks.defaultUploadType);
    dialog.SetMessageSink([&hooks, parent](int message) { SayTo(hooks, parent, message); });
    if (RunModal(hooks, dialog) != QDialog::Accepted)
        return false;
    std::uint32_t stored = 0;
    // This check follows the closing of the dialog: a local folder that another record already
    // holds ends the edit with message 339 and leaves the list unchanged.
    if (const int refused = StoreSyncRecord(list, id, dialog.GetRecord(), &stored)) {
        SayTo(hooks, parent, refused);
        return false;
    }
    // An id of 0 means that the list gave the new record no place, so there is nothing to run or
    // to report.
    if (stored == 0)
        return false;
    // The record is already stored, so a failed first run shows its message but does not undo the
    // addition, and the result is still true.
    if (id == 0 && dialog.IsSyncNowChecked()) {
        if (const int failed = SyncFolderNow(list, stored, hooks.runner, QDateTime::currentDateTime()))
            SayTo(hooks, parent, failed);
    }
    // The record is read from the list again because a run just above may have replaced it with
    // one that has a new sync time; the hook gets that state.
    if (hooks.changed)
        if (const SyncFolderRec* now = list.GetRecord(stored))
            hooks.changed(*now);
    return true;
}

bool AddLocalFolderToSyncList(QWidget* parent, COnlineSyncList& list, const std::u16string& localPath,
                              const SyncEditHooks& hooks)
{
    if (IsReservedSyncFolder(localPath)) {
        SayTo(hooks, parent, 341);
        return false;
    }
    // FindByLocalPath gives 0 for a folder not in the list, so this one call edits the existing
    // pair or starts a new one with the path filled in.
    return EditSyncFolder(parent, list, list.FindByLocalPath(localPath), localPath, {}, hooks);
}

bool EditOnlineFolderSync(QWidget* parent, COnlineSyncList& list, const std::u16string& onlinePath,
                          const SyncEditHooks& hooks)
{
    return EditSyncFolder(parent, list, list.FindByOnlinePath(onlinePath), {}, onlinePath, hooks);
}

// Turns a stamp of 14 digits into the system's short date and time: "20240315143000" is 15 March
// 2024, 14:30. Parts out of range are replaced and not refused, so month 13 becomes January and
// hour 25 becomes 0. A wrong length or a part that is no number gives "n/a".
QString SyncTimeText(const std::u16string& lastSyncTime)
{
    const QString na = QStringLiteral("n/a");
    const QString text = QString::fromStdU16String(lastSyncTime);
    if (text.size() != 14)
        return na;
    bool ok = true;
    // Reads n characters at a position and clears the shared ok flag if they are no number, so one
    // test after the six calls covers them all.
    auto part = [&](int at, int n) {
        bool good = false;
        const int value = text.mid(at, n).toInt(&good);
        ok = ok && good;
        return value;
    };
    int year = part(0, 4), month = part(4, 2), day = part(6, 2), hour = part(8, 2), minute = part(10, 2), second = part(12, 2);
    if (!ok)
        return na;
    // The replacement year 2000 lies below the limit of 2010 tested further down, so a year out of
    // range ends as "n/a".
    if (year < 1970 || year > 3000)
        year = 2000;
    if (month < 1 || month > 12)
        month = 1;
    if (day < 1 || day > 31)
        day = 1;
    if (hour >= 24)
        hour = 0;
    if (minute >= 60)
        minute = 0;
    if (second >= 60)
        second = 0;
    // The day was tested against 31 only. 31 February gets this far, makes an invalid date and is
    // turned into "n/a" by the next test.
    const QDateTime when(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
    if (!when.isValid() || year < 2010)
        return na;
    return QLocale::system().toString(when, QLocale::ShortFormat);
}

// Writes local time with four digits for the year, two for each other part and hours from 00 to
// 23: the 14 characters SyncTimeText reads.
std::u16string SyncTimeStamp(const QDateTime& when)
{
    return when.toLocalTime().toString(QStringLiteral("yyyyMMddhhmmss")).toStdU16String();
}

// Only the last component counts, compared exactly, case included. With the texts given here
// "D:\Pics\[Originals]\" is reserved, but a folder inside it is not.
bool IsReservedSyncFolder(const std::u16string& localPath)
{
    const QString name = LastComponent(localPath);
    return name == OnlineText(17116, "[Originals]") || name == OnlineText(17304, "[Developed]");
}

int StoreSyncRecord(COnlineSyncList& list, std::uint32_t id, const SyncFolderRec& record, std::uint32_t* storedId)
{
    // Keeps a local folder from being listed twice. For a new record any holder of the path is a
    // refusal; for an edited one the holder may be the record itself, so saving with the path
    // unchanged passes.
    const std::uint32_t holder = list.FindByLocalPath(record.LocalPath);
    if (holder != 0 && holder != id)
        return 339;
    if (id == 0) {
        const std::uint32_t added = list.Add(record);
        if (storedId)
            *storedId = added;
        return 0;
    }
    list.Replace(id, record);
    if (storedId)
        *storedId = id;
    return 0;
}

void NoteSynced(COnlineSyncList& list, std::uint32_t id, const QDateTime& now)
{
    const SyncFolderRec* stored = list.GetRecord(id);
    if (!stored)
        return;
    // The stored record is const here, so a copy is changed and handed back through Replace. A
    // record removed in the meantime has ended the call above.
    SyncFolderRec copy = *stored;
    copy.LastSyncMode = copy.SyncMode;
    copy.LastSyncTime = SyncTimeStamp(now);
    list.Replace(id, copy);
}

// Returns 0 or the number of the message to show: 338 when the local folder is missing, 318 when
// there is no runner or it returns false. An unknown id also gives 0, without any run.
int SyncFolderNow(COnlineSyncList& list, std::uint32_t id, const FolderSyncRunner& runner, const QDateTime& now)
{
    const SyncFolderRec* stored = list.GetRecord(id);
    if (!stored)
        return 0;
    if (!LocalFolderExists(stored->LocalPath))
        return 338;
    // The runner takes a list, so the one record is passed as a list of one. The time is noted
    // after it has returned true; a failed run leaves the old stamp.
    if (!runner || !runner({*stored}))
        return 318;
    NoteSynced(list, id, now);
    return 0;
}

bool RemoveSyncFolder(QWidget* parent, COnlineSyncList& list, std::uint32_t id, const SyncEditHooks& hooks)
{
    const SyncFolderRec* stored = list.GetRecord(id);
    if (!stored)
        return false;
    // Copied because the hook below still needs the record after it has left the list.
    const SyncFolderRec removed = *stored;
    // A confirmRemove hook decides alone; without one AskTo puts the question, through the ask
    // hook or a box with OK and Cancel.
    const bool agreed = hooks.confirmRemove
                            ? hooks.confirmRemove(removed)
                            : AskTo(hooks, parent, 22256,
                                    OnlineText(22256, "Stop synchronising this folder?") + QStringLiteral("\n") +
                                        QString::fromStdU16String(removed.LocalPath),
                                    false);
    if (!agreed)
        return false;
    list.Remove(id);
    if (hooks.changed)
        hooks.changed(removed);
    return true;
}

void SyncAllFoldersNow(QWidget* parent, COnlineSyncList& list, const SyncEditHooks& hooks)
{
    // The ids are a separate list, so removing records inside the loop does not disturb the walk
    // through them.
    std::vector<std::int32_t> ids;
    list.GetIds(ids);
    if (ids.empty()) {
        SayTo(hooks, parent, 319);
        return;
    }
    if (!AskTo(hooks, parent, 322, OnlineText(322, "Synchronise all folders now?"), false))
        return;
    std::vector<std::uint32_t> running;
    std::vector<SyncFolderRec> records;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        const auto id = static_cast<std::uint32_t>(*it);
        const SyncFolderRec* record = list.GetRecord(id);
        if (!record)
            continue;
        if (LocalFolderExists(record->LocalPath)) {
            running.push_back(id);
            records.push_back(*record);
            continue;
        }
        // A folder that is gone (a drive not plugged in, say) stays out of this run.
        const QString question =
            OnlineText(337, "The local folder %1 does not exist any more. Stop synchronising it?")
                .arg(QString::fromStdU16String(record->LocalPath));
        // Yes leads on to RemoveSyncFolder, which asks for its own confirmation; refusing there
        // keeps the record in the list, though still out of this run.
        if (AskTo(hooks, parent, 337, question, true))
            RemoveSyncFolder(parent, list, id, hooks);
    }
    if (records.empty())
        return;
    // All the records go to the runner in one call with one result: when it returns false, none of
    // them is stamped.
    if (!hooks.runner || !hooks.runner(records)) {
        SayTo(hooks, parent, 318);
        return;
    }
    // The walk above ran backwards through the ids; sorting makes the stamping go in ascending
    // order. One time is taken for all, so the folders of a run share the same stamp.
    std::sort(running.begin(), running.end());
    const QDateTime now = QDateTime::currentDateTime();
    for (std::uint32_t id : running)
        NoteSynced(list, id, now);
}

COnlineSyncManageDlg::COnlineSyncManageDlg(QWidget* parent, COnlineSyncList& list, std::function<bool()> signedIn,
                                           FolderSyncRunner runner)
    : QDialog(parent), m_list(list), m_signedIn(std::move(signedIn)), m_runner(std::move(runner))
{
    setWindowTitle(OnlineText(1034, "Orquil Vantor 7"));
    // Set before FillList runs, which derives the column width from the dialog's width.
    resize(560, 380);
    m_message = [this](int id) { QMessageBox::information(this, windowTitle(), OnlineText(static_cast<unsigned>(id), "")); };
    auto* layout = new QVBoxLayout(this);
    m_rows = new QTreeWidget(this);
    m_rows->setRootIsDecorated(false);
    m_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows->setHeaderLabels({OnlineText(22312, "Local folder"), OnlineText(22313, "Online folder")});
    layout->addWidget(m_rows, 1);
    auto* details = new QGridLayout;
    m_local = new QLabel(this);
    m_online = new QLabel(this);
    m_mode = new QLabel(this);
    m_time = new QLabel(this);
    int row = 0;
    for (QLabel* label : {m_local, m_online, m_mode, m_time})
        details->addWidget(label, row++, 0);
    layout->addLayout(details);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(tr("&Add..."), this);
    m_remove = new QPushButton(tr("&Remove"), this);
    m_edit = new QPushButton(tr("&Edit..."), this);
    m_syncNow = new QPushButton(tr("&Synchronise now"), this);
    auto* close = new QPushButton(tr("Close"), this);
    for (QPushButton* button : {add, m_remove, m_edit, m_syncNow})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_rows, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_syncNow, &QPushButton::clicked, this, [this] { OnSyncNow(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The details and the buttons' states follow the selection through this signal. FillList comes
    // last because it ends in ShowSelection, which uses the labels and buttons made above.
    connect(m_rows, &QTreeWidget::itemSelectionChanged, this, [this] { ShowSelection(); });
    FillList();
}

// Rebuilds the rows and m_ids together: row n shows the record m_ids[n], and the button handlers
// find their record that way. Rebuilding drops the selection, so the details come out empty and
// the three record buttons disabled.
void COnlineSyncManageDlg::FillList()
{
    m_rows->clear();
    m_ids.clear();
    m_list.GetIds(m_ids);
    for (std::int32_t id : m_ids) {
        const SyncFolderRec* record = m_list.GetRecord(static_cast<std::uint32_t>(id));
        auto* item = new QTreeWidgetItem(m_rows);
        item->setText(0, QString::fromStdU16String(record->LocalPath));
        // As the online windows show a path: two backslashes, the account's name, the folders.
        std::u16string shown = u"\\\\";
        // With the account name "studio" the stored path "Trips/Rome" shows as
        // "\\studio\Trips\Rome"; without a name it shows as "\\Trips\Rome".
        if (!m_accountName.empty())
            shown += m_accountName + u"\\";
        item->setText(1, QString::fromStdU16String(shown + ShownSyncFolder(record->OnlinePath)));
    }
    // At the starting width of 560 this leaves 530, of which the first column gets 318. The lower
    // bound keeps a very narrow dialog from giving a negative width.
    const int width = std::max(0, this->width() - 30);
    m_rows->setColumnWidth(0, static_cast<int>(width * 0.6));
    ShowSelection();
}

int COnlineSyncManageDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_rows->selectedItems();
    if (selected.isEmpty())
        return -1;
    const int row = m_rows->indexOfTopLevelItem(selected.front());
    // A row without an entry in m_ids counts as no selection, so callers may index m_ids with a
    // result that is not negative.
    return row >= 0 && row < static_cast<int>(m_ids.size()) ? row : -1;
}

void COnlineSyncManageDlg::SelectRow(int row)
{
    if (QTreeWidgetItem* item = m_rows->topLevelItem(row))
        item->setSelected(true);
    ShowSelection();
}

void COnlineSyncManageDlg::ShowSelection()
{
    const int row = SelectedRow();
    // The record is looked up by id at each call and no pointer is kept, since edits and runs
    // replace records in the list.
    const SyncFolderRec* record = row < 0 ? nullptr : m_list.GetRecord(static_cast<std::uint32_t>(m_ids[static_cast<std::size_t>(row)]));
    m_local->setText(record ? QString::fromStdU16String(record->LocalPath) : QString());
    m_online->setText(record ? QString::fromStdU16String(ShownSyncFolder(record->OnlinePath)) : QString());
    m_mode->setText(record ? ModeLabel(record->SyncMode) : QString());
    m_time->setText(record ? SyncTimeText(record->LastSyncTime) : QString());
    m_remove->setEnabled(record != nullptr);
    m_edit->setEnabled(record != nullptr);
    // Synchronising needs a signed-in account besides a selection. Without a signedIn function the
    // button stays disabled.
    m_syncNow->setEnabled(record != nullptr && m_signedIn && m_signedIn());
}

void COnlineSyncManageDlg::OnRemove()
{
    const int row = SelectedRow();
    if (row >= 0)
        RemoveSyncFolder(this, m_list, static_cast<std::uint32_t>(m_ids[static_cast<std::size_t>(row)]), EditHooks());
    // Runs even after a refusal, which also clears the selection.
    FillList();
}

void COnlineSyncManageDlg::OnSyncNow()
{
    const int row = SelectedRow();
    // The button's enabled state stands for both conditions, a selected record and a sign-in, so a
    // call that does not come from a click keeps to them too.
    if (row < 0 || !CanSyncNow())
        return;
    if (!AskTo(EditHooks(), this, 321, OnlineText(321, "Synchronise this folder now?"), true))
        return;
    const int message = SyncFolderNow(m_list, static_cast<std::uint32_t>(m_ids[static_cast<std::size_t>(row)]), m_runner,
                                      QDateTime::currentDateTime());
    if (message && m_message)
        m_message(message);
    // Refreshes the time shown below the list without rebuilding the rows, so the selection stays.
    ShowSelection();
}

QString COnlineSyncManageDlg::LocalText() const { return m_local->text(); }
QString COnlineSyncManageDlg::OnlineFolderText() const { return m_online->text(); }
QString COnlineSyncManageDlg::ModeText() const { return m_mode->text(); }
QString COnlineSyncManageDlg::TimeText() const { return m_time->text(); }
bool COnlineSyncManageDlg::CanSyncNow() const { return m_syncNow->isEnabled(); }
bool COnlineSyncManageDlg::CanRemove() const { return m_remove->isEnabled(); }
bool COnlineSyncManageDlg::CanEdit() const { return m_edit->isEnabled(); }

void COnlineSyncManageDlg::SetEditHooks(SyncEditHooks hooks)
{
    m_hooks = std::move(hooks);
}

void COnlineSyncManageDlg::SetAccountName(std::u16string name)
{
    m_accountName = std::move(name);
    // The account name is part of the online text in the rows, so they are built again.
    FillList();
}

QString COnlineSyncManageDlg::RowOnlineText(int row) const
{
    const QTreeWidgetItem* item = m_rows->topLevelItem(row);
    return item ? item->text(1) : QString();
}

// Works on a copy of m_hooks and fills just the empty message and runner with the dialog's own, so
// hooks set from outside take precedence and m_hooks stays as it was given.
SyncEditHooks COnlineSyncManageDlg::EditHooks() const
{
    SyncEditHooks hooks = m_hooks;
    if (!hooks.message)
        hooks.message = m_message;
    if (!hooks.runner)
        hooks.runner = m_runner;
    return hooks;
}

void COnlineSyncManageDlg::OnAdd()
{
    // An id of 0 with two empty texts opens a blank new pair. The list is rebuilt only when
    // something was stored, so a cancelled dialog keeps the selection.
    if (EditSyncFolder(this, m_list, 0, {}, {}, EditHooks()))
        FillList();
}

void COnlineSyncManageDlg::OnEdit()
{
    const int row = SelectedRow();
    if (row >= 0 &&
        EditSyncFolder(this, m_list, static_cast<std::uint32_t>(m_ids[static_cast<std::size_t>(row)]), {}, {}, EditHooks()))
        FillList();
}
int COnlineSyncManageDlg::RowCount() const { return m_rows->topLevelItemCount(); }
