#include "core/CSplineCurve.h"

#include "core/Interpolation.h"

#include <algorithm>
#include <cmath>

void CurvePoint::SetPosition(POINT position)
{
    x = position.x;
    y = position.y;
    left = x - halfSize;
    right = x + halfSize;
    top = y - halfSize;
    bottom = y + halfSize;
}

bool CurvePoint::HitTest(POINT position) const
{
    constexpr int kGrow = 5;
    return position.x >= left - kGrow && position.x < right + kGrow && position.y >= top - kGrow &&
           position.y < bottom + kGrow;
}

bool CurvePoint::Contains(POINT position) const
{
    return position.x >= left && position.x < right && position.y >= top && position.y < bottom;
}

bool AddCurvePoint(CurvePointList& list, POINT position)
{
    CurvePoint point;
    point.SetPosition(position);
    const auto at =
        std::find_if(list.begin(), list.end(), [&](const CurvePoint& existing) { return existing.x > position.x; });
    list.insert(at, point);
    return true;
}

bool RemoveCurvePoint(CurvePointList& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return false;
    list.erase(list.begin() + index);
    return true;
}

int CurvePointCount(const CurvePointList& list)
{
    return static_cast<int>(list.size());
}

CurvePoint& GetCurvePoint(CurvePointList& list, int index)
{
    return list[static_cast<std::size_t>(index)];
}

int FindCurvePointByX(const CurvePointList& list, int x)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].x == x)
            return static_cast<int>(i);
    return -1;
}

int HitTestCurvePoints(const CurvePointList& list, POINT position)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].HitTest(position))
            return static_cast<int>(i);
    return -1;
}

bool CSplineCurve::AppendPoint(double x, double y)
{
    if (m_count >= kMaxPoints || (m_count > 0 && x <= m_x[m_count - 1]))
        return false;
    m_x[m_count] = x;
    m_y[m_count] = y;
    ++m_count;
    return true;
}

void CSplineCurve::SetPoints(const std::int32_t* pairs, int count)
{
    m_count = 0;
    for (int i = 0; pairs && i < count; ++i)
        AppendPoint(pairs[2 * i], pairs[2 * i + 1]);
}

void CSplineCurve::SetPointsFromList(const CurvePointList& list)
{
    m_count = 0;
    for (const CurvePoint& point : list)
        AppendPoint(point.x, point.y);
}

void CSplineCurve::CopyListPoints(const CurvePointList& list, std::int32_t* pairs) const
{
    const std::size_t count = std::min(list.size(), static_cast<std::size_t>(m_count));
    for (std::size_t i = 0; pairs && i < count; ++i) {
        pairs[2 * i] = list[i].x;
        pairs[2 * i + 1] = list[i].y;
    }
}

void CSplineCurve::ComputeCoefficients()
{
    if (m_mode == Cosine || m_count < 2)
        return;
    const int n = m_count - 1;
    for (int i = 0; i < n; ++i)
        m_h[i] = m_x[i + 1] - m_x[i];
    for (int i = 1; i < n; ++i)
        m_alpha[i] = 3 * (m_y[i + 1] - m_y[i]) / m_h[i] - 3 * (m_y[i] - m_y[i - 1]) / m_h[i - 1];
    m_l[0] = 1;
    m_mu[0] = 0;
    m_z[0] = 0;
    for (int i = 1; i < n; ++i) {
        m_l[i] = 2 * (m_x[i + 1] - m_x[i - 1]) - m_h[i - 1] * m_mu[i - 1];
        m_mu[i] = m_h[i] / m_l[i];
        m_z[i] = (m_alpha[i] - m_h[i - 1] * m_z[i - 1]) / m_l[i];
    }
    m_l[n] = 1;
    m_z[n] = 0;
    m_c[n] = 0;
    for (int j = n - 1; j >= 0; --j) {
        m_c[j] = m_z[j] - m_mu[j] * m_c[j + 1];
        m_b[j] = (m_y[j + 1] - m_y[j]) / m_h[j] - m_h[j] * (m_c[j + 1] + 2 * m_c[j]) / 3;
        m_d[j] = (m_c[j + 1] - m_c[j]) / (3 * m_h[j]);
    }
}

double CSplineCurve::Evaluate(double x) const
{
    if (m_count < 2 || x < m_x[0] || x > m_x[m_count - 1])
        return 0.0;
    int j = m_count - 2;
    for (int i = 0; i < m_count - 1; ++i) {
        if (x < m_x[i + 1]) {
            j = i;
            break;
        }
    }
    const double t = (x - m_x[j]) / (m_x[j + 1] - m_x[j]);
    const double dx = x - m_x[j];
    switch (m_mode) {
    case Linear: return Lerp(m_y[j], m_y[j + 1], t);
    case Cosine: {
        // The angle uses pi rounded to single precision, as the stored curves were made with.
        const double w = (1 - std::cos(t * static_cast<double>(3.14159265f))) * 0.5;
        return Lerp(m_y[j], m_y[j + 1], w);
    }
    default: return m_y[j] + m_b[j] * dx + m_c[j] * dx * dx + m_d[j] * dx * dx * dx;
    }
}

void CSplineCurve::Sample(int* out, int range, int x0, int x1, int y0, int n) const
{
    if (!out || n <= 0)
        return;
    const double first = m_count > 0 ? m_x[0] : 0.0;
    const double last = m_count > 0 ? m_x[m_count - 1] : 0.0;
    for (int i = 0; i < n; ++i) {
        double x = x0 + static_cast<double>(i) * (x1 - x0) / n;
        x = std::clamp(x, first, last);
        const double v = Evaluate(x);
        double level = range != 0 ? n - (v - y0) / range * n + 0.5 : 0.0;
        level = std::isfinite(level) ? std::clamp(level, -2147483648.0, 2147483647.0) : 0.0;
        out[i] = static_cast<int>(level);
    }
}
