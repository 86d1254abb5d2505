/*
 * Lists the stored workspaces and lets the user pick, add, rename or delete one. The default
 * workspace is shown under its display name but stored under an internal one; FillList and
 * InternalName translate between the two. Rename and delete act on m_store at once, so Cancel does
 * not undo them. OnOK leaves the choice in m_chosenName, and IsExistingWorkspace then tells
 * whether that name was already stored or has just been added. m_dialog and m_list are set only
 * while DoModal runs.
 */
#include "ui/workspaces/CSelectProfileDlg.h"

#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/workspaces/CAddProfileDlg.h"

#include "core/ui/DialogTemplates.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeySequence>
#include <QListWidget>
#include <QPainter>
#include <QShortcut>

#include <algorithm>

using orquil::dialogs::FromQString;
using orquil::dialogs::ToQString;
using orquil::ui::FindDialogControl;

// Draws a row as background first, then text, in the colour TextColor picks. The painter's pen and
// font are restored afterwards because the view uses the same painter for other rows.
void CSelectProfileListCtrl::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette& palette = option.palette;
    painter->save();
    painter->fillRect(option.rect, selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->setPen(TextColor(text, selected, palette));
    painter->setFont(option.font);
    // Leaves a margin of 2 pixels at the sides and 1 above and below: a row of 100 x 20 gives the
    // text 96 x 18.
    const QRect textRect = option.rect.adjusted(2, 1, -2, -1);
    // ElideNone returns the text whole, so a long name is clipped at the rectangle's edge without
    // an ellipsis.
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(text, Qt::ElideNone, textRect.width()));
    painter->restore();
}

QColor CSelectProfileListCtrl::TextColor(const QString& text, bool selected, const QPalette& palette) const
{
    // Selection is tested first, so the default workspace loses its red while it is highlighted.
    if (selected)
        return palette.color(QPalette::HighlightedText);
    if (text == m_defaultDisplayName)
        return QColor(255, 0, 0);
    return palette.color(QPalette::Text);
}

CSelectProfileDlg::CSelectProfileDlg(QWidget* owner, WorkspaceLocation location)
    : m_owner(owner), m_store(std::move(location)),
      m_defaultInternalName(orquil::lang::LoadString(kDefaultWorkspaceInternalNameText)),
      m_defaultDisplayName(orquil::lang::LoadString(kDefaultWorkspaceDisplayNameText)),
      m_reservedName(orquil::lang::LoadString(kLiveWorkspaceNameText))
{
}

INT_PTR CSelectProfileDlg::DoModal()
{
    std::unique_ptr<QDialog> dialog = orquil::ui::LoadDialogTemplateWithShellFont(nullptr, kTemplateId, m_owner);
    if (!dialog)
        return -1;
    OnInitDialog(dialog.get());
    const INT_PTR result = orquil::dialogs::RunModal(dialog.get());
    // The dialog is destroyed on return and takes the list with it, so both pointers are cleared
    // here.
    m_dialog = nullptr;
    m_list = nullptr;
    return result;
}

bool CSelectProfileDlg::IsExistingWorkspace() const
{
    if (m_chosenName.empty())
        return false;
    // m_chosenName holds the internal name while m_existingNames holds the display name, so the
    // default workspace needs its own test. It counts as existing even if the store did not list
    // it.
    if (orquil::text::EqualsNoCase(m_chosenName, m_defaultInternalName))
        return true;
    return std::any_of(m_existingNames.begin(), m_existingNames.end(),
                       [this](const std::u16string& name) { return orquil::text::EqualsNoCase(name, m_chosenName); });
}

void CSelectProfileDlg::OnInitDialog(QDialog* dialog)
{
    // Set before anything else, since FillList and RefreshButtons work through these two members.
    m_dialog = dialog;
    m_list = qobject_cast<QListWidget*>(FindDialogControl(dialog, kListId));
    if (m_list) {
        // The view does not take ownership of a delegate; having the list as parent is what frees
        // it.
        m_list->setItemDelegate(new CSelectProfileListCtrl(ToQString(m_defaultDisplayName), m_list));
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        QObject::connect(m_list, &QListWidget::currentRowChanged, dialog, [this] { RefreshButtons(); });
        QObject::connect(m_list, &QListWidget::itemDoubleClicked, dialog, [this] { OnOK(); });
    }
    FillList();
    if (auto* ok = qobject_cast<QAbstractButton*>(FindDialogControl(dialog, IDOK))) {
        const std::u16string text = orquil::lang::LoadString(kLoadWorkspaceButtonText);
        // An empty string keeps the caption from the template.
        if (!text.empty())
            ok->setText(ToQString(text));
    }
    const std::pair<int, void (CSelectProfileDlg::*)()> commands[] = {
        {IDOK, &CSelectProfileDlg::OnOK},
        {kAddId, &CSelectProfileDlg::OnAdd},
        {kRenameId, &CSelectProfileDlg::OnRename},
        {kDeleteId, &CSelectProfileDlg::OnDelete},
    };
    for (const auto& command : commands) {
        const auto handler = command.second;
        if (auto* button = qobject_cast<QAbstractButton*>(FindDialogControl(dialog, command.first)))
            QObject::connect(button, &QAbstractButton::clicked, dialog, [this, handler] { (this->*handler)(); });
    }
    if (auto* cancel = qobject_cast<QAbstractButton*>(FindDialogControl(dialog, IDCANCEL)))
        QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { dialog->done(IDCANCEL); });
    if (auto* help = qobject_cast<QAbstractButton*>(FindDialogControl(dialog, kHelpId)))
        QObject::connect(help, &QAbstractButton::clicked, dialog,
                         [] { orquil::dialogs::ShowHelpTopic(nullptr, kHelpTopic); });
    // The key reaches OnDelete even while the Delete button is disabled, which is why OnDelete
    // checks the selection itself.
    auto* deleteKey = new QShortcut(QKeySequence(Qt::Key_Delete), dialog);
    deleteKey->setContext(Qt::WindowShortcut);
    QObject::connect(deleteKey, &QShortcut::activated, dialog, [this] { OnDelete(); });
    RefreshButtons();
}

void CSelectProfileDlg::FillList()
{
    if (!m_list)
        return;
    // The last name is stored in its internal form and has to be turned into the listed one before
    // the search below.
    std::u16string last = m_store.ReadLastWorkspaceName();
    if (!last.empty() && last == m_defaultInternalName)
        last = m_defaultDisplayName;

    std::vector<std::u16string> names;
    if (m_store.EnumerateNames(names) == ERROR_SUCCESS) {
        bool defaultSeen = false;
        for (const std::u16string& name : names) {
            // The reserved name is never listed; CheckWorkspaceName refuses it for new names as
            // well.
            if (orquil::text::EqualsNoCase(name, m_reservedName))
                continue;
            if (orquil::text::EqualsNoCase(name, m_defaultInternalName)) {
                defaultSeen = true;
                continue;
            }
            m_list->addItem(ToQString(name));
            m_existingNames.push_back(name);
        }
        // The default goes to the top of the list but to the end of m_existingNames. Stored "A",
        // default, "B" give the rows default, "A", "B" and the names "A", "B", default, so a row
        // number must not be used as an index into m_existingNames.
        if (defaultSeen) {
            m_list->insertItem(0, ToQString(m_defaultDisplayName));
            m_existingNames.push_back(m_defaultDisplayName);
        }
    }
    if (m_list->count() == 0)
        return;
    const QList<QListWidgetItem*> found = m_list->findItems(ToQString(last), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Falls back to the first row when no last name is stored or it is no longer listed.
    m_list->setCurrentRow(!last.empty() && !found.isEmpty() ? m_list->row(found.front()) : 0);
}

void CSelectProfileDlg::RefreshButtons()
{
    if (!m_dialog)
        return;
    const QListWidgetItem* selected = m_list ? m_list->currentItem() : nullptr;
    const QString text = selected ? selected->text() : QString();
    // The default workspace can be loaded but neither renamed nor deleted.
    const bool changeable = selected && !text.isEmpty() && text != ToQString(m_defaultDisplayName);
    if (QWidget* ok = FindDialogControl(m_dialog, IDOK))
        ok->setEnabled(selected != nullptr);
    for (int id : {kRenameId, kDeleteId}) {
        if (QWidget* button = FindDialogControl(m_dialog, id))
            button->setEnabled(changeable);
    }
}

std::u16string CSelectProfileDlg::InternalName(const std::u16string& listed) const
{
    // Exact comparison is enough, because the listed text was set from this same string.
    return listed == m_defaultDisplayName ? m_defaultInternalName : listed;
}

std::vector<std::u16string> CSelectProfileDlg::ListEntries() const
{
    // Holds the default under its display name; its internal name is covered by
    // CheckWorkspaceName. Without a list the result is empty.
    std::vector<std::u16string> entries;
    for (int row = 0; m_list && row < m_list->count(); ++row)
        entries.push_back(FromQString(m_list->item(row)->text()));
    return entries;
}

void CSelectProfileDlg::OnOK()
{
    // Cleared first, so an empty name after IDOK means that nothing was selected.
    m_chosenName.clear();
    if (const QListWidgetItem* selected = m_list ? m_list->currentItem() : nullptr) {
        m_chosenName = InternalName(FromQString(selected->text()));
        m_store.WriteLastWorkspaceName(m_chosenName);
    }
    m_dialog->done(IDOK);
}

void CSelectProfileDlg::OnAdd()
{
    CAddProfileDlg add(m_dialog);
    add.SetNamesToAvoid(ListEntries());
    if (add.DoModal() != IDOK || !m_list) {
        RefreshButtons();
        return;
    }
    // The new row must be current before OnOK, which takes the current item. The name is not added
    // to m_existingNames, so IsExistingWorkspace answers false for it.
    m_list->addItem(ToQString(add.GetName()));
    m_list->setCurrentRow(m_list->count() - 1);
    // The new name is saved at once: the Manage window stores the current arrangement under it.
    OnOK();
}

void CSelectProfileDlg::OnRename()
{
    QListWidgetItem* selected = m_list ? m_list->currentItem() : nullptr;
    if (!selected)
        return;
    const std::u16string oldName = FromQString(selected->text());
    if (oldName.empty() || oldName == m_defaultDisplayName)
        return;
    CAddProfileDlg rename(m_dialog);
    rename.SetName(oldName);
    // The entries include the old name, so the dialog refuses it as taken in any casing: "Work"
    // cannot become "work".
    rename.SetNamesToAvoid(ListEntries());
    if (rename.DoModal() != IDOK)
        return;
    const std::u16string newName = rename.GetName();
    if (newName.empty() || orquil::text::EqualsNoCase(oldName, newName))
        return;
    // The registry first: the list shows the new name only once the workspace carries it.
    if (m_store.Rename(oldName, newName) != ERROR_SUCCESS) {
        const std::u16string text = orquil::lang::LoadString(kWorkspaceRenameFailedText);
        const std::u16string caption = orquil::lang::LoadString(kWorkspaceCaptionText);
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        return;
    }
    // Keeps m_existingNames in step with the list, so that IsExistingWorkspace knows the new name
    // and no longer the old one.
    std::replace(m_existingNames.begin(), m_existingNames.end(), oldName, newName);
    selected->setText(ToQString(newName));
    m_list->setCurrentItem(selected);
    RefreshButtons();
}

void CSelectProfileDlg::OnDelete()
{
    QListWidgetItem* selected = m_list ? m_list->currentItem() : nullptr;
    if (!selected)
        return;
    const std::u16string name = FromQString(selected->text());
    if (name.empty() || name == m_defaultDisplayName)
        return;
    // The store goes first: if it fails, the row and m_existingNames stay as they were.
    if (m_store.Delete(name) != ERROR_SUCCESS)
        return;
    m_existingNames.erase(std::remove(m_existingNames.begin(), m_existingNames.end(), name), m_existingNames.end());
    const int row = m_list->row(selected);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete m_list->takeItem(row);
    // Selects the row that moved up, or the new last one: of 4 rows, deleting row 1 selects row 1
    // again, deleting row 3 selects min(3, 2) = 2.
    if (m_list->count() > 0)
        m_list->setCurrentRow(std::min(row, m_list->count() - 1));
    // Also covers the list that has become empty, where no row is selected and the buttons must go
    // grey.
    RefreshButtons();
}
