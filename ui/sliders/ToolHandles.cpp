/*
 * Computes the outlines of the on-image edit handles and paints them with the caller's painter.
 * The path that DrawMoveHandle extends can be handed to DrawRotateHandle, which then leaves that
 * area undrawn.
 */
#include "ui/sliders/ToolHandles.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QColor kHandleFill = QColor::fromRgba(0xA0808080);

} // namespace

// Here w is half the width of the central square, q the distance at which the arrowheads begin and
// r the distance of their tips. A size of 8 gives w = 8, q = 12 and r = 36.
QPolygon MoveHandleOutline(int s)
{
    const int w = (s + 8) / 2;
    const int r = s + w + 20;
    const int q = w + 12 - s;
    return QPolygon({{w, -w},     {q, -w},     {q, -w - 5},  {r, 0},      {q, w + 5}, {q, w},   {w, w},
                     {w, q},      {w + 5, q},  {0, r},       {-w - 5, q}, {-w, q},    {-w, w},  {-q, w},
                     {-q, w + 5}, {-r, 0},     {-q, -w - 5}, {-q, -w},    {-w, -w},   {-w, -q}, {-w - 5, -q},
                     {0, -r},     {w + 5, -q}, {w, -q},      {w, -w}});
}

void DrawMoveHandle(QPainter* graphics, const QPen& pen, int size, int x, int y, BOOL fill, QPainterPath* path)
{
    if (!graphics)
        return;
    const QPolygon outline = MoveHandleOutline(size).translated(x, y);
    graphics->save();
    graphics->setPen(pen);
    graphics->setBrush(Qt::NoBrush);
    graphics->drawPolyline(outline);
    if (fill) {
        QPainterPath area;
        area.setFillRule(Qt::OddEvenFill);
        area.addPolygon(outline);
        graphics->fillPath(area, kHandleFill);
    }
    graphics->restore();
    // The outline is added already translated to x, y, so the path is in the same coordinates as
    // the drawing.
    if (path)
        path->addPolygon(outline);
}

QLine PerpendicularGuideLine(POINT a, POINT b)
{
    // Adds a quarter turn to the direction. With a = (100, 100) and b = (200, 100) the line runs
    // from (100, 600) to (100, -400). Equal points count as direction 0 and also give a vertical
    // line.
    const double t = std::atan2(static_cast<double>(b.y - a.y), static_cast<double>(b.x - a.x)) + 1.5707963249999999;
    const int dx = static_cast<int>(500 * std::cos(t));
    const int dy = static_cast<int>(500 * std::sin(t));
    return QLine(a.x + dx, a.y + dy, a.x - dx, a.y - dy);
}

void DrawPerpendicularGuide(QPainter* graphics, const QPen& pen, POINT a, POINT b)
{
    if (!graphics)
        return;
    graphics->save();
    graphics->setPen(pen);
    graphics->drawLine(PerpendicularGuideLine(a, b));
    graphics->restore();
}

// There is no save and restore here, so the pen and brush stay changed for the caller too.
void DrawRotateHandle(QPainter* graphics, POINT a, POINT h, BOOL fill, const QPainterPath* path)
{
    if (!graphics)
        return;
    const QPen light(QColor::fromRgba(0xA8DCDCDC), 4);
    const QPen dark(QColor::fromRgba(0xA8282828), 2);
    QPainterPath clip;
    clip.addRect(h.x - 100, h.y - 100, 200, 200);
    if (path)
        clip = clip.subtracted(*path);
    graphics->setClipPath(clip);
    const double t = std::atan2(static_cast<double>(h.y - a.y), static_cast<double>(h.x - a.x));
    const double d = std::hypot(static_cast<double>(h.x - a.x), static_cast<double>(h.y - a.y));
    // The stem stops 10 pixels short of h, at the ring's edge: from (0, 0) to (100, 0) it ends at
    // (90, 0).
    const QPoint end(a.x + static_cast<int>(std::cos(t) * (d - 10) + 0.5),
                     a.y + static_cast<int>(std::sin(t) * (d - 10) + 0.5));
    graphics->setBrush(Qt::NoBrush);
    // The wide light pen goes first, so the narrower dark one leaves a light rim that shows on
    // dark images.
    for (const QPen& pen : {light, dark}) {
        graphics->setPen(pen);
        graphics->drawLine(QPoint(a.x, a.y), end);
    }
    const QRect ring(h.x - 10, h.y - 10, 20, 20);
    for (const QPen& pen : {light, dark}) {
        graphics->setPen(pen);
        graphics->drawEllipse(ring);
    }
    if (fill) {
        QPainterPath disc;
        disc.addEllipse(ring);
        graphics->fillPath(disc, kHandleFill);
    }
}
