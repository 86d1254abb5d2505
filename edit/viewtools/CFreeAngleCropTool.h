#pragma once
// Gestures on a crop quadrilateral that may be turned by any angle: placing it, dragging one of its
// eight points, moving it and turning it about its centre. The quadrilateral is the client's record;
// the tool reads it for its hit tests, keeps its side midpoints current and reports every change for
// the client to apply. It paints nothing.

#include "edit/CEditDIBView.h"
#include "edit/CEditViewTool.h"
#include "platform/base/WinTypes.h"

#include <QPointer>


/// Eight points in unit coordinates of the picture, y pointing up: corners 0, 2, 4, 6 in order round
/// the quadrilateral, and the midpoints 1, 3, 5, 7 of the sides between them.
struct CropQuad {
    struct Point {
        double x = 0;
        double y = 0;
    };
    Point points[8];
};
static_assert(sizeof(CropQuad) == 8 * 2 * sizeof(double));

/// The data of a point drag step: the pointer's unit position and the point's index.
struct CropQuadDrag {
    double x = 0;
    double y = 0;
    int index = 0;
};

class CFreeAngleCropTool : public CEditViewTool {
public:
    static constexpr int kRotated = 12;
    static constexpr int kMoved = 13;
    static constexpr int kPointDragged = 14;
    static constexpr int kPlaced = 15;
    static constexpr int kReleased = 16;
    static constexpr int kQuadOption = 0;
    static constexpr int kPlacedOption = 1;
    static constexpr int kUnplacedOption = 2;
    static constexpr int kCropCursor = 27193;
    /// Right, below, left, above, upper right, lower right, lower left, upper left.
    static constexpr int kRotateCursors[8] = {27217, 27218, 27219, 27220, 27221, 27222, 27223, 27224};

    void SetView(CEditDIBView* view) override { m_view = view; }
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    void SetEnabled(int enabled) override { m_enabled = enabled; }
    void SetOption(int id, const void* value) override;

    struct Unit {
        double x = 0;
        double y = 0;
    };
    Unit ViewToUnit(POINT client) const;
    /// The point whose hit square holds the unit point, -1 for none.
    int HitTestPoint(Unit u);
    bool IsInside(Unit u) const;
    Unit GetCenter() const;
    /// The rotation cursor's id for a unit point, by its sector round the centre.
    int GetRotateCursor(Unit u) const;
    /// The cursor id the last move chose (0 for a system cursor, or one left untouched).
    int GetCursorId() const { return m_cursorId; }
    bool IsPlaced() const { return m_placed != 0; }
    /// The pointer's distance from the centre at the last turning step.
    double GetRadius() const { return m_radius; }

private:
    POINT UnitToTest(Unit u) const;
    double ZoomFactor() const;
    void SetCursorId(int id, Qt::CursorShape shape);

    QPointer<CEditDIBView> m_view;
    int m_enabled = 0;
    CropQuad* m_quad = nullptr;
    int m_rotating = 0;
    int m_moving = 0;
    int m_activePoint = -1;
    Unit m_lastPoint;
    double m_lastAngle = 0;
    double m_radius = 0;
    int m_placed = 0;
    int m_cursorId = 0;
};
