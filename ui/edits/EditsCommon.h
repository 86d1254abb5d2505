#pragma once
// What the flat controls share: colour conversions, the colour question a control asks its parent
// (as a dialog answers WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC and WM_CTLCOLORDLG), control ids and the
// notifications a control sends to its parent.

#include "platform/base/WinTypes.h"

#include <QColor>

#include <string>
#include <string_view>

class QWidget;
class QString;

// Edit control styles and notifications the controls use.
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr int LB_ERR = -1;
inline constexpr int LB_ERRSPACE = -2;
inline constexpr int CB_ERR = -1;

namespace orquil::edits {

inline constexpr int ColorHighlightText = 14;
inline constexpr COLORREF NoColor = static_cast<COLORREF>(-1);

QColor ToQColor(COLORREF color);
COLORREF FromQColor(const QColor& color);

/// The colours a parent sets on the device context it is handed with WM_CTLCOLOR*: the text and
/// background colour, and the brush it answers (the fill of the control's background).
struct CtlColorAnswer {
    COLORREF textColor = 0;
    COLORREF backColor = 0xFFFFFF;
    COLORREF brushColor = 0xFFFFFF;
    bool transparent = false;
};

/// A parent's answer to WM_CTLCOLOR*: wParam points at the CtlColorAnswer (the device context),
/// lParam is the control's handle; the parent sets the colours and answers a brush made with
/// MakeCtlColorBrush. 0 means the parent left the message to the default handling.
LRESULT MakeCtlColorBrush(COLORREF color);
/// Asks the control's parent; without an answer the system defaults of the message (window text
/// on the window colour for edits, on the button face otherwise).
CtlColorAnswer AskParentColors(const QWidget* control, HWND self, UINT message);

/// The control id kept on the widget (the `controlId` property).
void SetControlId(QWidget* control, int id);
int ControlId(const QWidget* control);
/// The nearest ancestor handle, and what sending to it answers (0 without one).
HWND ParentHandle(const QWidget* control);
LRESULT SendToParent(const QWidget* control, UINT message, WPARAM wParam, LPARAM lParam);
/// WM_COMMAND with the control id and the notification code, the control's handle last.
void NotifyParent(const QWidget* control, HWND self, WORD code);

QString ToQString(std::u16string_view text);
std::u16string FromQString(const QString& text);

} // namespace orquil::edits
