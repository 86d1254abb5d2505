#pragma once
// Soft 8-bit masks of an image's size: a linear band with a Gaussian fall-off between two points,
// and a feathered ellipse. Points are in buffer rows as stored (y counted from the bottom row).

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/base/WinTypes.h"

/// 255 at and beyond point A, falling to about 2 at point B, 0 beyond it. Null for equal points, a
/// size that cannot be had or a cancel.
CDIBPtr CreateGradientMask(SIZE size, POINT pointA, POINT pointB, ImagingProgress progress, void* user);

/// A filled ellipse whose one axis runs from A to B and whose other is width pixels long, black on
/// white (white on black when inverted), outlined black, blurred by feather percent. Null on failure.
CDIBPtr CreateEllipseMask(SIZE size, POINT pointA, POINT pointB, double width, int inverted, int feather,
                          ImagingProgress progress, void* user);
