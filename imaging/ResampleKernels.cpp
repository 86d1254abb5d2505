/*
 * Weight functions for resizing, each zero beyond its support radius, and a table that pairs them
 * with that radius by filter id.
 */
#include "imaging/ResampleKernels.h"

#include <cmath>
#include <numbers>

double BoxKernel(double x)
{
    // Half open, so a source pixel lying exactly between two box positions is counted once, not
    // twice.
    return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0;
}

double TriangleKernel(double x)
{
    const double a = std::fabs(x);
    return a < 1.0 ? 1.0 - a : 0.0;
}

double HermiteKernel(double x)
{
    const double a = std::fabs(x);
    return a < 1.0 ? (2.0 * a - 3.0) * a * a + 1.0 : 0.0;
}

double BellKernel(double x)
{
    // Both pieces give 0.5 at distance 0.5, so the curve has no step there.
    const double a = std::fabs(x);
    if (a < 0.5)
        return 0.75 - a * a;
    if (a < 1.5)
        return 0.5 * (a - 1.5) * (a - 1.5);
    return 0.0;
}

double BSplineKernel(double x)
{
    // The centre weight is 2/3 and the neighbours get 1/6 each, so this kernel softens even at
    // unchanged size.
    const double a = std::fabs(x);
    if (a < 1.0)
        return a * a * a / 2.0 - a * a + 2.0 / 3.0;
    if (a < 2.0)
        return (2.0 - a) * (2.0 - a) * (2.0 - a) / 6.0;
    return 0.0;
}

namespace {
double Sinc(double t)
{
    // The limit at zero; the division below would give NaN.
    if (t == 0.0)
        return 1.0;
    t *= std::numbers::pi;
    return std::sin(t) / t;
}
} // namespace

double LanczosKernel3(double x)
{
    return std::fabs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

double MitchellKernel(double x)
{
    const double a = std::fabs(x);
    if (a < 1.0)
        return (7.0 * a * a * a - 12.0 * a * a + 16.0 / 3.0) / 6.0;
    if (a < 2.0)
        return (-7.0 / 3.0 * a * a * a + 12.0 * a * a - 20.0 * a + 32.0 / 3.0) / 6.0;
    return 0.0;
}

bool GetResampleKernel(int filterId, ResampleKernelFunction* kernel, double* support)
{
    // The position in the table is the filter id, so reordering entries changes what callers get.
    // Each support must match the cutoff in its kernel.
    static constexpr struct {
        ResampleKernelFunction kernel;
        double support;
    } kKernels[] = {{BoxKernel, 0.5},     {TriangleKernel, 1.0}, {HermiteKernel, 1.0}, {BellKernel, 1.5},
                    {BSplineKernel, 2.0}, {LanczosKernel3, 3.0}, {MitchellKernel, 2.0}};
    if (filterId < 0 || filterId > 6)
        return false;
    *kernel = kKernels[filterId].kernel;
    *support = kKernels[filterId].support;
    return true;
}
