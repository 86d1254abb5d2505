#pragma once
// The region copy of the demosaic stage: a rectangle of a 64-bit buffer into its own buffer.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

#include <atomic>

/// Copies the region (left, top, right, bottom, rows counted from the top) of a 64-bit source into
/// the destination's rows 0 .. h - 1 (memory rows, bottom-up), four 16-bit values a pixel. Thread 0
/// reports on every 100th row with round(rangeStart x 100) of 100; a 0 answer sets the cancel flag
/// and the remaining rows are skipped. False when the region or the images do not fit.
bool CopyRawRegionRows(const CDIBPtr& source, const CDIBPtr& destination, const RECT& region, std::atomic<int>& cancel,
                       ImagingProgress progress, void* user, double rangeStart);
