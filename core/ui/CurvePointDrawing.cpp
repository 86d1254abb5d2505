/*
 * Outlines each point's rectangle with a one-pixel pen: blue while dragged, even for an end point,
 * otherwise yellow for end points and white for the rest.
 */
#include "core/ui/CurvePointDrawing.h"

#include "platform/gdi/CDC.h"

void CurvePoint::Draw(CDC* dc) const
{
    if (!dc)
        return;
    const COLORREF color = dragging ? RGB(0, 0, 255) : (endPoint ? RGB(255, 255, 0) : RGB(255, 255, 255));
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ previous = dc->SelectObject(pen);
    dc->MoveToEx(left, top, nullptr);
    dc->LineTo(right, top);
    dc->LineTo(right, bottom);
    dc->LineTo(left, bottom);
    dc->LineTo(left, top);
    // The pen must be deselected before it can be deleted.
    dc->SelectObject(previous);
    DeleteObject(pen);
}

void DrawCurvePoints(const CurvePointList& list, CDC* dc)
{
    for (const CurvePoint& point : list)
        point.Draw(dc);
}
