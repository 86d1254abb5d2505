#pragma once
// Where two versions of a picture differ, and how the tones of one map onto the other.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"

#include <filesystem>

/// A new buffer of the first image's size and format. 8-bit: min(gain x |a - b|, 255). 24-bit: mode 3
/// per channel the same; modes 0, 1, 2 compare hue, saturation or lightness and write
/// min(255, round(255 x |c1 - c2|)) into red (first larger) or green. Null for images that do not
/// match (size, depth), another depth or mode, a failed allocation or a cancel.
CDIBPtr DifferenceDIB(const CDIBPtr& first, const CDIBPtr& second, int gain, int mode, ImagingProgress progress,
                      void* user);

/// Writes "Curve.txt" in the program's data folder: for each luminance 0..254 of the first image the
/// average luminance of the same pixels in the second. 1 when written; 0 for images that are not
/// 24-bit of one size, a cancel or a file that cannot be written.
int MeasureToneCurve(const CDIBPtr& first, const CDIBPtr& second, ImagingProgress progress, void* user);

/// The same into the given file (its folder must exist), for callers that choose the place.
int MeasureToneCurveTo(const CDIBPtr& first, const CDIBPtr& second, ImagingProgress progress, void* user,
                       const std::filesystem::path& file);
