#pragma once
// The two passes of the Gaussian blur's tent kernel: down every column from the input into the
// output, then along every row of the output in place, each with a pair of running sums per
// channel, so the cost per pixel does not depend on the radius.

#include "platform/base/WinTypes.h"

class CGaussianBlurParams;

/// Blurs a width x height image of 8-bit grey, 16-bit grey, 24-bit or 64-bit pixels, given as the
/// addresses of its memory rows. roundFractional stores the fractional tent's values rounded to
/// nearest instead of truncated. Returns 1 when both passes completed; 0 for another bit count, a
/// radius whose kernel is too wide to hold, a line buffer that cannot be had, or a cancel.
int TentBlur(const BYTE* const* inputRows, BYTE* const* outputRows, int width, int height, int bitCount,
             const CGaussianBlurParams& params, bool roundFractional);

/// The kernel values a radius gives: the fractional tent's half-width f, its outer weight phi and
/// weight sum e, and the integer tent's d and weight sum n. False for a radius whose kernel is too
/// wide to hold, or not a number.
struct TentKernelValues {
    int f = 1;
    float phi = 0.0f;
    float e = 1.0f;
    int d = 1;
    long long n = 1;
};
bool GetTentKernelValues(float radius, TentKernelValues* values);

/// Images of fewer pixels than this are blurred on the calling thread: a thread team broke even at
/// about a million pixels on a quiet machine and lost up to two million on a busy one.
inline constexpr int kTentBlurParallelPixels = 1 << 20;
