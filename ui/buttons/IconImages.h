#pragma once
// The program's 32-bit alpha icons on screen: images read straight out of an icon resource, drawn
// alpha-blended in a normal, grey or dark look, composed onto a background, or shown by a static
// control that can switch its look on request.

#include "platform/gdi/CDC.h"
#include "platform/window/WindowMessages.h"

#include <QImage>

#include <functional>
#include <span>
#include <vector>

class QWidget;

/// Looks of DrawAlphaBitmap and the icon static; other values draw normally.
inline constexpr int kIconModeGrey = 0;
inline constexpr int kIconModeNormal = 1;
inline constexpr int kIconModeDark = 2;

/// Message to an icon static: lParam is the new look.
inline constexpr UINT WM_ICONSTATIC_SETMODE = WM_USER + 1;

/// The first 32-bit image of the icon resource `id` (an icon file of the language bundle) of
/// exactly width x height, as a bottom-up 32-bit DIB section; with `mask`, also its AND mask as a
/// 1-bit section. Null (and no mask) when there is no such image or it cannot be made.
HBITMAP LoadIconBitmap(HINSTANCE module, UINT id, int width, int height, HBITMAP* mask = nullptr);
/// The same over the bytes of an icon file.
HBITMAP LoadIconBitmapFromFile(std::span<const BYTE> file, int width, int height, HBITMAP* mask = nullptr);

/// The icon composed on a background colour: the image premultiplied (fully transparent pixels
/// black) and blended over the colour, with the icon's AND mask as transparency. A null image when
/// the icon has no such image.
QImage MakeIconOnBackground(HINSTANCE module, UINT id, int width, int height, COLORREF background);

/// Blends a rectangle of a 32-bit section (x, y counted from the top; width and height 0: the
/// bitmap's own) onto the context in a look. With blackForTransparent, fully transparent pixels
/// are drawn opaque black. FALSE when the bitmap cannot be read or the rectangle lies outside it.
BOOL DrawAlphaBitmap(CDC* dc, int xSrc, int ySrc, int width, int height, int xDest, int yDest, HBITMAP bitmap, int mode,
                     BOOL blackForTransparent);

/// Makes the static control show the icon image (width x height) at its top-left corner in the
/// normal look; its look changes with WM_ICONSTATIC_SETMODE sent to GetIconStaticHandle. TRUE when
/// the image was found and the control taken over.
BOOL SubclassIconStatic(QWidget* control, UINT id, int width, int height);
/// The handle of an icon static's window procedure; null for a control that is none.
HWND GetIconStaticHandle(const QWidget* control);

namespace orquil::ui {

/// Where icon resources come from: the bytes of icon file `id`. The default reads the language
/// bundle's icons/<id>.ico; tests replace it (an empty function restores the default).
using IconFileSource = std::function<std::vector<BYTE>(UINT id)>;
void SetIconFileSource(IconFileSource source);

} // namespace orquil::ui
