#pragma once
// A smooth function through up to 256 control points (linear, cosine or natural cubic spline), and
// the control points of the curve editor.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <vector>

class CSplineCurve;
class CDC;

/// One control point of the curve editor with its marker box.
struct CurvePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t halfSize = 3;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t endPoint = 0;
    std::int32_t dragging = 0;

    /// Sets the position and the marker box around it.
    void SetPosition(POINT position);
    /// True inside the box grown by 5 pixels (left and top inclusive, right and bottom exclusive).
    bool HitTest(POINT position) const;
    /// The same test on the box itself.
    bool Contains(POINT position) const;
    /// Outlines the box one pixel wide: blue while dragged, yellow for an end point, else white.
    /// Drawing lives with the widgets (core_ui), which whoever draws links.
    void Draw(CDC* dc) const;
};
static_assert(sizeof(CurvePoint) == 36);

/// Control points in ascending x.
using CurvePointList = std::vector<CurvePoint>;

/// Inserts a point before the first point of greater x (after points of equal x); true.
bool AddCurvePoint(CurvePointList& list, POINT position);
/// False for an index outside the list.
bool RemoveCurvePoint(CurvePointList& list, int index);
int CurvePointCount(const CurvePointList& list);
/// The point at an index (inside the list).
CurvePoint& GetCurvePoint(CurvePointList& list, int index);
/// Index of the first point with that x, or -1.
int FindCurvePointByX(const CurvePointList& list, int x);
/// Index of the first point hit at the position, or -1.
int HitTestCurvePoints(const CurvePointList& list, POINT position);

class CSplineCurve {
public:
    static constexpr int kMaxPoints = 256;

    enum Mode : int { Linear = 0, Cosine = 1, NaturalCubic = 2 };

    CSplineCurve() = default;

    /// From (x, y) pairs. Points beyond 256, and points whose x does not grow, are left out: a
    /// segment of zero width has no slope.
    void SetPoints(const std::int32_t* pairs, int count);
    void SetPointsFromList(const CurvePointList& list);
    /// Writes the x and y of the first GetPointCount() points of the list as (x, y) pairs.
    void CopyListPoints(const CurvePointList& list, std::int32_t* pairs) const;
    int GetPointCount() const { return m_count; }
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }

    /// Prepares the cubic coefficients; call after every change of the points.
    void ComputeCoefficients();
    /// The curve at x; 0 outside the control points or with fewer than two points.
    double Evaluate(double x) const;
    /// n levels for x from x0 up to (not including) x1, clamped to the control points, each
    /// flipped so that y0 gives n and y0 + range gives 0.
    void Sample(int* out, int range, int x0, int x1, int y0, int n) const;

private:
    bool AppendPoint(double x, double y);

    double m_x[kMaxPoints]{};
    double m_y[kMaxPoints]{};
    double m_b[kMaxPoints]{};
    double m_c[kMaxPoints]{};
    double m_d[kMaxPoints]{};
    double m_h[kMaxPoints]{};
    double m_l[kMaxPoints]{};
    double m_mu[kMaxPoints]{};
    double m_z[kMaxPoints]{};
    double m_alpha[kMaxPoints]{};
    std::int32_t m_count = 0;
    std::int32_t m_mode = NaturalCubic;
};
