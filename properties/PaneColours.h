#pragma once
// The colour-scheme entries the properties pane paints with.

#include "ui/ColorSchemes.h"

#include <QColor>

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

} // namespace orquil::props
