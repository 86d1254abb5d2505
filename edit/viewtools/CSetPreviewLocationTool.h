#pragma once
// The develop preview's 1:1 window shown as a box on the edit view; a press or drag on the picture
// moves it, and the page hears the new centre as fractions of the full size (code 21). A full size
// of 0 gives no box and no report.

#include "edit/CEditDIBView.h"
#include "edit/CEditViewTool.h"
#include "platform/base/WinTypes.h"

#include <QPointer>


class CSetPreviewLocationTool : public CEditViewTool {
public:
    static constexpr int kCentreMoved = 21;

    ~CSetPreviewLocationTool() override;

    void SetView(CEditDIBView* view) override { m_view = view; }
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnPaint() override { return FALSE; } // the view paints; the box comes with the overlay
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    void DrawOverlay(CDC* dc) override;

    void SetBoxSize(int width, int height) { m_boxSize = SIZE{width, height}; }
    void ResetCenter()
    {
        m_cx = 0.5;
        m_cy = 0.5;
    }
    void MoveCenterTo(POINT full);
    void SetCenter(double cx, double cy);
    double GetCenterX() const { return m_cx; }
    double GetCenterY() const { return m_cy; }
    /// In full-size pixels; the centre is held so the box stays inside. Empty without a picture or
    /// a full size.
    RECT GetBoxRect();
    RECT GetBoxViewRect();
    BOOL IsOverImage(POINT point) const;
    POINT ViewToFull(POINT point) const;
    RECT FullRectToView(const RECT& full) const;

    /// The size of the picture the preview shows at 1:1; the page writes it.
    SIZE fullSize{0, 0};

private:
    bool HasBox() const;

    int m_dragging = 0;
    QPointer<CEditDIBView> m_view;
    SIZE m_boxSize{200, 200};
    double m_cx = 0.5;
    double m_cy = 0.5;
};
