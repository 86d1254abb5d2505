#pragma once
// The arithmetic of the rotate, crop and resize pages, free of windows so that the pages, the
// develop crop group and the tests share one copy.

#include "platform/base/WinTypes.h"

#include <string>

namespace orquil::geometry {

struct PointD {
    double x = 0.0;
    double y = 0.0;
};

/// The crossing of segments a1-a2 and b1-b2; false when they are parallel or do not meet.
bool IntersectSegments(PointD a1, PointD a2, PointD b1, PointD b2, PointD& crossing);

/// Quarter turns of an angle in degrees: 1 for (45, 135), 2 for [135, 225], 3 for (225, 315), else 0.
int QuarterTurnsOf(double angle);
/// The remainder of the angle beside its quarter turns (in [-45, 45] for angles in [0, 360)).
double FineAngleOf(double angle);
/// Whether fmod(angle, 90) lies within +-0.01.
bool IsMultipleOf90(double angle);
/// The angle the free rotation turns by for a render angle d: (360 - d) brought into [0, 360).
double FilterAngle(double d);
/// The rotate page's total angle T = quarters x 90 + fine in single precision, 360 added when negative.
float TotalAngle(int quarterTurns, double fineAngle);
/// T rounded to two decimals as the parameter text stores it.
double StoredAngle(float total);
/// The straighten result for a drawn line's angle and the reference (1 vertical, 0 horizontal).
double StraightenAngle(double reportedAngle, int verticalReference);

/// The largest upright rectangle of a W x H picture turned by d (after any pre-rotation) inside the
/// turned picture of W' x H'; the empty rectangle (1, 1, 0, 0) when d does not give one.
RECT AutoCropRect(int width, int height, int rotatedWidth, int rotatedHeight, double d);
/// Whether the crop rectangle of a W' x H' picture is worth cutting.
bool IsValidAutoCrop(const RECT& rect, int rotatedWidth, int rotatedHeight);

// Units of the crop page (0 pixels, 1 inches, 2 centimetres, 3 millimetres).
/// The factor of a conversion at resolution dpi (below 1 counts as 1).
double CropUnitFactor(int fromUnit, int toUnit, int dpi);
std::u16string FormatCropValue(double value, int unit);
double GetCropSpinStep(int delta, int unit);

/// The largest target size that fits the physical memory: 0.8 x sqrt(memory / image bytes) per
/// side, at least 5000 pixels.
SIZE ComputeMaximumSize(int width, int height, int bitsPerPixel, unsigned long long physicalMemory);

/// Reads the leading number of a text as a C library would (0 for none); never throws.
double TextToDouble(const std::u16string& text);
int TextToInt(const std::u16string& text);
std::u16string FormatText(const char* format, double value);
std::u16string FormatInt(int value);

} // namespace orquil::geometry
