#include "imaging/MaskOperations.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/GeometryHelpers.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr double kQuarterTurn = 1.5707963267948966;

// The line through an end point perpendicular to the segment: the segment's midpoint turned a
// quarter turn about the end point, extended 50000 pixels both ways.
struct Line {
    DoublePoint from, to;
    double length = 0.0;
};

Line PerpendicularThrough(const POINT& end, const POINT& middle)
{
    DoublePoint e, m, turned;
    PointToDoublePoint(&e, end);
    PointToDoublePoint(&m, middle);
    RotatePointAbout(&turned, m, e.x, e.y, kQuarterTurn);
    Line line;
    ExtendFromBase(&line.to, e, turned, 50000.0);
    ExtendFromBase(&line.from, turned, e, 50000.0);
    line.length = DistanceD(line.from, line.to);
    return line;
}

double DistanceToLine(const Line& line, double x, double y)
{
    const double cross = (line.to.x - line.from.x) * (y - line.from.y) - (line.to.y - line.from.y) * (x - line.from.x);
    return std::fabs(cross) / line.length;
}

/// The level at distance d1 from A's line inside the band.
BYTE BandLevel(double d1, double m)
{
    const double q = d1 / m;
    return static_cast<BYTE>(std::lround(255.0 * std::exp(-q * q / 0.2)));
}

/// The level of one pixel, worked out in full.
BYTE Level(const Line& line1, const Line& line2, double m, double x, double y)
{
    const double d1 = DistanceToLine(line1, x, y), d2 = DistanceToLine(line2, x, y);
    if (d1 + d2 > m + 1.0)
        return d2 > d1 ? 255 : 0;
    return BandLevel(d1, m);
}

/// The band's levels by distance from A's line, in fine steps: a step whose neighbours on both
/// sides keep well within one rounding of the level has that level throughout (the curve falls
/// steadily), so only pixels in the steps where the level changes need the exponential. The
/// margins (a step either side, 1e-9 of a level) far exceed the rounding of the distances and of
/// the exponential, so the levels are those the formula gives pixel by pixel; a step (at least
/// 1/65536 of a pixel) is also far wider than the error of a distance taken along the row.
class BandLevels {
public:
    /// steps: as many as the band's pixels warrant, so a small mask spends little on the table.
    BandLevels(double m, int steps) : m_steps(steps)
    {
        m_step = (m + 2.0) / steps;
        m_perStep = 1.0 / m_step;
        std::vector<double> edge(static_cast<std::size_t>(steps) + 2);
#pragma omp parallel for schedule(static) if (steps >= 1 << 14)
        for (int i = 0; i < steps + 2; ++i) {
            const double q = i * m_step / m;
            edge[static_cast<std::size_t>(i)] = 255.0 * std::exp(-q * q / 0.2);
        }
        m_levels.resize(static_cast<std::size_t>(steps));
        for (int i = 0; i < steps; ++i) {
            const double high = edge[static_cast<std::size_t>(std::max(i - 1, 0))];
            const double low = edge[static_cast<std::size_t>(i + 2)];
            const double level = std::floor(high + 0.5);
            const bool steady = high < level + 0.5 - 1e-9 && low >= level - 0.5 + 1e-9;
            m_levels[static_cast<std::size_t>(i)] = steady ? static_cast<std::int16_t>(level) : -1;
        }
    }

    /// The level of a distance known to within far less than a step, or -1 where the step's
    /// level is not steady and the distance must be worked out in full.
    int Steady(double d1) const
    {
        const double at = d1 * m_perStep;
        return at >= 0.0 && at < m_steps ? m_levels[static_cast<std::size_t>(at)] : -1;
    }

private:
    int m_steps;
    double m_step = 1.0, m_perStep = 1.0;
    std::vector<std::int16_t> m_levels;
};

/// A line's signed distance along one row, base + slope * x: near the full form to far below a
/// thousandth of a pixel, enough to tell which pixels lie clearly inside or outside the band.
struct RowDistance {
    double base, slope;
};

RowDistance AlongRow(const Line& line, double y)
{
    const double dx = line.to.x - line.from.x, dy = line.to.y - line.from.y;
    return {(dx * (y - line.from.y) + dy * line.from.x) / line.length, -dy / line.length};
}

} // namespace

CDIBPtr CreateGradientMask(SIZE size, POINT pointA, POINT pointB, ImagingProgress progress, void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || size.cx <= 0 || size.cy <= 0)
        return {};
    const double m = Distance(pointA, pointB);
    if (!(m > 0.0))
        return {};
    CDIBPtr mask = factory->GetGreyDIB(size.cx, size.cy);
    if (!mask)
        return {};
    POINT middle;
    MidPoint(&middle, pointA, pointB);
    const Line line1 = PerpendicularThrough(pointA, middle);
    const Line line2 = PerpendicularThrough(pointB, middle);
    if (!(line1.length > 0.0) || !(line2.length > 0.0))
        return {};

    const long long pixels = static_cast<long long>(size.cx) * size.cy;
    const BandLevels band(m, static_cast<int>(std::clamp(pixels / 256, 1024LL, 65536LL)));
    constexpr double kHair = 1e-3;
    const CDIB& dib = *mask.Get();
    const int width = size.cx, height = size.cy;
    std::atomic<bool> cancelled{false};
    // Read and written by the calling thread alone.
    bool asked = false;
    // Rows in small chunks: a core taken by other work holds up only its chunk.
#pragma omp parallel for schedule(dynamic, 16)
    for (int i = 0; i < height; ++i) {
        if (cancelled.load(std::memory_order_relaxed))
            continue;
        BYTE* row = dib.GetScanLine(i);
        const RowDistance r1 = AlongRow(line1, i), r2 = AlongRow(line2, i);
        // 255 or 0 where x lies clearly outside the band, else -1.
        const auto plain = [&](int x) {
            const double e1 = std::fabs(r1.base + r1.slope * x), e2 = std::fabs(r2.base + r2.slope * x);
            if (e1 + e2 - (m + 1.0) > kHair && std::fabs(e2 - e1) > kHair)
                return e2 > e1 ? 255 : 0;
            return -1;
        };
        // Where neither line is crossed within a run, both distances are straight along it, so a
        // run whose ends lie clearly outside the band on one side is of that level throughout.
        const auto sameSide = [](const RowDistance& r, int a, int b) {
            return (r.base + r.slope * a > 0.0) == (r.base + r.slope * b > 0.0);
        };
        constexpr int kRun = 64;
        for (int start = 0; start < width; start += kRun) {
            const int end = std::min(width, start + kRun);
            const int level = plain(start);
            if (level >= 0 && plain(end - 1) == level && sameSide(r1, start, end - 1) && sameSide(r2, start, end - 1)) {
                std::memset(row + start, level, static_cast<std::size_t>(end - start));
                continue;
            }
            // Pixels clearly outside the band or inside it take the short ways, those within a
            // hair of its edges or where the level changes the full form.
            for (int j = start; j < end; ++j) {
                const double e1 = std::fabs(r1.base + r1.slope * j), e2 = std::fabs(r2.base + r2.slope * j);
                const double outside = e1 + e2 - (m + 1.0);
                if (outside > kHair && std::fabs(e2 - e1) > kHair)
                    row[j] = e2 > e1 ? 255 : 0;
                else if (const int steady = outside < -kHair ? band.Steady(e1) : -1; steady >= 0)
                    row[j] = static_cast<BYTE>(steady);
                else
                    row[j] = Level(line1, line2, m, j, i);
            }
        }
        if (i % 10 == 0 && omp_get_thread_num() == 0 && progress) {
            asked = true;
            if (progress(user, 1, 100) == 0)
                cancelled = true;
        }
    }
    // A small mask may be done before the calling thread took a row: it is still asked.
    if (!asked && !cancelled && progress && progress(user, 1, 100) == 0)
        cancelled = true;
    return cancelled ? CDIBPtr() : mask;
}
