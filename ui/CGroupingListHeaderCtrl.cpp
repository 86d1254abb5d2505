#include "ui/CGroupingListHeaderCtrl.h"

#include <QPainter>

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
    item.itemID = static_cast<UINT>(count());
    item.itemAction = ODA_DRAWENTIRE;
    item.hDC = &dc;
    item.rcItem = EmptyAreaRect();
    if (m_list)
        SendMessageW(m_list, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}
