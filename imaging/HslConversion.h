#pragma once
// Hue, saturation and lightness back to 8-bit and 16-bit channel values, in single precision (the
// forward conversions RGBToHSL and RGBToHSL16 are in FastScaling.h). Hue is in turns (0..1), -1 for grey.

#include "platform/base/WinTypes.h"

void HSLToRGB(float hue, float saturation, float lightness, BYTE* red, BYTE* green, BYTE* blue);
void HSLToRGB16(float hue, float saturation, float lightness, WORD* red, WORD* green, WORD* blue);
