#include "edit/CFilterGrid.h"

#include "platform/gdi/CDC.h"

#include <QPainter>

#include <cmath>

void CFilterGrid::Draw(CDC* dc, const RECT* rect) const
{
    if (!m_visible || !dc || !rect || !dc->GetPainter())
        return;
    QPainter& painter = *dc->GetPainter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int alpha = static_cast<int>(std::trunc(m_opacity * 255));
    const RECT& r = *rect;
    for (int pass = 0; pass < 2; ++pass) {
        painter.setPen(QPen(pass == 0 ? QColor(0, 0, 0, alpha) : QColor(255, 255, 255, alpha), 1));
        for (LONG x = r.left + pass; x < r.right; x += 50)
            painter.drawLine(x, r.top, x, r.bottom);
        for (LONG y = r.top + pass; y < r.bottom; y += 50)
            painter.drawLine(r.left, y, r.right, y);
    }
    painter.restore();
}
