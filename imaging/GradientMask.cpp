#include "imaging/MaskOperations.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/GeometryHelpers.h"

#include <omp.h>

#include <atomic>
#include <cmath>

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
        for (int j = 0; j < width; ++j) {
            const double d1 = DistanceToLine(line1, j, i), d2 = DistanceToLine(line2, j, i);
            if (d1 + d2 > m + 1.0) {
                row[j] = d2 > d1 ? 255 : 0;
            } else {
                const double q = d1 / m;
                row[j] = static_cast<BYTE>(std::lround(255.0 * std::exp(-q * q / 0.2)));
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
