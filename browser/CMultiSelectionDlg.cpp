/*
 * Fills two lists from a catalogue lookup list, moves rows between them and hands the chosen
 * identifiers back on OK. OnInitDialog puts each item in one of the lists by looking its
 * identifier up in the caller's vector. From then on the rows themselves hold the state: each
 * carries its identifier under kIdentifierRole, and OnOK rebuilds the vector from the chosen rows.
 * The vector is not written before OK, so a cancelled dialog leaves the caller's choice as it was.
 */
#include "browser/CMultiSelectionDlg.h"

#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int kIdentifierRole = Qt::UserRole;

void AppendRow(QTreeWidget* list, const QString& text, std::int64_t id)
{
    auto* row = new QTreeWidgetItem(QStringList{text});
    row->setData(0, kIdentifierRole, QVariant::fromValue<qlonglong>(id));
    row->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    list->addTopLevelItem(row);
}

} // namespace

// The vector is kept by reference, so it must outlive the dialog.
CMultiSelectionDlg::CMultiSelectionDlg(CDataManager* dataManager, std::int64_t lookupListKey,
                                       std::vector<std::int64_t>& chosen, QWidget* parent)
    : CDialog(kTemplateId, parent), m_dataManager(dataManager), m_lookupListKey(lookupListKey), m_chosen(chosen)
{
}

bool CMultiSelectionDlg::GetLookupItems(std::int64_t key, std::vector<MetadataLookupItem>& items)
{
    CCatalogAccess* catalog = m_dataManager ? m_dataManager->GetCatalogGateway() : nullptr;
    return catalog && catalog->GetLookupListItemList(key, items);
}

BOOL CMultiSelectionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_available = qobject_cast<QTreeWidget*>(GetDlgItem(kAvailableId));
    m_chosenList = qobject_cast<QTreeWidget*>(GetDlgItem(kChosenId));
    if (!m_available || !m_chosenList)
        return TRUE;
    // One left-aligned column as wide as the available list.
    for (QTreeWidget* list : {m_available, m_chosenList}) {
        list->setColumnCount(1);
        list->header()->resizeSection(0, m_available->viewport()->width());
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { RefreshButtons(); });
    }
    std::vector<MetadataLookupItem> items;
    if (m_lookupListKey != 0 && GetLookupItems(m_lookupListKey, items)) {
        for (const MetadataLookupItem& item : items) {
            // An identifier that the catalogue does not return gets no row, so it is absent from
            // the vector after OK.
            const bool chosen = std::find(m_chosen.begin(), m_chosen.end(), item.itemId) != m_chosen.end();
            AppendRow(chosen ? m_chosenList : m_available, QString::fromStdU16String(item.value), item.itemId);
        }
    }
    RefreshButtons();
    return TRUE;
}

void CMultiSelectionDlg::MoveSelected(QTreeWidget* from, QTreeWidget* to)
{
    if (!from || !to)
        return;
    // Taking a row shifts the following ones up, so the index advances only past rows that stay.
    // With rows A, B, C and A and C selected, A goes at 0, B is passed at 0, and C goes at 1.
    for (int row = 0; row < from->topLevelItemCount();) {
        QTreeWidgetItem* item = from->topLevelItem(row);
        if (!item->isSelected()) {
            ++row;
            continue;
        }
        // Text and identifier are copied before the item is deleted, since AppendRow builds a new
        // row from them.
        const QString text = item->text(0);
        const std::int64_t id = item->data(0, kIdentifierRole).toLongLong();
        // The row is taken out first; only a row that went is added to the other list.
        if (QTreeWidgetItem* taken = from->takeTopLevelItem(row)) {
            delete taken;
            AppendRow(to, text, id);
        } else {
            ++row;
        }
    }
    RefreshButtons();
}

void CMultiSelectionDlg::RefreshButtons()
{
    // A null list counts as having no selection, so its button is disabled.
    auto hasSelection = [](const QTreeWidget* list) { return list && !list->selectedItems().isEmpty(); };
    if (QWidget* add = GetDlgItem(kAddId))
        add->setEnabled(hasSelection(m_available));
    if (QWidget* remove = GetDlgItem(kRemoveId))
        remove->setEnabled(hasSelection(m_chosenList));
}

bool CMultiSelectionDlg::OnCommand(int id, int code)
{
    if (id == kAddId) {
        MoveSelected(m_available, m_chosenList);
        return true;
    }
    if (id == kRemoveId) {
        MoveSelected(m_chosenList, m_available);
        return true;
    }
    return CDialog::OnCommand(id, code);
}

void CMultiSelectionDlg::OnOK()
{
    m_chosen.clear();
    for (int row = 0; m_chosenList && row < m_chosenList->topLevelItemCount(); ++row)
        m_chosen.push_back(m_chosenList->topLevelItem(row)->data(0, kIdentifierRole).toLongLong());
    EndDialog(IDOK);
}
