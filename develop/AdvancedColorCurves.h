#pragma once
// The curve subgroup's arithmetic: slider positions against stored values, the band curve of
// Gaussian bumps, and the curve the develop settings carry.

#include <array>

/// Slider positions run -100 to 100 on screen, values -128 to 128 in the settings.
int SliderValueOfPosition(int position);
int SliderPositionOfValue(int value);

struct AdvancedColorBand {
    float centre;
    float width;
};
extern const std::array<AdvancedColorBand, 8> kAdvancedColorBands;

/// The band curve of eight band values (-128 to 128); 128 everywhere when all are 0.
std::array<float, 256> BuildBandCurve(const std::array<int, 8>& bandValues);
/// The node curve's samples (256 at the top, 128 in the middle) combined with the band curve.
std::array<float, 256> CombineChannel(const std::array<float, 256>& samples, const std::array<float, 256>& band);
/// The stored form of a combined curve entry.
int StoredCurveEntry(float combined);

/// The two bands nearest a hue fraction (band 0 wraps around the hue axis) with their weights;
/// -1 for a grey pixel gives band 0 twice with no weight.
struct AdvancedColorBandPick {
    int primary = 0;
    double primaryWeight = 0.0;
    int secondary = 0;
    double secondaryWeight = 0.0;
};
AdvancedColorBandPick FindAdvancedColorBands(float hue);
