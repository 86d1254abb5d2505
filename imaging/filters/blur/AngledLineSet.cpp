#include "imaging/filters/blur/AngledLineSet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

void AngledLineSet::Init(ImagingProgress progress, void* user, double divisor)
{
    Free();
    m_progress = progress;
    m_user = user;
    m_divisor = divisor;
}

int AngledLineSet::Build(int width, int height, int angle, const BITMAPINFOHEADER* header, const BYTE* bits)
{
    Free();
    if (!header || !bits || header->biBitCount != 24 || width < 0 || height < 0 || width > std::abs(header->biWidth) ||
        height > std::abs(header->biHeight))
        return 0;
    const double s45 = std::sin(0.7853981625);
    const double toRadians = 0.0174532925;
    const std::int64_t w = width, h = height;
    const auto trunc = [](double v) { return static_cast<std::int64_t>(v); };
    std::int64_t start = 0, end = 0, steps = 0;
    double slope = 0.0;
    bool xMajor = true;
    if (angle <= 45 || (angle >= 136 && angle <= 225) || angle >= 316) {
        xMajor = true;
        steps = w;
        slope = std::tan(angle * toRadians);
        const bool fromZero = (angle >= 136 && angle <= 180) || angle >= 316;
        start = fromZero ? 0 : -trunc(w / s45);
        end = fromZero ? trunc(w / s45 + h) : h;
    } else {
        xMajor = false;
        steps = h;
        slope = std::tan((90 - angle) * toRadians);
        const bool fromZero = (angle >= 91 && angle <= 135) || (angle >= 271 && angle <= 315);
        start = fromZero ? 0 : -trunc(h / s45);
        end = fromZero ? trunc(h / s45 + w) : w;
    }
    const std::int64_t count = std::max<std::int64_t>(0, end - start);
    const std::int64_t across = xMajor ? h : w;
    const std::size_t stride = DibStride(std::abs(header->biWidth), 24);
    const int total = static_cast<int>((1.0 / m_divisor) * static_cast<double>(count));
    try {
        m_lines.resize(static_cast<std::size_t>(count));
        for (std::int64_t j = start; j < end; ++j) {
            AngledLine& line = m_lines[static_cast<std::size_t>(j - start)];
            for (std::int64_t k = 0; k < steps; ++k) {
                const std::int64_t t = trunc(static_cast<double>(k) * slope + static_cast<double>(j) + 0.5);
                if (t < 0 || t >= across)
                    continue;
                LinePoint point;
                point.x = static_cast<std::int32_t>(xMajor ? k : t);
                point.y = static_cast<std::int32_t>(xMajor ? t : k);
                const BYTE* pixel =
                    bits + static_cast<std::size_t>(point.y) * stride + static_cast<std::size_t>(point.x) * 3;
                point.blue = pixel[0];
                point.green = pixel[1];
                point.red = pixel[2];
                if (line.First < 0)
                    line.First = static_cast<std::int32_t>(k);
                line.Last = static_cast<std::int32_t>(k);
                line.points.push_back(point);
            }
            if (m_progress && m_progress(m_user, static_cast<int>(j - start), total) == 0)
                return 0;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

const AngledLine* AngledLineSet::GetLine(int i) const
{
    if (i < 0 || i >= GetLineCount())
        return nullptr;
    return &m_lines[static_cast<std::size_t>(i)];
}

void AngledLineSet::Free()
{
    m_lines.clear();
    m_lines.shrink_to_fit();
}

int PointList::Init(int n)
{
    m_points.clear();
    m_capacity = 0;
    if (n < 0)
        return 0;
    try {
        m_points.reserve(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    m_capacity = n;
    return 1;
}

int PointList::Add(int x, int y)
{
    if (GetCount() >= m_capacity)
        return 0;
    m_points.push_back({x, y});
    return 1;
}

int PointList::Contains(int x, int y) const
{
    return std::any_of(m_points.begin(), m_points.end(), [&](const Offset& p) { return p.x == x && p.y == y; });
}

void PointList::Rotate(double degrees)
{
    for (Offset& p : m_points) {
        const double theta = std::atan2(double(p.y), double(p.x)) + degrees * 0.0174532925;
        const double r = std::sqrt(static_cast<double>(std::int64_t{p.x} * p.x + std::int64_t{p.y} * p.y));
        p.x = static_cast<std::int32_t>(std::cos(theta) * r + 0.5);
        p.y = static_cast<std::int32_t>(std::sin(theta) * r + 0.5);
    }
}
