#pragma once
// Linear interpolation shared by the spline curves' segments and the imaging routines.

/// (1 - t) a + t b; t outside 0..1 extrapolates.
inline double Lerp(double a, double b, double t)
{
    return (1.0 - t) * a + b * t;
}
