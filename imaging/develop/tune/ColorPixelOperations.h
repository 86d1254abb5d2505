#pragma once
// Hue, saturation and lightness of 8-bit and 16-bit channels as the develop tune workers compute
// them (products with the reciprocals, float sixths), apart from the imaging core's forms, whose
// other filters keep their own rounding.

namespace develop {

/// Hue 0..1 (-1 for grey, saturation then 0), saturation, lightness (max + min) / 510.
void RGBToHSL(int red, int green, int blue, float* hue, float* saturation, float* lightness);
/// The same for 16-bit channels, lightness (max + min) / 131070.
void RGBToHSL16(int red, int green, int blue, float* hue, float* saturation, float* lightness);

} // namespace develop
