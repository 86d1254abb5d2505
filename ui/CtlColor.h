#pragma once
// The colour question a control asks its parent, as a dialog answers WM_CTLCOLOREDIT,
// WM_CTLCOLORSTATIC and WM_CTLCOLORDLG. Our device contexts keep no text colour or background
// mode, so the message carries a CtlColorAnswer as wParam in place of the DC (lParam is the
// control's handle): the parent writes the colours it wants into it and answers a brush made with
// MakeCtlColorBrush. Answering 0 leaves the message to the default handling.

#include "platform/base/WinTypes.h"

#include <optional>

class QWidget;

namespace orquil::ui {

/// The colours a parent sets on the "device context" it is handed, and the brush it answered
/// (the fill of the control's background).
struct CtlColorAnswer {
    COLORREF textColor = 0;
    COLORREF backColor = 0xFFFFFF;
    COLORREF brushColor = 0xFFFFFF;
    bool transparent = false; // background mode TRANSPARENT rather than OPAQUE
};

/// The brush a parent answers WM_CTLCOLOR* with.
LRESULT MakeCtlColorBrush(COLORREF color);

/// Asks the control's parent. A parent that answers 0 (or no parent) gives the defaults of the
/// message: window text on the window colour for edits, on the button face otherwise. A non-zero
/// answer that is no brush of MakeCtlColorBrush fills with the background colour the parent set.
CtlColorAnswer AskParentColors(const QWidget* control, HWND self, UINT message);

/// Asks the control's own parent only, when it is a window with a handle; nothing when it has
/// none or answers 0.
std::optional<CtlColorAnswer> AskDirectParentColors(const QWidget* control, HWND self, UINT message);

} // namespace orquil::ui
