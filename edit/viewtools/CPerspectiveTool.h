#pragma once
// The keystone quadrilateral: four corners and four side points over the picture, pulled or pushed
// to show the shape a perspective correction turns back into a rectangle. Each change is reported
// (code 7, no data); the page reads the corners when it renders. A corner is held a pixel short of
// its neighbours and never reverses both diagonals; a degenerate quad is passed on as it is.

#include "edit/CEditViewTool.h"
#include "platform/base/WinTypes.h"

#include <QPointer>

class CEditDIBView;

class CPerspectiveTool : public CEditViewTool {
public:
    static constexpr int kChanged = 7;

    struct QuadPoint {
        int x = 0;
        int y = 0;
        int isCorner = 0;
    };

    CPerspectiveTool();
    ~CPerspectiveTool() override;

    void SetView(CEditDIBView* view) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnLButtonDblClk(UINT, POINT) override { return FALSE; }
    int OnMouseMove(UINT flags, POINT point) override;
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    int OnKillFocus(CWnd* newFocus) override;
    void DrawOverlay(CDC* dc) override;
    void Reset() override;

    /// Top-left, top-right, bottom-right, bottom-left; valid until the next call.
    const POINT* GetCorners();
    void GetImageRect(RECT* rect) const;
    const QuadPoint& GetPoint(int index) const { return m_points[index]; }
    int GetHoverArea() const { return m_hoverArea; }
    bool IsTracking() const { return m_tracking != 0; }

private:
    void PlaceCorners(const RECT& r);
    void UpdateMidpoints();
    int PointAt(POINT client) const;
    void MoveEdge(int index, POINT p);
    POINT ClampCorner(int index, POINT p) const;
    bool IsAcceptableCorner(int index, POINT p) const;

    QPointer<CEditDIBView> m_view;
    int m_tracking = 0;
    QuadPoint m_points[8];
    POINT m_cornerCopy[4];
    int m_dragIndex = -1;
    int m_hoverArea = 0;
};
