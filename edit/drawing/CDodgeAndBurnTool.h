#pragma once
// The freehand spray of the dodge and burn command. On 24-bit pictures each mouse segment paints
// the colour through a soft line mask (the line blurred by the feather); on other pictures random
// dots of the colour are sprayed around the mouse. The stroke is committed as one step on release.

#include "edit/drawing/CDrawingTool.h"

#include <QImage>

#include <functional>

class CDodgeAndBurnTool : public CDrawingTool {
public:
    explicit CDodgeAndBurnTool(IDrawingToolHostApp* host) : CDrawingTool(host, kDodgeAndBurnTool) {}
    ~CDodgeAndBurnTool() override;
    int OnButtonDown(POINT point, UINT flags) override;
    void OnMouseMove(POINT point) override;
    void OnButtonUp(POINT point, UINT flags) override;
    void ContinueStroke(POINT point) override;
    bool SupportsPixelFormat(int format) const override { return format == 40; }
    bool IsDrawing() const { return m_bActive != 0; }
    /// How many soft line masks were built (each segment of another shape builds one).
    int GetMaskBuilds() const { return m_nMaskBuilds; }

    /// The tick count the spray seeds its generator with (tests put their own in).
    static void SetTickSource(std::function<unsigned()> source);

private:
    void SprayDots(POINT point);
    void DrawSoftLine(POINT a, POINT b);
    void Extend(POINT point);

    int m_bActive = 0;
    bool m_bSoft = false; // the view picture is 24-bit: soft lines, else dots
    POINT m_ptLast{0, 0};
    RECT m_rcStroke{0, 0, 0, 0};
    COLORREF m_crPaint = 0xFFFFFF;
    QImage m_LineMask;
    // What the line mask was made for: its size, the segment's ends in it, the width and feather.
    QRect m_MaskKey;
    QPoint m_MaskA, m_MaskB;
    int m_nMaskWidth = 0;
    int m_nMaskFeather = -1;
    int m_nMaskBuilds = 0;
};
