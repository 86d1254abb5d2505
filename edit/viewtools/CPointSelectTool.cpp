/*
 * Turns mouse positions in the view into picture fractions for the page. The mouse handlers and
 * the two pick methods go through Report, which sends nothing when PointToFraction refuses the
 * point. The enabled flag changes the cursor and the result of a plain move; presses, drags and
 * releases are reported without it.
 */
#include "edit/viewtools/CPointSelectTool.h"

#include "edit/CEditDIBView.h"
#include "edit/viewtools/ViewToolInput.h"
#include "imaging/CDIB.h"

BOOL CPointSelectTool::PointToFraction(POINT point, double out[2]) const
{
    if (!m_view)
        return FALSE;
    const CDIBPtr image = m_view->GetImage();
    if (!image.IsValid())
        return FALSE;
    const POINT p = m_view->ViewToImage(point);
    if (!image->Contains(p.x, p.y))
        return FALSE;
    out[0] = static_cast<double>(p.x) / image->GetWidth();
    // The flip counts from the bottom edge: row 50 of a picture 200 high gives 1 - 0.25 = 0.75.
    out[1] = 1.0 - static_cast<double>(p.y) / image->GetHeight();
    return TRUE;
}

void CPointSelectTool::Report(int code, POINT point)
{
    double fractions[2];
    if (PointToFraction(point, fractions))
        Notify(code, fractions);
}

int CPointSelectTool::OnLButtonDown(UINT, POINT point)
{
    Report(kPicked, point);
    return 0;
}

int CPointSelectTool::OnLButtonUp(UINT, POINT point)
{
    Report(kReleased, point);
    return 0;
}

int CPointSelectTool::OnMouseMove(UINT flags, POINT point)
{
    // The button flag is tested first, so a drag reports kPicked and not kHover.
    if (flags & viewtools::kMkLButton) {
        Report(kPicked, point);
        return 1;
    }
    if (m_reportHover)
        Report(kHover, point);
    return m_enabled ? 1 : 0;
}

int CPointSelectTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != viewtools::kHitClient)
        return 0;
    if (m_view)
        m_view->setCursor(m_enabled ? Qt::CrossCursor : Qt::ArrowCursor);
    return 1;
}

int CPointSelectTool::PickCentre()
{
    if (!m_view)
        return 0;
    const RECT c = m_view->GetClientRect();
    Report(kPicked, POINT{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
    return 1;
}

void CPointSelectTool::PickAt(POINT point, BOOL final)
{
    Report(final ? kPicked : kHover, point);
}
