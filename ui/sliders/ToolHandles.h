#pragma once
// On-image handles of the interactive edit tools: a four-way move handle, a long guide line at
// right angles to a direction, and a rotation handle (a stem ending in a ring). They draw on a
// painter the tool prepared, antialiased as the tool set it.

#include "platform/base/WinTypes.h"

#include <QPolygon>

class QPainter;
class QPainterPath;
class QPen;

/// The closed outline of the move handle of size s around (0, 0): 25 points, the last repeating the first.
QPolygon MoveHandleOutline(int size);

/// Draws the move handle's outline with the pen, fills it translucent grey when asked, and adds it
/// to the path (for hit testing and clipping) when one is given.
void DrawMoveHandle(QPainter* graphics, const QPen& pen, int size, int x, int y, BOOL fill, QPainterPath* path);

/// A 1000-pixel line through a at right angles to the direction from a to b.
void DrawPerpendicularGuide(QPainter* graphics, const QPen& pen, POINT a, POINT b);
/// The guide's two ends.
QLine PerpendicularGuideLine(POINT a, POINT b);

/// The stem from a towards h and the ring around h, clipped to the 200-pixel square around h
/// minus the path. The clip stays set.
void DrawRotateHandle(QPainter* graphics, POINT a, POINT h, BOOL fill, const QPainterPath* path);
