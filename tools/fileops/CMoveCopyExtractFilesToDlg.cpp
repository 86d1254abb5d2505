/*
 * Asks for the destination folder of a move, copy or extraction and writes the answer into the
 * operation. The editable combo box holds the destination; a folder tree and a history list, on
 * two tabs, both feed it, and picking a path in the box or the list moves the tree in turn. On OK,
 * accept validates the text against m_rules, saves the options and the history, announces a folder
 * it had to make and only then fills in the operation. m_historyCount tells the history items in
 * the box from one extra item on top. A small second dialog lists extraction errors.
 */
#include "tools/fileops/CMoveCopyExtractFilesToDlg.h"

#include "browser/CBaseFolderTreeCtrl.h"
#include "browser/CFolderTree.h"
#include "browser/CFolderTreeDialogs.h"
#include "browser/IBrowser.h"
#include "browser/PathComboHistory.h"
#include "core/StringOrPidlRecords.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/EntryServices.h"
#include "imageio/CFileOperation.h"
#include "filemodel/data/CDataManager.h"
#include "manage/IBrowserFrameHost.h"
#include "options/FileOperationOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "ui/dialogs/HelpPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>
#include <system_error>

namespace {

constexpr UINT IDS_MOVECOPY_HISTORY_COLUMN = 976;
constexpr UINT IDS_MOVECOPY_HISTORY_TAB = 977;
constexpr UINT IDS_MOVECOPY_TREE_TAB = 1126;
constexpr UINT IDS_MOVECOPY_REMOVE_TIP = 1489;
constexpr UINT IDS_MOVECOPY_COLLIDE_ASK = 3066; // then rename, replace, skip
constexpr UINT IDS_MOVECOPY_COMPANIONS = 3070;
constexpr UINT IDS_MOVECOPY_COLLIDE_LABEL = 3071;
constexpr UINT IDS_MOVECOPY_DESTINATION_LABEL = 3072;
constexpr UINT IDS_MOVECOPY_NEW_FOLDER = 3073;
constexpr char16_t kMoveCopyHelpTopic[] = u"550";

QString Text(UINT id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

// The number is kept both as a property and in the object name, so that a control can be found by
// either, as "control" followed by its id.
void SetControlId(QWidget* widget, int id)
{
    widget->setProperty("controlId", id);
    widget->setObjectName(QStringLiteral("control%1").arg(id));
}

// "/pics/a.jpg" gives "/pics" and "/a.jpg" gives "/"; a bare name has no folder and gives an empty
// text.
std::u16string FolderOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos)
        return {};
    return slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
}

QString Trimmed(const QString& text) { return text.trimmed(); }

} // namespace

CMoveCopyExtractFilesToDlg::CMoveCopyExtractFilesToDlg(QWidget* parent, int mode, CFileOperation* operation,
                                                       CMoveCopyOptions* options, IEntryDataManager* dataManager,
                                                       std::vector<std::u16string> sourcePaths,
                                                       bool companionsPossible, IBrowser* frame)
    : QDialog(parent), m_mode(mode), m_operation(operation), m_options(options), m_dataManager(dataManager),
      m_companionsPossible(companionsPossible), m_frame(frame)
{
    m_rules.mode = mode;
    m_rules.owner = parent ? orquil::widgets::HandleFromWidget(parent) : nullptr;
    // Relative destinations are resolved against the first entry's folder, never the program's.
    if (!sourcePaths.empty())
        m_rules.sourceFolder = FolderOf(sourcePaths.front());
    // Moved only now, because the first path was still needed above for the source folder.
    m_rules.sourcePaths = std::move(sourcePaths);
    // The order matters: the tree is put into a page that BuildControls makes, and its call-backs
    // use the combo box and buttons. LoadHistory then fills the box and the list.
    BuildControls();
    BuildFolderTree(frame);
    LoadHistory();

    // Any mode other than move and extract gets the copy title.
    const UINT titleId = mode == kMoveCopyModeMove      ? IDS_MOVECOPY_TITLE_MOVE
                         : mode == kMoveCopyModeExtract ? IDS_MOVECOPY_TITLE_EXTRACT
                                                        : IDS_MOVECOPY_TITLE_COPY;
    setWindowTitle(Text(titleId));
    // Companion files are a choice for copies only. accept looks at this enabled state again
    // before it writes the check box back.
    m_companions->setEnabled(mode == kMoveCopyModeCopy && companionsPossible);
    m_companions->setChecked(operation ? operation->companionsForEncodable != 0 : true);
    // The box has the entries 0 to 3, so a larger stored value, say 7, selects entry 3.
    m_collide->setCurrentIndex(options ? static_cast<int>(std::min<DWORD>(options->MoveCopyCollideAction, 3)) : 0);
    const int tab = options ? static_cast<int>(options->MoveCopyTab) : 0;
    // A stored tab number that matches no page falls back to the tree.
    ShowPage(tab >= 0 && tab < m_tabs->count() ? tab : 0);

    // The tree starts at the newest history folder, else at the source folder.
    const std::u16string start = m_combo->count() > 0 ? m_combo->itemText(0).toStdU16String() : m_rules.sourceFolder;
    if (m_combo->count() > 0)
        m_combo->setCurrentIndex(0);
    UpdateOkButton();
    // Off until the tree reports a selection. It has to come before SelectInTree, or it would undo
    // what OnTreeSelectionChanged decides for the start folder.
    m_newFolder->setEnabled(false);
    SelectInTree(start);
    m_combo->setFocus();
}

CMoveCopyExtractFilesToDlg::~CMoveCopyExtractFilesToDlg()
{
    // The open tab is remembered even after Cancel, whereas the collision action is stored by
    // accept alone.
    if (m_options) {
        m_options->MoveCopyTab = static_cast<DWORD>(m_tabs->currentIndex());
        m_options->Save();
    }
    // The frame holds a plain pointer to the tree, so it must let go of it before the tree is
    // destroyed.
    if (m_frame && m_folderTree)
        m_frame->RemoveObserver(m_folderTree.get());
    // The control was built on the folder tree and works with it, so it goes first.
    m_treeCtrl.reset();
    m_folderTree.reset();
}

void CMoveCopyExtractFilesToDlg::BuildFolderTree(IBrowser* frame)
{
    m_folderTree = MakeDialogFolderTree(frame);
    // Without a tree the dialog still works with the typed path and the history; the later methods
    // test the pointers for that reason.
    if (!m_folderTree)
        return;
    // The frame's entry notices (a folder added, renamed or deleted) reach the tree.
    frame->AddObserver(m_folderTree.get());
    m_treeCtrl = std::make_unique<CFolderPickerTreeCtrl>(
        frame, m_folderTree.get(), [this](HTREEITEM item) { OnTreeSelectionChanged(item); },
        [this](HTREEITEM item, bool ended) { OnTreeLabelEdit(item, ended); });
    if (!m_treeCtrl->CreateFolderTree(TVS_SHOWSELALWAYS | TVS_LINESATROOT | TVS_HASBUTTONS | TVS_EDITLABELS,
                                      RECT{0, 0, 300, 300}, m_treePage, kIdTree)) {
        // Undoes the steps above in reverse, the observer before the object it points to, and
        // leaves the dialog in the same state as when no tree could be made.
        m_treeCtrl.reset();
        frame->RemoveObserver(m_folderTree.get());
        m_folderTree.reset();
        return;
    }
    SetControlId(m_treeCtrl.get(), kIdTree);
    m_treePage->layout()->addWidget(m_treeCtrl.get());
    m_treeCtrl->show();
    m_treeCtrl->OnFirstShow(FALSE);
}

void CMoveCopyExtractFilesToDlg::SelectInTree(const std::u16string& path)
{
    // The entry comes from the frame's data manager, not from the one passed to the dialog. A path
    // it finds no entry for leaves the tree's selection alone.
    CDataManager* data = m_frame ? m_frame->GetDataManager() : nullptr;
    if (!m_folderTree || !data || path.empty())
        return;
    const DirEntryRefCountPtr entry = data->GetDirEntryFromPathString(path, {});
    if (entry.IsNull())
        return;
    CDirRefTable folders;
    folders.Add(entry);
    m_folderTree->SelectFolders(folders, 0, 1, 1);
}

void CMoveCopyExtractFilesToDlg::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* destinationLabel = new QLabel(Text(IDS_MOVECOPY_DESTINATION_LABEL), this);
    layout->addWidget(destinationLabel);
    auto* destinationRow = new QHBoxLayout;
    m_combo = new QComboBox(this);
    destinationLabel->setBuddy(m_combo);
    SetControlId(m_combo, kIdDestination);
    m_combo->setEditable(true);
    // Pressing Enter in the edit field must not add an item: m_historyCount and the row arithmetic
    // in RemoveSelectedHistory count on the box changing only through this class.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->lineEdit()->setMaxLength(259);
    auto* completion = new QFileSystemModel(m_combo);
    completion->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    completion->setRootPath(QString());
    auto* completer = new QCompleter(completion, m_combo);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    m_combo->setCompleter(completer);
    destinationRow->addWidget(m_combo, 1);
    m_remove = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-delete")), QString(), this);
    SetControlId(m_remove, kIdRemoveHistory);
    m_remove->setToolTip(Text(IDS_MOVECOPY_REMOVE_TIP));
    destinationRow->addWidget(m_remove);
    layout->addLayout(destinationRow);

    m_tabs = new QTabWidget(this);
    SetControlId(m_tabs, kIdTabs);
    m_treePage = new QWidget(m_tabs);
    auto* treeLayout = new QVBoxLayout(m_treePage);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    // The tree is page 0 and the history page 1. ShowPage and the stored tab number rely on this
    // order.
    m_tabs->addTab(m_treePage, QIcon::fromTheme(QStringLiteral("folder")), Text(IDS_MOVECOPY_TREE_TAB));
    m_list = new QListWidget(m_tabs);
    SetControlId(m_list, kIdHistoryList);
    // Several rows can be marked for removal together, which is why the double click below accepts
    // only when exactly one is selected.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setToolTip(Text(IDS_MOVECOPY_HISTORY_COLUMN));
    m_tabs->addTab(m_list, QIcon::fromTheme(QStringLiteral("document-open-recent")), Text(IDS_MOVECOPY_HISTORY_TAB));
    layout->addWidget(m_tabs, 1);

    auto* optionsRow = new QHBoxLayout;
    auto* collideLabel = new QLabel(Text(IDS_MOVECOPY_COLLIDE_LABEL), this);
    optionsRow->addWidget(collideLabel);
    m_collide = new QComboBox(this);
    collideLabel->setBuddy(m_collide);
    SetControlId(m_collide, kIdCollideAction);
    // Four consecutive strings, 3066 to 3069, are added in order, so the index in the box is the
    // collision action itself: 0 ask, 1 rename, 2 replace, 3 skip.
    for (UINT id = IDS_MOVECOPY_COLLIDE_ASK; id < IDS_MOVECOPY_COLLIDE_ASK + 4; ++id)
        m_collide->addItem(Text(id));
    optionsRow->addWidget(m_collide, 1);
    m_newFolder = new QPushButton(Text(IDS_MOVECOPY_NEW_FOLDER), this);
    SetControlId(m_newFolder, kIdNewFolder);
    optionsRow->addWidget(m_newFolder);
    layout->addLayout(optionsRow);
    m_companions = new QCheckBox(Text(IDS_MOVECOPY_COMPANIONS), this);
    SetControlId(m_companions, kIdCompanions);
    layout->addWidget(m_companions);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    SetControlId(m_ok, kIdOk);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), kIdCancel);
    SetControlId(buttons->button(QDialogButtonBox::Help), kIdHelp);
    layout->addWidget(buttons);
    resize(420, 480);

    connect(buttons, &QDialogButtonBox::accepted, this, &CMoveCopyExtractFilesToDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(this), kMoveCopyHelpTopic); });
    // This also fires when the code sets the text, so whoever wants OK disabled despite a text
    // must do it after changing the text.
    connect(m_combo->lineEdit(), &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { OnHistorySelectionChanged(); });
    // activated reports only the user's own choice and not setCurrentIndex, so a destination set
    // from the tree does not come back to the tree.
    connect(m_combo, &QComboBox::activated, this,
            [this](int index) { SelectInTree(m_combo->itemText(index).toStdU16String()); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_list->selectedItems().size() == 1)
            accept();
    });
    connect(m_remove, &QPushButton::clicked, this, [this] { RemoveSelectedHistory(); });
    connect(m_newFolder, &QPushButton::clicked, this, [this] { NewFolder(); });
    // ShowPage sets the tab only when it differs, so being called from this signal does not start
    // another round.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int page) { ShowPage(page); });
}

void CMoveCopyExtractFilesToDlg::LoadHistory()
{
    std::vector<StringOrPIDL> items;
    // When nothing can be read, the box and the list just stay empty.
    if (ReadStringOrPidlValue(kMoveCopyProgramKey, kMoveCopyHistoryValue, items)) {
        for (StringOrPIDL& item : items) {
            std::u16string path = item.text;
            // A history item is either a text or an item list. A list must first be turned into a
            // path through the data manager; without one, or without an entry for it, the item is
            // left out.
            if (item.list) {
                const DirEntryRefCountPtr entry =
                    m_dataManager ? m_dataManager->GetDirEntryFromPidl(item.list.get()) : DirEntryRefCountPtr();
                if (entry.IsNull())
                    continue;
                path = entry->GetPath(false);
            }
            // Items whose folder is gone are dropped.
            std::error_code ec;
            if (path.empty() || !std::filesystem::is_directory(std::filesystem::path(orquil::text::Utf16ToUtf8(path)), ec))
                continue;
            const int index = m_combo->count();
            m_combo->addItem(QString::fromStdU16String(path));
            // The bytes are copied into the QByteArray, because the records they come from are
            // gone when this method returns.
            if (item.list)
                m_combo->setItemData(
                    index, QByteArray(reinterpret_cast<const char*>(item.list.get()), static_cast<qsizetype>(item.listSize)),
                    kPathItemListRole);
        }
    }
    // From here on list row n and box item n are the same folder, until SetDestinationText puts an
    // extra item on top of the box.
    m_historyCount = m_combo->count();
    for (int i = 0; i < m_combo->count(); ++i)
        m_list->addItem(m_combo->itemText(i));
    m_remove->setEnabled(false);
}

void CMoveCopyExtractFilesToDlg::ShowPage(int page)
{
    if (m_tabs->currentIndex() != page)
        m_tabs->setCurrentIndex(page);
    // Removing works on the rows of the history list, so its button shows on that page only.
    m_remove->setVisible(page == 1);
}

void CMoveCopyExtractFilesToDlg::SetDestinationText(const std::u16string& path)
{
    const QString text = QString::fromStdU16String(path);
    // Selecting an item fills the edit field, so the text is cleared after the index is set and
    // not before.
    if (text.isEmpty()) {
        if (m_combo->count() > 0)
            m_combo->setCurrentIndex(0);
        m_combo->setEditText(QString());
        return;
    }
    // A folder already in the box is selected where it stands, which keeps duplicates out.
    const int found = m_combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) {
        m_combo->setCurrentIndex(found);
        return;
    }
    m_combo->insertItem(0, text);
    m_combo->setCurrentIndex(0);
    // At most one item beyond the history is kept. With 3 history items the first new path makes 4
    // and nothing goes; the next makes 5, and item 1, the previous extra, is removed.
    if (m_combo->count() > m_historyCount + 1)
        m_combo->removeItem(1);
}

void CMoveCopyExtractFilesToDlg::SetDestinationEntry(DirEntryRefCountPtr entry)
{
    // The shortcut is followed before the null test, so one without a target clears the
    // destination like a missing entry.
    if (!entry.IsNull() && entry->IsShortcut())
        entry = entry->GetShortcutTarget();
    if (entry.IsNull()) {
        SetDestinationText({});
        return;
    }
    // The roots of our own namespace have no folder of their own: they show their name.
    const bool root = entry->IsComputerRoot() || entry->IsNetworkRoot() || entry->IsLibrariesRoot() ||
                      entry->IsShellLibrary();
    const std::u16string text = root ? entry->GetDisplayPath() : entry->GetPath(false);
    // An entry that yields no text leaves the destination as it was.
    if (!text.empty())
        SetDestinationText(text);
}

void CMoveCopyExtractFilesToDlg::OnTreeSelectionChanged(HTREEITEM item)
{
    const DirEntryRefCountPtr entry = item && m_treeCtrl ? m_treeCtrl->GetItemEntry(item) : DirEntryRefCountPtr();
    std::u16string error;
    // The write test runs only when the entry is not reported to exist; its error text is not
    // shown, only the answer counts.
    const bool usable =
        !entry.IsNull() && (entry->Exists(true) || CanWriteIntoFolder(entry->GetPath(true), error));
    // Roots and libraries can be selected and show their name in the box, but OK and New Folder
    // stay off for them.
    const bool plainFolder = !entry.IsNull() && !entry->IsComputerRoot() && !entry->IsNetworkRoot() &&
                             !entry->IsLibrariesRoot() && !entry->IsShellLibrary();
    if (!entry.IsNull())
        SetDestinationEntry(entry);
    // An entry that cannot be used must not leave its path, or the one before it, behind in the
    // box.
    if (entry.IsNull() || !usable) {
        m_combo->setCurrentIndex(-1);
        m_combo->setEditText(QString());
    }
    // Set last, because each text change above runs UpdateOkButton, which turns OK on for any text
    // that is not blank.
    m_ok->setEnabled(usable && plainFolder);
    m_newFolder->setEnabled(usable && plainFolder);
}

void CMoveCopyExtractFilesToDlg::OnTreeLabelEdit(HTREEITEM item, bool ended)
{
    // The editor opens on the folder just made, and closes with its name given: the destination
    // is that folder, by the name it has now. A refused name opens the editor again.
    if (!m_newFolderPending || !m_treeCtrl)
        return;
    // The first edit notice after NewFolder tells which item is the new folder; edits of other
    // items are then ignored.
    if (!m_newFolderItem)
        m_newFolderItem = item;
    if (item != m_newFolderItem)
        return;
    // Cleared as soon as the naming ends, so a later rename of any folder in the tree does not
    // touch the destination.
    if (ended) {
        m_newFolderPending = false;
        m_newFolderItem = nullptr;
    }
    const DirEntryRefCountPtr entry = m_treeCtrl->GetItemEntry(item);
    if (entry.IsNull())
        return;
    SetDestinationEntry(entry);
    m_ok->setEnabled(true);
}

void CMoveCopyExtractFilesToDlg::OnHistorySelectionChanged()
{
    QListWidgetItem* item = m_list->currentItem();
    // Decided before the folder is checked, so a row whose folder has gone since loading can still
    // be removed.
    m_remove->setEnabled(!m_list->selectedItems().isEmpty());
    if (!item)
        return;
    const std::u16string path = item->text().toStdU16String();
    std::error_code ec;
    // The folder may have been deleted while the dialog was open; the destination and the tree
    // then stay as they are.
    if (!std::filesystem::is_directory(std::filesystem::path(item->text().toStdString()), ec))
        return;
    SetDestinationText(path);
    SelectInTree(path);
}

void CMoveCopyExtractFilesToDlg::RemoveSelectedHistory()
{
    // Later rows first, so the earlier indexes hold.
    std::vector<int> rows;
    for (QListWidgetItem* item : m_list->selectedItems())
        rows.push_back(m_list->row(item));
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
        delete m_list->takeItem(row);
        // An extra item on top of the box shifts its history items down by one.
        const int comboIndex = m_combo->count() > m_historyCount ? row + 1 : row;
        if (comboIndex < m_combo->count())
            m_combo->removeItem(comboIndex);
        --m_historyCount;
    }
    m_remove->setEnabled(!m_list->selectedItems().isEmpty());
}

bool CMoveCopyExtractFilesToDlg::NewFolder()
{
    // The new folder goes under the selected item, which is remembered here because the tree is
    // told of the addition below it afterwards.
    HTREEITEM parent = m_treeCtrl ? m_treeCtrl->GetSelectedItem() : nullptr;
    if (!parent)
        return false;
    // Forgets an earlier new folder. While the flag is down, OnTreeLabelEdit ignores notices,
    // including those that arrive during CreateNewFolder itself.
    m_newFolderPending = false;
    m_newFolderItem = nullptr;
    // The tree makes the folder, announces it to the frames and opens its name for editing once
    // its item is in.
    m_treeCtrl->CreateNewFolder();
    // No pending folder means none was made, for instance because creating it failed, and the
    // destination is left alone.
    if (!m_treeCtrl->IsNewFolderPending())
        return false;
    m_newFolderPending = true;
    // Not every frame passes added entries on to its observers (the viewer's does not): the
    // tree hears of this one itself (a second notice of it changes nothing).
    const DirEntryRefCountPtr made = m_treeCtrl->GetPendingNewFolder();
    if (!made.IsNull()) {
        CDirRefTable added;
        added.Add(made);
        m_folderTree->OnEntriesAdded(m_treeCtrl->GetItemEntry(parent), added);
        // The folder is the destination at once under its first name; OnTreeLabelEdit sets it
        // again when the naming is done.
        SetDestinationEntry(made);
    }
    return true;
}

// Only blank text is refused here. Whether the folder can be used is judged in accept, since
// checking the disk at every keystroke would be costly.
void CMoveCopyExtractFilesToDlg::UpdateOkButton() { m_ok->setEnabled(!Trimmed(m_combo->currentText()).isEmpty()); }

void CMoveCopyExtractFilesToDlg::accept()
{
    const int collide = m_collide->currentIndex();
    const std::u16string text = m_combo->currentText().toStdU16String();
    // Set once and kept over repeated tries. The lambda holds this pointer, which is sound because
    // m_rules belongs to the dialog and goes with it.
    if (!m_rules.hasEntry && m_dataManager)
        m_rules.hasEntry = [this](const std::u16string& folder) {
            return !m_dataManager->GetDirEntryFromPathString(folder, {}).IsNull();
        };
    const MoveCopyDestinationOutcome outcome = ValidateMoveCopyDestination(text, m_rules);
    // A refused destination keeps the dialog open with the text ready to correct; no option,
    // history or operation has been changed yet.
    if (!outcome.accepted) {
        m_combo->setFocus();
        return;
    }
    m_destination = outcome.folder;
    m_created = outcome.created;
    if (m_options) {
        m_options->MoveCopyCollideAction = static_cast<DWORD>(collide);
        m_options->Save();
    }
    SetDestinationText(outcome.folder);
    // The history keeps the chosen folder on top, once.
    for (int i = m_combo->count() - 1; i > 0; --i)
        if (m_combo->itemText(i) == m_combo->itemText(0))
            m_combo->removeItem(i);
    SavePathComboHistory(m_combo, kMoveCopyHistoryLimit, kMoveCopyProgramKey, kMoveCopyHistoryValue);
    if (outcome.created)
        AnnounceCreatedFolder(outcome.folder);
    if (m_operation) {
        m_operation->destination = outcome.folder;
        // A disabled check box was no choice of the user, so the operation keeps the value it came
        // with.
        if (m_companions->isEnabled())
            m_operation->companionsForEncodable = m_companions->isChecked() ? 1 : 0;
        // The validation can turn the whole operation into making shortcuts; the kind it was
        // opened with is then replaced.
        if (outcome.makeShortcuts)
            m_operation->kind = FileOperationKind::CreateShortcut;
    }
    // Closing comes last, so that a caller waiting for the result finds the destination and the
    // operation filled in.
    QDialog::accept();
}

void CMoveCopyExtractFilesToDlg::AnnounceCreatedFolder(const std::u16string& folder)
{
    // The frames' trees and lists learn of the folder made for the destination.
    IBrowserFrameHost* host = IBrowserFrameHost::Get();
    if (!host || !m_dataManager)
        return;
    const DirEntryRefCountPtr entry = m_dataManager->GetDirEntryFromPathString(folder, {});
    // The notice needs both the new entry and its parent, to say under which folder it appeared.
    // If either cannot be found, nothing is sent.
    const DirEntryRefCountPtr parent = entry.IsNull() ? DirEntryRefCountPtr() : entry->GetParent();
    if (parent.IsNull())
        return;
    CDirRefTable added;
    added.Add(entry);
    host->BroadcastDirEntriesAdded(parent, added, 1);
}

// Lists the errors one to a line in a read-only field, from which the text can still be selected
// and copied. OK is the only button, since there is nothing left to decide.
CExtractToFolderErrorDialog::CExtractToFolderErrorDialog(QWidget* parent, const std::vector<std::u16string>& errors)
    : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* text = new QPlainTextEdit(this);
    SetControlId(text, kIdErrors);
    text->setReadOnly(true);
    QString all;
    for (const std::u16string& error : errors)
        all += QString::fromStdU16String(error) + QStringLiteral("\r\n");
    text->setPlainText(all);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setWindowTitle(Text(IDS_MOVECOPY_TITLE_EXTRACT));
}
