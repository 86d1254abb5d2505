#pragma once
// Small pieces shared by the slider and image-tool controls: parameter unpacking, the colour
// indices and messages the layer does not name yet, and the parent notification.

#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <QColor>

class QWidget;

namespace orquil::sliders {

inline constexpr int kSysColorScrollBar = 0;
inline constexpr int kSysColorActiveCaption = 2;
inline constexpr int kSysColorInactiveCaption = 3;
inline constexpr UINT kCtlColorBtnMessage = 0x0135;

inline int PointX(LPARAM lParam)
{
    return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
}
inline int PointY(LPARAM lParam)
{
    return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
}
inline LPARAM PointLParam(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

inline QColor ToQColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}
/// An ARGB value of the drawing calls that take alpha (0xAARRGGBB).
inline QColor ArgbColor(std::uint32_t argb)
{
    return QColor::fromRgba(argb);
}

/// Sends a message to the widget's parent window; 0 when it has none.
LRESULT SendToParent(const QWidget* control, UINT message, WPARAM wParam, LPARAM lParam);
/// The colour of the brush the parent answers WM_CTLCOLORBTN with (the button face when none).
COLORREF ParentButtonBrushColor(const QWidget* control);

} // namespace orquil::sliders
