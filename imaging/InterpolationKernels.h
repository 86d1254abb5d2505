#pragma once
// Single-sample interpolation: the colour of one pixel at a fractional source position. Free functions
// without state, called once per output pixel from parallel row loops.
//
// Layouts: grey 8 (one byte), BGR 24 (blue, green, red bytes), RGBA 64 (16-bit words red, green, blue,
// fourth). Routines with a base and stride address row y at base + y * stride; others take row pointers.
// "Mode-round" conversions follow the calling thread's floating-point rounding mode (fesetround), which
// the lens filters switch to round-down around their loops. Fill colours are COLORREFs (red in bits
// 0-7); for RGBA 64 each byte is times 256 and the fourth channel takes the red value.
// Bilinear and quarter-pixel routines read the pixel at the integer position unchecked: callers keep it
// inside the image.

#include "platform/base/WinTypes.h"

/// Cubic convolution weight with parameter -1: 1 - 2s^2 + s^3 below 1, 4 - 8s + 5s^2 - s^3 below 2.
inline float CubicWeight(float t)
{
    const float s = t < 0.0f ? -t : t;
    if (s < 1.0f)
        return 1.0f - 2.0f * s * s + s * s * s;
    if (s < 2.0f)
        return 4.0f - 8.0f * s + 5.0f * s * s - s * s * s;
    return 0.0f;
}
/// Four-point cubic Lagrange interpolation of three byte channels at t between p1 and p2.
void LagrangeCubic3(BYTE* out, float t, float t2, float t3, const BYTE* p0, const BYTE* p1, const BYTE* p2,
                    const BYTE* p3);

void InterpolateBilinear24(const BYTE* base, int stride, BYTE* out, int width, int height, double x, double y);
/// Red and blue at their own positions; green stored as given.
void InterpolateBilinearRB24(const BYTE* base, int stride, BYTE* out, int width, int height, double xRed, double yRed,
                             double xBlue, double yBlue, BYTE green);
void InterpolateBilinearSplit24(BYTE* const* rows, BYTE* out, int width, int height, double xRed, double yRed,
                                double xBlue, double yBlue, double xGreen, double yGreen);
/// The fourth channel follows the green position.
void InterpolateBilinearSplit64(BYTE* const* rows, WORD* out, int width, int height, double xRed, double yRed,
                                double xBlue, double yBlue, double xGreen, double yGreen);
/// row0 is row y0, row1 the next row (or row y0 again on the last row).
void InterpolateBilinear64(const WORD* row0, const WORD* row1, int width, WORD* out, double x, double y, int y0);
void InterpolateQuarterBilinear24(const BYTE* base, int stride, BYTE* out, int width, int height, double x, double y);
void InterpolateQuarterBilinear8(const BYTE* base, int stride, BYTE* out, int width, int height, double x, double y);
/// fillMode non-zero: taps outside the image take the fill colour; zero: they are clamped to the edge.
void InterpolateBicubic24(const BYTE* base, int stride, BYTE* out, int width, int height, double x, double y,
                          int fillMode, COLORREF fillColour);
/// InterpolateBicubic24 at count positions (xs[i], ys[i]), sample i at out + 3 * i: the same bytes, several
/// samples at a time inside the picture.
void InterpolateBicubicRow24(const BYTE* base, int stride, BYTE* out, int width, int height, const double* xs,
                             const double* ys, int count, int fillMode, COLORREF fillColour);
/// Keeps InterpolateBicubicRow24 on its SSE2 form where the processor has AVX2, so tests see both.
void UseSse2BicubicRowsForTest(bool sse2);
void InterpolateBicubic8(const BYTE* base, int stride, BYTE* out, int width, int height, double x, double y,
                         int fillMode, BYTE fillByte);
/// rows: the four window rows y0 - 1 .. y0 + 2, their indices clamped to the image by the caller.
void InterpolateBicubic64(const WORD* const* rows, WORD* out, int width, int height, double x, double y, int y0,
                          int fillMode, COLORREF fillColour);
void InterpolateBicubicSplit24(const BYTE* base, int stride, BYTE* out, int width, int height, double xGreen,
                               double yGreen, double xRed, double yRed, double xBlue, double yBlue, int fillMode,
                               COLORREF fillColour);
void InterpolateBicubicSplitRows24(BYTE* const* rows, BYTE* out, int width, int height, double xGreen, double yGreen,
                                   double xRed, double yRed, double xBlue, double yBlue, int fillMode,
                                   COLORREF fillColour);
void InterpolateBicubicSplit64(BYTE* const* rows, WORD* out, int width, int height, double xGreen, double yGreen,
                               double xRed, double yRed, double xBlue, double yBlue, int fillMode, COLORREF fillColour);
void InterpolateLagrange24(const BYTE* base, int stride, BYTE* out, int width, int height, double x, double y);
