#include "properties/editors/CPropertyPickerDialog.h"

#include "metadata/CMetadataHandler.h"
#include "platform/lang/LanguageBundle.h"

#include <QHeaderView>

#include <algorithm>

using orquil::ui::CMultiplePropertyPickerDialogTree;

namespace {

constexpr std::uint32_t kDefaultColumnFlag = 1;

} // namespace

CPropertyPickerDialog::CPropertyPickerDialog(CMetadataHandler* handler, LockedSharedRef<CFileListOptions> fileList,
                                             QWidget* parent)
    : CGenericPropertyPickerDialog(handler, ColumnsInDisplayOrder(fileList), parent, nullptr, true),
      m_fileList(std::move(fileList))
{
}

std::vector<METADATA_TAG> CPropertyPickerDialog::ColumnsInDisplayOrder(LockedSharedRef<CFileListOptions>& fileList)
{
    std::vector<METADATA_TAG> tags;
    if (!fileList)
        return tags;
    auto guard = fileList.GetGuard();
    const CFileListOptions* options = guard.Lock();
    if (!options)
        return tags;
    const std::vector<FileListColumnInfo> columns = options->GetColumns();
    const std::vector<std::int32_t>& order = options->GetSortPositions();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::int32_t index = k < order.size() ? order[k] : static_cast<std::int32_t>(k);
        if (index >= 0 && index < static_cast<std::int32_t>(columns.size()))
            tags.push_back(columns[static_cast<std::size_t>(index)].tag);
    }
    return tags;
}

BOOL CPropertyPickerDialog::OnInitDialog()
{
    const BOOL result = CGenericPropertyPickerDialog::OnInitDialog();
    if (QWidget* reset = GetDlgItem(IDC_PICKER_RESET))
        reset->show();
    return result;
}

bool CPropertyPickerDialog::IsOfferedField(int group, METADATA_TAG tag) const
{
    return tag != 23 && CGenericPropertyPickerDialog::IsOfferedField(group, tag);
}

bool CPropertyPickerDialog::IsMandatory(const PickerItemData& data)
{
    return data.field && data.field->GetTag() == kMandatoryColumnTag && data.group == kMandatoryColumnGroup;
}

bool CPropertyPickerDialog::CanRemoveSelected() const
{
    const CPropertyPickerListCtrl* list = GetList();
    if (list->topLevelItemCount() < 2 || list->GetNextSelected(0) < 0)
        return false;
    for (int row = list->GetNextSelected(0); row >= 0; row = list->GetNextSelected(row + 1))
        if (const PickerItemData* data = CPropertyPickerListCtrl::RowData(list->topLevelItem(row)); data && IsMandatory(*data))
            return false;
    return true;
}

void CPropertyPickerDialog::OnReset()
{
    CPropertyPickerListCtrl* list = GetList();
    // The default columns join the list, then whatever else was chosen goes back.
    std::vector<QTreeWidgetItem*> defaults;
    for (QTreeWidgetItem* item = GetTree()->FirstItem(); item; item = GetTree()->NextTreeItem(item)) {
        const auto* data = static_cast<PickerItemData*>(CMultiplePropertyPickerDialogTree::GetItemData(item));
        if (data && data->field && (data->field->GetFlags() & kDefaultColumnFlag))
            defaults.push_back(item);
    }
    for (QTreeWidgetItem* item : defaults)
        MoveFieldToList(item, -1);
    for (int row = 0; row < list->topLevelItemCount();) {
        const PickerItemData* data = CPropertyPickerListCtrl::RowData(list->topLevelItem(row));
        if (data && data->field && (data->field->GetFlags() & kDefaultColumnFlag))
            ++row;
        else if (!MoveFieldToTree(row))
            ++row;
    }
    std::vector<QTreeWidgetItem*> rows;
    while (list->topLevelItemCount() > 0)
        rows.push_back(list->takeTopLevelItem(0));
    std::stable_sort(rows.begin(), rows.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const PickerItemData* left = CPropertyPickerListCtrl::RowData(a);
        const PickerItemData* right = CPropertyPickerListCtrl::RowData(b);
        return left && right && left->field && right->field &&
               left->field->GetDisplayOrder() < right->field->GetDisplayOrder();
    });
    for (QTreeWidgetItem* row : rows)
        list->addTopLevelItem(row);
    list->clearSelection();
    UpdateButtons();
}

void CPropertyPickerDialog::OnOK()
{
    CPropertyPickerListCtrl* list = GetList();
    std::vector<FileListColumnInfo> chosen;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (const PickerItemData* data = CPropertyPickerListCtrl::RowData(list->topLevelItem(row)); data && data->field)
            chosen.push_back({data->field->GetTag(), data->group});
    EndDialog(IDOK);
    if (!m_fileList || chosen.empty())
        return;
    int mandatory = 0;
    for (std::size_t k = 0; k < chosen.size(); ++k)
        if (chosen[k].tag == kMandatoryColumnTag && chosen[k].group == kMandatoryColumnGroup)
            mandatory = static_cast<int>(k);
    std::vector<FileListColumnInfo> columns{chosen[static_cast<std::size_t>(mandatory)]};
    std::vector<std::int32_t> order;
    for (int k = 0; k < static_cast<int>(chosen.size()); ++k) {
        if (k != mandatory)
            columns.push_back(chosen[static_cast<std::size_t>(k)]);
        order.push_back(k == mandatory ? 0 : k < mandatory ? k + 1 : k);
    }
    auto guard = m_fileList.GetGuard();
    CFileListOptions* options = guard.Lock();
    if (!options)
        return;
    const std::vector<FileListColumnInfo> old = options->GetColumns();
    std::vector<std::int32_t> widths;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::int32_t width = CFileListOptions::kDefaultColumnWidth;
        if (i == 0) {
            if (!old.empty())
                width = options->GetColumnWidth(0);
        } else {
            for (std::size_t j = 0; j < old.size(); ++j)
                if (old[j] == columns[i])
                    width = options->GetColumnWidth(static_cast<int>(j));
        }
        widths.push_back(width);
    }
    options->SetColumns(columns);
    options->SetSortPositions(order);
    for (std::size_t i = 0; i < widths.size(); ++i)
        options->SetColumnWidth(static_cast<int>(i), widths[i]);
}
