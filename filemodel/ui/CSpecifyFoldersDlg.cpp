/*
 * Shows a disc's folders as a tree with check marks and writes the choice back when the user
 * presses OK. CDiscFolderChoice holds the state and the tree only displays it: a click or the all
 * and none buttons change the choice, then Refresh redraws the marks from it. SetFolders must come
 * before Create, and the folder vector stays the caller's, so it must outlive the dialog and keep
 * its size and order. Folder positions in that vector link the choice, m_items and the data stored
 * in each tree item.
 */
#include "filemodel/ui/CSpecifyFoldersDlg.h"

#include "core/ui/DialogTemplates.h"
#include "filemodel/ui/CDiscDialogs.h"
#include "platform/window/PromptService.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

namespace {

Qt::CheckState CheckStateOf(CDiscFolderChoice::State state)
{
    switch (state) {
    case CDiscFolderChoice::kSelected: return Qt::Checked;
    case CDiscFolderChoice::kPartly: return Qt::PartiallyChecked;
    // Covers the states not named above, among them kNoImages, which therefore shows an empty box.
    default: return Qt::Unchecked;
    }
}

} // namespace

CSpecifyFoldersDlg::CSpecifyFoldersDlg(std::u16string titleSuffix, QWidget* parent, HINSTANCE resources)
    : m_suffix(std::move(titleSuffix)), m_parent(parent), m_resources(resources)
{
}

CSpecifyFoldersDlg::~CSpecifyFoldersDlg() = default;

// Keeps only the pointer to the folders but takes over the flags. A call after Create does not
// change the tree already built.
void CSpecifyFoldersDlg::SetFolders(std::vector<ImageFolder>* folders, std::vector<bool> ownImages)
{
    m_folders = folders;
    m_own = std::move(ownImages);
}

QTreeWidgetItem* CSpecifyFoldersDlg::ItemOf(std::size_t folder) const
{
    // Null also before Create, when m_items is still empty.
    return folder < m_items.size() ? m_items[folder] : nullptr;
}

QDialog* CSpecifyFoldersDlg::Create()
{
    if (m_dialog)
        return m_dialog.get();
    if (m_folders == nullptr)
        return nullptr;
    m_dialog = orquil::ui::LoadDialogTemplateWithShellFont(m_resources, IDD_SPECIFY_FOLDERS, m_parent);
    if (!m_dialog)
        return nullptr;
    QDialog* dialog = m_dialog.get();
    m_tree = qobject_cast<QTreeWidget*>(orquil::ui::FindDialogControl(dialog, IDC_SPECIFY_FOLDERS_TREE));
    if (m_tree == nullptr) {
        m_dialog.reset();
        return nullptr;
    }
    if (!m_suffix.empty())
        dialog->setWindowTitle(dialog->windowTitle() + QStringLiteral(" - ") + QString::fromStdU16String(m_suffix));

    m_choice = std::make_unique<CDiscFolderChoice>(*m_folders, m_own);
    // One slot per folder, shown or not, so that a folder's position indexes m_items directly;
    // those not shown stay null.
    m_items.assign(m_folders->size(), nullptr);
    for (std::size_t folder : m_choice->Shown()) {
        const std::int64_t parent = m_choice->ShownParent(folder);
        // A parent's item must exist before its children are made, so this relies on Shown()
        // listing parents first. A negative parent means a top-level item.
        auto* item =
            parent >= 0 ? new QTreeWidgetItem(m_items[static_cast<std::size_t>(parent)]) : new QTreeWidgetItem(m_tree);
        item->setText(0, QString::fromStdU16String((*m_folders)[folder].name));
        item->setData(0, Qt::UserRole, static_cast<qulonglong>(folder));
        m_items[folder] = item;
    }
    if (QTreeWidgetItem* top = m_tree->topLevelItem(0))
        top->setExpanded(true);
    Refresh();

    // A click on a check mark toggles the folder by the chooser's rules, not Qt's.
    QObject::connect(m_tree, &QTreeWidget::itemChanged, dialog, [this](QTreeWidgetItem* item, int) {
        // Refresh changes flags and marks, which makes Qt emit itemChanged again; without this
        // check each redraw would toggle folders.
        if (m_refreshing)
            return;
        // Qt has already flipped the mark when this arrives. The choice decides the real state and
        // Refresh overwrites the mark, also on related folders.
        m_choice->Toggle(static_cast<std::size_t>(item->data(0, Qt::UserRole).toULongLong()));
        Refresh();
    });
    if (auto* all = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog, IDC_SPECIFY_FOLDERS_ALL)))
        QObject::connect(all, &QPushButton::clicked, dialog, [this] {
            m_choice->SelectAll();
            Refresh();
        });
    if (auto* none = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog, IDC_SPECIFY_FOLDERS_NONE)))
        QObject::connect(none, &QPushButton::clicked, dialog, [this] {
            m_choice->ClearAll();
            Refresh();
        });
    if (auto* ok = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog, IDOK)))
        QObject::connect(ok, &QPushButton::clicked, dialog, [this, dialog] {
            // The caller's folders are written only here, so cancelling leaves their selected
            // flags as they were.
            m_choice->Apply(*m_folders);
            dialog->done(IDOK);
        });
    if (auto* cancel = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog, IDCANCEL)))
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(IDCANCEL); });
    ConnectDiscDialogHelp(dialog, kSpecifyFoldersHelpContext);
    return dialog;
}

INT_PTR CSpecifyFoldersDlg::DoModal()
{
    QDialog* dialog = Create();
    if (dialog == nullptr)
        return -1;
    const int result = dialog->exec();
    return result == IDOK ? IDOK : IDCANCEL;
}

// Redraws every shown folder rather than just the one clicked, since one toggle may alter the
// state of others.
void CSpecifyFoldersDlg::Refresh()
{
    m_refreshing = true;
    for (std::size_t folder : m_choice->Shown()) {
        QTreeWidgetItem* item = m_items[folder];
        const CDiscFolderChoice::State state = m_choice->GetState(folder);
        // A folder without images of its own cannot be chosen itself.
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Without the checkable flag the box is still drawn, because a check state is set below,
        // but a click does not change it.
        if (state != CDiscFolderChoice::kNoImages)
            flags |= Qt::ItemIsUserCheckable;
        item->setFlags(flags);
        item->setCheckState(0, CheckStateOf(state));
    }
    m_refreshing = false;
}
