#pragma once
// What the program's buttons share: painting through an image-backed device context, the classic
// unthemed push-button face and text on a device context; the parent's colour answer is ui/CtlColor.h.

#include "platform/gdi/CDC.h"
#include "platform/window/WindowMessages.h"
#include "ui/CtlColor.h"

#include <QFont>
#include <QImage>
#include <QString>

class QWidget;

namespace orquil::ui {

/// Button notification code of WM_COMMAND.
inline constexpr WORD BN_CLICKED = 0;

/// Tells the button's parent of a click: WM_COMMAND with the control id and BN_CLICKED, lParam the
/// button's handle.
void NotifyParentClicked(const QWidget* button, HWND self);

/// The classic push-button face over the rectangle (button face, a raised two-pixel edge; pushed:
/// a flat dark frame), as drawn when no visual style is in use.
void DrawClassicPushFace(CDC* dc, const RECT& rect, bool pushed);

/// Sets one pixel of an image-backed context; nothing outside the image.
void SetPixelOnDC(CDC* dc, int x, int y, COLORREF color);

/// Text flags of DrawTextOnDC.
inline constexpr int kTextCentreVertically = 0x1;
inline constexpr int kTextEndEllipsis = 0x2;
inline constexpr int kTextShowMnemonic = 0x4;

/// Draws one line of text in the rectangle (left-aligned unless `centred`), transparently.
void DrawTextOnDC(CDC* dc, const QFont& font, const QString& text, const RECT& rect, COLORREF color, int flags,
                  bool centred = false);

/// A QColor of a COLORREF, and back.
QColor ToQColor(COLORREF color);
COLORREF FromQColor(const QColor& color);

} // namespace orquil::ui
