#pragma once
// Shapes built click by click under an inverting rubber band and painted in one committed change:
// a closed polygon (filled with Fill) and one cubic Bezier curve. Each is stored as a record of
// picture-size fractions and painted from it, so a recipe replays it alike at any size.

#include "edit/drawing/CDrawingTool.h"

#include <QImage>

#include <array>
#include <vector>

class CPolygonTool : public CDrawingTool {
public:
    explicit CPolygonTool(IDrawingToolHostApp* host) : CDrawingTool(host, kPolygonTool) { m_Vertices.reserve(32); }
    ~CPolygonTool() override;
    int OnButtonDown(POINT point, UINT flags) override;
    void OnMouseMove(POINT point) override;
    void OnButtonUp(POINT point, UINT flags) override;
    void FinishShape() override;
    bool SupportsPixelFormat(int format) const override { return format == 40; }
    bool IsIdle() const override { return m_Vertices.empty(); }
    void DrawRecord(CDIBPtr& out, const DrawingInstruction* record) override;
    /// The closed outline of the polygon painted last (for the frame's tests of a finished shape).
    const std::vector<POINT>& GetLastOutline() const { return m_LastOutline; }

private:
    void DrawBand(POINT to);
    void Finish(POINT point);

    std::vector<POINT> m_Vertices;
    bool m_bFeedback = false;
    POINT m_ptLast{0, 0};
    POINT m_ptAnchor{0, 0};
    QImage m_Band; // the band from the anchor to the last point, XORed in
    POINT m_ptBand{0, 0};
    std::vector<POINT> m_LastOutline;
};

class CBezierTool : public CDrawingTool {
public:
    explicit CBezierTool(IDrawingToolHostApp* host) : CDrawingTool(host, kBezierTool) {}
    ~CBezierTool() override;
    int OnButtonDown(POINT point, UINT flags) override;
    void OnMouseMove(POINT point) override;
    void OnButtonUp(POINT point, UINT flags) override;
    bool SupportsPixelFormat(int format) const override { return format == 40; }
    bool IsIdle() const override { return m_nState == 0; }
    void DrawRecord(CDIBPtr& out, const DrawingInstruction* record) override;
    /// 0 idle, 1 end point dragged, 2 first control point, 3 second control point, 4 complete.
    int GetState() const { return m_nState; }
    /// Start, first control point, second control point, end.
    const std::array<POINT, 4>& GetPoints() const { return m_Points; }

private:
    void ShowFeedback(const std::array<POINT, 4>& curve);
    void EraseFeedback();
    void Paint();

    int m_nState = 0;
    std::array<POINT, 4> m_Points{};
    std::array<POINT, 4> m_Preview{};
    POINT m_ptLast{0, 0};
    QImage m_Feedback;
    POINT m_ptFeedback{0, 0};
};
