/*
 * Moves points into and out of the lens correction by changing their distance from the picture's
 * centre and applying a per cent scale. LensModelK turns the integer amount into the strength k
 * that both mappers use. LensUncorrectPoints takes the scale out first and then undoes the radial
 * change, for models 0 and 1 through SolveRadialCubic. The two mappers only meet when they get the
 * same size, amount, model and scale. Nothing is kept between calls.
 */
#include "imaging/develop/corrections/LensModel.h"

#include <algorithm>
#include <cmath>

namespace {

double SignedCbrt(double v)
{
    return v < 0 ? -std::cbrt(-v) : std::cbrt(v);
}

POINT Centre(SIZE size)
{
    return POINT{size.cx / 2, size.cy / 2};
}

LONG Trunc(double v)
{
    // std::clamp lets NaN through and casting it to LONG is undefined, so non-finite values become
    // 0 here.
    if (!std::isfinite(v))
        return 0;
    return static_cast<LONG>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

} // namespace

double SolveRadialCubic(double k, double rd)
{
    if (k == 0.0 || !std::isfinite(k))
        return rd;
    // Dividing k t^3 + t = rd by k gives t^3 + p t + q = 0; the sign of d tells one real root from
    // three.
    const double p = 1.0 / k;
    const double q = -p * rd;
    const double d = p * p * p / 27.0 + q * q / 4.0;
    if (d > 0) {
        const double s = std::sqrt(d);
        return SignedCbrt(-q / 2.0 + s) + SignedCbrt(-q / 2.0 - s);
    }
    // Three real roots need a negative k. For k = -0.5 and rd = 0.4375 they are about 1.096,
    // -1.596 and 0.5; t2 is negative, so the last test settles on t3 = 0.5, the root nearest the
    // centre.
    const double m = std::sqrt(q * q / 4.0 - d);
    const double rho = std::cbrt(m);
    // Rounding can push the ratio just past 1 or -1, where acos would return NaN.
    const double phi = std::acos(std::clamp(m > 0 ? -q / (2.0 * m) : 1.0, -1.0, 1.0)) / 3.0;
    const double t1 = 2.0 * rho * std::cos(phi);
    const double t2 = -rho * (std::cos(phi) + std::sqrt(3.0) * std::sin(phi));
    const double t3 = -rho * (std::cos(phi) - std::sqrt(3.0) * std::sin(phi));
    double t = t1;
    double e = std::fabs(rd - t1);
    if ((rd - t2 < e && t2 > 0) || t1 < 0) {
        t = t2;
        e = std::fabs(rd - t2);
    }
    if ((rd - t3 < e && t3 > 0) || t2 < 0)
        t = t3;
    return t;
}

double LensModelK(int amount, int model)
{
    if (model == 1)
        return -amount * 0.01;
    if (model == 2)
        return amount * 1.8 * 0.0174532925;
    return amount * 0.01;
}

void LensCorrectPoints(SIZE size, int amount, int model, int scale, POINT* points, int count)
{
    if (!points || size.cx <= 0 || size.cy <= 0)
        return;
    const POINT c = Centre(size);
    const double diag = std::sqrt(double(size.cx) * size.cx + double(size.cy) * size.cy);
    const double s = scale * 0.01;
    const double k = LensModelK(amount, model);
    for (int i = 0; i < count; ++i) {
        const double dx = points[i].x - c.x;
        const double dy = points[i].y - c.y;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (model == 2) {
            const double rho = r * k / size.cx;
            const double f = rho == 0.0 ? 1.0 : std::tan(rho) / rho;
            points[i].x = Trunc(f * dx * s + c.x + 0.5);
            points[i].y = Trunc(f * dy * s + c.y + 0.5);
        } else {
            const double angle = std::atan2(dy, dx);
            // Radii are fractions of the whole diagonal, so a corner lies at about 0.5; with k =
            // 0.2 it moves to 0.5 x 1.05 = 0.525 before the scale.
            const double rn = r / diag;
            const double rc = rn * (1.0 + k * rn * rn) * diag;
            points[i].x = Trunc(std::cos(angle) * rc * s + c.x + 0.5);
            points[i].y = Trunc(std::sin(angle) * rc * s + c.y + 0.5);
        }
    }
}

void LensUncorrectPoints(SIZE size, int amount, int model, int scale, POINT* points, int count)
{
    if (!points || size.cx <= 0 || size.cy <= 0 || scale == 0)
        return;
    const POINT c = Centre(size);
    const double diag = std::sqrt(double(size.cx) * size.cx + double(size.cy) * size.cy);
    const double q = 100.0 / scale;
    const double k = LensModelK(amount, model);
    for (int i = 0; i < count; ++i) {
        double dx = (points[i].x - c.x) * q;
        double dy = (points[i].y - c.y) * q;
        if (model == 2) {
            dx *= q;
            dy *= q;
            const double rho = std::sqrt(dx * dx + dy * dy) * k / size.cx;
            const double f = rho == 0.0 ? 1.0 : std::atan(rho) / rho;
            points[i].x = Trunc(f * dx + c.x + 0.5);
            points[i].y = Trunc(f * dy + c.y + 0.5);
        } else {
            const double angle = std::atan2(dy, dx);
            const double rn = std::sqrt(dx * dx + dy * dy) / diag;
            const double t = SolveRadialCubic(k, rn);
            points[i].x = Trunc(std::cos(angle) * t * diag + c.x + 0.5);
            points[i].y = Trunc(std::sin(angle) * t * diag + c.y + 0.5);
        }
    }
}

int LensCorrectionScale(int amount, SIZE size, bool legacyScale)
{
    // Integer division drops the fraction: -35 gives 103, and 35 with the legacy flag gives 98.
    if (amount < 0)
        return 100 - amount / 10;
    if (legacyScale)
        return 100 - amount / 14;
    const double w = size.cx, h = size.cy;
    const double diag = std::sqrt(w * w + h * h);
    const double x = diag > 0 ? std::min(w, h) * 0.5 / diag : 0.0;
    if (x <= 0 || amount == 0)
        return 100;
    // For 4000 x 3000 and amount 50, x is 1500 / 5000 = 0.3, the solver gives about 0.288 and the
    // scale is 96.
    return static_cast<int>(std::trunc(SolveRadialCubic(amount * 0.01, x) * 100.0 / x));
}
