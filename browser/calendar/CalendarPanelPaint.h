#pragma once
// What the year, month and day pages of the calendar share in painting their panels: the colours
// and the rectangle helpers.

#include "platform/base/WinTypes.h"

#include <QColor>
#include <QRect>

namespace orquil::calendar {

inline bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
inline QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Colours of the panels.
inline const QColor kGridBackground(0xE6, 0xE6, 0xE6);
inline const QColor kHeaderFill(0xDC, 0xE3, 0xEC);
inline const QColor kGridPen(0xB4, 0xBC, 0xC8);
inline const QColor kText(0x20, 0x20, 0x20);
inline const QColor kItemsText(0x10, 0x30, 0x80);
inline const QColor kNoItemsText(0x90, 0x90, 0x90);
inline const QColor kSelectionFill(0x3C, 0x78, 0xD8);
inline const QColor kUnfocusedSelectionFill(0xA8, 0xC0, 0xE0);
inline const QColor kSelectionText(0xFF, 0xFF, 0xFF);
inline const QColor kTotalText(0x60, 0x60, 0x60);

} // namespace orquil::calendar
