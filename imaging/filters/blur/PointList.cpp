/*
 * Fills a fixed-size array of integer offsets, searches it linearly and turns it in place about
 * the origin; Init has to come before Add, which finds no room in a fresh list.
 */
#include "imaging/filters/blur/PointList.h"

#include <cmath>
#include <new>

int PointList::Init(int n)
{
    m_points.reset();
    m_capacity = m_count = 0;
    if (n < 0)
        return 0;
    m_points.reset(new (std::nothrow) Point[static_cast<std::size_t>(n)]);
    // Asking for zero points succeeds and gives a list that refuses every Add.
    if (!m_points && n > 0)
        return 0;
    m_capacity = n;
    return 1;
}

int PointList::Add(int x, int y)
{
    if (m_count >= m_capacity)
        return 0;
    m_points[static_cast<std::size_t>(m_count++)] = Point{x, y};
    return 1;
}

int PointList::Contains(int x, int y) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_points[static_cast<std::size_t>(i)].x == x && m_points[static_cast<std::size_t>(i)].y == y)
            return 1;
    return 0;
}

void PointList::Rotate(double degrees)
{
    for (int i = 0; i < m_count; ++i) {
        Point& p = m_points[static_cast<std::size_t>(i)];
        const double theta = std::atan2(static_cast<double>(p.y), static_cast<double>(p.x)) + degrees * 0.0174532925;
        // The products are taken in 64 bits, since squaring a coordinate above 46340 would
        // overflow an int.
        const double r =
            std::sqrt(static_cast<double>(static_cast<std::int64_t>(p.x) * p.x + static_cast<std::int64_t>(p.y) * p.y));
        p = Point{static_cast<std::int32_t>(std::cos(theta) * r + 0.5),
                  static_cast<std::int32_t>(std::sin(theta) * r + 0.5)};
    }
}
