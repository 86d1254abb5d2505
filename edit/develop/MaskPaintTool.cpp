// The mask painting tool of the edit view and the strokes it records.

#include "edit/develop/MaskPaintTool.h"

#include "edit/develop/DevelopMasks.h"

#include "edit/CEditDIBView.h"
#include "imaging/CDIB.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "imaging/repair/DrawingInstructions.h"
#include "platform/gdi/CDC.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

/// The airbrush effect that paints a mask.
constexpr int kMaskStrokeEffect = 7;

} // namespace

// std::clamp passes a NaN straight through, so non-finite values are turned into 0 first. Values
// below 0 or above 1 are kept down to -4 and up to 5, which lets a gradient's circle or ends reach
// past the picture's edges.
float MaskFraction(double v)
{
    return static_cast<float>(std::isfinite(v) ? std::clamp(v, -4.0, 5.0) : 0.0);
}

// The base is a quarter of the diagonal: an 800 x 600 view has a diagonal of 1000 and a base of
// 250, so 10 percent gives 25 pixels (25.5 cut down).
int MaskNibPixels(int percent, SIZE view)
{
    const int base = static_cast<int>(std::hypot(static_cast<double>(view.cx), static_cast<double>(view.cy))) / 4;
    // A diagonal under 8 pixels leaves a base of 0 or 1, too coarse to scale by, so the percentage
    // itself serves as the pixel count. Both returns give at least 1.
    if (base <= 1)
        return std::max(1, percent);
    return std::max(1, static_cast<int>(percent / 100.0 * base + 0.5));
}

/// The dabs of a stroke: a quarter of the nib apart along the mouse's path, as the brush of Edit
/// mode lays them, however fast the mouse went.
std::vector<POINT> MaskBrushDabs(const std::vector<POINT>& path, int nib)
{
    std::vector<POINT> dabs;
    if (path.empty())
        return dabs;
    // A nib of 20 sets its dabs 5 pixels apart. The lower limit of 1 keeps the spacing usable as a
    // divisor for the smallest nibs.
    const double spacing = std::max(1.0, std::floor(nib * 0.25 + 0.5));
    dabs.push_back(path.front());
    POINT last = path.front();
    for (std::size_t i = 1; i < path.size(); ++i) {
        // Each segment is measured from the last dab, not from the previous path point, so short
        // moves add up instead of getting lost. With a spacing of 5, the path (0,0), (3,0), (7,0)
        // gives nothing at 3, a dab at 5 and the end at 7.
        const double dx = static_cast<double>(path[i].x) - last.x;
        const double dy = static_cast<double>(path[i].y) - last.y;
        const double distance = std::hypot(dx, dy);
        // Two equal positions give a distance of 0 and so no steps, which keeps the divisions by
        // distance in the loop from running.
        const int steps = static_cast<int>(distance / spacing);
        for (int k = 1; k <= steps; ++k)
            dabs.push_back(POINT{last.x + static_cast<LONG>(std::lround(dx * k * spacing / distance)),
                                 last.y + static_cast<LONG>(std::lround(dy * k * spacing / distance))});
        if (steps > 0)
            last = dabs.back();
    }
    // The end of the stroke gets its dab even when it is nearer than the spacing, but not a second
    // one where a dab already lies.
    if (last.x != path.back().x || last.y != path.back().y)
        dabs.push_back(path.back());
    return dabs;
}

// Size, softness and points all pass through MaskFraction. A shape without points gives a record
// without points; only a path of exactly one is doubled.
CAirbrushInstructions MaskBrushRecord(const MaskStrokeShape& shape)
{
    CAirbrushInstructions record;
    record.mode = kMaskStrokeEffect;
    record.colour = shape.erase ? 0x000000 : 0xFFFFFF;
    record.opacity = 100;
    record.size = MaskFraction(shape.size);
    record.softness = MaskFraction(shape.softness);
    for (const auto& [x, y] : shape.points)
        record.points.push_back(InstructionPoint{MaskFraction(x), MaskFraction(y)});
    if (record.points.size() == 1)
        record.points.push_back(record.points[0]); // a lone click is stored twice
    return record;
}

/// The gradient's four points from its drag: a linear one's start and end with the ends of the
/// line across its middle, a radial one's axis across the circle, then the one down it.
void PlaceMaskGradient(CGradientInstructions& record, const MaskStrokeShape& shape)
{
    // Both points are read before the kind is looked at, so the shape must hold at least two. A
    // radial gradient then uses only the first, as its centre, together with the two radii.
    const auto [ax, ay] = shape.points[0];
    const auto [bx, by] = shape.points[1];
    if (record.radial) {
        record.x0 = MaskFraction(ax - shape.radiusX);
        record.y0 = MaskFraction(ay);
        record.x1 = MaskFraction(ax + shape.radiusX);
        record.y1 = MaskFraction(ay);
        record.x2 = MaskFraction(ax);
        record.y2 = MaskFraction(ay - shape.radiusY);
        record.x3 = MaskFraction(ax);
        record.y3 = MaskFraction(ay + shape.radiusY);
    } else {
        record.x0 = MaskFraction(ax);
        record.y0 = MaskFraction(ay);
        record.x1 = MaskFraction(bx);
        record.y1 = MaskFraction(by);
        // The cross line is half the drag turned by a right angle, laid off both ways from the
        // middle. A drag from (0.2, 0.5) to (0.6, 0.5) has its middle at (0.4, 0.5) and gets the
        // ends (0.4, 0.7) and (0.4, 0.3).
        record.x2 = MaskFraction((ax + bx) / 2 - (by - ay) / 2);
        record.y2 = MaskFraction((ay + by) / 2 + (bx - ax) / 2);
        record.x3 = MaskFraction((ax + bx) / 2 + (by - ay) / 2);
        record.y3 = MaskFraction((ay + by) / 2 - (bx - ax) / 2);
    }
}

/// The drag that draws a stored gradient (radial: the centre and the point right of it on the
/// circle, with both radii), in the undeveloped picture's fractions.
MaskStrokeShape MaskGradientDrag(const CGradientInstructions& record)
{
    MaskStrokeShape shape;
    // This undoes PlaceMaskGradient: the centre's x comes from the horizontal axis and its y from
    // the vertical one. For a linear gradient the cross line is left out, since placing the drag
    // again derives it from the two ends.
    if (record.radial) {
        const double cx = (static_cast<double>(record.x0) + record.x1) / 2;
        const double cy = (static_cast<double>(record.y2) + record.y3) / 2;
        shape.radiusX = (static_cast<double>(record.x1) - record.x0) / 2;
        shape.radiusY = (static_cast<double>(record.y3) - record.y2) / 2;
        shape.points = {{cx, cy}, {cx + shape.radiusX, cy}};
    } else {
        shape.points = {{record.x0, record.y0}, {record.x1, record.y1}};
    }
    return shape;
}

MaskStrokeShape MaskGradientShape(bool radial, std::pair<double, double> from, std::pair<double, double> to,
                                  double width, double height)
{
    MaskStrokeShape shape;
    shape.points = {from, to};
    if (radial && width > 0 && height > 0) {
        // The radius is measured in pixels and then divided by each side, because equal fractions
        // would give an ellipse on a picture that is not square. On 200 x 100, a drag from (0.5,
        // 0.5) to (0.75, 0.5) is 50 pixels long, so radiusX is 0.25 and radiusY 0.5.
        const double r = std::hypot((to.first - from.first) * width, (to.second - from.second) * height);
        shape.radiusX = r / width;
        shape.radiusY = r / height;
    }
    return shape;
}

bool MoveMaskGradientHandle(CGradientInstructions& record, int handle, std::pair<double, double> moved, double width,
                            double height)
{
    if (handle != 0 && handle != 1)
        return false;
    // The change is made on a drag worked out from the record and written back by
    // PlaceMaskGradient at the end, so the four points stay consistent and the early returns leave
    // the record as it was.
    MaskStrokeShape drag = MaskGradientDrag(record);
    // Moving the first point is enough here: for a radial gradient PlaceMaskGradient works from
    // the centre and the radii, so the second point may stay behind.
    if (record.radial && handle == 0) {
        // The circle goes along with its centre.
        drag.points[0] = moved;
    } else if (record.radial) {
        const double r =
            std::hypot((moved.first - drag.points[0].first) * width, (moved.second - drag.points[0].second) * height);
        // Lengths are judged in pixels, not fractions, so the limit of half a pixel means the same
        // along both sides of the picture.
        if (r < 0.5)
            return false;
        drag.radiusX = r / width;
        drag.radiusY = r / height;
    } else {
        drag.points[static_cast<std::size_t>(handle)] = moved;
        const double dx = (drag.points[1].first - drag.points[0].first) * width;
        const double dy = (drag.points[1].second - drag.points[0].second) * height;
        if (std::hypot(dx, dy) < 0.5)
            return false;
    }
    PlaceMaskGradient(record, drag);
    return true;
}

void InvertMaskGradient(CGradientInstructions& record)
{
    // Calling this twice restores the record. For a linear gradient the cross line keeps its
    // stored points, as trading the ends does not move the middle.
    if (record.radial) {
        record.invert = record.invert ? 0 : 1;
    } else {
        std::swap(record.x0, record.x1);
        std::swap(record.y0, record.y1);
    }
}

POINT CMaskPaintTool::ToImage(POINT client) const
{
    if (!m_view)
        return client;
    POINT p = m_view->ViewToImage(client);
    const CDIBPtr image = m_view->GetImage();
    if (image.IsValid()) {
        // A mouse outside the picture sticks to its nearest edge pixel. The inner max keeps the
        // upper bound from falling below 0, since std::clamp needs its bounds in order.
        p.x = std::clamp<LONG>(p.x, 0, std::max(0, image->GetWidth() - 1));
        p.y = std::clamp<LONG>(p.y, 0, std::max(0, image->GetHeight() - 1));
    }
    return p;
}

int CMaskPaintTool::HandleAt(POINT client, POINT& from, POINT& to) const
{
    // The target fills from and to, and Begin goes on to use them as the drag's points. They mean
    // something only when a gradient was reported.
    if ((m_kind != 3 && m_kind != 4) || !m_view || !m_view->GetImage().IsValid() ||
        !m_store.GetSelectedGradientDrag(m_view->GetImage()->GetSize(), from, to))
        return -1;
    int best = -1;
    // Distances are taken in view pixels, so a handle is as easy to hit at any zoom. The strict
    // comparison lets the start or centre win when both handles are equally near.
    double nearest = kHandleReach + 0.5;
    for (int k = 0; k < 2; ++k) {
        const POINT h = m_view->ImageToView(k == 0 ? from : to);
        const double d = std::hypot(static_cast<double>(h.x - client.x), static_cast<double>(h.y - client.y));
        if (d < nearest) {
            nearest = d;
            best = k;
        }
    }
    return best;
}

int CMaskPaintTool::Begin(POINT client, bool erase, UINT)
{
    // A second button pressed during a stroke is taken but changes nothing: the path and the erase
    // state stay those of the first button.
    if (m_drawing || !m_view || !m_view->GetImage().IsValid())
        return m_drawing ? 1 : 0;
    m_drawing = true;
    m_erase = erase;
    POINT from{}, to{};
    m_handle = erase ? -1 : HandleAt(client, from, to);
    if (m_handle >= 0) {
        // The gradient's own drag, its handle to follow the mouse.
        m_points = {from, to};
        m_grabbed = m_points[static_cast<std::size_t>(m_handle)];
        m_view->update();
        return 1;
    }
    // A new gradient has only its start here; OnMouseMove adds the second point. The brush shows
    // its first dab at once, while a repair stroke is first reported live when the mouse reaches
    // another pixel.
    m_points.assign(1, ToImage(client));
    if (m_kind == 2)
        m_store.OnToolLiveStroke(m_points, m_erase, m_view->GetImage()->GetSize());
    m_view->update();
    return 1;
}

int CMaskPaintTool::OnRButtonDown(UINT flags, POINT point)
{
    // The right button means something else for each kind: it erases with the brush, picks the
    // source for both repair kinds, and is not taken for gradients.
    if (m_kind == 2)
        return Begin(point, true, flags);
    if ((m_kind == kCloneKind || m_kind == kHealKind) && m_view && m_view->GetImage().IsValid() && !m_drawing) {
        m_store.SetCloneSource(ToImage(point), m_view->GetImage()->GetSize());
        return 1;
    }
    return 0;
}

int CMaskPaintTool::OnMouseMove(UINT, POINT point)
{
    if (!m_drawing)
        return 0;
    const POINT p = ToImage(point);
    if (m_handle >= 0) {
        // The circle's point moves by the centre's shift, measured from the old centre, so this
        // must run before m_points[0] is overwritten below. A centre going from (50,50) to (60,50)
        // takes a point at (80,50) to (90,50).
        if (m_kind == 4 && m_handle == 0) {
            // The centre takes the circle along.
            m_points[1].x += p.x - m_points[0].x;
            m_points[1].y += p.y - m_points[0].y;
        }
        m_points[static_cast<std::size_t>(m_handle)] = p;
    } else if (m_kind == 2 || m_kind == kCloneKind || m_kind == kHealKind) {
        // Moves that stay on the same picture pixel are dropped, so the path has no equal
        // neighbours and the live stroke is not sent again unchanged.
        if (m_points.back().x != p.x || m_points.back().y != p.y) {
            m_points.push_back(p);
            if (m_view && m_view->GetImage().IsValid()) {
                if (m_kind == 2)
                    m_store.OnToolLiveStroke(m_points, m_erase, m_view->GetImage()->GetSize());
                else
                    m_store.OnToolLiveRepairStroke(m_kind, m_points, m_view->GetImage()->GetSize());
            }
        }
    } else {
        // A gradient being drawn is just its start and the current mouse position, so the previous
        // end is thrown away on each move.
        m_points.resize(1);
        m_points.push_back(p);
    }
    if (m_view)
        m_view->update();
    return 1;
}

int CMaskPaintTool::OnLButtonUp(UINT flags, POINT point)
{
    if (!m_drawing)
        return 0;
    // The release position is added while m_drawing is still set, as OnMouseMove would otherwise
    // return at once. This also gives a new gradient its second point when the mouse never moved.
    OnMouseMove(flags, point);
    m_drawing = false;
    // Everything needed later goes into locals and the members are reset before the target is
    // called, because no member may be touched once that call could have replaced the tool.
    const std::vector<POINT> points = std::move(m_points);
    m_points.clear();
    const int handle = m_handle;
    m_handle = -1;
    const CDIBPtr image = m_view ? m_view->GetImage() : CDIBPtr();
    if (m_view)
        m_view->update();
    if (handle >= 0) {
        const POINT moved = points[static_cast<std::size_t>(handle)];
        // A handle let go exactly where it was taken is not reported, so the target sees no empty
        // move.
        if (image.IsValid() && (moved.x != m_grabbed.x || moved.y != m_grabbed.y))
            m_store.MoveSelectedGradientHandle(handle, moved, image->GetSize()); // may replace this tool
        return 1;
    }
    if (image.IsValid())
        m_store.OnToolStroke(m_kind, points, m_erase, image->GetSize()); // may replace this tool
    else
        m_store.EndLiveStroke();
    return 1;
}

int CMaskPaintTool::OnMouseWheel(UINT, short delta, POINT)
{
    if (m_kind == 3 || m_kind == 4)
        return 0;
    m_store.OnToolWheel(delta);
    return 1;
}

int CMaskPaintTool::OnSetCursor(CWnd*, UINT, UINT)
{
    if (m_view)
        m_view->setCursor(Qt::CrossCursor);
    return 1;
}

void CMaskPaintTool::DrawOverlay(CDC* dc)
{
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    if (!painter || !m_view)
        return;
    const CDIBPtr image = m_view->GetImage();
    if (!image.IsValid())
        return;
    DrawMaskOverlay(*painter, image->GetSize());
    std::vector<POINT> shown = m_points;
    bool handles = m_handle >= 0;
    if (!m_drawing) {
        // Between drags the selected gradient shows with its handles.
        POINT from{}, to{};
        // An idle brush or repair tool leaves here. Below, those kinds are therefore in the middle
        // of a stroke, and m_points has at least the point Begin put there.
        if ((m_kind != 3 && m_kind != 4) || !m_store.GetSelectedGradientDrag(image->GetSize(), from, to))
            return;
        shown = {from, to};
        handles = true;
    }
    if (shown.empty())
        return;
    const COLORREF c = m_store.GetStrokeColour();
    const QColor colour(GetRValue(c), GetGValue(c), GetBValue(c), 128);
    auto client = [this](POINT p) {
        const POINT v = m_view->ImageToView(p);
        return QPointF(v.x, v.y);
    };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_kind == 2 || m_kind == kCloneKind || m_kind == kHealKind) {
        // The stroke as wide as the nib on screen.
        const int nib = m_kind == 2 ? m_store.NibPixels(image->GetSize()) : m_store.RepairNibPixels(image->GetSize());
        // The scale is measured over 1000 picture pixels because ImageToView gives whole view
        // pixels. At a quarter size this yields 250 / 1000, where a single pixel's step would
        // round to 0 or 1.
        const double zoom = std::max(0.01, (client(POINT{1000, 0}).x() - client(POINT{0, 0}).x()) / 1000.0);
        QPainterPath path(client(m_points.front()));
        for (const POINT& p : m_points)
            path.lineTo(client(p));
        // The colour is half transparent, so the stroke is drawn as one path; separate lines would
        // show darker wherever they overlap.
        QPen pen(m_erase ? QColor(0, 0, 0, 128) : colour, std::max(1.0, nib * zoom), Qt::SolidLine, Qt::RoundCap,
                 Qt::RoundJoin);
        painter->setPen(pen);
        if (m_points.size() == 1)
            painter->drawPoint(client(m_points.front()));
        else
            painter->drawPath(path);
    } else if (shown.size() > 1) {
        const QPointF a = client(shown.front());
        const QPointF b = client(shown.back());
        painter->setPen(QPen(colour, 2));
        if (m_kind == 4) {
            const double r = std::hypot(b.x() - a.x(), b.y() - a.y());
            painter->drawEllipse(a, r, r);
        }
        painter->drawLine(a, b);
        if (handles) {
            painter->setBrush(QColor(255, 255, 255, 200));
            painter->setPen(QPen(QColor(0, 0, 0, 200), 1));
            for (const QPointF& h : {a, b})
                painter->drawEllipse(h, 4.5, 4.5);
        }
    }
    painter->restore();
}

void CMaskPaintTool::DrawMaskOverlay(QPainter& painter, SIZE picture) const
{
    // The tint is built pixel for pixel, so a mask of another size or depth than the picture shown
    // is left out rather than stretched.
    const CDIBPtr mask = m_store.GetOverlayMask();
    if (!mask.IsValid() || mask->GetBitCount() != 8 || mask->GetWidth() != picture.cx ||
        mask->GetHeight() != picture.cy)
        return;
    // The mask's strength times the overlay's opacity (three quarters, whatever the tool's blend)
    // as the colour's opacity, so the picture still shows through a fully painted area.
    const int opacity = GetMaskEditBlend(true, BlendSettings{}).opacity;
    const COLORREF c = m_store.GetStrokeColour();
    QImage tint(mask->GetWidth(), mask->GetHeight(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < mask->GetHeight(); ++y) {
        // Scan lines count from the bottom of the picture, while the QImage's rows count from the
        // top.
        const BYTE* row = mask->GetScanLine(mask->GetHeight() - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(tint.scanLine(y));
        for (int x = 0; x < mask->GetWidth(); ++x) {
            const int alpha = row[x] * opacity / 100;
            // A premultiplied format needs each colour part already scaled by the alpha. At an
            // opacity of 75 a full mask value gives 255 * 75 / 100 = 191, and a colour part of 255
            // is stored as 191 too.
            out[x] = qRgba(GetRValue(c) * alpha / 255, GetGValue(c) * alpha / 255, GetBValue(c) * alpha / 255, alpha);
        }
    }
    const POINT topLeft = m_view->ImageToView(POINT{0, 0});
    const POINT bottomRight = m_view->ImageToView(POINT{picture.cx, picture.cy});
    // A QRect made from two corners includes the second one, so 1 is taken off; edges at 10 and
    // 110 then cover 100 pixels, not 101.
    painter.drawImage(QRect(QPoint(topLeft.x, topLeft.y), QPoint(bottomRight.x - 1, bottomRight.y - 1)), tint);
}
