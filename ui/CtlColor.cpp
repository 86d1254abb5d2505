#include "ui/CtlColor.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/CWindowBase.h"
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

namespace {

// A fresh device context (black text on white, opaque) handed to the window; nothing when it answers 0.
std::optional<CtlColorAnswer> AskWindow(HWND window, HWND self, UINT message)
{
    CtlColorAnswer answer;
    const LRESULT brush =
        window ? SendMessageW(window, message, reinterpret_cast<WPARAM>(&answer), reinterpret_cast<LPARAM>(self))
               : 0;
    if (brush == 0)
        return std::nullopt;
    answer.brushColor = (brush & CtlColorBrushTag) != 0 ? static_cast<COLORREF>(brush & 0xFFFFFF) : answer.backColor;
    return answer;
}

HWND DirectParentHandle(const QWidget* control)
{
    const auto* parent = control ? dynamic_cast<const CWindowBase*>(control->parentWidget()) : nullptr;
    return parent ? parent->GetSafeHwnd() : nullptr;
}

} // namespace

std::optional<CtlColorAnswer> AskDirectParentColors(const QWidget* control, HWND self, UINT message)
{
    return AskWindow(DirectParentHandle(control), self, message);
}

CtlColorAnswer AskParentColors(const QWidget* control, HWND self, UINT message)
{
    // A parent with a handle of its own that is no CWnd (a group drawn on a plain widget) is asked
    // first; otherwise the nearest CWnd above the control.
    const HWND direct = DirectParentHandle(control);
    if (std::optional<CtlColorAnswer> answer = AskWindow(direct, self, message))
        return *answer;
    HWND parent = control && control->parentWidget() ? orquil::widgets::HandleFromWidget(control->parentWidget())
                                                      : nullptr;
    if (parent != direct) {
        if (std::optional<CtlColorAnswer> answer = AskWindow(parent, self, message))
            return *answer;
    }
    CtlColorAnswer answer;
    answer.textColor = GetSysColor(COLOR_WINDOWTEXT);
    answer.backColor = GetSysColor(message == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE);
    answer.brushColor = answer.backColor;
    return answer;
}

} // namespace orquil::ui
