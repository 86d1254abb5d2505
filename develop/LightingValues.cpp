#include "develop/LightingValues.h"

#include <algorithm>
#include <cmath>

namespace {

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
    return v <= 1.0 ? v : (v - 1.0) * 4.0 + 1.0;
}

int BrighteningAmplitudeSlider(double stored)
{
    return SliderOf(stored <= 1.0 ? stored : (stored - 1.0) * 0.25 + 1.0);
}

double StoredDarkeningAmplitude(int slider)
{
    const double v = slider / 100.0;
    return v <= 1.0 ? v : (v - 1.0) * (v - 1.0) * (v - 1.0) * 5.0 + 1.0;
}

int DarkeningAmplitudeSlider(double stored)
{
    return SliderOf(stored <= 1.0 ? stored : std::cbrt((stored - 1.0) / 5.0) + 1.0);
}
