/*
 * Moves metadata fields between a tree of groups and an ordered list of chosen fields, where a row
 * may carry a one-digit count. A heap-allocated TilesData record stands behind each field and
 * travels with it: it belongs to a tree node or to a list row, and a transfer clears the old
 * pointer before the old item is deleted. OnInitDialog reads the stored fields, builds the tree,
 * prunes empty groups and then fills the list. Selection changes in the controls come back through
 * the controller interface and end in UpdateButtons. Only OnOK writes the rows back to the
 * options, in row order.
 */
#include "browser/CTilesPickerDialog.h"
#include "core/ui/DialogTemplates.h"

#include "metadata/CMetadataHandler.h"
#include "platform/lang/LanguageBundle.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace orquil::browser {

using orquil::ui::CMultiplePropertyPickerDialogTree;

namespace {

// Captions per mode, then the two list titles and the two column titles.
constexpr unsigned kTilesCaptionIds[] = {3840, 3841, 3842};
constexpr unsigned kTilesTreeTitleId = 3843;
constexpr unsigned kTilesListTitleId = 3844;
constexpr unsigned kTilesFieldColumnId = 3845;
constexpr unsigned kTilesCountColumnId = 3846;
constexpr int kTilesCountColumnWidth = 40;

QString TilesText(unsigned id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// Both ends are included: groups 12 and 24 are shown, 13 and 23 are not. BuildFieldTree leaves a
// hidden group before reaching its children, so the whole branch below it stays out too.
bool IsTilesHiddenGroup(int group)
{
    return group >= 13 && group <= 23;
}

// Fields no file list shows as a line.
bool IsTilesHiddenTag(int tag)
{
    return tag == 16 || tag == 23 || tag == 25 || tag == 29 || tag == 30 || (tag >= 33 && tag <= 39) || tag == 97 ||
           tag == 98;
}

// The item holds a bare pointer, so deleting a QTreeWidgetItem does not free its record. Code that
// deletes an item must first free the record or hand it on.
TilesData* TilesNodeData(const QTreeWidgetItem* item)
{
    return static_cast<TilesData*>(CMultiplePropertyPickerDialogTree::GetItemData(item));
}

/// Deletes node and the ancestors above it while each is left without children, with their data.
void DeleteEmptiedTilesGroups(QTreeWidgetItem* node)
{
    while (node && node->childCount() == 0) {
        // The parent has to be read before the node is deleted. The climb stops at the first
        // ancestor that still has a child, or past the top level, where parent() is null.
        QTreeWidgetItem* up = node->parent();
        delete TilesNodeData(node);
        delete node;
        node = up;
    }
}

QString TilesFieldName(const MetadataField* field)
{
    return field ? QString::fromStdU16String(field->Name()) : QString();
}

} // namespace

// Orders by display order. A record without a field, which is a group, is neither less than nor
// equal to another, so CompareTilesData answers 1 for it in both directions. Sort only records
// that have a field.
bool TilesData::IsLess(const TilesData& other) const
{
    return field && other.field && field->GetDisplayOrder() < other.field->GetDisplayOrder();
}

bool TilesData::IsEqual(const TilesData& other) const
{
    return field && other.field && field->GetDisplayOrder() == other.field->GetDisplayOrder();
}

int CompareTilesData(const TilesData& left, const TilesData& right)
{
    if (left.IsLess(right))
        return -1;
    return left.IsEqual(right) ? 0 : 1;
}

// ---- the chosen list ------------------------------------------------------------------------

CTilesPropertyListCtrl::CTilesPropertyListCtrl(orquil::ui::IMultiplePropertyPickerController* controller,
                                               QWidget* parent)
    : QTreeWidget(parent), m_controller(controller)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::StyledPanel);
    setProperty("controlId", IDC_TILES_LIST);
    // Two signals are needed: the selection can change while the current row stays, and the
    // current row can move with NoUpdate while the selection stays. Either one makes the dialog
    // recompute its buttons.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_controller)
            m_controller->OnListItemStateChanged(GetNextSelected(0));
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
        if (m_controller)
            m_controller->OnListItemStateChanged(now ? indexOfTopLevelItem(now) : -1);
    });
}

// Returns the first selected row at or after from, or -1. Passing the last result plus one walks
// the whole selection, and a second call that gives -1 shows that just one row is selected.
int CTilesPropertyListCtrl::GetNextSelected(int from) const
{
    for (int row = std::max(from, 0); row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected())
            return row;
    return -1;
}

TilesData* CTilesPropertyListCtrl::RowData(const QTreeWidgetItem* row)
{
    return row ? static_cast<TilesData*>(row->data(0, CMultiplePropertyPickerDialogTree::kItemDataRole).value<void*>())
               : nullptr;
}

// Opens a line edit over one cell. Column 0 holds the field name and is refused, so a list without
// the count column has no cell to edit. An edit still open elsewhere is accepted first, because
// there is one m_editor and one pair of edit coordinates.
bool CTilesPropertyListCtrl::BeginCellEdit(int row, int column)
{
    if (row < 0 || row >= topLevelItemCount() || column < 1 || column >= columnCount())
        return false;
    if (m_editor)
        EndCellEdit(true);
    m_editRow = row;
    m_editColumn = column;
    QTreeWidgetItem* item = topLevelItem(row);
    scrollToItem(item);
    QRect cell = visualRect(indexFromItem(item, column));
    cell.adjust(0, -1, -1, 0);
    auto* editor = new QLineEdit(viewport());
    editor->setFrame(false);
    editor->setGeometry(cell);
    editor->setText(item->text(column));
    editor->setMaxLength(1);
    // The validator lets a 0 be typed, but EndCellEdit takes only 1 to 9, so after a 0 the cell
    // keeps its former count.
    editor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]")), editor));
    editor->selectAll();
    editor->installEventFilter(this);
    connect(editor, &QLineEdit::returnPressed, this, [this] { EndCellEdit(true); });
    m_editor = editor;
    editor->show();
    editor->setFocus();
    return true;
}

// Closes the editor and, on accept, stores the digit in both the record and the cell text. OnOK
// reads the record, not the text, so the two must change together. Empty text or a value outside 1
// to 9 leaves both as they were.
void CTilesPropertyListCtrl::EndCellEdit(bool accept)
{
    if (m_editColumn == 0 || !m_editor)
        return;
    QPointer<QLineEdit> editor = m_editor;
    // Cleared before the editor is hidden. Hiding a focused widget makes it lose focus, and that
    // would lead through eventFilter back into this method; with m_editor null, a nested call
    // returns at once.
    m_editor = nullptr;
    const QString text = editor->text();
    const int row = m_editRow;
    const int column = m_editColumn;
    m_editRow = -1;
    m_editColumn = 0;
    editor->removeEventFilter(this);
    editor->hide();
    // Deletion is deferred because this call can come from the editor's own returnPressed signal
    // or from one of its events, while its code is still on the stack.
    editor->deleteLater();
    if (!accept || text.isEmpty() || row >= topLevelItemCount())
        return;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > 9)
        return;
    QTreeWidgetItem* item = topLevelItem(row);
    if (TilesData* data = RowData(item))
        data->count = value;
    item->setText(column, QString::number(value));
}

bool CTilesPropertyListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        // Escape drops the edit and is swallowed here, so the key goes no further than the cell.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            EndCellEdit(false);
            return true;
        }
        // Leaving the cell counts as accepting it. The result is false so that the line edit still
        // handles its own focus change.
        if (event->type() == QEvent::FocusOut) {
            EndCellEdit(true);
            return false;
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

void CTilesPropertyListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class runs first so that its handling of the click is done before an editor opens
    // and takes the focus. A click on the cell already being edited then changes nothing.
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(at);
    const int column = columnAt(at.x());
    if (!item || column < 1)
        return;
    const int row = indexOfTopLevelItem(item);
    if (m_editor && row == m_editRow && column == m_editColumn)
        return;
    BeginCellEdit(row, column);
}

void CTilesPropertyListCtrl::keyPressEvent(QKeyEvent* event)
{
    QTreeWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Delete && m_controller)
        m_controller->OnListDeleteKey();
}

// ---- the dialog -----------------------------------------------------------------------------

CTilesPickerDialog::CTilesPickerDialog(CMetadataHandler* handler, LockedSharedRef<CFileListOptions> fileList,
                                       QWidget* parent, int mode)
    : CDialog(IDD_TILES_PICKER, parent),
      m_tree(new CMultiplePropertyPickerDialogTree(this)),
      m_list(new CTilesPropertyListCtrl(this, this)),
      m_handler(handler),
      m_fileList(std::move(fileList)),
      m_countColumn(mode != 2),
      m_mode(mode)
{
    m_tree->hide();
    m_list->hide();
}

CTilesPickerDialog::~CTilesPickerDialog()
{
    // The controls outlive this part of the object: no more reports from them.
    m_tree->blockSignals(true);
    m_list->blockSignals(true);
    // The edit is cancelled before the records are freed, since accepting it would write into a
    // row's record.
    m_list->EndCellEdit(false);
    DeleteItemData();
}

// Frees the records but leaves the items, with their pointers cleared, to the widgets. m_chosen
// only refers to records that rows or tree nodes own, so it is emptied without deleting anything.
void CTilesPickerDialog::DeleteItemData()
{
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        delete CTilesPropertyListCtrl::RowData(item);
        item->setData(0, CMultiplePropertyPickerDialogTree::kItemDataRole, QVariant());
    }
    for (QTreeWidgetItem* item = m_tree->FirstItem(); item; item = m_tree->NextTreeItem(item)) {
        delete TilesNodeData(item);
        CMultiplePropertyPickerDialogTree::SetItemData(item, nullptr);
    }
    // Every chosen record went into a row above.
    m_chosen.clear();
}

CFileListOptions::FieldList CTilesPickerDialog::ModeList() const
{
    switch (m_mode) {
    case 0:
        return CFileListOptions::kThumbsList;
    case 1:
        return CFileListOptions::kTilesList;
    default:
        return CFileListOptions::kInfoTipsList;
    }
}

// The numbers in the flag names do not follow the mode: mode 0 tests kFieldUseTile2 and mode 1
// tests kFieldUseTile1. Keep this in step with ModeList, which picks the stored list for the same
// mode.
std::uint32_t CTilesPickerDialog::EligibilityBit() const
{
    switch (m_mode) {
    case 0:
        return kFieldUseTile2;
    case 1:
        return kFieldUseTile1;
    default:
        return kFieldUseTile3;
    }
}

BOOL CTilesPickerDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Clamping keeps the index inside the three captions whatever mode the constructor was given.
    setWindowTitle(TilesText(kTilesCaptionIds[std::clamp(m_mode, 0, 2)]));
    if (auto* title = qobject_cast<QLabel*>(GetDlgItem(IDC_TILES_TREE_TITLE)))
        title->setText(TilesText(kTilesTreeTitleId));
    if (auto* title = qobject_cast<QLabel*>(GetDlgItem(IDC_TILES_LIST_TITLE)))
        title->setText(TilesText(kTilesListTitleId));

    // The tree and the list take the places the template keeps for them.
    auto place = [this](int placeholderId, QWidget* control, int controlId) {
        // The placeholder is looked up before the control gets its id, because the tree takes over
        // the very id its placeholder had. Clearing the property on the hidden placeholder further
        // down leaves that id with one widget.
        QWidget* placeholder = GetDlgItem(placeholderId);
        control->setProperty("controlId", controlId);
        if (placeholder && placeholder->parentWidget() && placeholder->parentWidget()->layout()) {
            orquil::ui::ReplaceInLayout(placeholder->parentWidget()->layout(), placeholder, control);
            control->setMinimumSize(placeholder->minimumSize());
            placeholder->hide();
            placeholder->setProperty("controlId", QVariant());
        } else {
            control->setParent(this);
        }
        control->show();
    };
    place(IDC_TILES_TREE, m_tree, IDC_TILES_TREE);
    place(IDC_TILES_LIST_FRAME, m_list, IDC_TILES_LIST);

    QStringList titles{TilesText(kTilesFieldColumnId)};
    if (m_countColumn)
        titles << TilesText(kTilesCountColumnId);
    m_list->setColumnCount(int(titles.size()));
    m_list->setHeaderLabels(titles);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    if (m_countColumn) {
        m_list->header()->setSectionResizeMode(1, QHeaderView::Fixed);
        m_list->header()->resizeSection(1, kTilesCountColumnWidth);
    }

    m_tree->SetController(this);
    // The stored fields must be read before the tree is built, as BuildFieldTree asks
    // IsFieldChosen, which searches m_optionItems. The guard covers just this read and is released
    // before the slower tree work.
    if (m_fileList) {
        auto guard = m_fileList.GetGuard();
        if (CFileListOptions* options = guard.Lock())
            m_optionItems = options->GetFields(ModeList());
    }
    if (m_handler && m_handler->IsBuilt())
        BuildFieldTree(nullptr, 0);
    // A group whose every field is chosen stays out until one comes back.
    for (QTreeWidgetItem* item = m_tree->FirstItem(); item;) {
        QTreeWidgetItem* next = m_tree->NextTreeItem(item);
        TilesData* data = TilesNodeData(item);
        // No children and no field marks an empty group. If group 4 holds only group 8 and all
        // fields of 8 are chosen, 8 is deleted here and 4 goes right after it through
        // DeleteEmptiedTilesGroups.
        if (item->childCount() == 0 && data && !data->field) {
            QTreeWidgetItem* parent = item->parent();
            delete data;
            delete item;
            // next may not be inside an emptied ancestor: it follows them in pre-order.
            DeleteEmptiedTilesGroups(parent);
        }
        item = next;
    }
    FillChosenList();
    UpdateButtons();
    return TRUE;
}

// Joins the captions from the top level down to node, each followed by a colon and a space, so a
// field name can be appended directly. For node B under A the result is "A: B: ". A null node
// gives an empty path.
QString CTilesPickerDialog::AncestorPath(QTreeWidgetItem* node) const
{
    QString path;
    for (QTreeWidgetItem* at = node; at; at = at->parent())
        path.prepend(at->text(0) + QStringLiteral(": "));
    return path;
}

// Adds a group and, recursively, its child groups. Group 0 gets no node of its own, so its
// children become top-level items. A field that is already chosen gets no leaf; its record goes to
// m_chosen under the full path name, which needs the group node to be in the tree already.
void CTilesPickerDialog::BuildFieldTree(QTreeWidgetItem* parent, int group)
{
    if (IsTilesHiddenGroup(group) || group < 0 || group >= CMetadataHandler::kGroupCount)
        return;
    const CMetadataHandler::FieldGroup& record = m_handler->GetFieldGroups()[std::size_t(group)];
    QTreeWidgetItem* node = parent;
    if (group != 0 && (!record.tags.empty() || !record.children.empty())) {
        node = MakeGroupNode(parent, group);
        const auto& slots = m_handler->GetTagSlots();
        for (METADATA_TAG tag : record.tags) {
            if (IsTilesHiddenTag(tag) || tag < 0 || tag >= kMetadataTagCount)
                continue;
            const MetadataField* field = slots[std::size_t(tag)].field.get();
            if (!field)
                continue;
            auto* data = new TilesData(group, field);
            if (IsFieldChosen(group, tag)) {
                data->name = (AncestorPath(node) + TilesFieldName(field)).toStdU16String();
                m_chosen.push_back(data);
            } else {
                m_tree->InsertSorted(node, TilesFieldName(field), CMultiplePropertyPickerDialogTree::kStateUnchecked,
                                     data);
            }
        }
    }
    for (std::int32_t child : record.children)
        if (child != group)
            BuildFieldTree(node, child);
}

// Group and tag must both match, so a tag listed under two groups can be chosen in one and still
// be offered in the other.
bool CTilesPickerDialog::IsFieldChosen(int group, int tag) const
{
    return std::any_of(m_optionItems.begin(), m_optionItems.end(),
                       [&](const CTilesInfo& item) { return item.group == group && item.tag == tag; });
}

// Makes a row that takes over the record. A position that is negative or past the end appends.
// NoUpdate moves the current row without touching the selection, so several rows added in a run
// all stay selected.
void CTilesPickerDialog::InsertRow(int position, TilesData* data, const QString& text, bool selected)
{
    auto* row = new QTreeWidgetItem(QStringList{text});
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    row->setData(0, CMultiplePropertyPickerDialogTree::kItemDataRole, QVariant::fromValue(static_cast<void*>(data)));
    if (m_countColumn)
        row->setText(1, QString::number(data->count));
    const int count = m_list->topLevelItemCount();
    if (position < 0 || position > count)
        position = count;
    m_list->insertTopLevelItem(position, row);
    if (selected) {
        row->setSelected(true);
        m_list->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    }
}

// Puts m_chosen, which is in tree order, into stored order. With records A, B, C and stored order
// C, A, B, the first pass finds C at index 2 and rotates to C, A, B; placed becomes 1 and the
// others already fit. A stored entry without a record is passed over and gets no row.
void CTilesPickerDialog::FillChosenList()
{
    std::size_t placed = 0;
    for (const CTilesInfo& item : m_optionItems) {
        for (std::size_t at = placed; at < m_chosen.size(); ++at) {
            TilesData* data = m_chosen[at];
            if (data->group == item.group && data->field->GetTag() == item.tag) {
                data->count = item.count;
                std::rotate(m_chosen.begin() + std::ptrdiff_t(placed), m_chosen.begin() + std::ptrdiff_t(at),
                            m_chosen.begin() + std::ptrdiff_t(at) + 1);
                ++placed;
                break;
            }
        }
    }
    for (TilesData* data : m_chosen)
        InsertRow(-1, data, QString::fromStdU16String(data->name), false);
}

void CTilesPickerDialog::EnableButton(int id, bool on)
{
    if (QWidget* button = GetDlgItem(id))
        button->setEnabled(on);
}

// Moving needs exactly one selected row. With five rows and only row 0 selected, Up is off and
// Down is on; with rows 1 and 3 selected, s is 1 and t is 3, so both are off and Remove stays on.
void CTilesPickerDialog::UpdateButtons()
{
    const int n = m_list->GetItemCount();
    const int s = m_list->GetNextSelected(0);
    const int t = s >= 0 ? m_list->GetNextSelected(s + 1) : -1;
    const bool single = s >= 0 && t == -1;
    EnableButton(IDC_TILES_REMOVE, n > 0 && s >= 0);
    EnableButton(IDC_TILES_UP, single && n > 0 && s != 0);
    EnableButton(IDC_TILES_DOWN, single && n > 0 && s != n - 1);
    std::vector<QTreeWidgetItem*> checked;
    m_tree->GetSelectedItems(checked);
    EnableButton(IDC_TILES_ADD, !checked.empty());
    EnableButton(IDC_TILES_DEFAULTS, true);
}

// Moves a field, or every field below a group, into the list. The item is deleted on the way,
// together with ancestors this leaves empty, so the caller must not use it afterwards.
void CTilesPickerDialog::AddTreeItem(QTreeWidgetItem* item, int position)
{
    if (!item)
        return;
    TilesData* data = TilesNodeData(item);
    if (!data || !data->field) {
        // A group: its fields one by one; the node goes with its last one.
        while (item->childCount() > 0) {
            // Read before the call, because adding the last child also deletes this group node.
            // Testing childCount() again after that would touch freed memory. The loop also relies
            // on subgroups not being empty, which the pruning in OnInitDialog provides.
            const bool last = item->childCount() == 1;
            AddTreeItem(item->child(0), position);
            if (last)
                return;
        }
        return;
    }
    const QString text = AncestorPath(item->parent()) + TilesFieldName(data->field);
    InsertRow(position, data, text, true);
    const int row = position < 0 ? m_list->GetItemCount() - 1 : std::min(position, m_list->GetItemCount() - 1);
    EnableButton(IDC_TILES_UP, row != 0);
    EnableButton(IDC_TILES_DOWN, row != m_list->GetItemCount() - 1);

    QTreeWidgetItem* parent = item->parent();
    // The row now owns the record, so the leaf lets go of it before it is deleted.
    CMultiplePropertyPickerDialogTree::SetItemData(item, nullptr);
    delete item;
    DeleteEmptiedTilesGroups(parent);
    UpdateButtons();
}

// Field records carry a group number as well, so the null field is what tells the group's own node
// from its leaves.
QTreeWidgetItem* CTilesPickerDialog::FindGroupNode(int group) const
{
    for (QTreeWidgetItem* item = m_tree->FirstItem(); item; item = m_tree->NextTreeItem(item)) {
        const TilesData* data = TilesNodeData(item);
        if (data && !data->field && data->group == group)
            return item;
    }
    return nullptr;
}

QTreeWidgetItem* CTilesPickerDialog::MakeGroupNode(QTreeWidgetItem* parent, int group)
{
    QString name;
    if (m_handler && group >= 0 && group < CMetadataHandler::kGroupCount)
        name = QString::fromStdU16String(m_handler->GetFieldGroups()[std::size_t(group)].name);
    return m_tree->InsertSorted(parent, name, CMultiplePropertyPickerDialogTree::kStateNone, new TilesData(group, nullptr));
}

// Hands the row's record back to a tree leaf, making the group node again if it had been emptied
// away. The record keeps its count, so a field that is added again shows the same number.
void CTilesPickerDialog::RemoveChosenField(int row)
{
    if (row < 0 || row >= m_list->GetItemCount())
        return;
    QTreeWidgetItem* rowItem = m_list->topLevelItem(row);
    TilesData* data = CTilesPropertyListCtrl::RowData(rowItem);
    if (data) {
        const int group = data->group;
        QTreeWidgetItem* node = FindGroupNode(group);
        if (!node) {
            // Finds the parent for a group node that must be made again. For group 8, home is 4:
            // node 4 is found or made at the top level and 8 goes below it. Group 4 is its own
            // home and group 5 has none, so both go to the top level.
            int home = -1;
            if (group == 4 || (group >= 6 && group <= 23))
                home = 4;
            else if (group >= 24 && group <= 29)
                home = 24;
            if (home >= 0 && home != group) {
                QTreeWidgetItem* homeNode = FindGroupNode(home);
                if (!homeNode)
                    homeNode = MakeGroupNode(nullptr, home);
                node = MakeGroupNode(homeNode, group);
            } else {
                node = MakeGroupNode(nullptr, group);
            }
        }
        QTreeWidgetItem* leaf = m_tree->InsertSorted(node, TilesFieldName(data->field),
                                                     CMultiplePropertyPickerDialogTree::kStateUnchecked, data);
        m_tree->setCurrentItem(leaf);
        m_tree->scrollToItem(leaf);
    }
    rowItem->setData(0, CMultiplePropertyPickerDialogTree::kItemDataRole, QVariant());
    // An editor open on this row is cancelled before the row it belongs to is deleted.
    if (m_list->GetEditRow() == row)
        m_list->EndCellEdit(false);
    delete rowItem;
    UpdateButtons();
    m_list->setUpdatesEnabled(true);
}

void CTilesPickerDialog::OnAdd()
{
    const int first = m_list->GetNextSelected(0);
    const bool single = first >= 0 && m_list->GetNextSelected(first + 1) == -1;
    // One selected row means insert below it, otherwise append. With row 2 selected, two new
    // fields land at 3 and 4, as the position moves on after each. It is worked out before
    // clearSelection, which would lose the anchor.
    int position = single ? first + 1 : -1;
    std::vector<QTreeWidgetItem*> checked;
    m_tree->GetSelectedItems(checked);
    if (checked.empty())
        return;
    m_list->clearSelection();
    for (QTreeWidgetItem* leaf : checked) {
        AddTreeItem(leaf, position);
        if (position >= 0)
            ++position;
    }
}

void CTilesPickerDialog::OnRemove()
{
    std::vector<int> rows;
    for (int row = m_list->GetNextSelected(0); row >= 0; row = m_list->GetNextSelected(row + 1))
        rows.push_back(row);
    if (rows.empty())
        return;
    // The row numbers were collected up front in ascending order, and each removal shifts the
    // later ones up by one. Rows 1, 3 and 4 of six are therefore removed at 1, 2 and 2.
    for (std::size_t k = 0; k < rows.size(); ++k)
        RemoveChosenField(rows[k] - int(k));
    // This is where the row after the last removed one now stands. Removing 1, 3 and 4 of six
    // gives 2, which is the former row 5. If the removed rows reached the end, the new last row is
    // selected instead.
    const int last = rows.back() - int(rows.size() - 1);
    const int count = m_list->GetItemCount();
    if (count == 0)
        return;
    QTreeWidgetItem* select = m_list->topLevelItem(last < count ? last : count - 1);
    select->setSelected(true);
    m_list->setCurrentItem(select, 0, QItemSelectionModel::NoUpdate);
    UpdateButtons();
}

void CTilesPickerDialog::OnUp()
{
    const int s = m_list->GetNextSelected(0);
    const int n = m_list->GetItemCount();
    if (s <= 0)
        return;
    // Taking a row out does not delete it, so its record moves along with it. The row leaves the
    // selection, though, and has to be selected again once it is back in.
    QTreeWidgetItem* row = m_list->takeTopLevelItem(s);
    m_list->insertTopLevelItem(s - 1, row);
    row->setSelected(true);
    m_list->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    if (s == n - 1)
        EnableButton(IDC_TILES_DOWN, true);
    if (s - 1 == 0)
        EnableButton(IDC_TILES_UP, false);
}

void CTilesPickerDialog::OnDown()
{
    const int s = m_list->GetNextSelected(0);
    const int n = m_list->GetItemCount();
    if (s < 0 || s >= n - 1)
        return;
    QTreeWidgetItem* row = m_list->takeTopLevelItem(s);
    m_list->insertTopLevelItem(s + 1, row);
    row->setSelected(true);
    m_list->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    if (s == 0)
        EnableButton(IDC_TILES_UP, true);
    if (s + 1 == n - 1)
        EnableButton(IDC_TILES_DOWN, false);
}

// Rebuilds the list from the fields whose flag bit fits the mode: moves in those still in the
// tree, sends the others back, resets each count to 1 and sorts by display order. Eligible leaves
// are collected before any is added, because AddTreeItem deletes nodes and would break the tree
// walk.
void CTilesPickerDialog::OnDefaults()
{
    const std::uint32_t bit = EligibilityBit();
    std::vector<QTreeWidgetItem*> eligible;
    for (QTreeWidgetItem* item = m_tree->FirstItem(); item; item = m_tree->NextTreeItem(item)) {
        const TilesData* data = TilesNodeData(item);
        if (item->childCount() == 0 && data && data->field && (data->field->GetFlags() & bit) != 0)
            eligible.push_back(item);
    }
    for (QTreeWidgetItem* item : eligible)
        AddTreeItem(item, -1);

    for (int row = 0; row < m_list->GetItemCount();) {
        TilesData* data = CTilesPropertyListCtrl::RowData(m_list->topLevelItem(row));
        if (data && data->field && (data->field->GetFlags() & bit) != 0) {
            data->count = 1;
            ++row;
        } else {
            // The row index stays put, since the next row slides into the freed place.
            RemoveChosenField(row);
        }
    }

    std::vector<TilesData*> records;
    while (m_list->GetItemCount() > 0) {
        QTreeWidgetItem* row = m_list->takeTopLevelItem(0);
        if (TilesData* data = CTilesPropertyListCtrl::RowData(row)) {
            // Rows added from the tree got their path only as text, so it is copied into the
            // record before the row is deleted and then serves for the new row. Until InsertRow
            // runs again, the records vector alone holds these pointers.
            data->name = row->text(0).toStdU16String();
            records.push_back(data);
        }
        delete row;
    }
    if (records.size() >= 2)
        std::stable_sort(records.begin(), records.end(),
                         [](const TilesData* a, const TilesData* b) { return CompareTilesData(*a, *b) < 0; });
    for (TilesData* data : records)
        InsertRow(-1, data, QString::fromStdU16String(data->name), false);
    UpdateButtons();
}

void CTilesPickerDialog::OnOK()
{
    // A digit still being typed is taken over first, so that the loop below reads it from the
    // record.
    m_list->EndCellEdit(true);
    if (!m_handler || !m_handler->IsBuilt() || !m_fileList) {
        // Nothing was offered: writing the empty list would lose the stored one.
        EndDialog(IDCANCEL);
        return;
    }
    std::vector<CTilesInfo> items;
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        const TilesData* data = CTilesPropertyListCtrl::RowData(m_list->topLevelItem(row));
        if (data && data->field)
            items.push_back(CTilesInfo{data->field->GetTag(), data->group, data->count});
    }
    {
        auto guard = m_fileList.GetGuard();
        if (CFileListOptions* options = guard.Lock())
            options->SetFields(ModeList(), items);
    }
    EndDialog(IDOK);
}

bool CTilesPickerDialog::OnCommand(int id, int code)
{
    switch (id) {
    case IDC_TILES_ADD:
        OnAdd();
        return true;
    case IDC_TILES_REMOVE:
        OnRemove();
        return true;
    case IDC_TILES_DEFAULTS:
        OnDefaults();
        return true;
    case IDC_TILES_UP:
        OnUp();
        return true;
    case IDC_TILES_DOWN:
        OnDown();
        return true;
    default:
        return CDialog::OnCommand(id, code);
    }
}

void CTilesPickerDialog::OnSelectionChanged(bool)
{
    UpdateButtons();
}

// Having no children is enough to mean a field, because groups are removed from the tree as soon
// as they are empty.
bool CTilesPickerDialog::IsFieldItem(QTreeWidgetItem* item)
{
    return item && item->childCount() == 0;
}

void CTilesPickerDialog::OnTreeSelectionChanged(QTreeWidgetItem*)
{
    UpdateButtons();
}

void CTilesPickerDialog::OnListDeleteKey()
{
    OnRemove();
}

// Removes just the row given, whatever is selected. RemoveChosenField ignores a row outside the
// list, such as -1.
void CTilesPickerDialog::OnListItemDoubleClicked(int row)
{
    RemoveChosenField(row);
}

void CTilesPickerDialog::OnListItemStateChanged(int)
{
    UpdateButtons();
}

void CTilesPickerDialog::RemoveSelectedFields()
{
    OnRemove();
}

void CTilesPickerDialog::RefreshButtons()
{
    UpdateButtons();
}

// Returns IDCANCEL without showing anything when the field data is not built, the options are
// missing or the mode is not 0, 1 or 2. Otherwise it blocks until the dialog ends and passes on
// its result.
INT_PTR RunTilesPickerDialog(CMetadataHandler* handler, LockedSharedRef<CFileListOptions> fileList, QWidget* parent,
                             int mode)
{
    if (!handler || !handler->IsBuilt() || !fileList || mode < 0 || mode > 2)
        return IDCANCEL;
    CTilesPickerDialog dialog(handler, std::move(fileList), parent, mode);
    return dialog.DoModal();
}

} // namespace orquil::browser
