/*
 * Lets the user drag a quadrilateral over the picture and tells the page after each change. The
 * eight points run clockwise from the top left in image pixels: even indices are corners, odd ones
 * the middles of the sides between them. The corners are the real state; UpdateMidpoints derives
 * the rest and has to follow every corner change. A press picks a point with PointAt, OnMouseMove
 * shifts a whole side or one checked corner, and release or loss of focus ends the drag. Hit
 * testing and drawing work in view coordinates, so the handles keep their size at any zoom.
 */
#include "edit/viewtools/CPerspectiveTool.h"

#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/viewtools/ViewToolInput.h"
#include "imaging/CDIB.h"
#include "platform/gdi/CDC.h"

#include <QPainter>

CPerspectiveTool::CPerspectiveTool()
{
    for (int i = 0; i < 8; ++i)
        m_points[i].isCorner = i % 2 == 0 ? 1 : 0;
}

CPerspectiveTool::~CPerspectiveTool()
{
    if (m_view && m_tracking)
        m_view->SetToolCapture(false);
}

// Right and bottom are used as they stand, so a 400 by 300 picture puts the bottom-right corner at
// 400, 300, on the outer edge and not on the last pixel.
void CPerspectiveTool::PlaceCorners(const RECT& r)
{
    m_points[0].x = r.left;
    m_points[0].y = r.top;
    m_points[2].x = r.right;
    m_points[2].y = r.top;
    m_points[4].x = r.right;
    m_points[4].y = r.bottom;
    m_points[6].x = r.left;
    m_points[6].y = r.bottom;
    UpdateMidpoints();
}

void CPerspectiveTool::UpdateMidpoints()
{
    for (int side = 1; side < 8; side += 2) {
        const QuadPoint& a = m_points[side - 1];
        // The modulo closes the ring: side 7, the left one, lies between corners 6 and 0.
        const QuadPoint& b = m_points[(side + 1) % 8];
        // Whole-number division drops the half: corners at 0 and 101 give 50.
        m_points[side].x = (a.x + b.x) / 2;
        m_points[side].y = (a.y + b.y) / 2;
    }
}

void CPerspectiveTool::SetView(CEditDIBView* view)
{
    if (!view)
        return;
    m_view = view;
    RECT r{0, 0, view->GetImageWidth(), view->GetImageHeight()};
    RECT selection{0, 0, 0, 0};
    // An absent or empty selection leaves the whole picture as the start. No change is reported
    // from here, unlike Reset, which also ignores selections.
    if (view->takeSelection && view->takeSelection(selection) && selection.right > selection.left &&
        selection.bottom > selection.top)
        r = selection;
    PlaceCorners(r);
}

void CPerspectiveTool::Reset()
{
    PlaceCorners(RECT{0, 0, m_view ? m_view->GetImageWidth() : 0, m_view ? m_view->GetImageHeight() : 0});
    Notify(kChanged, nullptr);
}

int CPerspectiveTool::PointAt(POINT client) const
{
    if (!m_view)
        return -1;
    for (int i = 0; i < 8; ++i) {
        const POINT v = m_view->ImageToView(POINT{m_points[i].x, m_points[i].y});
        // The square is half open: a point drawn at 100 is hit from 96 to 103, exactly the pixels
        // DrawOverlay fills. Where squares overlap, the lowest index wins.
        if (client.x >= v.x - 4 && client.x < v.x + 4 && client.y >= v.y - 4 && client.y < v.y + 4)
            return i;
    }
    return -1;
}

int CPerspectiveTool::OnLButtonDown(UINT, POINT point)
{
    m_dragIndex = PointAt(point);
    if (m_dragIndex >= 0) {
        m_tracking = 1;
        // m_view needs no check here, because PointAt returns -1 without a view.
        m_view->SetToolCapture(true);
    }
    return FALSE;
}

int CPerspectiveTool::OnLButtonUp(UINT, POINT)
{
    m_tracking = 0;
    m_dragIndex = -1;
    if (m_view)
        m_view->SetToolCapture(false);
    return FALSE;
}

int CPerspectiveTool::OnKillFocus(CWnd*)
{
    // Ends the drag as a release would, with the corners left at their last position; the point
    // passed is not used.
    if (m_tracking)
        OnLButtonUp(0, POINT{0, 0});
    return FALSE;
}

// Shifts both corners of a side by the same amount, so its slope stays. Top corners at y 10 and 30
// have their middle at 20; dragging it to 50 adds 30 and gives 40 and 60. Top and bottom move only
// vertically, left and right only horizontally. The side point itself is left to UpdateMidpoints.
void CPerspectiveTool::MoveEdge(int index, POINT p)
{
    QuadPoint& a = m_points[index - 1];
    QuadPoint& b = m_points[(index + 1) % 8];
    if (index == 1 || index == 5) {
        const int dy = p.y - m_points[index].y;
        a.y += dy;
        b.y += dy;
    } else {
        const int dx = p.x - m_points[index].x;
        a.x += dx;
        b.x += dx;
    }
}

// Holds x against the neighbour on the same horizontal side and y against the one on the same
// vertical side. With the top-right corner at x 200, a top-left corner pulled to 250 lands on 199,
// while exactly 200 is let through.
POINT CPerspectiveTool::ClampCorner(int index, POINT p) const
{
    const QuadPoint& tl = m_points[0];
    const QuadPoint& tr = m_points[2];
    const QuadPoint& br = m_points[4];
    const QuadPoint& bl = m_points[6];
    switch (index) {
    case 0:
        if (p.x > tr.x) p.x = tr.x - 1;
        if (p.y > bl.y) p.y = bl.y - 1;
        break;
    case 2:
        if (p.x < tl.x) p.x = tl.x + 1;
        if (p.y > br.y) p.y = br.y - 1;
        break;
    case 4:
        if (p.x < bl.x) p.x = bl.x + 1;
        if (p.y < tr.y) p.y = tr.y + 1;
        break;
    default:
        if (p.x > br.x) p.x = br.x - 1;
        if (p.y < tl.y) p.y = tl.y + 1;
        break;
    }
    return p;
}

// Tries the corner in a copy and compares the slopes of the two diagonals, y running downward. An
// upright 100 by 80 rectangle gives s1 = 0.8 and s2 = -0.8; a position is refused only when both
// signs are reversed.
bool CPerspectiveTool::IsAcceptableCorner(int index, POINT p) const
{
    QuadPoint q[8];
    for (int i = 0; i < 8; ++i)
        q[i] = m_points[i];
    q[index].x = p.x;
    q[index].y = p.y;
    // A vertical diagonal has no slope; accepting it here also avoids a division by zero.
    if (q[0].x == q[4].x || q[2].x == q[6].x)
        return true;
    const double s1 = static_cast<double>(q[0].y - q[4].y) / (q[0].x - q[4].x);
    const double s2 = static_cast<double>(q[2].y - q[6].y) / (q[2].x - q[6].x);
    return !(s1 < 0 && s2 > 0);
}

int CPerspectiveTool::OnMouseMove(UINT, POINT point)
{
    if (!m_tracking || m_dragIndex < 0 || !m_view)
        return TRUE;
    const POINT p = m_view->ViewToImage(point);
    QuadPoint& dragged = m_points[m_dragIndex];
    // Several view pixels can map to one image pixel when zoomed in, so a move within it causes no
    // repaint or report.
    if (p.x == dragged.x && p.y == dragged.y)
        return TRUE;
    if (!dragged.isCorner) {
        MoveEdge(m_dragIndex, p);
    } else {
        const POINT clamped = ClampCorner(m_dragIndex, p);
        if (IsAcceptableCorner(m_dragIndex, clamped)) {
            dragged.x = clamped.x;
            dragged.y = clamped.y;
        }
    }
    UpdateMidpoints();
    m_view->InvalidateClient(nullptr);
    Notify(kChanged, nullptr);
    return TRUE;
}

int CPerspectiveTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != viewtools::kHitClient)
        return FALSE;
    if (!m_view)
        return TRUE;
    const int i = PointAt(m_view->GetMessagePos());
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Hover codes are not point indices: 1 is top, 2 left, 3 right, 4 bottom, 5 any corner and 0
    // none.
    switch (i) {
    case 1: m_hoverArea = 1; shape = Qt::SizeVerCursor; break;
    case 3: m_hoverArea = 3; shape = Qt::SizeHorCursor; break;
    case 5: m_hoverArea = 4; shape = Qt::SizeVerCursor; break;
    case 7: m_hoverArea = 2; shape = Qt::SizeHorCursor; break;
    case -1: m_hoverArea = 0; break;
    default: m_hoverArea = 5; shape = Qt::SizeAllCursor; break;
    }
    m_view->setCursor(shape);
    return TRUE;
}

const POINT* CPerspectiveTool::GetCorners()
{
    for (int i = 0; i < 4; ++i)
        m_cornerCopy[i] = POINT{m_points[2 * i].x, m_points[2 * i].y};
    return m_cornerCopy;
}

void CPerspectiveTool::GetImageRect(RECT* rect) const
{
    if (!rect)
        return;
    *rect = RECT{0, 0, 0, 0};
    if (!m_view)
        return;
    CDIBPtr source;
    if (CEditMgr* session = m_view->GetEditMgr())
        source = session->GetImage();
    // The session's image comes first and the view's own is the fallback; with neither, the
    // rectangle stays empty.
    if (!source.IsValid())
        source = m_view->GetImage();
    if (source.IsValid())
        *rect = RECT{0, 0, source->GetWidth(), source->GetHeight()};
}

void CPerspectiveTool::DrawOverlay(CDC* dc)
{
    if (!m_view || !dc || !dc->GetPainter())
        return;
    QPainter& painter = *dc->GetPainter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::white, 0));
    // Lines run from corner to corner, past the side points, whose rounded positions could put a
    // kink in a slanted side.
    for (int i = 0; i < 8; i += 2) {
        const POINT a = m_view->ImageToView(POINT{m_points[i].x, m_points[i].y});
        const POINT b = m_view->ImageToView(POINT{m_points[(i + 2) % 8].x, m_points[(i + 2) % 8].y});
        painter.drawLine(a.x, a.y - 1, b.x, b.y - 1);
    }
    // Drawn after the lines so that the handles cover them: a black 8 by 8 square with a 6 by 6
    // coloured centre.
    for (const QuadPoint& q : m_points) {
        const POINT v = m_view->ImageToView(POINT{q.x, q.y});
        const QRect square(v.x - 4, v.y - 4, 8, 8);
        painter.fillRect(square, Qt::black);
        painter.fillRect(square.adjusted(1, 1, -1, -1), QColor(255, 200, 0));
    }
    painter.restore();
}
