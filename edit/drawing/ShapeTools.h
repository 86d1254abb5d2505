#pragma once
// Line (with arrow heads), ellipse and rectangle: a shape dragged from the press to the release
// with inverting feedback, then stored as an instruction record of image-size fractions and
// painted from that record, so the recorded operation replays alike at any size.

#include "edit/drawing/CDrawingTool.h"

#include <QImage>

class CLineInstructions;
class CEllipseInstructions;
class CRectangleInstructions;
class QPainter;
class QPainterPath;

/// Draws the line from a to b with filled arrow heads of size headSize (mode 1 start, 2 end, 3 both).
void DrawArrowedLine(QPainter& painter, QPointF a, QPointF b, int headSize, int arrowMode);

class CShapeTool : public CDrawingTool {
public:
    using CDrawingTool::CDrawingTool;
    ~CShapeTool() override;
    void OnMouseMove(POINT point) override;
    void OnButtonUp(POINT point, UINT flags) override;
    bool SupportsPixelFormat(int format) const override { return format == 40; }
    bool IsDrawing() const { return m_bDrawing != 0; }

protected:
    int StartShape(POINT point);
    /// The release or move point after the tool's Shift rule.
    virtual POINT AdjustPoint(POINT point) = 0;
    /// The white outline from the anchor to the point, as a mask placed at the returned origin.
    virtual QImage FeedbackMask(POINT to, POINT& origin) = 0;
    /// Fills the record and paints it; out is null when nothing can be drawn.
    virtual void CompleteShape(POINT end, CDIBPtr& out, RECT& dirty, std::u16string& name,
                             std::unique_ptr<DrawingInstruction>& record) = 0;
    void EraseFeedback();

    int m_bDrawing = 0;
    POINT m_ptAnchor{0, 0};
    POINT m_ptLast{0, 0};
    QImage m_Feedback;
    POINT m_ptFeedback{0, 0};
};

class CLineTool : public CShapeTool {
public:
    explicit CLineTool(IDrawingToolHostApp* host) : CShapeTool(host, kLineTool) {}
    int OnButtonDown(POINT point, UINT flags) override;
    void DrawRecord(CDIBPtr& out, const DrawingInstruction* record) override;

protected:
    POINT AdjustPoint(POINT point) override;
    QImage FeedbackMask(POINT to, POINT& origin) override;
    void CompleteShape(POINT end, CDIBPtr& out, RECT& dirty, std::u16string& name,
                     std::unique_ptr<DrawingInstruction>& record) override;
};

class CEllipseTool : public CShapeTool {
public:
    explicit CEllipseTool(IDrawingToolHostApp* host, int type = kEllipseTool) : CShapeTool(host, type) {}
    int OnButtonDown(POINT point, UINT flags) override;
    void DrawRecord(CDIBPtr& out, const DrawingInstruction* record) override;

protected:
    POINT AdjustPoint(POINT point) override;
    QImage FeedbackMask(POINT to, POINT& origin) override;
    void CompleteShape(POINT end, CDIBPtr& out, RECT& dirty, std::u16string& name,
                     std::unique_ptr<DrawingInstruction>& record) override;
    virtual void AddShape(QPainterPath& path, const QRectF& rect, int rounding) const;
};

class CRectangleTool : public CEllipseTool {
public:
    explicit CRectangleTool(IDrawingToolHostApp* host) : CEllipseTool(host, kRectangleTool) {}
    int OnButtonDown(POINT point, UINT flags) override;

protected:
    void AddShape(QPainterPath& path, const QRectF& rect, int rounding) const override;
};
