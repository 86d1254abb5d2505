#pragma once
// The tilt-shift band: five handles on one axis over the picture. The outer ones show where full
// blur resumes, the inner ones bound the sharp zone, the centre moves the whole band; dragging an
// outer or inner handle turns the band round the far end, Shift snapping the turn to 45 degrees.
// Codes: 7 a band loaded or reset, 29 the hovered handle changed, 30 a drag moved the band.

#include "edit/CEditViewTool.h"
#include "platform/base/WinTypes.h"

#include <QPointer>

#include <functional>

class CEditDIBView;
class CTiltShiftParams;

class CTiltShiftTool : public CEditViewTool {
public:
    static constexpr int kLoaded = 7;
    static constexpr int kHoverChanged = 29;
    static constexpr int kBandMoved = 30;
    /// The side of a handle's square in view pixels.
    static constexpr int kHandleSize = 28;

    CTiltShiftTool();
    ~CTiltShiftTool() override;

    void SetView(CEditDIBView* view) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnMouseLeave() override;
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    int OnKillFocus(CWnd* newFocus) override;
    void DrawOverlay(CDC* dc) override;
    void Reset() override;
    int CanResetWhenIdle() override { return FALSE; }

    /// y counted from the top.
    void LoadBand(const CTiltShiftParams& block);
    /// y counted from the bottom and the handles in reverse order, as the filter reads them.
    void StoreBand(CTiltShiftParams& block) const;
    int HitTestHandle(POINT point);
    POINT GetPoint(int index) const { return m_points[index]; }
    bool IsBandVisible() const { return m_bandVisible != 0; }
    bool IsConstrained() const { return m_constrained != 0; }
    int GetHoveredHandle() const { return m_hoveredHandle; }
    /// 5 while the pointer is over a handle (the move cursor), else 0.
    int GetOverHandle() const { return m_overHandle; }
    /// MK_SHIFT of the keyboard now; tests put their own in.
    std::function<UINT()> keyState;

private:
    struct Neighbours {
        int anchor, nearA, beyondA, nearB, beyondB;
    };
    void ApplyHandleMove();
    POINT PlaceBeyondNeighbour(POINT q, int neighbour, int anchor, int beyond) const;
    POINT SnapAngle(POINT q) const;
    double ZoomFactor() const;
    SIZE SourceSize() const;
    bool ShiftHeld(UINT flags) const;

    int m_activeHandle = -1;
    POINT m_pendingOffset{0, 0};
    Neighbours m_neighbours[5];
    int m_hoveredHandle = -1;
    QPointer<CEditDIBView> m_view;
    int m_dragging = 0;
    POINT m_points[5];
    int m_overHandle = 0;
    int m_bandVisible = 1;
    int m_constrained = 0;
};
