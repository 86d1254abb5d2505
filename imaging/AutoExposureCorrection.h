#pragma once
// The automatic exposure correction of a whole picture: black and white points clipped from its
// grey histogram, then applied as levels, in place.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"

/// The clipping the Manage mode's one-step correction uses (percent of the pixels).
inline constexpr double kAutoExposureDarkPercent = 0.0;
inline constexpr double kAutoExposureLightPercent = 0.5;

/// Corrects an 8 or 24-bit picture in place: 1 done, 0 for another depth, no picture or a cancel
/// (the pixels then as they were).
int AutoExposureCorrection(const CDIBPtr& image, double darkPercent, double lightPercent,
                           ImagingProgress progress = nullptr, void* user = nullptr);
