#pragma once
// The colour-band arithmetic of the develop subgroup and Edit mode's colour page: the hue of a
// picked pixel as the band sliders see it, the two bands nearest to a hue with their weights, and
// what a vertical drag does to their sliders.

#include "platform/base/WinTypes.h"

#include <array>

/// The eight band centres in degrees; band 0 also sits at 343.5 so that it wraps around.
inline constexpr std::array<double, 9> kColourBandCentres{0.0, 23.5, 63.5, 111.5, 169.0, 215.0, 270.0, 303.5, 343.5};

struct HueBands {
    int primary = -1;
    int secondary = -1;
    double primaryWeight = 0.0;
    double secondaryWeight = 0.0;
};

/// The nearest band and its neighbour on the side of x, weighted by distance; for x below 0 (or not
/// a number) none.
HueBands FindHueBands(double x);

/// The hue fraction of an sRGB pixel: the hue angle of the program's own CIECAM02 model, turned by 328 degrees so that the
/// band centres fall on the band colours, as a fraction of the full turn.
double HueFractionOfPixel(BYTE red, BYTE green, BYTE blue);

/// The pixel a point at image fractions picks, always inside the image (fraction 1 is the last
/// column or row).
POINT PickedPixel(int width, int height, double fractionX, double fractionY);

/// The slider value a drag of d view pixels upward gives a band that started at start.
int DraggedBandValue(int drag, double weight, int start);
