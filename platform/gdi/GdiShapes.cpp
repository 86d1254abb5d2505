/*
 * Carries out polygon clipping and three-point image drawing on a QPainter. The clip stays on the
 * painter for whatever is drawn next, so the caller has to undo it, while the image function
 * brackets its transform and hints in save and restore.
 */
#include "platform/gdi/GdiShapes.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

void ClipToPolygon(QPainter& painter, std::span<const POINT> points)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (points.size() >= 3) {
        QPolygonF polygon;
        for (const POINT& p : points)
            polygon << QPointF(p.x, p.y);
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    painter.setClipPath(path, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

BOOL DrawImageOnParallelogram(QPainter& painter, const QImage& image, POINT upperLeft, POINT upperRight,
                              POINT lowerLeft, bool smooth)
{
    if (image.isNull())
        return FALSE;
    // Twice the signed area: zero for points on one line.
    const long long cross = static_cast<long long>(upperRight.x - upperLeft.x) * (lowerLeft.y - upperLeft.y) -
                            static_cast<long long>(upperRight.y - upperLeft.y) * (lowerLeft.x - upperLeft.x);
    if (cross == 0)
        return FALSE;
    // Corners (10,10), (30,10) and (10,20) give (30,20) as the fourth.
    const QPointF lowerRight(upperRight.x + lowerLeft.x - upperLeft.x, upperRight.y + lowerLeft.y - upperLeft.y);
    const QPolygonF from(QRectF(0, 0, image.width(), image.height()));
    QPolygonF to;
    to << QPointF(upperLeft.x, upperLeft.y) << QPointF(upperRight.x, upperRight.y) << lowerRight
       << QPointF(lowerLeft.x, lowerLeft.y);
    QTransform transform;
    // A polygon made from a rectangle has five points, the first repeated at the end, and
    // quadToQuad accepts exactly four.
    if (!QTransform::quadToQuad(QPolygonF(from.mid(0, 4)), to, transform))
        return FALSE;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    // Combined with the transform already set, so the three corners are in the painter's current
    // logical coordinates.
    painter.setTransform(transform, true);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
    return TRUE;
}
