#pragma once
// Patch-similarity averaging (non-local means with binary weights) of one grey level: a neighbour
// within the search radius counts as similar when the patches around the two differ by less than a
// threshold in the sum of squared differences; each pixel moves toward the mean of itself and its
// similar neighbours by a blend that may depend on its intensity.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "imaging/filters/adjust/ImagePyramid.h"

struct PatchAverageSettings {
    float strength = 0;  ///< S: scales the similarity threshold
    float blend = 1;     ///< H
    float radius = 2;    ///< R: search radius in pixels
    int patchRadius = 1; ///< t, at least 1
    int aggregate = 0;   ///< patch-wise aggregation (with t above 1)
    int centreStep = 1;
    int useTable = 1;
    int centredTable = 0;
};

/// On wide samples of an 8-bit (top 255) or 16-bit (top 65535) level; with clampResult the results
/// are held inside 0 .. top. 1 when done, 0 when stopped (the level is then unchanged).
int PatchAverageLevel(PyramidLevel& level, int top, const PatchAverageSettings& settings, bool clampResult,
                      ImagingProgress progress, void* user, double start, double end);
/// On an 8-bit or 16-bit grey picture, in place.
int PatchAverageLevel(const CDIBPtr& level, float strength, float blend, float radius, int patchRadius, int aggregate,
                      int centreStep, int useTable, int centredTable, ImagingProgress progress, void* user,
                      double start, double end);
