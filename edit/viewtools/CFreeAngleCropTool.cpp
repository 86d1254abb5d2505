/*
 * Translates mouse input into edits of a quadrilateral that the client owns. A press decides the
 * gesture (place, drag a point, move or turn), the moves that follow report steps of it through
 * Notify, and the release ends it. Apart from the side midpoints the tool never writes the record,
 * so each step relies on the client having applied the one before. Hit tests and angles work in
 * unit coordinates with y pointing up. The quadrilateral must be set through SetOption first, or
 * presses do nothing.
 */
#include "edit/viewtools/CFreeAngleCropTool.h"

#include "edit/CEditDIBView.h"
#include "edit/viewtools/ToolCursors.h"
#include "edit/viewtools/ViewToolInput.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {



// A step of angle brought into (-pi, pi]: crossing the negative x axis is a small step, not a turn.
double WrapStep(double step)
{
    // Two atan2 results differ by at most 2 pi, so one pass is enough. From 3.1 to -3.1 the raw
    // step is -6.2, which becomes about 0.083. A step of exactly -pi comes out as pi.
    while (step > std::numbers::pi)
        step -= 2 * std::numbers::pi;
    while (step <= -std::numbers::pi)
        step += 2 * std::numbers::pi;
    return step;
}

} // namespace

double CFreeAngleCropTool::ZoomFactor() const
{
    int n = 1, d = 1;
    if (m_view)
        m_view->GetZoom(n, d);
    return n > 0 && d > 0 ? static_cast<double>(n) / d : 1.0;
}

CFreeAngleCropTool::Unit CFreeAngleCropTool::ViewToUnit(POINT client) const
{
    if (!m_view || m_view->GetImageWidth() <= 0 || m_view->GetImageHeight() <= 0)
        return Unit{};
    const POINT p = m_view->ViewToImage(client);
    const double z = ZoomFactor();
    // Truncating to whole zoomed pixels puts the result on the displayed pixel grid. For a 200 by
    // 100 picture at zoom 1/2, image point (50, 25) gives X = 25 of 100 and Y = 12 of 50, so the
    // unit point is (0.25, 0.76), y being flipped.
    const double X = std::trunc(z * p.x);
    const double Y = std::trunc(z * p.y);
    const double Wz = std::trunc(z * m_view->GetImageWidth());
    const double Hz = std::trunc(z * m_view->GetImageHeight());
    if (Wz <= 0 || Hz <= 0)
        return Unit{};
    return Unit{X / Wz, (Hz - Y) / Hz};
}

POINT CFreeAngleCropTool::UnitToTest(Unit u) const
{
    const double z = ZoomFactor();
    const double w = m_view ? m_view->GetImageWidth() : 0;
    const double h = m_view ? m_view->GetImageHeight() : 0;
    // The finite check and the clamp keep the cast to LONG defined for whatever the client's
    // record holds.
    auto at = [](double v) { return static_cast<LONG>(std::trunc(std::isfinite(v) ? std::clamp(v, -1.0e9, 1.0e9) : 0.0)); };
    return POINT{at(z * (w * u.x)), at(z * (h * u.y))};
}

void CFreeAngleCropTool::SetOption(int id, const void* value)
{
    switch (id) {
    // The pointer is kept, not a copy: the record must outlive its use here, and passing null
    // detaches it. The const is cast away because HitTestPoint writes the midpoints.
    case kQuadOption:
        // The record belongs to the client, which hands it over to be read and kept current.
        m_quad = static_cast<CropQuad*>(const_cast<void*>(value));
        break;
    case kPlacedOption: m_placed = 1; break;
    case kUnplacedOption: m_placed = 0; break;
    default: break;
    }
}

int CFreeAngleCropTool::HitTestPoint(Unit u)
{
    if (!m_quad)
        return -1;
    const POINT q = UnitToTest(u);
    for (int i = 0; i < 8; ++i) {
        // Odd points are recomputed from their neighbouring corners before being tested, point 7
        // from corners 6 and 0. The loop stops at the first hit, so the lowest index wins where
        // squares overlap and later midpoints are not refreshed by that call.
        if (i % 2 == 1) {
            const CropQuad::Point& a = m_quad->points[i - 1];
            const CropQuad::Point& b = m_quad->points[(i + 1) % 8];
            m_quad->points[i] = CropQuad::Point{(a.x + b.x) / 2, (a.y + b.y) / 2};
        }
        const POINT p = UnitToTest(Unit{m_quad->points[i].x, m_quad->points[i].y});
        // Seven test pixels left and down of the point, eight right and up.
        if (q.x >= p.x - 7 && q.x < p.x + 8 && q.y >= p.y - 7 && q.y < p.y + 8)
            return i;
    }
    return -1;
}

bool CFreeAngleCropTool::IsInside(Unit u) const
{
    if (!m_quad)
        return false;
    QPolygonF corners;
    // Corners alone describe the shape, as the midpoints lie on its sides.
    for (int i = 0; i < 8; i += 2)
        corners << QPointF(m_quad->points[i].x, m_quad->points[i].y);
    return corners.containsPoint(QPointF(u.x, u.y), Qt::OddEvenFill);
}

CFreeAngleCropTool::Unit CFreeAngleCropTool::GetCenter() const
{
    if (!m_quad)
        return Unit{0.5, 0.5};
    // This is the centre of the corners' bounding box, not their average.
    double minX = m_quad->points[0].x, maxX = minX, minY = m_quad->points[0].y, maxY = minY;
    for (int i = 2; i < 8; i += 2) {
        minX = std::min(minX, m_quad->points[i].x);
        maxX = std::max(maxX, m_quad->points[i].x);
        minY = std::min(minY, m_quad->points[i].y);
        maxY = std::max(maxY, m_quad->points[i].y);
    }
    return Unit{(minX + maxX) / 2, (minY + maxY) / 2};
}

int CFreeAngleCropTool::GetRotateCursor(Unit u) const
{
    const Unit m = GetCenter();
    const double distance = std::hypot(u.x - m.x, u.y - m.y);
    // The arcsine only spans -90 to 90 degrees, so the side of the centre is told apart by x
    // below. An offset of (0.1, -0.2) gives -63, which on the right side selects 27222. At the
    // centre itself the angle is taken as 0 to avoid dividing by zero.
    const double theta = distance > 0 ? std::trunc(std::asin(std::clamp((u.y - m.y) / distance, -1.0, 1.0)) * 180 / std::numbers::pi) : 0;
    const bool above = u.y >= m.y;
    if (u.x >= m.x) {
        if (above)
            return theta < 22.5 ? 27217 : theta < 67.5 ? 27221 : 27220;
        return theta > -22.5 ? 27217 : theta > -67.5 ? 27222 : 27218;
    }
    if (above)
        return theta < 22.5 ? 27219 : theta < 67.5 ? 27224 : 27220;
    return theta > -22.5 ? 27219 : theta > -67.5 ? 27223 : 27218;
}

void CFreeAngleCropTool::SetCursorId(int id, Qt::CursorShape shape)
{
    m_cursorId = id;
    if (!m_view)
        return;
    if (id)
        m_view->setCursor(viewtools::BundleCursorOr(id, shape));
    else
        m_view->setCursor(shape);
}

int CFreeAngleCropTool::OnLButtonDown(UINT, POINT point)
{
    // Without the client's record there is nothing to place, move or turn.
    if (!m_quad)
        return FALSE;
    const Unit u = ViewToUnit(point);
    m_lastPoint = u;
    if (!m_placed) {
        // The placing press also grabs point 4, the corner opposite 0, so moving on with the
        // button held reports drags of that corner.
        m_activePoint = 4;
        double at[2] = {u.x - 0.01, u.y - 0.01};
        Notify(kPlaced, at);
        m_placed = 1;
    } else if (const int hit = HitTestPoint(u); hit >= 0) {
        m_activePoint = hit;
    } else if (IsInside(u)) {
        m_moving = 1;
    } else {
        // A press outside starts a turn; the angle stored here is what the first step is measured
        // from.
        const Unit m = GetCenter();
        m_lastAngle = std::atan2(u.y - m.y, u.x - m.x);
        m_radius = std::hypot(u.x - m.x, u.y - m.y);
        m_rotating = 1;
    }
    return FALSE;
}

int CFreeAngleCropTool::OnLButtonUp(UINT, POINT)
{
    m_activePoint = -1;
    m_rotating = m_moving = 0;
    Notify(kReleased, nullptr);
    return FALSE;
}

int CFreeAngleCropTool::OnMouseMove(UINT flags, POINT point)
{
    const Unit q = ViewToUnit(point);
    // A dragged point keeps its cursor. Otherwise points are tested before the interior, since
    // their squares reach into it.
    if (m_activePoint == -1 && q.x >= 0 && q.x < 1 && q.y >= 0 && q.y < 1) {
        if (HitTestPoint(q) >= 0)
            SetCursorId(0, Qt::CrossCursor);
        else if (IsInside(q))
            m_placed ? SetCursorId(0, Qt::SizeAllCursor) : SetCursorId(kCropCursor, Qt::CrossCursor);
        else if (m_quad)
            SetCursorId(GetRotateCursor(q), Qt::SizeAllCursor);
    }
    if ((flags & viewtools::kMkLButton) && m_quad) {
        if (m_activePoint >= 0 && !m_rotating && !m_moving) {
            CropQuadDrag drag{q.x, q.y, m_activePoint};
            Notify(kPointDragged, &drag);
        } else if (m_rotating) {
            // The centre is read afresh for each step, because the client may have changed the
            // record after the last one.
            const Unit m = GetCenter();
            const double a = std::atan2(q.y - m.y, q.x - m.x);
            double step = WrapStep(a - m_lastAngle);
            Notify(kRotated, &step);
            m_lastAngle = a;
            m_radius = std::hypot(q.x - m.x, q.y - m.y);
        } else if (m_moving) {
            // Moves are reported as increments from the last reported point, not as totals since
            // the press.
            double d[2] = {q.x - m_lastPoint.x, q.y - m_lastPoint.y};
            if (d[0] != 0 || d[1] != 0) {
                Notify(kMoved, d);
                m_lastPoint = q;
            }
        }
    }
    return m_enabled ? TRUE : FALSE;
}

int CFreeAngleCropTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != viewtools::kHitClient)
        return FALSE;
    // Once placed and not enabled, the cursor chosen by OnMouseMove stays, yet TRUE still claims
    // the message.
    if (m_enabled)
        SetCursorId(0, Qt::CrossCursor);
    else if (!m_placed)
        SetCursorId(kCropCursor, Qt::CrossCursor);
    return TRUE;
}
