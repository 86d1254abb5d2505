#include "imaging/ColourBands.h"

#include "imaging/develop/tune/Cam02Model.h"

#include <algorithm>
#include <cmath>

HueBands FindHueBands(double x)
{
    HueBands bands;
    if (!(x >= 0.0))
        return bands;
    const auto centre = [](int k) { return kColourBandCentres[static_cast<std::size_t>(k)] / 360.0; };
    int nearest = 0;
    double best = std::min(std::fabs(x - centre(0)), 1.0);
    for (int k = 1; k < 9; ++k) {
        const double distance = std::fabs(x - centre(k));
        if (distance < best) {
            best = distance;
            nearest = k;
        }
    }
    int neighbour = nearest;
    if (x > centre(nearest))
        neighbour = (nearest + 1) % 9;
    else if (x < centre(nearest))
        neighbour = (nearest + 8) % 9;
    bands.primary = nearest % 8;
    bands.secondary = neighbour % 8;
    if (bands.primary == bands.secondary) {
        bands.secondary = -1;
        bands.primaryWeight = 1.0;
        return bands;
    }
    bands.primaryWeight = std::fabs((centre(neighbour) - x) / (centre(neighbour) - centre(nearest)));
    bands.secondaryWeight = std::max(0.0, 1.0 - bands.primaryWeight);
    return bands;
}

namespace {

double Linearise(BYTE value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double HueFractionOfPixel(BYTE red, BYTE green, BYTE blue)
{
    // One model for every pick: the viewing conditions never change, and a targeted drag asks on
    // every pointer move.
    static const Cam02Model* const model =
        Cam02Init(Cam02ViewingConditions{95.047, 100.0, 108.883, 20.0, 4.0, 1, -1.0});
    if (!model)
        return 0.0;
    const double r = Linearise(red), g = Linearise(green), b = Linearise(blue);
    // The XYZ values stay on the 0-1 scale against a 0-100 white: the band centres are placed for it.
    const Cam02Appearance appearance = Cam02Forward(*model, 0.4124 * r + 0.3576 * g + 0.1805 * b,
                                                    0.2126 * r + 0.7152 * g + 0.0722 * b,
                                                    0.0193 * r + 0.1192 * g + 0.9505 * b);
    const double turned = (appearance.h + 328.0) / 360.0;
    return turned - std::floor(turned);
}

POINT PickedPixel(int width, int height, double fractionX, double fractionY)
{
    // Clamped as a double: a fraction far outside the picture never overflows the conversion.
    const auto pick = [](int size, double fraction) {
        const double at = std::floor(size * fraction + 0.5);
        return static_cast<LONG>(std::clamp(at, 0.0, static_cast<double>(std::max(0, size - 1))));
    };
    return POINT{pick(width, fractionX), pick(height, fractionY)};
}

int DraggedBandValue(int drag, double weight, int start)
{
    return static_cast<int>(drag * weight + start);
}
