#include "core/ui/WindowControlFunctions.h"

#include "platform/window/CWindowBase.h"
#include "platform/window/WindowFunctions.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScreen>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

QRect VirtualScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect(0, 0, 0, 0);
}

void SendToWidget(QWidget* widget, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto* window = dynamic_cast<CWindowBase*>(widget); window && window->GetSafeHwnd())
        SendMessageW(window->GetSafeHwnd(), message, wParam, lParam);
}

QAction* ActionForCommand(QWidget* widget, int commandId)
{
    for (QAction* action : widget->actions()) {
        const QVariant id = action->property(kCommandIdProperty);
        if (id.isValid() && id.toInt() == commandId)
            return action;
    }
    return nullptr;
}

} // namespace

void CenterWindowOnParent(QWidget* window, QWidget* reference)
{
    if (!window)
        return;
    QWidget* target = reference ? reference : window->parentWidget();
    QRect area;
    if (target && !target->window()->isMinimized()) {
        area = target->isWindow() ? target->frameGeometry() : QRect(target->mapToGlobal(QPoint(0, 0)), target->size());
    } else {
        area = VirtualScreen();
    }
    const QRect virtualScreen = VirtualScreen();
    const int w = window->frameGeometry().width() + 1;
    const int h = window->frameGeometry().height() + 1;
    int x = (area.left() + area.left() + area.width()) / 2 - w / 2;
    int y = (area.top() + area.top() + area.height()) / 2 - h / 2;
    x = std::max(std::min(x, virtualScreen.width() - w), 0);
    y = std::max(std::min(y, virtualScreen.height() - h), 0);
    if (window->isWindow())
        window->move(x, y);
    else
        window->move(window->parentWidget()->mapFromGlobal(QPoint(x, y)));
}

void SendMessageToChildren(QWidget* parent, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!parent)
        return;
    for (QWidget* child : parent->findChildren<QWidget*>())
        SendToWidget(child, message, wParam, lParam);
}

void SendMessageToOwnedWindows(QWidget* owner, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!owner)
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != owner && window->isWindow() && window->parentWidget() == owner)
            SendToWidget(window, message, wParam, lParam);
    }
}

void InvalidateChildren(QWidget* parent)
{
    if (!parent)
        return;
    for (QWidget* child : parent->findChildren<QWidget*>())
        child->update();
}

void AddListViewExtendedStyle(QAbstractItemView* view, DWORD style)
{
    if (!view)
        return;
    const DWORD current = view->property("extendedStyle").toUInt() | style;
    view->setProperty("extendedStyle", current);
    if (current & LVS_EX_FULLROWSELECT)
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (auto* table = qobject_cast<QTableView*>(view))
        table->setShowGrid((current & LVS_EX_GRIDLINES) != 0);
}

void EnsureListViewFocusVisible(QAbstractItemView* view)
{
    if (!view || !view->model() || !view->currentIndex().isValid())
        return;
    const QModelIndex focused = view->currentIndex();
    auto* list = qobject_cast<QListView*>(view);
    if (list && list->viewMode() == QListView::IconMode) {
        view->scrollTo(focused, QAbstractItemView::EnsureVisible);
        return;
    }
    const int rowHeight = std::max(view->sizeHintForRow(focused.row()), 1);
    const int perPage = view->viewport()->height() / rowHeight;
    const int last = view->model()->rowCount(focused.parent()) - 1;
    const int row = std::min(focused.row() + perPage / 2, last);
    view->scrollTo(focused.sibling(row, focused.column()), QAbstractItemView::EnsureVisible);
}

int ListBoxItemFromCursor(QListWidget* list)
{
    if (!list || list->count() == 0)
        return -1;
    const QPoint global = QCursor::pos();
    if (QApplication::widgetAt(global) != list->viewport())
        return -1;
    const QModelIndex index = list->indexAt(list->viewport()->mapFromGlobal(global));
    return index.isValid() ? index.row() : -1;
}

void SelectListBoxCaretItem(QListWidget* list)
{
    if (list && list->currentItem())
        list->currentItem()->setSelected(true);
}

void InvalidateListBoxItem(QListWidget* list, int index, BOOL /*erase*/)
{
    if (!list || index < 0 || index >= list->count())
        return;
    list->viewport()->update(list->visualItemRect(list->item(index)));
}

std::optional<LPARAM> GetTreeItemParam(QTreeWidget* tree, QTreeWidgetItem* item)
{
    if (!tree || !item || item->treeWidget() != tree)
        return std::nullopt;
    return static_cast<LPARAM>(item->data(0, Qt::UserRole).toLongLong());
}

QTreeWidgetItem* GetNextTreeItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    if (!tree || !item)
        return nullptr;
    if (item->childCount() > 0)
        return item->child(0);
    for (QTreeWidgetItem* current = item; current; current = current->parent()) {
        QTreeWidgetItem* parent = current->parent();
        const int index = parent ? parent->indexOfChild(current) : tree->indexOfTopLevelItem(current);
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        if (index >= 0 && index + 1 < count)
            return parent ? parent->child(index + 1) : tree->topLevelItem(index + 1);
    }
    return nullptr;
}

QTreeWidgetItem* GetTreeTargetItem(QTreeWidget* tree)
{
    if (!tree)
        return nullptr;
    if (auto* drop = static_cast<QTreeWidgetItem*>(tree->property("dropHighlightItem").value<void*>()))
        return drop;
    return tree->currentItem();
}

void MoveCursorToToolbarButton(QToolBar* toolBar, int commandId)
{
    if (!toolBar)
        return;
    if (QAction* action = ActionForCommand(toolBar, commandId)) {
        if (QWidget* button = toolBar->widgetForAction(action))
            QCursor::setPos(button->mapToGlobal(button->rect().center()));
    }
}

bool IsCursorOnToolbarButton(QToolBar* toolBar, int commandId)
{
    if (!toolBar)
        return false;
    QAction* action = ActionForCommand(toolBar, commandId);
    QWidget* button = action ? toolBar->widgetForAction(action) : nullptr;
    return button && button->rect().contains(button->mapFromGlobal(QCursor::pos()));
}

void ScrollWindowAndRepaint(QWidget* window, int dx, int dy, const QRect* scrollRect)
{
    if (!window || (dx == 0 && dy == 0))
        return;
    // Qt scrolls the pixels and repaints exactly the strips that were exposed.
    if (scrollRect)
        window->scroll(dx, dy, *scrollRect);
    else
        window->scroll(dx, dy);
}

void MakeWindowFullScreen(QWidget* window)
{
    if (!window)
        return;
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->menuBar())
        main->menuBar()->hide();
    window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
    window->showMaximized();
}

void RemoveExtraMenuSeparators(QMenu* menu)
{
    if (!menu)
        return;
    QList<QAction*> actions = menu->actions();
    bool nextIsSeparator = true; // the end of the menu counts as a separator
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        QAction* action = *it;
        if (action->menu())
            RemoveExtraMenuSeparators(action->menu());
        if (action->isSeparator()) {
            if (nextIsSeparator) {
                menu->removeAction(action);
                continue;
            }
            nextIsSeparator = true;
        } else {
            nextIsSeparator = false;
        }
    }
    actions = menu->actions();
    if (!actions.isEmpty() && actions.first()->isSeparator())
        menu->removeAction(actions.first());
}

int ModifyWindowStyle(QWidget* window, DWORD mask, DWORD bits)
{
    if (!window)
        return 0;
    const auto old = static_cast<DWORD>(window->windowFlags().toInt());
    const DWORD flags = (bits & mask) | (old & ~mask);
    window->setWindowFlags(Qt::WindowFlags::fromInt(static_cast<int>(flags)));
    return old != 0 ? 1 : 0;
}

void NormalizeRect(RECT* result, const RECT* rect)
{
    if (!result || !rect)
        return;
    *result = *rect;
    if (result->left > result->right)
        std::swap(result->left, result->right);
    if (result->top > result->bottom)
        std::swap(result->top, result->bottom);
}

void NormalizeAndClipRect(RECT* result, RECT* rect, LONG lowestLeft, LONG lowestTop, LONG highestRight,
                          LONG highestBottom)
{
    if (!rect)
        return;
    NormalizeRect(rect, rect);
    rect->left = std::max(rect->left, lowestLeft);
    rect->top = std::max(rect->top, lowestTop);
    rect->right = std::min(rect->right, highestRight);
    rect->bottom = std::min(rect->bottom, highestBottom);
    if (result)
        *result = *rect;
}

int CopyTextToClipboard(LPCWSTR text)
{
    if (!text || !*text || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return 0;
    clipboard->setText(QString::fromUtf16(text));
    return 1;
}

void DrawSplitterBar(QPainter* painter, const RECT& extent, POINT point, int thickness, BOOL vertical)
{
    if (!painter)
        return;
    const QRect bar = vertical ? QRect(point.x - thickness / 2, extent.top, thickness, extent.bottom - extent.top)
                               : QRect(extent.left, point.y - thickness / 2, extent.right - extent.left, thickness);
    painter->save();
    painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    painter->fillRect(bar, Qt::black);
    painter->restore();
}

namespace {

/// The modal loop of TrackSplitter: takes every mouse and key event while the drag lasts.
class CSplitterTracker : public QObject {
public:
    CSplitterTracker(QWidget* parent, bool vertical, int thickness, int low, int high)
        : m_parent(parent), m_vertical(vertical), m_thickness(thickness), m_low(low), m_high(high),
          m_band(QRubberBand::Line, parent)
    {
    }

    int Run(int start, const QRect& span)
    {
        m_span = span;
        m_position = std::clamp(start, m_low, m_high);
        Place();
        m_band.show();
        qApp->installEventFilter(this);
        m_loop.exec();
        qApp->removeEventFilter(this);
        m_band.hide();
        return m_position;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const QPoint local = m_parent->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            Move(m_vertical ? local.x() : local.y());
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                m_loop.quit();
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                m_loop.quit();
            else if (key == (m_vertical ? Qt::Key_Left : Qt::Key_Up))
                Move(m_position - m_thickness);
            else if (key == (m_vertical ? Qt::Key_Right : Qt::Key_Down))
                Move(m_position + m_thickness);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyRelease:
        case QEvent::Wheel: return true;
        default: return false;
        }
    }

private:
    void Move(int position)
    {
        m_position = std::clamp(position, m_low, m_high);
        Place();
    }
    void Place()
    {
        m_band.setGeometry(m_vertical
                               ? QRect(m_position - m_thickness / 2, m_span.top(), m_thickness, m_span.height())
                               : QRect(m_span.left(), m_position - m_thickness / 2, m_span.width(), m_thickness));
    }

    QWidget* m_parent;
    bool m_vertical;
    int m_thickness;
    int m_low;
    int m_high;
    int m_position = 0;
    QRect m_span;
    QRubberBand m_band;
    QEventLoop m_loop;
};

} // namespace

int TrackSplitter(QWidget* parent, QWidget* splitter, int lowestOffset, int highestOffset,
                  const QCursor* verticalCursor, const QCursor* horizontalCursor)
{
    if (!parent || !splitter)
        return 0;
    const bool vertical = splitter->width() < splitter->height();
    const int thickness = std::max(std::min(splitter->width(), splitter->height()), 1);
    const QRect geometry(parent->mapFromGlobal(splitter->mapToGlobal(QPoint(0, 0))), splitter->size());
    const int low = lowestOffset + thickness;
    const int high = std::max(highestOffset, low);
    const QCursor* cursor = vertical ? verticalCursor : horizontalCursor;
    if (cursor)
        QApplication::setOverrideCursor(*cursor);
    splitter->grabMouse();
    CSplitterTracker tracker(parent, vertical, thickness, low, high);
    const int result = tracker.Run(vertical ? geometry.center().x() : geometry.center().y(), geometry);
    splitter->releaseMouse();
    if (cursor)
        QApplication::restoreOverrideCursor();
    return result;
}
