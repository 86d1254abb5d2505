#include "ui/CtlColor.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowMessages.h"
#include "platform/window/WindowFunctions.h"

#include <QWidget>

namespace orquil::ui {

namespace {
// Brushes answered through LRESULT carry this bit above the colour, so 0 stays "no answer".
constexpr LRESULT CtlColorBrushTag = LRESULT{1} << 32;
} // namespace

LRESULT MakeCtlColorBrush(COLORREF color)
{
    return CtlColorBrushTag | static_cast<LRESULT>(color & 0xFFFFFF);
}

CtlColorAnswer AskParentColors(const QWidget* control, HWND self, UINT message)
{
    // A fresh device context: black text on white, opaque.
    CtlColorAnswer answer;
    HWND parent = control && control->parentWidget() ? orquil::widgets::HandleFromWidget(control->parentWidget())
                                                      : nullptr;
    const LRESULT brush =
        parent ? SendMessageW(parent, message, reinterpret_cast<WPARAM>(&answer), reinterpret_cast<LPARAM>(self))
               : 0;
    if (brush != 0) {
        answer.brushColor =
            (brush & CtlColorBrushTag) != 0 ? static_cast<COLORREF>(brush & 0xFFFFFF) : answer.backColor;
        return answer;
    }
    answer = CtlColorAnswer{};
    answer.textColor = GetSysColor(COLOR_WINDOWTEXT);
    answer.backColor = GetSysColor(message == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE);
    answer.brushColor = answer.backColor;
    return answer;
}

} // namespace orquil::ui
