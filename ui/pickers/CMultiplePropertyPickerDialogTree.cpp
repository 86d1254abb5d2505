/*
 * Keeps a pick state on every tree item and mirrors it into Qt's check role, so the view draws the
 * box while this class alone decides when it changes. Clicks on a box and the Space key both go
 * through ToggleItem and SetFieldCheck, which store the state and then report to the controller.
 * The report is worked out afresh by walking the tree depth-first and looking for a checked item
 * without children. Until SetController has been called nothing is reported and Space does not
 * toggle.
 */
#include "ui/pickers/CMultiplePropertyPickerDialogTree.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace orquil::ui {

namespace {

// One above kItemDataRole, so an item's state and its record pointer don't overwrite each other.
constexpr int kPickerStateRole = Qt::UserRole + 1;

Qt::CheckState PickerCheckStateOf(int state)
{
    switch (state) {
    case CMultiplePropertyPickerDialogTree::kStateChecked:
        return Qt::Checked;
    case CMultiplePropertyPickerDialogTree::kStatePartly:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

} // namespace

CMultiplePropertyPickerDialogTree::CMultiplePropertyPickerDialogTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(true);
    // Fires for a change of current item by mouse, keyboard or code. The controller hears of the
    // new item first, which may be null when the tree empties, and then of the checks.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
        if (m_controller) {
            m_controller->OnTreeSelectionChanged(now);
            NotifyChecks();
        }
    });
}

void CMultiplePropertyPickerDialogTree::SetController(IMultiplePropertyPickerController* controller)
{
    // The check boxes are the style's own indicators: nothing to load. Rows are at least as tall
    // as the text.
    const int textHeight = QFontMetrics(font()).height();
    if (textHeight > 0)
        setStyleSheet(QStringLiteral("QTreeView::item { min-height: %1px; }").arg(textHeight));
    m_controller = controller;
}

int CMultiplePropertyPickerDialogTree::GetItemState(const QTreeWidgetItem* item)
{
    // An item that was never given a state holds an invalid variant, which toInt turns into 0, the
    // same as kStateNone.
    return item ? item->data(0, kPickerStateRole).toInt() : kStateNone;
}

void CMultiplePropertyPickerDialogTree::SetItemState(QTreeWidgetItem* item, int state)
{
    if (!item)
        return;
    item->setData(0, kPickerStateRole, state);
    // An empty variant removes the check role, so the view draws no box at all; Qt::Unchecked
    // would draw an empty one.
    if (state == kStateNone)
        item->setData(0, Qt::CheckStateRole, QVariant());
    else
        item->setData(0, Qt::CheckStateRole, PickerCheckStateOf(state));
}

void* CMultiplePropertyPickerDialogTree::GetItemData(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kItemDataRole).value<void*>() : nullptr;
}

void CMultiplePropertyPickerDialogTree::SetItemData(QTreeWidgetItem* item, void* data)
{
    if (item)
        item->setData(0, kItemDataRole, QVariant::fromValue(data));
}

QTreeWidgetItem* CMultiplePropertyPickerDialogTree::InsertSorted(QTreeWidgetItem* parent, const QString& text,
                                                                 int state, void* data)
{
    auto* item = new QTreeWidgetItem(QStringList{text});
    // Checked through our own clicks only, never by the view's editing of check boxes.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    SetItemState(item, state);
    SetItemData(item, data);
    const int count = parent ? parent->childCount() : topLevelItemCount();
    int at = 0;
    // The scan stops at the first sibling that sorts after the text, so it relies on the siblings
    // being in order already. With "Album" and "Genre" present, "artist" passes "Album", stops at
    // "Genre" and goes in at 1. A text equal to an existing one lands after it.
    while (at < count) {
        const QTreeWidgetItem* sibling = parent ? parent->child(at) : topLevelItem(at);
        if (QString::compare(sibling->text(0), text, Qt::CaseInsensitive) > 0)
            break;
        ++at;
    }
    if (parent)
        parent->insertChild(at, item);
    else
        insertTopLevelItem(at, item);
    return item;
}

QTreeWidgetItem* CMultiplePropertyPickerDialogTree::NextTreeItem(QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    if (item->childCount() > 0)
        return item->child(0);
    // Climbs until some level has a following sibling. For the last field of the first group, the
    // field's own level has none, so the next turn looks at the group and returns the second
    // group. Running out of ancestors means the walk is over.
    for (QTreeWidgetItem* at = item; at; at = at->parent()) {
        QTreeWidgetItem* parent = at->parent();
        const int index = parent ? parent->indexOfChild(at) : indexOfTopLevelItem(at);
        const int count = parent ? parent->childCount() : topLevelItemCount();
        if (index + 1 < count)
            return parent ? parent->child(index + 1) : topLevelItem(index + 1);
    }
    return nullptr;
}

// Appends to the vector without clearing it. A checked group that has children is skipped, but one
// without children counts as a leaf.
void CMultiplePropertyPickerDialogTree::GetSelectedItems(std::vector<QTreeWidgetItem*>& out) const
{
    for (QTreeWidgetItem* item = FirstItem(); item; item = NextTreeItem(item))
        if (item->childCount() == 0 && IsItemChecked(item))
            out.push_back(item);
}

bool CMultiplePropertyPickerDialogTree::AnyLeafChecked() const
{
    for (QTreeWidgetItem* item = FirstItem(); item; item = NextTreeItem(item))
        if (item->childCount() == 0 && IsItemChecked(item))
            return true;
    return false;
}

void CMultiplePropertyPickerDialogTree::NotifyChecks()
{
    if (m_controller)
        m_controller->OnSelectionChanged(AnyLeafChecked());
}

// Changes this item alone: neither its children nor its parent group is updated. A null item
// returns without a report.
void CMultiplePropertyPickerDialogTree::SetFieldCheck(QTreeWidgetItem* item, bool checked)
{
    if (!item)
        return;
    SetItemState(item, checked ? kStateChecked : kStateUnchecked);
    NotifyChecks();
}

void CMultiplePropertyPickerDialogTree::ToggleItem(QTreeWidgetItem* item)
{
    // A partly checked group becomes checked.
    SetFieldCheck(item, !IsItemChecked(item));
}

// Asks the style where it would put the indicator for this row, so the area that reacts to a click
// follows the box as drawn. The option needs the check feature set, otherwise the style reserves
// no room for a box.
QRect CMultiplePropertyPickerDialogTree::CheckBoxRect(QTreeWidgetItem* item) const
{
    if (!item || GetItemState(item) == kStateNone)
        return {};
    const QModelIndex index = indexFromItem(item);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.text = item->text(0);
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void CMultiplePropertyPickerDialogTree::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(at);
    if (event->button() == Qt::LeftButton && item && CheckBoxRect(item).contains(at)) {
        // The second press of a double-click on the same box is not a second toggle.
        const bool secondPress = item == m_lastToggled && m_lastToggle.isValid() &&
                                 m_lastToggle.elapsed() < QApplication::doubleClickInterval();
        m_lastToggled = item;
        m_lastToggle.start();
        if (secondPress)
            m_lastToggle.invalidate();
        else
            ToggleItem(item);
        // Returns before the report below, since ToggleItem has already made one and a swallowed
        // press changes nothing.
        return;
    }
    // Left of the row is the expand button: the view handles it. Elsewhere a click only
    // reports; it neither selects nor checks.
    if (item && at.x() < visualItemRect(item).left())
        QTreeWidget::mousePressEvent(event);
    NotifyChecks();
}

void CMultiplePropertyPickerDialogTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(at);
    // A double-click on a box is no second toggle.
    if (!(item && CheckBoxRect(item).contains(at)))
        QTreeWidget::mouseDoubleClickEvent(event);
    // Off the box, the base class has by now expanded or collapsed a group, as the constructor
    // asked for.
    NotifyChecks();
}

void CMultiplePropertyPickerDialogTree::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* item = currentItem();
    // The controller decides what counts as a field, so Space on a group goes on to the base class
    // and checks nothing here.
    if (event->key() == Qt::Key_Space && item && m_controller && m_controller->IsFieldItem(item)) {
        ToggleItem(item);
        return;
    }
    QTreeWidget::keyPressEvent(event);
    NotifyChecks();
}

} // namespace orquil::ui
