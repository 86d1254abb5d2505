#pragma once
// The tone curve between two pictures of one scene, written for inspection, and the display
// palette for 8-bit screens.

#include "imaging/CDIBPtr.h"
#include "platform/gdi/WinGdi.h"

#include <filesystem>

/// Called after each row with (data, row, row count); answering 0 stops the work.
using ToneCurveProgress = int (*)(void* data, int row, int rowCount);

/// For each luminance of a (0-254) the mean luminance of b at the same pixels, a bin without
/// pixels taking the previous bin's value. Both pictures must be 24 bits per pixel and of one
/// size. Writes the 255 bins as decimal lines to "Curve.txt" in the current folder; 1 when
/// written, 0 otherwise (pictures unfit, stopped, or the file cannot be written).
int CompareToneCurve(const CDIBPtr& a, const CDIBPtr& b, ToneCurveProgress progress, void* data);

/// The same into the given file, for callers that choose the place.
int CompareToneCurveTo(const CDIBPtr& a, const CDIBPtr& b, ToneCurveProgress progress, void* data,
                       const std::filesystem::path& file);

/// A palette of up to 240 colours, corrected by the gamma, for drawing on 8-bit screens; the
/// caller frees it with DeleteObject. Null for a gamma that is not positive.
HPALETTE CreateDisplayPalette(double gamma);
