#pragma once
// What the program's buttons share: painting through an image-backed device context, the classic
// unthemed push-button face, text on a device context and the parent's colour answer.

#include "platform/gdi/CDC.h"
#include "platform/window/WindowMessages.h"

#include <QFont>
#include <QImage>
#include <QString>

class QWidget;

/// The colours a parent's WM_CTLCOLOR* answer leaves for the control's drawing. Our device
/// contexts hold no text state, so the message carries this record as wParam in place of the DC
/// (lParam is the control's handle); the parent writes the colours it wants into it, and the brush
/// colour it would fill the background with.
struct CTLCOLORANSWER {
    COLORREF textColor = 0;
    COLORREF backColor = 0xFFFFFF;
    COLORREF brushColor = 0xFFFFFF;
    bool transparent = false; // background mode TRANSPARENT rather than OPAQUE
};

namespace orquil::ui {

/// Sends the control's nearest ancestor with a handle `message` (WM_CTLCOLORDLG and friends) and
/// returns what it wrote. Without such a parent, or when it leaves the record alone, the answer is
/// the default one: window text on the button face, opaque.
CTLCOLORANSWER QueryParentColors(const QWidget* control, UINT message, HWND self);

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
