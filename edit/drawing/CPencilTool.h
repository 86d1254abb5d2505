#pragma once
// Freehand strokes of round-capped lines, painted segment by segment into the working copy the
// view shows and committed as one change on release. Without BuildUp every pixel of a stroke is
// painted at most once, so a half-transparent stroke is even where it crosses itself.

#include "edit/drawing/CDrawingTool.h"

class CPencilTool : public CDrawingTool {
public:
    explicit CPencilTool(IDrawingToolHostApp* host) : CDrawingTool(host, kPencilTool) {}
    int OnButtonDown(POINT point, UINT flags) override;
    void OnMouseMove(POINT point) override;
    void OnButtonUp(POINT point, UINT flags) override;
    bool SupportsPixelFormat(int format) const override { return format == 40; }
    bool IsDrawing() const { return m_bDrawing != 0; }

private:
    void DrawSegment(POINT from, POINT to, bool continuation);

    CDIBPtr m_pCoverage; // 255 where the stroke has not painted yet
    int m_bDrawing = 0;
    POINT m_ptLast{0, 0};
    RECT m_rcStroke{0, 0, 0, 0};
    COLORREF m_crStroke = 0;
    DrawingToolSettings m_Stroke; // the settings the stroke started with
};
