#pragma once
// Drawing surfaces of the drawing tools. Shapes are drawn with QPainter, antialiasing off, into
// top-down layers (24-bit colour) and masks (8-bit, 255 where drawn), which are then turned into
// bottom-up pixel buffers. Inverting feedback is drawn as a mask and XORed into the image, so
// drawing it twice restores every byte.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <QImage>
#include <QPen>

class QPainter;

namespace drawing {

inline QColor ToQColor(COLORREF colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

/// A round-capped, round-joined pen of the width (at least one pixel).
QPen RoundPen(int width, COLORREF colour);
/// A geometric pen of the pen-style bits: dashes in the low bits, end caps and joins above; round
/// caps and joins unless the bits ask otherwise.
QPen StylePen(int style, int width, COLORREF colour);
/// Antialiasing off, so masks stay 0 or 255.
void PreparePainter(QPainter& painter);

/// A black 24-bit layer and a black 8-bit mask; null images for sizes that are not positive or
/// too large to allocate.
QImage NewLayer(int width, int height);
QImage NewMask(int width, int height);

/// Pixel buffers of the layer (24-bit) and the mask (8-bit grey); null when allocation fails.
CDIBPtr LayerToDIB(const QImage& layer);
CDIBPtr MaskToDIB(const QImage& mask);
/// The mask's pixel buffer softened by a Gaussian blur of the feather's radius (none at 0); null
/// when allocation or the blur fails.
CDIBPtr SoftMaskToDIB(const QImage& mask, int feather);

/// Inverts every colour byte of the 24-bit image where the mask, placed at (x, y) from the top,
/// is not 0; the parts outside the image are skipped.
void XorMaskInto(const CDIBPtr& image, const QImage& mask, int x, int y);

/// A 24-bit copy of any image (the image itself when it is 24-bit already is not returned: always
/// a new buffer); null when it cannot be converted.
CDIBPtr Copy24(const CDIBPtr& image);
/// A copy for a heal or a clone to commit: a picture of 16 bits a channel keeps its depth, any other
/// becomes 24-bit (as `Copy24`); null when it cannot be made.
CDIBPtr CopyAtBrushDepth(const CDIBPtr& image);

/// The grey value of the 8-bit mask at (x, y) counted from the top; 0 outside.
int MaskValue(const CDIBPtr& mask, int x, int y);

/// A recorded fraction back in pixels of a side; false for values no picture holds (NaN, or more
/// than the limits' sides off the picture), so a bad record is skipped.
bool RestoreCoordinate(float fraction, int side, int& out, float low = -4.0f, float high = 5.0f);
/// The pen width stored relative to the picture's area, in pixels of this picture: negative or
/// unreadable widths draw the thinnest pen, huge ones are held at twice the diagonal.
int RestoreWidth(float fraction, int width, int height);
/// True when the rectangle is not empty and meets the picture of the size.
bool MeetsPicture(const RECT& rect, SIZE size);
/// A pixel coordinate as a fraction of the side, and a pen width over the picture's area.
float Fraction(int value, int side);
float WidthFraction(int width, int imageWidth, int imageHeight);

} // namespace drawing
