#pragma once
// Tapered straight lines in a 24-bit buffer given as raw memory: brightest in the middle, fading
// toward both ends. Pixels outside the buffer are skipped.

#include "platform/base/WinTypes.h"

/// Fade weight of position t between a and b: 1 in the middle, about 0.5 at the ends.
double LineFade(int t, int a, int b);
/// Blends one pixel toward grey 200 by (255 - c) / 255 x opacity.
void BlendPixelTowardGrey(int x, int y, int coverage, BYTE* bits, int stride, int height, int width, double opacity);
/// Horizontal and vertical segments (the end pixel is not drawn). y counts memory rows.
void DrawFadedLine(RECT* segment, BYTE* bits, int stride, int height, int width, BOOL thick);
/// Any segment, with 16.16 fixed-point steps along the minor axis; the end points may be swapped in
/// the record. thick: a three-pixel line with a black core; blend: pixels blended toward grey.
void DrawAntialiasedLine(RECT* segment, BYTE* bits, int stride, int height, int width, BOOL thick, BOOL blend);
