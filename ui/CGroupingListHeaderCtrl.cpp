/*
 * Lets the owning list window paint parts of a Qt column header by sending it WM_DRAWITEM with a
 * DRAWITEMSTRUCT built on the stack. A paint first runs Qt's own header painting, which comes back
 * through paintSection, and then sends one more item for the empty area. The structure and its CDC
 * live just as long as the synchronous send, so the list must not keep the pointers.
 */
#include "ui/CGroupingListHeaderCtrl.h"

#include <QPainter>
#include <QStyleOptionHeader>

CGroupingListHeaderCtrl::CGroupingListHeaderCtrl(HWND list, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_list(list)
{
}

RECT CGroupingListHeaderCtrl::EmptyAreaRect() const
{
    int left = 0;
    if (count() > 0) {
        const int last = logicalIndex(count() - 1);
        if (last >= 0)
            left = sectionViewportPosition(last) + sectionSize(last);
    }
    return RECT{left, 0, viewport()->width(), viewport()->height()};
}

void CGroupingListHeaderCtrl::paintEvent(QPaintEvent* event)
{
    QHeaderView::paintEvent(event);
    QPainter painter(viewport());
    CDC dc(&painter);
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_GROUPINGHEADER;
    item.CtlID = static_cast<UINT>(property("controlId").toInt());
    // count() is one past the last logical index, so the list can tell the empty area from a
    // section.
    item.itemID = static_cast<UINT>(count());
    item.itemAction = ODA_DRAWENTIRE;
    item.hDC = &dc;
    item.rcItem = EmptyAreaRect();
    if (m_list)
        SendMessageW(m_list, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void CGroupingListHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!m_list || !property("ownerDrawSections").toBool()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    painter->save();
    CDC dc(painter);
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_GROUPINGHEADER;
    item.CtlID = static_cast<UINT>(property("controlId").toInt());
    item.itemID = static_cast<UINT>(logicalIndex);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (option.state & QStyle::State_Sunken) ? 1 : 0;
    item.hDC = &dc;
    // QRect's right and bottom are inclusive, RECT's exclusive: x from 0 to 99 becomes 0 to 100.
    item.rcItem = RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    SendMessageW(m_list, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    painter->restore();
}
