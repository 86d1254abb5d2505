/*
 * Converts between slider positions and stored lighting values in pairs of inverse functions, and
 * moves Tone EQ bands by a weight that falls off with distance from a tone. The functions keep no
 * state; the caller owns the band anchors and values.
 */
#include "develop/LightingValues.h"

#include <algorithm>
#include <cmath>

namespace {

// Adding 0.5 rounds values from zero up: 0.29 * 100 comes out just below 29 in floating point and
// would otherwise truncate to 28.
int SliderOf(double value) { return static_cast<int>(value * 100.0 + 0.5); }

} // namespace

int SimpleLightingSlider(double value) { return SliderOf(value); }
double SimpleLightingValue(int slider) { return slider / 100.0; }

double StoredCompression(int slider)
{
    const double v = slider / 100.0;
    return v * v;
}

int CompressionSlider(double stored) { return SliderOf(std::sqrt(std::max(0.0, stored))); }

double StoredBrighteningAmplitude(int slider)
{
    const double v = slider / 100.0;
    // Both branches meet at 1; slider 150 stores 0.5 * 4 + 1 = 3.
    return v <= 1.0 ? v : (v - 1.0) * 4.0 + 1.0;
}

int BrighteningAmplitudeSlider(double stored)
{
    return SliderOf(stored <= 1.0 ? stored : (stored - 1.0) * 0.25 + 1.0);
}

double StoredDarkeningAmplitude(int slider)
{
    const double v = slider / 100.0;
    // The cube makes the start above 100 gentle: 150 stores 0.125 * 5 + 1 = 1.625, and 200 stores
    // 6.
    return v <= 1.0 ? v : (v - 1.0) * (v - 1.0) * (v - 1.0) * 5.0 + 1.0;
}

int DarkeningAmplitudeSlider(double stored)
{
    return SliderOf(stored <= 1.0 ? stored : std::cbrt((stored - 1.0) / 5.0) + 1.0);
}

int ToneEQBandTone(int band, int bands)
{
    if (bands < 2)
        return 0;
    return static_cast<int>(0.5 + 255.0 * band / (bands - 1));
}

void MoveToneEQBands(const ToneEQEvent& event, bool everyBand, int bands, std::array<double, 9>& anchors,
                     std::array<double, 9>& values)
{
    if ((event.type != 1 && event.type != 3) || bands < 2 || bands > 9)
        return;
    if (event.type == 3)
        anchors = values;
    constexpr double kSigma = 30.0;
    for (int i = 0; i < bands; ++i) {
        const double distance = ToneEQBandTone(i, bands) - event.tone;
        const double weight = everyBand ? 1.0 : std::exp(-distance * distance / (2.0 * kSigma * kSigma));
        const auto k = static_cast<std::size_t>(i);
        // Drag deltas are totals, so each step starts from the unchanged anchors; starting from
        // the values would add the same movement repeatedly.
        values[k] = std::clamp(anchors[k] + weight * event.delta / 100.0, 0.0, 1.0);
        if (event.type == 3)
            anchors[k] = values[k];
    }
}
