#pragma once
// One red-eye point: a box in fractions of the picture, drawn as a ring of three circles, that the
// user drags by its inside (code 24 on every drag step and at the release that ends it). A drag
// started with Shift or Ctrl leaves the box where it was. Made only by the red-eye point list.

#include "edit/CEditViewTool.h"
#include "platform/base/WinTypes.h"

#include <QPointer>

#include <functional>

class CEditDIBView;

/// Fractions of the picture, x from the left edge, y from the top.
struct RedEyeRegion {
    double Left = 0.0;
    double Right = 1.0;
    double Top = 0.0;
    double Bottom = 1.0;
    friend bool operator==(const RedEyeRegion&, const RedEyeRegion&) = default;
    /// Neither the neutral box nor anything without a side strictly inside the picture on each axis.
    bool IsValid() const;
    /// The box in pixels of a width x height picture.
    RECT ToPixels(int width, int height) const;
};
static_assert(sizeof(RedEyeRegion) == 4 * sizeof(double));

/// The key and drag settings a point reads; the list hands its own to each point.
struct RedEyeInput {
    /// MK_SHIFT and MK_CONTROL of the keyboard now.
    std::function<UINT()> keyState;
    /// The system's drag distance, x and y.
    std::function<SIZE()> dragDistance;
    UINT Keys() const;
    SIZE DragDistance() const;
};

class CDMRedEyeTool : public CEditViewTool {
public:
    static constexpr int kDragged = 24;
    static constexpr int kMoveCursor = 26162;

    explicit CDMRedEyeTool(const RedEyeInput* input = nullptr) : m_input(input) {}
    ~CDMRedEyeTool() override;

    void SetView(CEditDIBView* view) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnLButtonDblClk(UINT, POINT) override { return TRUE; }
    int OnMouseMove(UINT flags, POINT point) override;
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;

    void SetRegion(const RedEyeRegion& region, BOOL redraw);
    const RedEyeRegion& GetRegion() const { return m_region; }
    void DrawRegion(CDC* dc, BOOL selected) const;
    BOOL IsRegionValid() const { return m_placed && m_region.IsValid(); }
    int HitTest(POINT point) const;
    /// The region's view rectangle, clipped to the view's client area or not.
    RECT GetHitRect(BOOL clipped) const;
    RECT GetRegionViewRect() const;
    BOOL IsOverImage(POINT point) const;
    void UpdateCursor(POINT point);
    bool IsMoving() const { return m_moving != 0; }
    void SetImageSize(int width, int height)
    {
        m_imageWidth = width;
        m_imageHeight = height;
    }

private:
    void DragTo(POINT point);
    UINT KeyState() const;
    void SetDefaultCursor(POINT point);

    const RedEyeInput* m_input = nullptr;
    QPointer<CEditDIBView> m_view;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_moving = 0;
    POINT m_pressPoint{0, 0};
    int m_pressHit = 0;
    int m_placed = 0;
    RedEyeRegion m_region;
    RedEyeRegion m_savedRegion;
    bool m_captured = false;
};
