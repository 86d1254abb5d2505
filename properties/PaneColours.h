#pragma once
// The colour-scheme entries the properties pane paints with.

#include "ui/ColorSchemes.h"

#include <QColor>
#include <QPainter>
#include <QRect>

namespace orquil::props {

inline constexpr int kPaneBackground = 21;
inline constexpr int kPaneText = 117;
inline constexpr int kEditBackground = 137;
inline constexpr int kEditText = 130;
inline constexpr int kPanelFace = 132;
inline constexpr int kPanelLightEdge = 150;
inline constexpr int kPanelDarkEdge = 22;
inline constexpr int kFocusedEditBackground = 135;
inline constexpr int kTabStripBackground = 21;
inline constexpr int kTabOutline = 22;
inline constexpr int kInactiveTabFace = 132;
inline constexpr int kSelectedTabText = 117;
inline constexpr int kInactiveTabText = 143;

inline QColor SchemeQColor(int entry)
{
    const COLORREF c = GetSchemeColor(entry);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

/// The etched outline of a panel: the light edge along the rectangle (as QPainter::drawRect draws
/// it, so one pixel past its right and bottom), the dark edge one pixel inside; an open side is
/// left out where the panel joins the one next to it.
inline void DrawPanelOutline(QPainter& painter, const QRect& rect, bool openTop = false, bool openBottom = false)
{
    const auto outline = [&](const QRect& r, int entry) {
        const int right = r.x() + r.width();
        const int bottom = r.y() + r.height();
        painter.setPen(SchemeQColor(entry));
        painter.drawLine(r.x(), r.y(), r.x(), bottom);
        painter.drawLine(right, r.y(), right, bottom);
        if (!openTop)
            painter.drawLine(r.x(), r.y(), right, r.y());
        if (!openBottom)
            painter.drawLine(r.x(), bottom, right, bottom);
    };
    outline(rect, kPanelLightEdge);
    outline(rect.adjusted(1, 1, -1, -1), kPanelDarkEdge);
}

} // namespace orquil::props
