#pragma once
// The separable resampling kernels, as functions of the distance in source pixels.

double BoxKernel(double x);
double TriangleKernel(double x);
double HermiteKernel(double x);
double BellKernel(double x);
double BSplineKernel(double x);
double LanczosKernel3(double x);
double MitchellKernel(double x);

using ResampleKernelFunction = double (*)(double);

/// Kernel and support radius of filter ids 0 (box) to 6 (Mitchell); false for other ids.
bool GetResampleKernel(int filterId, ResampleKernelFunction* kernel, double* support);
