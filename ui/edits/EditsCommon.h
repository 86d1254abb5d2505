#pragma once
// What the flat controls share: colour conversions, control ids and the notifications a control
// sends to its parent.

#include "platform/base/WinTypes.h"
#include "ui/CtlColor.h"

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

// The parent's colour answer is the one of the whole user interface.
using orquil::ui::AskParentColors;
using orquil::ui::CtlColorAnswer;
using orquil::ui::MakeCtlColorBrush;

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
