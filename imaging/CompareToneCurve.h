#pragma once
// The comparison window's tone curve between two pictures of one scene, and the display palette
// for 8-bit screens.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

/// Called after each row with (data, row, row count); answering 0 stops the work.
using ToneCurveProgress = ImagingProgress;

/// The tone-curve measurement of the imaging core (`MeasureToneCurve`): for each luminance of a
/// (0-254) the mean luminance of b at the same pixels, written as "Curve.txt". 1 when written.
int CompareToneCurve(const CDIBPtr& a, const CDIBPtr& b, ToneCurveProgress progress, void* data);

/// The 240-colour halftone palette (`CreateHalftonePalette`), corrected by the gamma, as a GDI
/// palette; the caller frees it with DeleteObject. Null for a gamma that is not positive.
HPALETTE CreateDisplayPalette(double gamma);
