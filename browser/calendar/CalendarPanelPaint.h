#pragma once
// What the year, month and day pages of the calendar share in painting their panels: the colours
// and the rectangle helpers.

#include "platform/base/WinTypes.h"

#include <QColor>
#include <QRect>

namespace orquil::calendar {

inline bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
inline QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

/// A colour of the current colour scheme, read when it is painted (the scheme may change).
struct CalendarSchemeColor {
    int entry;
    operator QColor() const;
};

// Colours of the panels, as scheme entries.
inline constexpr CalendarSchemeColor kPageBackground{22};
inline constexpr CalendarSchemeColor kPageText{51};
inline constexpr CalendarSchemeColor kHeaderFill{54};
inline constexpr CalendarSchemeColor kGridPen{55};
inline constexpr CalendarSchemeColor kGridBackground{56};
inline constexpr CalendarSchemeColor kText{51};
inline constexpr CalendarSchemeColor kItemsText{51};
inline constexpr CalendarSchemeColor kNoItemsText{52};
inline constexpr CalendarSchemeColor kSelectionFill{57};
inline constexpr CalendarSchemeColor kLightEdge{57};
inline constexpr CalendarSchemeColor kDarkEdge{58};
inline constexpr CalendarSchemeColor kUnfocusedSelectionFill{59};
inline constexpr CalendarSchemeColor kSelectionText{51};
inline constexpr CalendarSchemeColor kTotalText{53};
/// The day cells' own fill.
inline constexpr CalendarSchemeColor kCellFill{56};

} // namespace orquil::calendar
