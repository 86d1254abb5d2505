/*
 * Reaches a control's parent through its window handle, to pass on messages and to ask for a
 * background colour.
 */
#include "ui/sliders/SliderCommon.h"

#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "ui/CtlColor.h"

namespace orquil::sliders {

// A 0 may also be the parent's own answer, so callers cannot tell it from a missing parent.
LRESULT SendToParent(const QWidget* control, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!control || !control->parentWidget())
        return 0;
    const HWND parent = orquil::widgets::HandleFromWidget(control->parentWidget());
    return parent ? SendMessageW(parent, message, wParam, lParam) : 0;
}

COLORREF ParentButtonBrushColor(const QWidget* control)
{
    const HWND self = orquil::widgets::HandleFromWidget(control);
    return orquil::ui::AskParentColors(control, self, kCtlColorBtnMessage).brushColor;
}

} // namespace orquil::sliders
