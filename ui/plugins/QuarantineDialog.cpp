#include "ui/plugins/QuarantineDialog.h"

#include "core/ui/DialogTemplates.h"
#include "plugins/PlugInQuarantine.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <vector>

namespace {

constexpr UINT kFileNameColumn = 6769;
constexpr UINT kFolderColumn = 6770;

// Kept with the dialog: the list as edited, stored only by OK.
struct QuarantineEdit {
    PlugInQuarantine* quarantine = nullptr;
    std::vector<std::u16string> files;
};

} // namespace

std::unique_ptr<QDialog> CreateQuarantineDialog(HINSTANCE resourceModule, PlugInQuarantine& quarantine, QWidget* parent)
{
    std::unique_ptr<QDialog> dialog =
        orquil::ui::LoadDialogTemplateWithShellFont(resourceModule, IDD_QUARANTINE, parent);
    if (!dialog)
        return nullptr;
    QDialog* raw = dialog.get();
    auto edit = std::make_shared<QuarantineEdit>();
    edit->quarantine = &quarantine;
    edit->files = quarantine.ReadFiles();

    auto* list = qobject_cast<QTreeWidget*>(orquil::ui::FindDialogControl(raw, IDC_QUARANTINE_LIST));
    auto* remove = qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(raw, IDC_QUARANTINE_REMOVE));
    auto* enabled = qobject_cast<QCheckBox*>(orquil::ui::FindDialogControl(raw, IDC_QUARANTINE_ENABLED));

    if (list) {
        list->setColumnCount(2);
        list->setHeaderLabels({QString::fromStdU16String(orquil::lang::LoadString(kFileNameColumn)),
                               QString::fromStdU16String(orquil::lang::LoadString(kFolderColumn))});
        list->setRootIsDecorated(false);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setColumnWidth(0, 100);
        list->setColumnWidth(1, 100);
        for (const std::u16string& path : edit->files) {
            const auto slash = path.find_last_of(u'/');
            const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
            const std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
            new QTreeWidgetItem(list, {QString::fromStdU16String(name), QString::fromStdU16String(folder)});
        }
        if (!edit->files.empty()) {
            list->resizeColumnToContents(0);
            list->resizeColumnToContents(1);
        }
    }
    if (enabled)
        enabled->setChecked(quarantine.IsEnabled());

    const auto updateRemove = [list, remove] {
        if (remove)
            remove->setEnabled(list && !list->selectedItems().isEmpty());
    };
    updateRemove();
    if (list)
        QObject::connect(list, &QTreeWidget::itemSelectionChanged, raw, updateRemove);
    if (remove && list) {
        QObject::connect(remove, &QAbstractButton::clicked, raw, [list, edit, updateRemove] {
            // Take out the first selected item and the entry at its index, until none is selected.
            for (;;) {
                const QList<QTreeWidgetItem*> selected = list->selectedItems();
                if (selected.isEmpty())
                    break;
                int first = list->topLevelItemCount();
                for (QTreeWidgetItem* item : selected)
                    first = std::min(first, list->indexOfTopLevelItem(item));
                delete list->takeTopLevelItem(first);
                if (first < static_cast<int>(edit->files.size()))
                    edit->files.erase(edit->files.begin() + first);
            }
            updateRemove();
        });
    }

    const auto accept = [raw, edit, enabled] {
        edit->quarantine->StoreFiles(edit->files, enabled ? enabled->isChecked() : edit->quarantine->IsEnabled());
        raw->done(0);
    };
    if (auto* ok = qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(raw, IDOK)))
        QObject::connect(ok, &QAbstractButton::clicked, raw, accept);
    if (auto* cancel = qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(raw, IDCANCEL)))
        QObject::connect(cancel, &QAbstractButton::clicked, raw, [raw] { raw->done(0); });
    return dialog;
}

INT_PTR ShowQuarantineDialog(HINSTANCE resourceModule, PlugInQuarantine& quarantine, QWidget* parent)
{
    std::unique_ptr<QDialog> dialog = CreateQuarantineDialog(resourceModule, quarantine, parent);
    if (!dialog)
        return -1;
    dialog->exec();
    return 0;
}
