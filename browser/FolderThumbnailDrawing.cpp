/*
 * Paints a tilted folder in two layers, so that a picture drawn between the two calls appears to
 * stick out of it. Both layers derive the same frame from the cell: FolderRect insets it,
 * FolderOffset shifts it, and shapes given as shares of its size are turned about its centre.
 * Since each shape gets the same tilt, the parts stay aligned at any cell size. Later shapes cover
 * earlier ones, so the drawing order matters. Each layer restores the painter's state when done.
 */
#include "browser/FolderThumbnailDrawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <cmath>
#include <initializer_list>

namespace orquil::folderpicture {

namespace {

/// A vertex as shares of the folder rectangle's width and height.
struct Share {
    // Values may lie slightly outside 0 to 1, as the back's shadow does to show past the folder's
    // edge.
    double x, y;
};

// The folder's upright rectangle after the shift. It turns shares into painter coordinates and is
// built afresh by each layer from the cell alone.
class FolderFrame {
public:
    explicit FolderFrame(const RECT& cell)
    {
        const RECT folder = FolderRect(cell);
        const POINT offset = FolderOffset(folder, cell);
        // For a 200 x 200 cell the folder is 32, 22, 168, 178 and the offset 10, -27, so left
        // becomes 42 and top -5. The frame may therefore start above the cell.
        m_left = folder.left + offset.x;
        m_top = folder.top + offset.y;
        m_width = folder.right - folder.left;
        m_height = folder.bottom - folder.top;
    }

    // Below 8 pixels either way nothing is painted. A 10 x 10 cell leaves 8 x 8 and is drawn; a 9
    // x 9 cell leaves a width of 7 and is not.
    bool IsDrawable() const { return m_width >= 8 && m_height >= 8; }

    /// The vertices in whole pixels, turned by the angle about the folder's centre.
    QPolygonF Polygon(std::initializer_list<Share> shares, double angle) const
    {
        QPolygonF polygon;
        // The fraction is cut off before the turn: a share of 0.05 of a width of 136 is 6.8 and
        // becomes 6. The turned vertices may be fractional again.
        for (const Share& share : shares)
            polygon << QPointF(m_left + static_cast<int>(share.x * m_width), m_top + static_cast<int>(share.y * m_height));
        if (angle == 0.0)
            return polygon;
        const QPointF centre(m_left + m_width / 2.0, m_top + m_height / 2.0);
        // The steps act on a point in reverse order: the centre is moved to the origin, the point
        // is turned, and the centre is moved back. Without both moves the folder would swing about
        // the painter's origin.
        QTransform turn;
        turn.translate(centre.x(), centre.y());
        turn.rotateRadians(angle);
        turn.translate(-centre.x(), -centre.y());
        return turn.map(polygon);
    }

    QLinearGradient Downward(QRgb from, QRgb to) const
    {
        // The gradient runs straight down the upright frame and does not tilt with the shapes.
        // Vertices beyond its ends take the end colours.
        QLinearGradient gradient(0, m_top, 0, m_top + m_height);
        gradient.setColorAt(0, QColor::fromRgba(from));
        gradient.setColorAt(1, QColor::fromRgba(to));
        return gradient;
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
};

void FillPolygon(QPainter& painter, const QPolygonF& polygon, const QBrush& fill, const QPen& outline)
{
    // Pen and brush stay set afterwards, so a line drawn next has to choose its own pen.
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawPolygon(polygon);
}

} // namespace

FolderColours FolderColoursOf(bool highlight)
{
    // Colours are written as alpha, red, green, blue. The highlight changes only the back, the
    // flap and the strokes.
    FolderColours colours{};
    colours.backFrom = highlight ? 0xFFFFBDAD : 0xFFFFFCA2;
    colours.backTo = highlight ? 0xFFFF644C : 0xFFFAC466;
    // The flap is translucent, with an alpha of 190 when highlighted and 160 otherwise, so what
    // was drawn before it shows through.
    colours.flapFrom = highlight ? 0xBEFFBDAD : 0xA0FFFCA2;
    colours.flapTo = highlight ? 0xBEFF644C : 0xA0F0C466;
    colours.strokeFrom = highlight ? 0xFFF5A9A3 : 0xFFF7D2B2;
    colours.strokeTo = highlight ? 0xFFCD817B : 0xFFCF962A;
    colours.outline = 0xFFC58C00;
    colours.backShadowFrom = 0x0A7B6936;
    colours.backShadowTo = 0xF97B6936;
    colours.flapShadowFrom = 0x3C7B6936;
    colours.flapShadowTo = 0xB47B6936;
    colours.paperFrom = 0xFFFFFFFF;
    colours.paperTo = 0xFFEAEAEA;
    colours.badgeFrom = 0xDCA8BFFF;
    colours.badgeTo = 0xFF3E84EC;
    return colours;
}

RECT FolderRect(const RECT& cell)
{
    const LONG w = cell.right - cell.left;
    const LONG h = cell.bottom - cell.top;
    // A tall cell still gets a wide folder. For 100 x 200 the turned rectangle is -50, 50, 150,
    // 150; insets of 22 and 20 then give -28, 70, 128, 130, which is wider than the cell itself.
    if (w < h) {
        // Turned a quarter about the centre: h wide and w high.
        const LONG cx2 = cell.left + cell.right;
        const LONG cy2 = cell.top + cell.bottom;
        // The sums above are twice the centre, so the side is subtracted before the single
        // halving.
        RECT turned{(cx2 - h) / 2, (cy2 - w) / 2, 0, 0};
        turned.right = turned.left + h;
        turned.bottom = turned.top + w;
        const LONG side = h * 11 / 100;
        const LONG end = h * 10 / 100;
        return RECT{turned.left + side, turned.top + end, turned.right - side, turned.bottom - end};
    }
    // Percentages are cut to whole pixels: a cell 256 x 200 has insets of 40 and 28, leaving a
    // folder of 176 x 144.
    const LONG side = w * 16 / 100;
    const LONG end = w * 11 / 100;
    return RECT{cell.left + side, cell.top + end, cell.right - side, cell.bottom - end};
}

POINT FolderOffset(const RECT& folder, const RECT& cell)
{
    // Both shifts are shares of the folder's width, the upward one too. A width of 156 in a tall
    // cell gives 10 and -34.
    const LONG width = folder.right - folder.left;
    // This must agree with the test in FolderRect; a square cell counts as not tall in both.
    const bool tall = cell.right - cell.left < cell.bottom - cell.top;
    if (tall)
        return POINT{width * 7 / 100, -(width * 22 / 100)};
    return POINT{width * 8 / 100, -(width * 20 / 100)};
}

void DrawFolderBack(QPainter& painter, const RECT& cell, bool highlight)
{
    const FolderFrame frame(cell);
    if (!frame.IsDrawable())
        return;
    const FolderColours colours = FolderColoursOf(highlight);
    // Saved only after the size test, so the early return needs no matching restore.
    painter.save();
    // The shadow goes first and without smoothing; the back then covers all of it but the rim that
    // sticks out.
    painter.setRenderHint(QPainter::Antialiasing, false);
    FillPolygon(painter,
                frame.Polygon({{0.05, 0.16}, {0.08, 0.07}, {0.11, 0.05}, {0.33, 0.05}, {0.36, 0.08}, {0.39, 0.14},
                               {1.01, 0.14}, {1.02, 1.0}, {0.99, 1.03}, {0.08, 1.03}, {0.05, 1.0}},
                              -kPictureTilt),
                frame.Downward(colours.backShadowFrom, colours.backShadowTo), Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The back with its tab; the folder is 11 % of its height deep behind the picture.
    FillPolygon(painter,
                frame.Polygon({{0.02, 0.14}, {0.05, 0.05}, {0.08, 0.02}, {0.30, 0.02}, {0.33, 0.05}, {0.36, 0.11},
                               {0.95, 0.11}, {0.98, 0.14}, {0.98, 0.97}, {0.95, 1.0}, {0.05, 1.0}, {0.02, 0.97}},
                              -kPictureTilt),
                frame.Downward(colours.backFrom, colours.backTo), QPen(QColor::fromRgba(colours.outline), 1));
    // The paper sheet leans along 58 and 15 degree directions.
    const QLinearGradient paper = frame.Downward(colours.paperFrom, colours.paperTo);
    // The sheet's outline uses its own gradient, so no separate edge shows around the paper.
    FillPolygon(painter, frame.Polygon({{0.12, 0.18}, {0.90, 0.16}, {0.88, 0.82}, {0.14, 0.84}}, -kPictureTilt), paper,
                QPen(QBrush(paper), 1));
    // The tab badge with its line.
    const QLinearGradient badge = frame.Downward(colours.badgeFrom, colours.badgeTo);
    FillPolygon(painter, frame.Polygon({{0.10, 0.04}, {0.26, 0.04}, {0.27, 0.09}, {0.09, 0.09}}, -kPictureTilt), badge,
                Qt::NoPen);
    // The badge was filled without an outline, so the line needs a pen again.
    painter.setPen(QPen(QBrush(badge), 1));
    // Two points go through Polygon just to receive the same tilt as the badge.
    const QPolygonF line = frame.Polygon({{0.18, 0.03}, {0.18, 0.10}}, -kPictureTilt);
    painter.drawLine(line[0], line[1]);
    painter.restore();
}

void DrawFolderFront(QPainter& painter, const RECT& cell, bool highlight)
{
    const FolderFrame frame(cell);
    if (!frame.IsDrawable())
        return;
    const FolderColours colours = FolderColoursOf(highlight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The flap starts a little above half the height, leaving the upper part of whatever lies
    // behind it uncovered.
    FillPolygon(painter,
                frame.Polygon({{0.0, 0.50}, {0.04, 0.45}, {0.30, 0.45}, {0.34, 0.42}, {0.96, 0.42}, {1.0, 0.47},
                               {1.0, 0.97}, {0.97, 1.0}, {0.03, 1.0}, {0.0, 0.97}},
                              -kPictureTilt),
                frame.Downward(colours.flapFrom, colours.flapTo), QPen(QColor::fromRgba(colours.outline), 1));
    // Three strokes catch the light along the flap's upper edge.
    QLinearGradient stroke = frame.Downward(colours.strokeFrom, colours.strokeTo);
    painter.setPen(QPen(QBrush(stroke), 1));
    // Each pair is the start and end of a stroke across the width: at 136 pixels the first runs
    // from 10 to 34. The gaps keep the strokes clear of the step in the flap's edge between 0.30
    // and 0.34.
    for (const auto& [from, to] : {std::pair{0.08, 0.25}, std::pair{0.38, 0.60}, std::pair{0.70, 0.90}}) {
        const QPolygonF line = frame.Polygon({{from, 0.48}, {to, 0.48}}, -kPictureTilt);
        painter.drawLine(line[0], line[1]);
    }
    // The shadow the flap casts falls at 90 % of its angle below the upper edge.
    const double fall = std::tan(kFlapAngle * 0.9) * 0.06;
    // Painted last, over the flap and its strokes. The upper vertices follow the flap's edge
    // slightly inset; only the lower ones include fall, a share of the folder's height, so it sets
    // the depth of the band.
    FillPolygon(painter,
                frame.Polygon({{0.01, 0.51},
                               {0.05, 0.47},
                               {0.30, 0.47},
                               {0.34, 0.44},
                               {0.96, 0.44},
                               {0.99, 0.49},
                               {0.99, 0.49 + fall},
                               {0.84, 0.49 + fall},
                               {0.66, 0.49 + fall},
                               {0.50, 0.49 + fall},
                               {0.34, 0.47 + fall},
                               {0.16, 0.52 + fall},
                               {0.01, 0.52 + fall}},
                              -kPictureTilt),
                frame.Downward(colours.flapShadowFrom, colours.flapShadowTo), Qt::NoPen);
    painter.restore();
}

} // namespace orquil::folderpicture
