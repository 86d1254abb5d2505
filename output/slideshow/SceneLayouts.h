#pragma once
// Where the multi-picture scenes put their pictures: the two-up and four-up cells and the collage
// slots with their frames.

#include "platform/base/WinTypes.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

namespace orquil::slideshow {

/// Cell k (1 to 4) of the four-up display for a picture of the size: centred in its quarter with
/// an outer margin and a gap of W * 0.008.
QRectF FourUpCellRect(int cell, QSizeF picture, QSizeF screen);
/// Cell k (1 or 2) of the two-up display.
QRectF TwoUpCellRect(int cell, QSizeF picture, QSizeF screen);
/// The caption area of a four-up cell.
QRectF FourUpCaptionArea(int cell, QSizeF screen);

/// The end values of one collage slot's layout.
struct CollageSlotLayout {
    float startRotation = 0;
    float endRotation = 0;
    float startScale = 1;
    float endScale = 1;
};
/// A slot's photo (centre, size, rotation) and its frame, b = W * 0.015 larger, turned alike.
struct CollageSlotPlace {
    QPointF centre;
    QSizeF photo;
    QSizeF frame;
    float rotation = 0;
};
CollageSlotPlace PlaceCollageSlot(int slot, QSizeF picture, QSizeF screen, const CollageSlotLayout& layout);
/// Black frames on a pure white background, white ones on any other.
QColor CollageFrameColor(COLORREF background);

} // namespace orquil::slideshow
