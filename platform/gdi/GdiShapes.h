#pragma once
// Drawing that the GDI and GDI+ calls of the thumbnail painter stand for, on a painter: clipping to
// a polygon (a polygon region selected as the clip) and a picture drawn onto a parallelogram (an
// image drawn through three destination points).

#include "platform/base/WinTypes.h"

#include <span>

class QImage;
class QPainter;

/// Restricts the painter's drawing to the polygon (closed, filled by the winding rule) on top of
/// any clip already set. Fewer than three points clip everything away.
void ClipToPolygon(QPainter& painter, std::span<const POINT> points);

/// Draws the whole image mapped onto the parallelogram of its upper-left, upper-right and
/// lower-left corners (the fourth follows), with smooth scaling when asked. FALSE for an empty
/// image or a parallelogram without area.
BOOL DrawImageOnParallelogram(QPainter& painter, const QImage& image, POINT upperLeft, POINT upperRight,
                              POINT lowerLeft, bool smooth);
