/*
 * Warps a picture so that its four corners land on a given quadrilateral. Run scales the corners
 * to fractions of the corner frame, checks the shape, chooses the output size and calls Warp. Warp
 * goes over the target rows in parallel, takes each target pixel back through the inverse
 * transform to a source position and samples there, so the target has no holes. The corners travel
 * from Run to Warp in m_x and m_y and must be set before it. The point functions at the end apply
 * the same transform to coordinates without touching pixels.
 */
#include "imaging/filters/blur/CPerspectiveCorrection.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/InterpolationKernels.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The projective transform of the unit square onto a quadrilateral (y up), and its adjugate.
struct Projective {
    // Forward computes X = (a*u + b*v + c) / (g*u + h*v + 1), and Y likewise with d, e and f; m
    // holds the adjugate that Inverse uses.
    double a, b, c, d, e, f, g, h;
    double m[3][3];

    // Corners 0 to 3 are the images of (0,0), (1,0), (1,1) and (0,1). The callers treat v as
    // running downwards, so the order is top left, top right, bottom right, bottom left.
    Projective(const double x[4], const double y[4])
    {
        // Both sums are zero for a parallelogram; g and h then vanish and the mapping is affine.
        const double sx = x[0] - x[1] + x[2] - x[3];
        const double sy = y[0] - y[1] + y[2] - y[3];
        const double dx1 = x[1] - x[2], dx2 = x[3] - x[2];
        const double dy1 = y[1] - y[2], dy2 = y[3] - y[2];
        // Zero when corners 1, 2 and 3 lie on one line. The divisions below then give infinities
        // or NaN, which the callers have to catch.
        const double den = dx1 * dy2 - dx2 * dy1;
        g = (sx * dy2 - dx2 * sy) / den;
        h = (dx1 * sy - sx * dy1) / den;
        a = x[1] - x[0] + g * x[1];
        b = x[3] - x[0] + h * x[3];
        c = x[0];
        d = y[1] - y[0] + g * y[1];
        e = y[3] - y[0] + h * y[3];
        f = y[0];
        // The adjugate differs from the true inverse only by the determinant, which cancels when
        // Inverse divides by q, so it is not computed.
        m[0][0] = e - f * h;
        m[0][1] = c * h - b;
        m[0][2] = b * f - c * e;
        m[1][0] = f * g - d;
        m[1][1] = a - c * g;
        m[1][2] = c * d - a * f;
        m[2][0] = d * h - e * g;
        m[2][1] = b * g - a * h;
        m[2][2] = a * e - b * d;
    }

    void Forward(double u, double v, double& X, double& Y) const
    {
        const double w = g * u + h * v + 1;
        X = (a * u + b * v + c) / w;
        Y = (d * u + e * v + f) / w;
    }

    void Inverse(double X, double Y, double& u, double& v) const
    {
        const double q = m[2][0] * X + m[2][1] * Y + m[2][2];
        u = (m[0][0] * X + m[0][1] * Y + m[0][2]) / q;
        v = (m[1][0] * X + m[1][1] * Y + m[1][2]) / q;
    }
};

void Normalise(const POINT corners[4], double width, double height, double x[4], double y[4])
{
    for (int k = 0; k < 4; ++k) {
        x[k] = corners[k].x / width;
        // Picture coordinates run down and the quadrilateral's run up: a corner at y 25 in a frame
        // 100 high becomes 0.75.
        y[k] = 1.0 - corners[k].y / height;
    }
}

// Round half away from zero of a value that is never negative here.
int RoundPercent(double value)
{
    return static_cast<int>(std::lround(value));
}

// Truncation toward zero; a degenerate quadrilateral's NaN or huge values stay in range.
LONG TruncToLong(double v)
{
    if (!std::isfinite(v))
        return 0;
    // The clamp comes before the cast because converting a double outside LONG's range is
    // undefined. Infinities have already become 0 above rather than a limit.
    return static_cast<LONG>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Full-precision bilinear of one grey byte, truncated; neighbours past the last row or column are
// the pixel's own.
BYTE BilinearGrey8(const BYTE* const* rows, int width, int height, double x, double y)
{
    // The position must lie inside the picture, as neither x0 nor y0 is clamped. Between
    // neighbours 10 and 20 at fraction 0.25 the blend is 12.5, stored as 12.
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = x0 + 1 < width ? x0 + 1 : x0;
    const int y1 = y0 + 1 < height ? y0 + 1 : y0;
    const double fx = x - x0, fy = y - y0;
    const double top = rows[y0][x0] * (1.0 - fx) + rows[y0][x1] * fx;
    const double bottom = rows[y1][x0] * (1.0 - fx) + rows[y1][x1] * fx;
    return static_cast<BYTE>(static_cast<int>(top * (1.0 - fy) + bottom * fy));
}

// A position a rounding error away from a pixel is that pixel, so that the identity warp copies
// exactly instead of truncating to the left or lower neighbour.
double SnapToPixel(double v)
{
    const double nearest = std::nearbyint(v);
    // 4.99999999 becomes 5, where a plain cast would give 4. NaN fails the comparison and passes
    // through for the outside test to catch.
    return std::fabs(v - nearest) < 1e-7 ? nearest : v;
}

// Outside positions only matter within the bicubic window; farther ones all give the fill.
double LimitForTaps(double v, int size)
{
    // For size 100 the range is -4 to 104, which also keeps the later cast to int within range.
    return std::clamp(v, -4.0, size + 4.0);
}

} // namespace

// Checks the turn at the four corners from the slopes of the sides. Each test takes the angle
// between two neighbouring sides with atan2, adds pi when the corners' x order calls for it, and
// requires a result below pi. Sides of slope 0 and then 1 running to the right give 0.785 + pi at
// corner 1, which is rejected.
bool IsPerspectiveQuadValid(const double x[4], const double y[4])
{
    // Slightly larger than the true pi, so a bare atan2 result passes even at its maximum; a
    // corner can fail only when pi has been added.
    const double pi = 3.1415927410125732;
    const auto slope = [](double xa, double ya, double xb, double yb) {
        // A vertical side gets the steep slope 1000 in place of a division by zero.
        return xa == xb ? 1000.0 : (yb - ya) / (xb - xa);
    };
    const double m1 = slope(x[0], y[0], x[1], y[1]);
    const double m2 = slope(x[1], y[1], x[2], y[2]);
    const double m3 = slope(x[2], y[2], x[3], y[3]);
    const double m4 = slope(x[3], y[3], x[0], y[0]);
    const double t1 = std::atan2(m2 - m1, m2 * m1 + 1) + (x[1] < x[2] ? pi : 0.0);
    // Written as a negated comparison so that a NaN angle also rejects the shape.
    if (!(t1 < pi))
        return false;
    const double t2 = std::atan2(m3 - m2, m3 * m2 + 1) + (x[2] < x[1] ? pi : 0.0);
    if (!(t2 < pi))
        return false;
    const double t3 = std::atan2(m4 - m3, m4 * m3 + 1) + (x[3] > x[0] ? pi : 0.0);
    if (!(t3 < pi))
        return false;
    const double t4 = std::atan2(m1 - m4, m4 * m1 + 1) + (x[3] < x[0] ? pi : 0.0);
    return t4 < pi;
}

CPerspectiveCorrection::CPerspectiveCorrection()
{
    m_acceptedFormats = {PF_GREY8, PF_RGB24, PF_RGB64};
}

CPerspectiveCorrection::~CPerspectiveCorrection() = default;

CDIBPtr CPerspectiveCorrection::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    auto* params = dynamic_cast<CPerspectiveCorrectionParams*>(&base);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!params || !input.IsValid() || !factory || !params->corners)
        return output;
    const double frameWidth = params->cornerFrame.right - params->cornerFrame.left;
    const double frameHeight = params->cornerFrame.bottom - params->cornerFrame.top;
    if (!(frameWidth > 0) || !(frameHeight > 0))
        return output;
    m_currentSource = input;
    Normalise(params->corners, frameWidth, frameHeight, m_x, m_y);
    if (!params->skipQuadCheck && !IsPerspectiveQuadValid(m_x, m_y)) {
        // A rejected quadrilateral yields an unchanged copy of the input, not null; callers cannot
        // tell the two cases apart by validity alone.
        output = factory->CopyDIB(input);
        m_currentSource = CDIBPtr();
        return output;
    }
    const CDIB& source = *input.Get();
    SIZE size = source.GetSize();
    // The crop size takes precedence, then outputSize if both of its sides are non-zero, and
    // otherwise the source size.
    if (params->useCrop)
        size = SIZE{params->cropRect.right - params->cropRect.left, params->cropRect.bottom - params->cropRect.top};
    else if (params->outputSize.cx != 0 && params->outputSize.cy != 0)
        size = params->outputSize;
    CDIBPtr target;
    // An empty or inverted crop leaves the target null, and the result is then null as well.
    if (size.cx > 0 && size.cy > 0)
        target = factory->GetDIB(size.cx, size.cy, source.GetBitCount(), source.GetNumColors(), source.GetPalette(),
                                 nullptr, false, source.GetFlags());
    if (target.IsValid() && Warp(source, *target.Get(), *params))
        output = target;
    m_currentSource = CDIBPtr();
    return output;
}

int CPerspectiveCorrection::Warp(const CDIB& source, CDIB& target, const CPerspectiveCorrectionParams& params) const
{
    const int bits = source.GetBitCount();
    if (bits != 8 && bits != 24 && bits != 64)
        return 0;
    const int width = source.GetWidth(), height = source.GetHeight();
    const int outWidth = target.GetWidth(), outHeight = target.GetHeight();
    double frameW = width, frameH = height;
    // Target rows count from the bottom, so this offset lines up the top edges. With a source 100
    // high and a target 80 high, row 0 is placed at 20: a smaller output cuts the picture off
    // rather than scaling it.
    double offX = 0, offY = height - outHeight, originX = 0, originY = height;
    if (params.useCrop) {
        frameW = params.cornerFrame.right - params.cornerFrame.left;
        frameH = params.cornerFrame.bottom - params.cornerFrame.top;
        offX = params.cropRect.left;
        // The crop's bottom edge is measured downwards and rows upwards: bottom 90 in a frame of
        // 100 puts target row 0 at 10.
        offY = frameH - params.cropRect.bottom;
        // fullRect says where the source lies in the frame: a left of -20 adds 20 to each sampled
        // column.
        originX = -params.fullRect.left;
        originY = params.fullRect.bottom;
    }
    const BYTE red = GetRValue(params.fillColor), green = GetGValue(params.fillColor),
               blue = GetBValue(params.fillColor);
    const BYTE fillGrey = static_cast<BYTE>((red + green + blue) / 3);
    const BYTE fill24[3] = {blue, green, red};
    // Bytes are widened by 256, so 255 becomes 65280. The 64-bit layout starts with red, the
    // 24-bit one with blue.
    const WORD fill64[3] = {static_cast<WORD>(red * 256), static_cast<WORD>(green * 256),
                            static_cast<WORD>(blue * 256)};
    // With keepOutside no fill colour is used, so there is nothing to blend towards.
    const bool blend = params.blendEdges != 0 && params.keepOutside == 0;

    std::vector<const BYTE*> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[static_cast<std::size_t>(y)] = source.GetScanLine(y);
        if (!rows[static_cast<std::size_t>(y)])
            return 0;
    }
    // The byte samplers address rows from the first by one stride; row blocks are copied together.
    const std::size_t stride = source.GetStride();
    std::vector<BYTE> joined;
    const BYTE* base = rows[0];
    bool contiguous = true;
    // Rows stored in descending address order fail this test too and are copied.
    for (int y = 1; y < height && contiguous; ++y)
        contiguous = rows[static_cast<std::size_t>(y)] == base + y * stride;
    // The 64-bit samplers take row pointers and need no single block.
    if (!contiguous && bits != 64) {
        joined.resize(stride * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(joined.data() + y * stride, rows[static_cast<std::size_t>(y)], stride);
        base = joined.data();
        // The table is pointed at the copy as well, so samplers using rows and samplers using base
        // read the same data.
        for (int y = 0; y < height; ++y)
            rows[static_cast<std::size_t>(y)] = base + y * stride;
    }

    const Projective transform(m_x, m_y);
    std::atomic<int> finished{0};
    std::atomic<int> carryOn{1};
#pragma omp parallel for schedule(static)
    for (int r = 0; r < outHeight; ++r) {
        // An OpenMP loop cannot be left early, so after a cancel the remaining rows are skipped
        // one by one.
        if (!carryOn.load(std::memory_order_relaxed))
            continue;
        BYTE* out = target.GetScanLine(r);
        const double ny = (r + offY) / frameH;
        for (int i = 0; i < outWidth; ++i) {
            const double nx = (i + offX) / frameW;
            double u, v;
            transform.Inverse(nx, ny, u, v);
            double sx = SnapToPixel(u * frameW + originX);
            // v runs down while scan lines run up. In an identity warp of height 100, row 0 has v
            // = 1 and gives 100 - 100 = 0.
            double sy = SnapToPixel(originY - v * frameH);
            bool outside = false;
            // The negated comparison also classes NaN as outside; a plain sx < 0 would let it
            // through to the cast.
            if (sx >= width || !(sx >= 0)) {
                if (params.keepOutside)
                    sx = std::clamp(i, 0, width - 1);
                else
                    outside = true;
            }
            if (sy >= height || !(sy >= 0)) {
                if (params.keepOutside)
                    sy = std::clamp(r, 0, height - 1);
                else
                    outside = true;
            }
            // Only the bicubic samplers can mix picture and fill at an edge, so the other modes
            // write the plain fill. Non-finite positions are left out because they cannot be cast
            // to int.
            const bool sampleOutside = blend && params.interpolation >= 2 && std::isfinite(sx) && std::isfinite(sy);
            if (outside && !sampleOutside) {
                if (bits == 8) {
                    out[i] = fillGrey;
                } else if (bits == 24) {
                    std::memcpy(out + 3 * i, fill24, 3);
                } else {
                    auto* p = reinterpret_cast<WORD*>(out + 8 * i);
                    p[0] = fill64[0];
                    p[1] = fill64[1];
                    p[2] = fill64[2];
                }
                continue;
            }
            if (outside) {
                sx = LimitForTaps(sx, width);
                sy = LimitForTaps(sy, height);
            }
            const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
            const int fillMode = blend ? 1 : 0;
            // Mode 0 takes the pixel at the truncated position without rounding: 4.9 reads column
            // 4.
            if (params.interpolation == 0) {
                const int bytes = bits / 8;
                std::memcpy(out + bytes * i, rows[static_cast<std::size_t>(iy)] + bytes * ix,
                            static_cast<std::size_t>(bytes));
            } else if (bits == 8) {
                if (params.interpolation == 1)
                    out[i] = BilinearGrey8(rows.data(), width, height, sx, sy);
                else
                    InterpolateBicubic8(base, static_cast<int>(stride), out + i, width, height, sx, sy, fillMode,
                                        fillGrey);
            } else if (bits == 24) {
                if (params.interpolation == 1)
                    InterpolateQuarterBilinear24(base, static_cast<int>(stride), out + 3 * i, width, height, sx, sy);
                else
                    InterpolateBicubic24(base, static_cast<int>(stride), out + 3 * i, width, height, sx, sy, fillMode,
                                         params.fillColor);
            } else {
                auto* p = reinterpret_cast<WORD*>(out + 8 * i);
                const auto row = [&](int y) {
                    // Rows past the top or bottom repeat the edge row, so the four-row window
                    // stays valid at iy 0 and at height - 1.
                    return reinterpret_cast<const WORD*>(rows[static_cast<std::size_t>(std::clamp(y, 0, height - 1))]);
                };
                if (params.interpolation == 1) {
                    InterpolateBilinear64(row(iy), row(iy + 1), width, p, sx, sy, iy);
                } else {
                    const WORD* window[4] = {row(iy - 1), row(iy), row(iy + 1), row(iy + 2)};
                    InterpolateBicubic64(window, p, width, height, sx, sy, iy, fillMode, params.fillColor);
                }
            }
        }
        const int done = finished.fetch_add(1) + 1;
        // Only thread 0 calls back, so the callback does not run on several threads at once. The
        // count covers rows finished by all threads, so reported values can jump, and the last
        // report may fall short of the end.
        if (params.progress && omp_get_thread_num() == 0) {
            // Scales the share of finished rows into the caller's range: from 0.5 to 1, half the
            // rows give 0.75, reported as 75.
            const double position =
                params.progressStart + (params.progressEnd - params.progressStart) * done / outHeight;
            if (params.progress(params.progressUser, RoundPercent(position * 100), 100) == 0)
                carryOn.store(0);
        }
    }
    return carryOn.load() ? 1 : 0;
}

// Maps source points to their places in the warped picture, in place. With the right-hand corners
// moved from x 100 to x 50 in a 100 by 100 picture, point (50, 40) becomes (25, 40). Null arrays
// or an empty size leave the points unchanged.
void PerspectiveMapPoints(SIZE size, const POINT corners[4], POINT* points, int count)
{
    if (!corners || !points || size.cx <= 0 || size.cy <= 0)
        return;
    double x[4], y[4];
    Normalise(corners, size.cx, size.cy, x, y);
    const Projective transform(x, y);
    for (int k = 0; k < count; ++k) {
        double X, Y;
        // The cast to double comes before the division; in integers, 50 / 100 would be 0.
        transform.Forward(static_cast<double>(points[k].x) / size.cx, static_cast<double>(points[k].y) / size.cy, X, Y);
        // Adding a half before truncation rounds non-negative results to the nearest pixel.
        points[k].x = TruncToLong(X * size.cx + 0.5);
        points[k].y = TruncToLong(size.cy - Y * size.cy + 0.5);
    }
}

// The floating-point counterpart of PerspectiveMapPoints: corners and points keep their fractions,
// and the results are neither rounded nor limited to a range.
void PerspectiveMapPointArrays(SIZE size, const double cornerX[4], const double cornerY[4], double* xs, double* ys,
                               int count)
{
    if (!cornerX || !cornerY || !xs || !ys || size.cx <= 0 || size.cy <= 0)
        return;
    double x[4], y[4];
    for (int k = 0; k < 4; ++k) {
        x[k] = cornerX[k] / size.cx;
        y[k] = 1.0 - cornerY[k] / size.cy;
    }
    const Projective transform(x, y);
    for (int k = 0; k < count; ++k) {
        double X, Y;
        transform.Forward(xs[k] / size.cx, ys[k] / size.cy, X, Y);
        xs[k] = X * size.cx;
        ys[k] = size.cy - Y * size.cy;
    }
}

// The reverse of PerspectiveMapPoints, from the warped picture back to the source: with the same
// corners, (25, 40) returns to (50, 40). Rounding to whole pixels means a round trip need not be
// exact in general.
void PerspectiveUnmapPoints(SIZE size, const POINT corners[4], POINT* points, int count)
{
    if (!corners || !points || size.cx <= 0 || size.cy <= 0)
        return;
    double x[4], y[4];
    Normalise(corners, size.cx, size.cy, x, y);
    const Projective transform(x, y);
    for (int k = 0; k < count; ++k) {
        double u, v;
        // Here y is flipped on the way in, because Inverse expects y upwards and returns v
        // downwards; PerspectiveMapPoints flips it on the way out.
        transform.Inverse(static_cast<double>(points[k].x) / size.cx, 1.0 - static_cast<double>(points[k].y) / size.cy,
                          u, v);
        points[k].x = TruncToLong(u * size.cx + 0.5);
        points[k].y = TruncToLong(v * size.cy + 0.5);
    }
}
