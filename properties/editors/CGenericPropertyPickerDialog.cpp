/*
 * Lets the user choose metadata fields by moving them between a tree of groups and an ordered
 * list. Tree nodes and list rows point to heap records, and a move hands a field's record from one
 * side to the other, so it has one holder at a time. OnInitDialog fills the tree from the handler
 * and then moves the fields already chosen into the list; buttons and double clicks drive the
 * later moves, which end in UpdateButtons. OnOK reads the tags back in list order.
 */
#include "properties/editors/CGenericPropertyPickerDialog.h"

#include "core/CFeatureTable.h"
#include "core/ui/DialogTemplates.h"
#include "metadata/CMetadataHandler.h"
#include "platform/lang/LanguageBundle.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>

#include <algorithm>

using orquil::ui::CMultiplePropertyPickerDialogTree;

namespace {

constexpr UINT IDS_PICKER_TITLE = 1383;
constexpr UINT IDS_PICKER_TREE_TITLE = 1384;
constexpr UINT IDS_PICKER_LIST_TITLE = 1385;

QString PickerText(UINT id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

PickerItemData* NodeData(const QTreeWidgetItem* item)
{
    return static_cast<PickerItemData*>(CMultiplePropertyPickerDialogTree::GetItemData(item));
}

QString FieldName(const MetadataField* field) { return field ? QString::fromStdU16String(field->Name()) : QString(); }

// Groups 4 and 6 to 23 belong under node 4, and 25 to 29 under node 24; MoveFieldToTree uses this
// to rebuild a missing parent. Group 5 is in neither range and goes to the top level.
bool IsExifSubgroup(int group) { return group == 4 || (group >= 6 && group <= 23); }
bool IsIptcSubgroup(int group) { return group >= 25 && group <= 29; }

} // namespace

// Refuses a fixed set of tags, makes 28 depend on a feature switch and accepts the rest when they
// lie inside the tag table, so a negative tag is refused too.
bool IsPickerOfferedTag(METADATA_TAG tag)
{
    switch (tag) {
    case 16: case 25: case 29: case 30: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 97:
    case 98:
        return false;
    case 28: return IsFeatureEnabled(3) != 0;
    default: return tag >= 0 && tag < kMetadataTagCount;
    }
}

CPropertyPickerListCtrl::CPropertyPickerListCtrl(orquil::ui::IMultiplePropertyPickerController* controller,
                                                 QWidget* parent)
    : QTreeWidget(parent), m_controller(controller)
{
    setRootIsDecorated(false);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setProperty("controlId", IDC_PICKER_LIST);
    // Both signals report the first selected row, or -1 when none is selected, and not the row the
    // signal itself names.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_controller)
            m_controller->OnListItemStateChanged(GetNextSelected(0));
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_controller)
            m_controller->OnListItemDoubleClicked(GetNextSelected(0));
    });
}

// The search includes the row it starts from, so a caller that wants the next one passes row + 1.
// A negative start counts as 0, and -1 means no more.
int CPropertyPickerListCtrl::GetNextSelected(int from) const
{
    for (int row = std::max(from, 0); row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected())
            return row;
    return -1;
}

PickerItemData* CPropertyPickerListCtrl::RowData(const QTreeWidgetItem* row)
{
    // The list stores its records under the same role as the tree.
    return row ? static_cast<PickerItemData*>(row->data(0, CMultiplePropertyPickerDialogTree::kItemDataRole).value<void*>())
               : nullptr;
}

void CPropertyPickerListCtrl::keyPressEvent(QKeyEvent* event)
{
    QTreeWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Delete && m_controller)
        m_controller->OnListDeleteKey();
}

// Takes the tags by value and copies the defaults, so the caller's vectors need not outlive the
// call. The handler is kept as a plain pointer and must outlive the dialog. m_hasDefaults
// remembers whether a defaults list was passed at all.
CGenericPropertyPickerDialog::CGenericPropertyPickerDialog(CMetadataHandler* handler, std::vector<METADATA_TAG> tags,
                                                           QWidget* parent, const std::vector<METADATA_TAG>* defaults,
                                                           bool resetOffered)
    : CDialog(IDD_GENERIC_FIELD_PICKER, parent), m_tree(new CMultiplePropertyPickerDialogTree(this)),
      m_list(new CPropertyPickerListCtrl(this, this)), m_handler(handler), m_tags(std::move(tags)),
      m_defaults(defaults ? *defaults : std::vector<METADATA_TAG>{}), m_hasDefaults(defaults != nullptr),
      m_resetOffered(resetOffered)
{
    // Both controls stay hidden until OnInitDialog puts them in their places.
    m_tree->hide();
    m_list->hide();
}

CGenericPropertyPickerDialog::~CGenericPropertyPickerDialog()
{
    // Signals are blocked first, so that nothing in the teardown calls back into a dialog that is
    // being destroyed.
    m_tree->blockSignals(true);
    m_list->blockSignals(true);
    DeleteItemData();
}

// Frees the records held on both sides. A record sits in either a row or a node, so none is
// deleted twice, and clearing each pointer leaves no stale one behind in the widgets.
void CGenericPropertyPickerDialog::DeleteItemData()
{
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        delete CPropertyPickerListCtrl::RowData(m_list->topLevelItem(row));
        m_list->topLevelItem(row)->setData(0, CMultiplePropertyPickerDialogTree::kItemDataRole, QVariant());
    }
    for (QTreeWidgetItem* item = m_tree->FirstItem(); item; item = m_tree->NextTreeItem(item)) {
        delete NodeData(item);
        CMultiplePropertyPickerDialogTree::SetItemData(item, nullptr);
    }
}

BOOL CGenericPropertyPickerDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(PickerText(IDS_PICKER_TITLE));
    if (auto* title = qobject_cast<QLabel*>(GetDlgItem(IDC_PICKER_TREE_TITLE)))
        title->setText(PickerText(IDS_PICKER_TREE_TITLE));
    if (auto* title = qobject_cast<QLabel*>(GetDlgItem(IDC_PICKER_LIST_TITLE)))
        title->setText(PickerText(IDS_PICKER_LIST_TITLE));
    if (!m_resetOffered)
        if (QWidget* reset = GetDlgItem(IDC_PICKER_RESET))
            reset->hide();
    const auto place = [this](int placeholderId, QWidget* control, int controlId) {
        // Looked up before the control takes its id, because the tree and its placeholder share
        // IDC_PICKER_TREE. The placeholder gives its id up below for the same reason.
        QWidget* placeholder = GetDlgItem(placeholderId);
        control->setProperty("controlId", controlId);
        if (placeholder && placeholder->parentWidget() && placeholder->parentWidget()->layout() &&
            orquil::ui::ReplaceInLayout(placeholder->parentWidget()->layout(), placeholder, control)) {
            control->setMinimumSize(placeholder->minimumSize());
            placeholder->hide();
            placeholder->setProperty("controlId", QVariant());
        } else {
            // Without a layout to swap in, the control still becomes a direct child of the dialog
            // and is shown.
            control->setParent(this);
        }
        control->show();
    };
    place(IDC_PICKER_TREE, m_tree, IDC_PICKER_TREE);
    place(IDC_PICKER_LIST_FRAME, m_list, IDC_PICKER_LIST);
    m_list->setColumnCount(1);
    m_list->header()->setStretchLastSection(true);
    m_tree->SetController(this);
    std::vector<std::pair<QTreeWidgetItem*, int>> positions;
    // The children of group 0 form the top level. An unbuilt handler leaves the tree empty.
    if (m_handler && m_handler->IsBuilt())
        for (std::int32_t group : m_handler->GetFieldGroups()[0].children)
            if (group != 0)
                AddGroupToTree(positions, nullptr, group);
    PlaceFieldsByPosition(positions);
    UpdateButtons();
    return TRUE;
}

// A record with a null field marks a group node. Without a handler, or with a group out of range,
// the node is still made, with an empty name.
QTreeWidgetItem* CGenericPropertyPickerDialog::MakeGroupItem(QTreeWidgetItem* parent, int group)
{
    QString name;
    if (m_handler && group >= 0 && group < CMetadataHandler::kGroupCount)
        name = QString::fromStdU16String(m_handler->GetFieldGroups()[std::size_t(group)].name);
    return m_tree->InsertSorted(parent, name, CMultiplePropertyPickerDialogTree::kStateNone,
                                new PickerItemData{group, nullptr});
}

// Adds a group, its offered fields and then its child groups by recursion. Fields that are already
// chosen go into the tree as well and are noted with their index in m_tags; moving them at once
// could empty and delete the node that this loop is still filling.
void CGenericPropertyPickerDialog::AddGroupToTree(std::vector<std::pair<QTreeWidgetItem*, int>>& positions,
                                                  QTreeWidgetItem* parent, int group)
{
    if (group < 0 || group >= CMetadataHandler::kGroupCount || !IsOfferedGroup(group))
        return;
    const CMetadataHandler::FieldGroup& record = m_handler->GetFieldGroups()[std::size_t(group)];
    if (record.tags.empty() && record.children.empty())
        return;
    // Group 0 gets no node, so its fields go straight under the parent.
    QTreeWidgetItem* node = group != 0 ? MakeGroupItem(parent, group) : parent;
    const auto& slots = m_handler->GetTagSlots();
    for (METADATA_TAG tag : record.tags) {
        if (tag < 0 || tag >= kMetadataTagCount || !IsOfferedField(group, tag))
            continue;
        // The record borrows this pointer from the handler, which must keep its fields as long as
        // the dialog uses them.
        const MetadataField* field = slots[std::size_t(tag)].field.get();
        if (!field)
            continue;
        QTreeWidgetItem* item = m_tree->InsertSorted(node, FieldName(field), CMultiplePropertyPickerDialogTree::kStateUnchecked,
                                                     new PickerItemData{group, field});
        const auto at = std::find(m_tags.begin(), m_tags.end(), tag);
        if (at != m_tags.end())
            positions.emplace_back(item, static_cast<int>(at - m_tags.begin()));
    }
    // A group that lists itself as a child would recurse without end.
    for (std::int32_t child : record.children)
        if (child != group)
            AddGroupToTree(positions, node, child);
}

// Restores the wanted order, which the walk through the tree loses: for chosen tags 7, 3 met as 3,
// 7 the indexes are 1 and 0, and sorting puts 7 first again. Equal indexes keep the order in which
// they were found.
void CGenericPropertyPickerDialog::PlaceFieldsByPosition(std::vector<std::pair<QTreeWidgetItem*, int>>& positions)
{
    std::stable_sort(positions.begin(), positions.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [item, index] : positions)
        MoveFieldToList(item, -1);
    // MoveFieldToList selects each row it adds, so the selection is cleared after the batch.
    m_list->clearSelection();
}

void CGenericPropertyPickerDialog::EnableButton(int id, bool on)
{
    // A button that the dialog does not have is passed over.
    if (QWidget* button = GetDlgItem(id))
        button->setEnabled(on);
}

// Moves one field, or by recursion the fields of a whole group, from the tree to the list. A
// negative position, or one past the end, appends. The item is deleted, and so are its parents
// once they are empty, so a caller must not use the item afterwards.
void CGenericPropertyPickerDialog::MoveFieldToList(QTreeWidgetItem* item, int position)
{
    PickerItemData* data = NodeData(item);
    if (!item || !data)
        return;
    if (!data->field) {
        while (item->childCount() > 0) {
            // Read before the call: moving the last child also deletes this group through the loop
            // at the end, and item must not be touched after that.
            const bool last = item->childCount() == 1;
            MoveFieldToList(item->child(0), position);
            if (last)
                return;
            if (position >= 0)
                ++position;
        }
        return;
    }
    QString text;
    // Climbs from the nearest group outwards and puts each name in front, so a field F in group B
    // inside group A reads "A: B: F". This has to happen while the item still hangs in the tree.
    for (QTreeWidgetItem* at = item->parent(); at; at = at->parent())
        text.prepend(at->text(0) + QStringLiteral(": "));
    text += FieldName(data->field);
    auto* row = new QTreeWidgetItem(QStringList{text});
    row->setData(0, CMultiplePropertyPickerDialogTree::kItemDataRole, QVariant::fromValue(static_cast<void*>(data)));
    const int count = m_list->topLevelItemCount();
    m_list->insertTopLevelItem(position < 0 || position > count ? count : position, row);
    // A row can be selected only once it is in the list, hence after the insertion.
    row->setSelected(true);
    QTreeWidgetItem* parent = item->parent();
    // The record now belongs to the row, so the node lets go of it before it is deleted.
    CMultiplePropertyPickerDialogTree::SetItemData(item, nullptr);
    delete item;
    // Groups left without fields go with their last one.
    while (parent && parent->childCount() == 0) {
        // Fetched first, as the parent is gone two lines later.
        QTreeWidgetItem* up = parent->parent();
        delete NodeData(parent);
        delete parent;
        parent = up;
    }
    UpdateButtons();
}

QTreeWidgetItem* CGenericPropertyPickerDialog::FindGroupItem(int group) const
{
    // Group 0 has no node of its own, so there is nothing to find.
    if (group == 0)
        return nullptr;
    for (QTreeWidgetItem* item = m_tree->FirstItem(); item; item = m_tree->NextTreeItem(item))
        if (const PickerItemData* data = NodeData(item); data && !data->field && data->group == group)
            return item;
    return nullptr;
}

QTreeWidgetItem* CGenericPropertyPickerDialog::FindFieldItem(METADATA_TAG tag) const
{
    for (QTreeWidgetItem* item = m_tree->FirstItem(); item; item = m_tree->NextTreeItem(item))
        if (const PickerItemData* data = NodeData(item); data && data->field && data->field->GetTag() == tag)
            return item;
    return nullptr;
}

bool CGenericPropertyPickerDialog::MoveFieldToTree(int row)
{
    if (row < 0 || row >= m_list->topLevelItemCount())
        return false;
    QTreeWidgetItem* rowItem = m_list->topLevelItem(row);
    PickerItemData* data = CPropertyPickerListCtrl::RowData(rowItem);
    // A refused row stays in the list, and the false result tells the caller.
    if (data && !CanMoveToTree(*data))
        return false;
    if (data) {
        QTreeWidgetItem* node = FindGroupItem(data->group);
        if (!node) {
            // The group's node may have been deleted when its last field left. A field of group 26
            // then gets node 26 again under node 24, which is also made if it is missing; a group
            // with no such home is made at the top level.
            const int home = IsExifSubgroup(data->group) ? 4 : IsIptcSubgroup(data->group) ? 24 : -1;
            QTreeWidgetItem* homeItem = nullptr;
            if (home >= 0 && home != data->group && !(homeItem = FindGroupItem(home)))
                homeItem = MakeGroupItem(nullptr, home);
            node = MakeGroupItem(homeItem, data->group);
        }
        m_tree->InsertSorted(node, FieldName(data->field), CMultiplePropertyPickerDialogTree::kStateUnchecked, data);
    }
    // The tree node holds the record now, so the row drops its pointer before it is deleted.
    rowItem->setData(0, CMultiplePropertyPickerDialogTree::kItemDataRole, QVariant());
    delete rowItem;
    UpdateButtons();
    return true;
}

bool CGenericPropertyPickerDialog::CanRemoveSelected() const
{
    return m_list->topLevelItemCount() > 0 && m_list->GetNextSelected(0) >= 0;
}

void CGenericPropertyPickerDialog::UpdateButtons()
{
    const int n = m_list->topLevelItemCount();
    const int s = m_list->GetNextSelected(0);
    // Exactly one selected row: there is a first one and none after it.
    const bool single = s >= 0 && m_list->GetNextSelected(s + 1) == -1;
    EnableButton(IDC_PICKER_REMOVE, CanRemoveSelected());
    EnableButton(IDC_PICKER_UP, single && s != 0);
    // With three rows and row 2 selected, Up is on and Down is off; with several rows selected
    // both are off.
    EnableButton(IDC_PICKER_DOWN, single && s != n - 1);
    std::vector<QTreeWidgetItem*> checked;
    m_tree->GetSelectedItems(checked);
    // A multiple choice needs one checked item or more; a single choice needs exactly one, and an
    // empty list to take it.
    EnableButton(IDC_PICKER_ADD, m_multiChoice ? !checked.empty() : checked.size() == 1 && n == 0);
}

void CGenericPropertyPickerDialog::OnAdd()
{
    std::vector<QTreeWidgetItem*> checked;
    m_tree->GetSelectedItems(checked);
    if (checked.empty() || (!m_multiChoice && (checked.size() != 1 || m_list->topLevelItemCount() != 0)))
        return;
    const int first = m_list->GetNextSelected(0);
    const bool single = first >= 0 && m_list->GetNextSelected(first + 1) == -1;
    // New rows go behind a single selected row: with row 2 selected the first lands at 3. With
    // none or several selected they are appended.
    int position = single ? first + 1 : -1;
    // Cleared after the position has been worked out, so that the added rows alone end up
    // selected.
    m_list->clearSelection();
    for (QTreeWidgetItem* item : checked) {
        MoveFieldToList(item, position);
        if (position >= 0)
            ++position;
    }
}

void CGenericPropertyPickerDialog::OnRemove()
{
    if (!CanRemoveSelected())
        return;
    // The rows are collected before the first move, since moving changes both the indexes and the
    // selection.
    std::vector<int> rows;
    for (int row = m_list->GetNextSelected(0); row >= 0; row = m_list->GetNextSelected(row + 1))
        rows.push_back(row);
    if (rows.empty())
        return;
    // Each row taken out shifts the later ones up by one: rows 2, 4 and 5 are removed as 2, 3 and
    // 3. This counts on the rows before having really left the list.
    for (std::size_t k = 0; k < rows.size(); ++k)
        MoveFieldToTree(rows[k] - static_cast<int>(k));
    // Selects the row that followed the last removed one, or the final row if there is none: after
    // 2, 4 and 5 leave a list of seven, index 3 is the old row 6; in a list of six it falls back
    // to 2.
    const int last = rows.back() - static_cast<int>(rows.size() - 1);
    const int count = m_list->topLevelItemCount();
    if (count > 0)
        m_list->topLevelItem(last < count ? last : count - 1)->setSelected(true);
    UpdateButtons();
}

void CGenericPropertyPickerDialog::OnListItemDoubleClicked(int row)
{
    if (row >= 0)
        MoveFieldToTree(row);
}

void CGenericPropertyPickerDialog::OnUp()
{
    const int s = m_list->GetNextSelected(0);
    if (s <= 0)
        return;
    // takeTopLevelItem hands over the row without deleting it, so its record survives the move.
    QTreeWidgetItem* row = m_list->takeTopLevelItem(s);
    m_list->insertTopLevelItem(s - 1, row);
    m_list->clearSelection();
    // Selected again, so that repeated presses keep moving the same row.
    row->setSelected(true);
    UpdateButtons();
}

void CGenericPropertyPickerDialog::OnDown()
{
    const int s = m_list->GetNextSelected(0);
    if (s < 0 || s >= m_list->topLevelItemCount() - 1)
        return;
    QTreeWidgetItem* row = m_list->takeTopLevelItem(s);
    // Taking the row out pulled its successor up to s, so s + 1 lands behind it: A, B, C with A
    // selected becomes B, A, C.
    m_list->insertTopLevelItem(s + 1, row);
    m_list->clearSelection();
    row->setSelected(true);
    UpdateButtons();
}

void CGenericPropertyPickerDialog::OnReset()
{
    while (m_list->topLevelItemCount() > 0)
        MoveFieldToTree(0);
    if (!m_hasDefaults)
        return;
    // Collects first and moves afterwards, with the place in m_defaults as the index. A default
    // tag that has no item in the tree is left out.
    std::vector<std::pair<QTreeWidgetItem*, int>> positions;
    for (std::size_t i = 0; i < m_defaults.size(); ++i)
        if (QTreeWidgetItem* item = FindFieldItem(m_defaults[i]))
            positions.emplace_back(item, static_cast<int>(i));
    PlaceFieldsByPosition(positions);
    UpdateButtons();
}

void CGenericPropertyPickerDialog::OnOK()
{
    // The shown order becomes the result. The other handlers leave m_tags alone, so moves have no
    // effect on it until OK.
    m_tags.clear();
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        if (const PickerItemData* data = CPropertyPickerListCtrl::RowData(m_list->topLevelItem(row)); data && data->field)
            m_tags.push_back(data->field->GetTag());
    EndDialog(IDOK);
}

bool CGenericPropertyPickerDialog::OnCommand(int id, int code)
{
    // True marks the command as handled; the remaining ids go to CDialog.
    switch (id) {
    case IDC_PICKER_ADD: OnAdd(); return true;
    case IDC_PICKER_REMOVE: OnRemove(); return true;
    case IDC_PICKER_RESET: OnReset(); return true;
    case IDC_PICKER_UP: OnUp(); return true;
    case IDC_PICKER_DOWN: OnDown(); return true;
    default: return CDialog::OnCommand(id, code);
    }
}
