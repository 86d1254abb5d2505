// A category or keyword dropped on files of a list goes through the category trees' own assignment
// (browser/categories/assign): the entries are filtered, folders among them asked about, and the
// job runs on a worker, behind a progress dialog when it is large.
#include "browser/CFileListControllerBase.h"

#include "browser/FileListAssignmentHost.h"
#include "core/ui/DialogTemplates.h"
#include "filemodel/data/CDataManager.h"
#include "platform/widgets/CWnd.h"

#include <QAbstractButton>
#include <QDialog>
#include <QRadioButton>

namespace {

constexpr int kAddFolderTemplate = 228;
/// The dialog's three choices, as folder modes 0, 1 and 2.
constexpr int kFolderChoiceControls[] = {3814, 3816, 3817};
constexpr int kOkControl = 1;
constexpr int kCancelControl = 2;

CFileListControllerBase::AddFolderChooser& AddFolderChooserSlot()
{
    static CFileListControllerBase::AddFolderChooser chooser;
    return chooser;
}

CFileListControllerBase::AssignmentRunner& AssignmentRunnerSlot()
{
    static CFileListControllerBase::AssignmentRunner runner;
    return runner;
}

/// The folder question of a category drop (template 228); the third choice is checked at first.
int RunAddFolderDialog(QWidget* parent)
{
    std::unique_ptr<QDialog> dialog = orquil::ui::LoadDialogTemplateWithShellFont(nullptr, kAddFolderTemplate, parent);
    if (!dialog)
        return -1;
    QRadioButton* choices[3] = {};
    for (int mode = 0; mode < 3; ++mode)
        choices[mode] = qobject_cast<QRadioButton*>(orquil::ui::FindDialogControl(dialog.get(), kFolderChoiceControls[mode]));
    if (!choices[0] || !choices[1] || !choices[2])
        return -1;
    choices[2]->setChecked(true);
    if (auto* ok = qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(dialog.get(), kOkControl)))
        QObject::connect(ok, &QAbstractButton::clicked, dialog.get(), &QDialog::accept);
    if (auto* cancel = qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(dialog.get(), kCancelControl)))
        QObject::connect(cancel, &QAbstractButton::clicked, dialog.get(), &QDialog::reject);
    if (dialog->exec() != QDialog::Accepted)
        return -1;
    for (int mode = 0; mode < 3; ++mode)
        if (choices[mode]->isChecked())
            return mode;
    return -1;
}

} // namespace

void CFileListControllerBase::SetAddFolderChooser(AddFolderChooser chooser)
{
    AddFolderChooserSlot() = std::move(chooser);
}

int CFileListControllerBase::ChooseFolderHandling(QWidget* parent)
{
    const AddFolderChooser& chooser = AddFolderChooserSlot();
    return chooser ? chooser(parent) : RunAddFolderDialog(parent);
}

void CFileListControllerBase::SetAssignmentRunner(AssignmentRunner runner)
{
    AssignmentRunnerSlot() = std::move(runner);
}

void CFileListControllerBase::AssignCategoryToEntries(std::int64_t category, const CDirRefTable& entries)
{
    AssignToEntries(category, entries, false);
}

void CFileListControllerBase::AssignKeywordToEntries(std::int64_t keyword, const CDirRefTable& entries)
{
    AssignToEntries(keyword, entries, true);
}

void CFileListControllerBase::AssignToEntries(std::int64_t target, const CDirRefTable& entries, bool keyword)
{
    AssignmentRow row;
    row.kind = keyword ? AssignmentRow::kKeyword : AssignmentRow::kCategory;
    row.id = target;
    CFileListAssignmentHost host(m_pBrowser, orquil::widgets::WidgetFromHandle(GetListWnd()));
    if (const AssignmentRunner& runner = AssignmentRunnerSlot()) {
        runner(host, row, entries);
        return;
    }
    // Without a catalogue to write to nothing is assigned, and nobody is told otherwise.
    CDataManager* manager = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
    if (!manager || (keyword ? !manager->GetKeywordManager() : !manager->GetCategoryManager()))
        return;
    ToggleAssignment(host, row, entries, true);
}
