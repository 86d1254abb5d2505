#pragma once
// The radial lens model shared by the distortion filter, the point mapper and the region geometry:
// the inverse of the cubic r (1 + k r^2), point mappers in both directions and the output scale a
// lens amount calls for.

#include "platform/base/WinTypes.h"

/// The radius t with t (1 + k t^2) = rd, by Cardano; rd itself for k = 0.
double SolveRadialCubic(double k, double rd);
/// The k of a model: 0 amount x 0.01, 1 -amount x 0.01, 2 (tangent) amount x 1.8 degrees in radians.
double LensModelK(int amount, int model);
/// Points of the uncorrected image to the corrected one (size = image width and height, scale in
/// per cent), in place.
void LensCorrectPoints(SIZE size, int amount, int model, int scale, POINT* points, int count);
/// Corrected points back to the uncorrected image, in place.
void LensUncorrectPoints(SIZE size, int amount, int model, int scale, POINT* points, int count);
/// The output scale (per cent) of lens amount n on an image of that size: 100 + |n| / 10 for a
/// negative amount; 100 - n / 14 with the legacy flag; else the scale that keeps the shorter side's
/// half inside the corrected image. Every user of a lens scale takes it from here.
int LensCorrectionScale(int amount, SIZE size, bool legacyScale);
