#pragma once
// The clone and repair tools (tool types 19 and 24). A right click sets the source; the first
// stroke after it fixes the anchor, and every painted point then takes the pixels at
// point + (source − anchor) through a soft round brush, an inverted crosshair showing where the
// source is. The clone tool commits the cloned strokes (a 16-bit picture is re-cloned at full
// depth through the stroke's coverage); the repair tool shows the clone as a preview only and at
// button up heals the stroke's area from the source with the repair brush.

#include "edit/drawing/CDrawingTool.h"

#include <QImage>

#include <vector>

class CSourceBrushTool : public CDrawingTool {
public:
    ~CSourceBrushTool() override;
    int OnButtonDown(POINT point, UINT flags) override;
    void OnMouseMove(POINT point) override;
    void OnButtonUp(POINT point, UINT flags) override;
    bool SupportsPixelFormat(int) const override { return true; }
    bool IsIdle() const override { return !m_active; }

    bool IsSourceSet() const { return m_sourceSet; }
    bool IsAnchored() const { return m_anchored; }
    POINT GetCloneSource() const { return m_source; }
    POINT GetAnchor() const { return m_anchor; }
    const std::vector<POINT>& GetStrokePoints() const { return m_points; }

protected:
    CSourceBrushTool(IDrawingToolHostApp* host, int toolType, bool repair);

private:
    bool Inside(POINT point);
    POINT Offset() const { return POINT{m_source.x - m_anchor.x, m_source.y - m_anchor.y}; }
    /// Clones the segment into the working image and raises the coverage; false when it was
    /// skipped (its source area leaves the picture and clip is off) or could not be drawn.
    bool DrawSegment(POINT a, POINT b, bool clip);
    void ToggleCrosshair(POINT at);
    void EraseCrosshair();
    void Finish(POINT point);

    bool m_repair = false;
    bool m_active = false;
    POINT m_last{0, 0};
    POINT m_anchor{0, 0};
    POINT m_source{0, 0};
    bool m_anchored = false;
    bool m_sourceSet = false;
    bool m_crossShown = false;
    POINT m_crossAt{0, 0};
    QImage m_cross;
    RECT m_bounds{0, 0, 0, 0};
    std::vector<POINT> m_points;
    CDIBPtr m_base;     ///< the picture the stroke started from
    CDIBPtr m_coverage; ///< 8-bit, where the brush passed
};

class CCloneTool : public CSourceBrushTool {
public:
    explicit CCloneTool(IDrawingToolHostApp* host) : CSourceBrushTool(host, kCloneTool, false) {}
};

class CRepairTool : public CSourceBrushTool {
public:
    explicit CRepairTool(IDrawingToolHostApp* host) : CSourceBrushTool(host, kRepairTool, true) {}
};
