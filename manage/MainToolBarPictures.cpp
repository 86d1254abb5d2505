#include "manage/MainToolBarPictures.h"

#include "manage/CBrowser.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace orquil::browserframe {

namespace {

constexpr int kSide = 16;

void DrawPadlock(QPainter& p, bool open)
{
    p.drawRect(QRectF(3.5, 7.5, 9, 7));
    QPainterPath shackle;
    shackle.moveTo(5.5, 7.5);
    shackle.lineTo(5.5, 5);
    shackle.arcTo(QRectF(5.5, 1.5, 5, 6), 180, -180);
    shackle.lineTo(10.5, open ? 4.5 : 7.5);
    p.drawPath(shackle);
    p.drawPoint(QPointF(8, 11));
}

void DrawPicture(QPainter& p, UINT command)
{
    switch (command) {
    case VIEW_FOLDERTREE: {
        p.drawPolygon(QPolygonF({{1.5, 13.5}, {1.5, 3.5}, {6, 3.5}, {7.5, 5.5}, {14.5, 5.5}, {14.5, 13.5}}));
        p.drawLine(QPointF(1.5, 7.5), QPointF(14.5, 7.5));
        break;
    }
    case VIEW_CATEGORYTREE: {
        p.drawPolygon(QPolygonF({{1.5, 3.5}, {9, 3.5}, {14.5, 8}, {9, 12.5}, {1.5, 12.5}}));
        p.drawEllipse(QPointF(10, 8), 1, 1);
        break;
    }
    case VIEW_CALENDAR:
        p.drawRect(QRectF(1.5, 2.5, 13, 12));
        p.drawLine(QPointF(1.5, 5.5), QPointF(14.5, 5.5));
        for (double x : {5.0, 8.0, 11.0})
            for (double y : {8.5, 11.5})
                p.drawPoint(QPointF(x, y));
        break;
    case VIEW_PREVIEW: {
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.drawPolyline(QPolygonF({{2, 13}, {6, 8}, {9, 11}, {11, 9}, {14, 13}}));
        p.drawEllipse(QPointF(11, 5.5), 1.2, 1.2);
        break;
    }
    case VIEW_PROPERTIES:
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        for (double y : {4.5, 7.5, 10.5}) {
            p.drawPoint(QPointF(5, y));
            p.drawLine(QPointF(7, y), QPointF(11.5, y));
        }
        break;
    case VIEW_SEARCHBAR:
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
        break;
    case VIEW_IMAGEBASKETBAR: {
        p.drawPolygon(QPolygonF({{1.5, 6.5}, {14.5, 6.5}, {12.5, 14.5}, {3.5, 14.5}}));
        p.drawArc(QRectF(4.5, 1.5, 7, 10), 0, 180 * 16);
        break;
    }
    case VIEW_BURNBASKETBAR:
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawEllipse(QRectF(6, 6, 4, 4));
        break;
    case VIEW_MAP: {
        QPainterPath pin;
        pin.moveTo(8, 15);
        pin.lineTo(4, 8);
        pin.arcTo(QRectF(3.5, 1.5, 9, 9), 210, -240);
        pin.closeSubpath();
        p.drawPath(pin);
        p.drawEllipse(QPointF(8, 6), 1.5, 1.5);
        break;
    }
    case ID_PRIVATE_ADD:
        DrawPadlock(p, false);
        p.drawLine(QPointF(13, 1), QPointF(13, 5));
        p.drawLine(QPointF(11, 3), QPointF(15, 3));
        break;
    case ID_PRIVATE_OPEN: DrawPadlock(p, true); break;
    case ID_PANE_PRIVATEFOLDERS: DrawPadlock(p, false); break;
    default: break;
    }
}

} // namespace

QImage MainToolBarPictureStrip(std::span<const UINT> commands, const QColor& colour)
{
    QImage strip(kSide * static_cast<int>(commands.size()), kSide, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        painter.save();
        painter.translate(static_cast<double>(i) * kSide, 0);
        DrawPicture(painter, commands[i]);
        painter.restore();
    }
    painter.end();
    return strip;
}

} // namespace orquil::browserframe
