/*
 * Lays parallel lines, one pixel apart, over a picture and stores each covered position with its
 * colour. Init sets the progress call and the scale of its total. Build frees the old lines first
 * and then fills new ones in index order, so after a stop the lines already reached can be read
 * through GetLine and the rest come back as null.
 */
#include "imaging/filters/blur/AngledLineSet.h"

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

void AngledLineSet::Free()
{
    // Clearing alone would keep the vector's capacity. The progress settings stay, so Build can
    // run again without another Init.
    m_lines.clear();
    m_lines.shrink_to_fit();
    m_count = 0;
    m_length = 0;
}

const AngledLine* AngledLineSet::GetLine(int i) const
{
    // A line a failed or stopped build never reached holds no points: it is none, not a line that
    // misses the picture, so the walkers fail instead of leaving its pixels undone.
    if (i < 0 || i >= m_count || !m_lines[static_cast<std::size_t>(i)].points)
        return nullptr;
    return &m_lines[static_cast<std::size_t>(i)];
}

int AngledLineSet::Build(int width, int height, int angle, const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits)
{
    Free();
    if (!sourceHeader || !sourceBits || sourceHeader->biBitCount != 24 || width <= 0 || height <= 0 ||
        width > std::abs(sourceHeader->biWidth) || height > std::abs(sourceHeader->biHeight))
        return 0;
    const double s45 = std::sin(0.7853981625);
    const double diagonal = std::sqrt(
        static_cast<double>(static_cast<std::int64_t>(width) * width + static_cast<std::int64_t>(height) * height));
    const auto tanOf = [](double degrees) { return std::tan(degrees * 0.0174532925); };
    const int W = width, H = height;
    int start, end, steps;
    double slope;
    bool xMajor;
    // The major axis is chosen so that the slope stays within about -1 to 1: a line steps one
    // pixel along it and at most one across, leaving no gaps.
    if (angle <= 45 || (angle >= 181 && angle <= 225)) {
        // Lines begin before the picture so that those sloping into it are covered: width 100 and
        // height 50 at angle 0 give start -141, end 50 and 191 lines, many without points.
        start = -static_cast<int>(W / s45), end = H, steps = W, slope = tanOf(angle), xMajor = true;
    } else if (angle <= 90 || (angle >= 226 && angle <= 270)) {
        start = -static_cast<int>(H / s45), end = W, steps = H, slope = tanOf(90 - angle), xMajor = false;
    } else if (angle <= 135 || (angle >= 271 && angle <= 315)) {
        start = 0, end = static_cast<int>(H / s45 + W), steps = H, slope = tanOf(90 - angle), xMajor = false;
    } else {
        start = 0, end = static_cast<int>(W / s45 + H), steps = W, slope = tanOf(angle), xMajor = true;
    }
    const int count = end - start;
    const int length = static_cast<int>(diagonal + 0.5);
    try {
        m_lines.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    m_count = count;
    m_length = length;
    // Scaling the total lets a caller count the build as one part of its work: with a divisor of
    // 0.5, 200 lines are reported against 400.
    const int total = static_cast<int>((1.0 / m_divisor) * count);
    const std::size_t stride = (((static_cast<std::size_t>(sourceHeader->biBitCount) *
                                      static_cast<std::size_t>(std::abs(sourceHeader->biWidth)) +
                                  31) /
                                 8) &
                                ~std::size_t(3));
    for (int j = start; j < end; ++j) {
        AngledLine& line = m_lines[static_cast<std::size_t>(j - start)];
        line.points.reset(new (std::nothrow) LinePoint[static_cast<std::size_t>(length)]);
        if (!line.points)
            return 0;
        line.First = line.Last = -1;
        // A point array holds the diagonal's length, which no line's run inside the picture exceeds.
        for (int k = 0; k < steps && k < length; ++k) {
            // t moves in one direction as k grows, so the points inside the picture form one
            // unbroken run and each entry from First to Last is filled.
            const int t = static_cast<int>(k * slope + j + 0.5);
            const int x = xMajor ? k : t, y = xMajor ? t : k;
            if (t < 0 || t >= (xMajor ? H : W))
                continue;
            const BYTE* pixel = sourceBits + static_cast<std::size_t>(y) * stride + 3 * static_cast<std::size_t>(x);
            line.points[static_cast<std::size_t>(k)] = LinePoint{x, y, pixel[0], pixel[1], pixel[2], 0};
            if (line.First < 0)
                line.First = k;
            line.Last = k;
        }
        if (m_progress && m_progress(m_user, j - start, total) == 0)
            return 0;
    }
    return 1;
}
