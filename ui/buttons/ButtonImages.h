#pragma once
// Icons and bitmaps on standard push buttons. With a visual style the image would go through the
// button's image list; no visual-styles library is configured here, so the images are always set
// the classic way, as the button's own image.

#include "platform/gdi/WinGdi.h"

#include <QIcon>

class QAbstractButton;

/// Sets the icon as the button's image. Answers nonzero when the button had an image before.
LRESULT SetButtonIcon(QAbstractButton* button, const QIcon& icon);
/// Sets the bitmap (a DIB section) as the button's image. Answers nonzero when the button had an
/// image before; 0 and no change for a handle that is no readable section.
LRESULT SetButtonBitmap(QAbstractButton* button, HBITMAP bitmap);
/// Frees a themed button's image list before the button goes away; unthemed buttons have none.
void DestroyThemedButtonImageList(QAbstractButton* button);
