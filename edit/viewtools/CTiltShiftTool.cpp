/*
 * Edits a tilt-shift band through five handles on one line, kept in source image pixels: 0 and 4
 * at the ends, 1 and 3 inside them, 2 in the middle. LoadBand places them from fractions and
 * StoreBand turns them back into parameters. A press picks the active handle; OnMouseMove keeps it
 * clear of its neighbours and puts the shift into m_pendingOffset, from which ApplyHandleMove
 * rebuilds the line. Positions are converted to view pixels only for hit tests and drawing.
 */
#include "edit/viewtools/CTiltShiftTool.h"

#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/viewtools/ViewToolInput.h"
#include "imaging/CDIB.h"
#include "imaging/params/ConvolutionParams.h"
#include "platform/gdi/CDC.h"
#include "ui/sliders/ToolHandles.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// Multiplying turns radians into degrees, dividing turns degrees into radians.
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// The clamp keeps the result within the range of LONG; a value that is not finite becomes 0.
LONG Nearest(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<LONG>(std::lround(std::clamp(v, -1.0e9, 1.0e9)));
}

// The coordinates become doubles before they are subtracted, so distant points cannot overflow
// LONG.
double Distance(POINT a, POINT b)
{
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

// The unit direction from a to b; none when they coincide.
void Direction(POINT a, POINT b, double& ux, double& uy)
{
    const double d = Distance(a, b);
    ux = d > 0 ? (b.x - a.x) / d : 0.0;
    uy = d > 0 ? (b.y - a.y) / d : 0.0;
}

} // namespace

// One row per handle, indexed by its number. Row 2 stays zero: the middle handle moves the whole
// band and skips the neighbour tests.
CTiltShiftTool::CTiltShiftTool()
    : m_neighbours{{4, 1, 1, 1, 1}, {4, 0, 0, 3, 1}, {0, 0, 0, 0, 0}, {0, 1, 1, 4, 0}, {0, 3, 1, 3, 1}}
{
}

CTiltShiftTool::~CTiltShiftTool()
{
    if (m_view && m_dragging)
        m_view->SetToolCapture(false);
}

// The session's picture comes before the view's, and its size is the scale for both LoadBand and
// StoreBand. Without a picture it is 0 x 0, which puts all handles at the origin.
SIZE CTiltShiftTool::SourceSize() const
{
    if (!m_view)
        return SIZE{0, 0};
    CDIBPtr source;
    if (CEditMgr* session = m_view->GetEditMgr())
        source = session->GetImage();
    if (!source.IsValid())
        source = m_view->GetImage();
    return source.IsValid() ? SIZE{source->GetWidth(), source->GetHeight()} : SIZE{0, 0};
}

double CTiltShiftTool::ZoomFactor() const
{
    int n = 1, d = 1;
    if (m_view)
        m_view->GetZoom(n, d);
    return n > 0 && d > 0 ? static_cast<double>(n) / d : 1.0;
}

// The event's own flags are asked first; keyState is an optional callback and may be empty.
bool CTiltShiftTool::ShiftHeld(UINT flags) const
{
    if (flags & viewtools::kMkShift)
        return true;
    if (keyState)
        return (keyState() & viewtools::kMkShift) != 0;
    return false;
}

// A null view is ignored and the earlier one stays. Setting a view discards the current band for
// the default one, and the page gets kLoaded during this call.
void CTiltShiftTool::SetView(CEditDIBView* view)
{
    if (!view)
        return;
    m_view = view;
    LoadBand(CTiltShiftParams{});
}

void CTiltShiftTool::Reset()
{
    LoadBand(CTiltShiftParams{});
}

void CTiltShiftTool::LoadBand(const CTiltShiftParams& b)
{
    const SIZE s = SourceSize();
    auto at = [&s](double fx, double fy) {
        auto scaled = [](LONG extent, double f) {
            // Handles may lie outside the picture, but the bounds keep a wild fraction from
            // overflowing LONG. For an extent of 1000, 0.25 gives 250 and 9 is held to 5000.
            const double v = extent * (std::isfinite(f) ? std::clamp(f, -4.0, 5.0) : 0.0);
            return static_cast<LONG>(std::trunc(v));
        };
        return POINT{scaled(s.cx, fx), scaled(s.cy, fy)};
    };
    m_points[0] = at(b.startGradient[0], b.startGradient[1]);
    m_points[1] = at(b.stopGradient[0], b.stopGradient[1]);
    m_points[3] = at(b.restartGradient[0], b.restartGradient[1]);
    m_points[4] = at(b.restartBlur[0], b.restartBlur[1]);
    // The middle handle has no parameter of its own: stops at 0.4 and 0.6 put it at 0.5.
    m_points[2] = at((b.restartGradient[0] - b.stopGradient[0]) * 0.5 + b.stopGradient[0],
                     (b.restartGradient[1] - b.stopGradient[1]) * 0.5 + b.stopGradient[1]);
    if (m_view)
        m_view->InvalidateClient(nullptr);
    Notify(kLoaded, nullptr);
}

// Here y counts from the bottom edge and the handles are read from 4 down to 0, leaving out the
// middle one. Row 150 of 600 is stored as 1 - 0.25 = 0.75. Without a source size the caller's
// parameters are left untouched.
void CTiltShiftTool::StoreBand(CTiltShiftParams& b) const
{
    const SIZE s = SourceSize();
    if (s.cx <= 0 || s.cy <= 0)
        return; // nothing to divide by
    const double w = s.cx;
    const double h = s.cy;
    b.startGradient = {m_points[4].x / w, 1 - m_points[4].y / h};
    b.stopGradient = {m_points[3].x / w, 1 - m_points[3].y / h};
    b.restartGradient = {m_points[1].x / w, 1 - m_points[1].y / h};
    b.restartBlur = {m_points[0].x / w, 1 - m_points[0].y / h};
}

// Besides finding the handle it updates m_hoveredHandle, and notifies only when that changes.
// Where handles overlap, the lowest number wins.
int CTiltShiftTool::HitTestHandle(POINT point)
{
    if (m_view)
        for (int i = 0; i < 5; ++i) {
            const POINT v = m_view->ImageToView(m_points[i]);
            if (point.x >= v.x - kHandleSize / 2 && point.x < v.x + kHandleSize / 2 && point.y >= v.y - kHandleSize / 2 &&
                point.y < v.y + kHandleSize / 2) {
                if (i != m_hoveredHandle) {
                    m_hoveredHandle = i;
                    Notify(kHoverChanged, nullptr);
                }
                return i;
            }
        }
    if (m_hoveredHandle != -1) {
        m_hoveredHandle = -1;
        Notify(kHoverChanged, nullptr);
    }
    return -1;
}

int CTiltShiftTool::OnLButtonDown(UINT flags, POINT point)
{
    if (!m_view)
        return FALSE;
    for (int i = 0; i < 5; ++i) {
        const POINT v = m_view->ImageToView(m_points[i]);
        if (point.x >= v.x - kHandleSize / 2 && point.x < v.x + kHandleSize / 2 && point.y >= v.y - kHandleSize / 2 &&
            point.y < v.y + kHandleSize / 2) {
            m_activeHandle = i;
            m_dragging = 1;
            m_view->SetToolCapture(true);
            // With Shift held the handle snaps at once, without waiting for a move. OnMouseMove
            // reads m_activeHandle and m_dragging, so both are set first.
            if (i != 2 && ShiftHeld(flags))
                OnMouseMove(flags, point);
            break;
        }
    }
    return FALSE;
}

int CTiltShiftTool::OnLButtonUp(UINT, POINT)
{
    m_constrained = 0;
    m_dragging = 0;
    if (m_view)
        m_view->SetToolCapture(false);
    return FALSE;
}

// Ends the drag when the focus goes; later moves then change nothing, even with the button still
// down.
int CTiltShiftTool::OnKillFocus(CWnd*)
{
    if (m_dragging) {
        m_dragging = 0;
        if (m_view)
            m_view->SetToolCapture(false);
    }
    return FALSE;
}

// Hides the overlay; the next OnMouseMove shows it again.
int CTiltShiftTool::OnMouseLeave()
{
    m_bandVisible = 0;
    if (m_view)
        m_view->InvalidateClient(nullptr);
    return TRUE;
}

int CTiltShiftTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != viewtools::kHitClient || !m_view)
        return FALSE;
    // Hover follows the cursor message here, so the highlight changes without a drag.
    const bool over = HitTestHandle(m_view->GetMessagePos()) >= 0;
    m_overHandle = over ? 5 : 0;
    m_view->setCursor(over ? Qt::SizeAllCursor : Qt::ArrowCursor);
    return TRUE;
}

// Turns q about the anchor to the nearest multiple of 45 degrees and keeps its distance, up to
// rounding.
POINT CTiltShiftTool::SnapAngle(POINT q) const
{
    const POINT a = m_points[m_neighbours[m_activeHandle].anchor];
    const double theta = std::atan2(static_cast<double>(q.y - a.y), static_cast<double>(q.x - a.x)) * kDegrees;
    // Adding 360 makes the angle positive, so that the cast rounds to the nearest step. For 50
    // degrees, 410 / 45 + 0.5 is 9.6, cut to 9, which gives 405, the same direction as 45.
    const double snapped = static_cast<int>((theta + 360) / 45 + 0.5) * 45 / kDegrees;
    const double r = Distance(q, a);
    return POINT{a.x + Nearest(r * std::cos(snapped)), a.y + Nearest(r * std::sin(snapped))};
}

// Keeps the direction from the anchor to q but replaces the distance, so that the handle ends just
// past its neighbour or just short of it. With the neighbour 100 from the anchor and a handle of
// 30 image pixels, that is 132 or 68.
POINT CTiltShiftTool::PlaceBeyondNeighbour(POINT q, int neighbour, int anchor, int beyond) const
{
    const POINT a = m_points[anchor];
    const double theta = std::atan2(static_cast<double>(q.y - a.y), static_cast<double>(q.x - a.x));
    const int d = static_cast<int>(Distance(a, m_points[neighbour]));
    const int handle = static_cast<int>(kHandleSize / ZoomFactor());
    const int e = beyond == 1 ? d + handle + 2 : d - handle - 2;
    return POINT{a.x + Nearest(e * std::cos(theta)), a.y + Nearest(e * std::sin(theta))};
}

int CTiltShiftTool::OnMouseMove(UINT flags, POINT point)
{
    m_constrained = 0;
    // The overlay appears on any move, so this comes before the test for a drag.
    if (!m_bandVisible) {
        m_bandVisible = 1;
        if (m_view)
            m_view->InvalidateClient(nullptr);
    }
    if (!m_dragging || m_activeHandle < 0 || m_activeHandle > 4 || !m_view)
        return TRUE;
    POINT q = m_view->ViewToImage(point);
    const int h = m_activeHandle;
    if (h != 2) {
        if (ShiftHeld(flags))
            q = SnapAngle(q);
        const Neighbours& n = m_neighbours[h];
        // The handle size is in view pixels and the distances in image pixels; at a zoom of 2:1
        // the limit is half as large.
        const double t = static_cast<int>(kHandleSize / ZoomFactor());
        const double toA = Distance(q, m_points[n.nearA]);
        const double toB = Distance(q, m_points[n.nearB]);
        const double toSelf = Distance(q, m_points[h]);
        if (toA <= t) {
            q = PlaceBeyondNeighbour(q, n.nearA, n.anchor, n.beyondA);
            m_constrained = 1;
        } else if (toB <= t) {
            q = PlaceBeyondNeighbour(q, n.nearB, n.anchor, n.beyondB);
            // Catches a jump between two events: a handle at 100 with a neighbour at 200 and a
            // pointer at 260 is 160 from itself but only 60 from the neighbour, so it is held
            // beside the neighbour instead of leaping across.
            m_constrained = 1;
        } else if (toSelf > toA || toSelf > toB) {
            if (toA < toB)
                q = PlaceBeyondNeighbour(q, n.nearA, n.anchor, n.beyondA);
            else
                q = PlaceBeyondNeighbour(q, n.nearB, n.anchor, n.beyondB);
            m_constrained = 1;
        }
    }
    // Taken after the corrections above, because ApplyHandleMove works from the offset alone.
    m_pendingOffset = POINT{q.x - m_points[h].x, q.y - m_points[h].y};
    ApplyHandleMove();
    m_view->InvalidateClient(nullptr);
    Notify(kBandMoved, nullptr);
    return TRUE;
}

void CTiltShiftTool::ApplyHandleMove()
{
    POINT* P = m_points;
    const POINT d = m_pendingOffset;
    // The distances below are those from before the move, while P is being overwritten.
    const POINT old[5] = {P[0], P[1], P[2], P[3], P[4]};
    double ux = 0, uy = 0;
    // Walks from a point along the current direction, backwards with a sign of -1. If the
    // direction is zero it returns the starting point.
    auto along = [&](POINT from, double length, double sign) {
        return POINT{from.x + static_cast<LONG>(sign) * Nearest(length * ux), from.y + static_cast<LONG>(sign) * Nearest(length * uy)};
    };
    switch (m_activeHandle) {
    case 2:
        for (int i = 0; i < 5; ++i)
            P[i] = POINT{P[i].x + d.x, P[i].y + d.y};
        break;
    // Handle 4 stays put and the line turns about it. The change in length, t, is added to the
    // distances from handle 0, so the inner handles keep theirs to 4. With handles at 0, 100, 200,
    // 300 and 400, dragging 0 to -50 gives t = 50, and handle 1 lands on -50 + 150 = 100 again.
    case 0: {
        const double L = Distance(old[0], old[4]);
        P[0] = POINT{old[0].x + d.x, old[0].y + d.y};
        Direction(P[0], old[4], ux, uy);
        const double t = Distance(P[0], old[4]) - L;
        for (int k = 1; k <= 3; ++k)
            P[k] = along(P[0], Distance(old[0], old[k]) + t, 1);
        break;
    }
    // The mirror case: handle 0 is fixed, and the inner handles are measured back from 4 against
    // the direction of the line.
    case 4: {
        const double L = Distance(old[0], old[4]);
        P[4] = POINT{old[4].x + d.x, old[4].y + d.y};
        Direction(old[0], P[4], ux, uy);
        const double t = Distance(old[0], P[4]) - L;
        for (int k = 1; k <= 3; ++k)
            P[k] = along(P[4], Distance(old[4], old[k]) + t, -1);
        break;
    }
    // The line turns about handle 4, from which 0 and 3 keep their distances; only 1 moves along
    // it, and 2 is centred again. In the example above, moving 1 to 120 puts 2 at 120 + 90 = 210.
    case 1:
        P[1] = POINT{old[1].x + d.x, old[1].y + d.y};
        Direction(P[1], old[4], ux, uy);
        P[3] = along(old[4], Distance(old[3], old[4]), -1);
        P[0] = along(old[4], Distance(old[0], old[4]), -1);
        P[2] = POINT{P[1].x + (P[3].x - P[1].x) / 2, P[1].y + (P[3].y - P[1].y) / 2};
        break;
    // As for handle 1, but turning about handle 0, with 1 and 4 keeping their distances from it.
    case 3:
        P[3] = POINT{old[3].x + d.x, old[3].y + d.y};
        Direction(old[0], P[3], ux, uy);
        P[1] = along(old[0], Distance(old[1], old[0]), 1);
        P[4] = along(old[0], Distance(old[4], old[0]), 1);
        P[2] = POINT{P[1].x + (P[3].x - P[1].x) / 2, P[1].y + (P[3].y - P[1].y) / 2};
        break;
    default:
        break;
    }
}

void CTiltShiftTool::DrawOverlay(CDC* dc)
{
    if (!m_bandVisible || !m_view || !dc || !dc->GetPainter())
        return;
    QPainter& painter = *dc->GetPainter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPen light(QColor(0xDC, 0xDC, 0xDC, 0xFA), 1);
    const QPen dark(QColor(0x28, 0x28, 0x28, 0xFA), 1);
    const QColor hover(0x80, 0x80, 0x80, 0xA0);
    const QColor constrained(0x96, 0, 0, 0xA0);
    POINT v[5];
    // Only the positions are scaled by the zoom; the handles are drawn at a fixed size in view
    // pixels.
    for (int i = 0; i < 5; ++i)
        v[i] = m_view->ImageToView(m_points[i]);
    for (int i = 0; i < 5; ++i) {
        if (i == 2) {
            painter.setBrush(Qt::NoBrush);
            DrawMoveHandle(&painter, light, 0, v[i].x, v[i].y, m_hoveredHandle == 2, nullptr);
            DrawMoveHandle(&painter, dark, 2, v[i].x, v[i].y, FALSE, nullptr);
            continue;
        }
        // The hovered handle turns from grey to red while a neighbour is holding it back.
        if (m_hoveredHandle == i)
            painter.fillRect(QRect(v[i].x - 15, v[i].y - 15, 30, 30), m_constrained ? constrained : hover);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(light);
        painter.drawRect(QRectF(v[i].x - 14, v[i].y - 14, 28, 28));
        painter.setPen(dark);
        painter.drawRect(QRectF(v[i].x - 15, v[i].y - 15, 30, 30));
    }
    // Dashed pens of a 50 % checker of light and dark: visible on any picture.
    QImage checker(2, 2, QImage::Format_ARGB32);
    checker.setPixel(0, 0, qRgba(0xE6, 0xE6, 0xE6, 0xFA));
    checker.setPixel(1, 1, qRgba(0xE6, 0xE6, 0xE6, 0xFA));
    checker.setPixel(1, 0, qRgba(0x1E, 0x1E, 0x1E, 0xFA));
    checker.setPixel(0, 1, qRgba(0x1E, 0x1E, 0x1E, 0xFA));
    const QBrush hatch(checker);
    QPen penA(hatch, 2);
    penA.setDashPattern({2, 7}); // in pen widths, as the dash lengths are meant
    QPen penB(hatch, 2);
    penB.setDashPattern({7, 2});
    painter.setPen(penA);
    painter.drawLine(v[0].x, v[0].y, v[4].x, v[4].y);
    // The end handles get the long dashes of penB, the inner ones the short dashes of penA, so the
    // two pairs can be told apart.
    DrawPerpendicularGuide(&painter, penB, v[0], v[4]);
    DrawPerpendicularGuide(&painter, penA, v[1], v[4]);
    DrawPerpendicularGuide(&painter, penA, v[3], v[4]);
    DrawPerpendicularGuide(&painter, penB, v[4], v[0]);
    painter.restore();
}
