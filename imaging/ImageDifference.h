#pragma once
// Where two versions of a picture differ, and how the tones of one map onto the other.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"

#include <array>
#include <filesystem>

class CDIB;

/// Called on the first thread after each of its rows with that row and how many rows were done
/// before it; false stops the run.
using DifferenceRowReport = bool (*)(void* context, int row, int finished, int height);

/// min(gain x |a - b|, top sample) for each sample of two pictures of one size and depth (8, 16, 24
/// or 64-bit) into output, which may be the first. keep holds the colour channels in memory order:
/// one left out is 0, and a 64-bit pixel's fourth word stays as output has it. False for pictures
/// that do not match, another depth or a stop (the output then partly written).
bool DifferenceSamples(CDIB& output, const CDIB& first, const CDIB& second, int gain, const std::array<bool, 3>& keep,
                       DifferenceRowReport report, void* context);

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
