#pragma once
// Small numeric services of the imaging core: processor features for choosing vector code paths,
// a Gaussian table, the clipping tint, slider scaling, a diagonal radius and lookup composition.

#include "platform/base/WinTypes.h"

/// Processor features by index: 0 MMX, 1 SSE, 2 SSE2, 3 SSE3, 4 SSSE3, 5 SSE4.1, 6 SSE4.2, 7 SSE4a,
/// 8 AVX (the bit alone), 9 XOP, 10 FMA, 11 FMA4, 12 64-bit long mode; FALSE for any other index.
BOOL HasCpuFeature(int feature);

/// out[i] = offset + amplitude * e^(-(i - centre)^2 / (2 sigma^2)) in single precision.
void FillGaussianTable(float centre, float offset, float amplitude, float sigma, float* out, int count);

/// Turns a pixel with clipped channels toward the target: highlights toward the first channel,
/// shadows toward the second, by a third for each clipped channel.
void TintClippedPixel(int& first, int& second, int& third, int target, int low, int high);

/// Maps a slider position (0..1) to 0..maximum through a three-point spline.
int ScaledSliderParam(double position, int maximum);

/// The image diagonal times the factor, at least 1.
int ScaledRadius(int width, int height, double factor);

/// table[i] = clamp(table[clamp(index[i], 0, count - 1)], 0, count) for every i.
void ComposeLookupTables(int* table, const int* index, int count);
