/*
 * Turns band values and node curve samples into the curve the settings store, and finds the bands
 * nearest a hue. Band values become Gaussian bumps in BuildBandCurve, CombineChannel joins them
 * with the node curve, and StoredCurveEntry gives each entry its stored form. The functions share
 * only the constant band table and keep no state between calls.
 */
#include "develop/AdvancedColorCurves.h"

#include <algorithm>
#include <cmath>

const std::array<AdvancedColorBand, 8> kAdvancedColorBands{{
    {0.0f, 0.103f},
    {0.0977f, 0.062f},
    {0.1608f, 0.082f},
    {0.3098f, 0.193f},
    {0.494f, 0.1f},
    {0.6594f, 0.177f},
    {0.8272f, 0.141f},
    {0.9099f, 0.082f},
}};

int SliderValueOfPosition(int position)
{
    return static_cast<int>(std::lround(position * 1.28));
}

int SliderPositionOfValue(int value)
{
    // Half a step is added away from zero before the cast cuts off, so 64 gives 50 and -64 gives
    // -50.
    return value > 0 ? static_cast<int>(value * 0.78125 + 0.5) : static_cast<int>(value * 0.78125 - 0.5);
}

std::array<float, 256> BuildBandCurve(const std::array<int, 8>& bandValues)
{
    struct Bump {
        double mean, strength, sigma;
    };
    std::array<Bump, 9> bumps{};
    for (std::size_t b = 0; b < 8; ++b)
        bumps[b] = {std::trunc(static_cast<double>(kAdvancedColorBands[b].centre) * 256.0), -8.0 * bandValues[b],
                    static_cast<double>(kAdvancedColorBands[b].width) / 0.1 * 15.0};
    // Band 0 acts at both ends of the hue axis.
    bumps[8] = {255.0, bumps[0].strength, bumps[0].sigma};
    std::array<float, 256> curve{};
    for (int x = 0; x < 256; ++x) {
        double sum = 0.0;
        // A positive band value lowers the curve: band 3 at 128 has strength -1024, so at x = 79
        // the average is 128 - 1024 / 9, about 14.
        for (const Bump& bump : bumps)
            sum += 128.0 + bump.strength * std::exp(-(x - bump.mean) * (x - bump.mean) / (2.0 * bump.sigma * bump.sigma));
        curve[static_cast<std::size_t>(x)] = static_cast<float>(sum / 9.0);
    }
    return curve;
}

std::array<float, 256> CombineChannel(const std::array<float, 256>& samples, const std::array<float, 256>& band)
{
    std::array<float, 256> combined{};
    for (std::size_t k = 0; k < 256; ++k)
        combined[k] = (256.0f - samples[k]) + (band[k] - 128.0f);
    return combined;
}

int StoredCurveEntry(float combined)
{
    // The sign turns here: a combined 14.2 is stored as 114, the neutral 128 as 0.
    return static_cast<int>((128.0f - combined) + 0.5f);
}

AdvancedColorBandPick FindAdvancedColorBands(float hue)
{
    const auto distance = [hue](std::size_t band) {
        const float d = std::fabs(hue - kAdvancedColorBands[band].centre);
        return band == 0 ? std::min(d, std::fabs(hue - 1.0f - kAdvancedColorBands[0].centre)) : d;
    };
    const auto nearest = [&](int skip, int& band) {
        float best = 1.0f;
        band = 0;
        for (std::size_t b = 0; b < kAdvancedColorBands.size(); ++b)
            if (static_cast<int>(b) != skip && distance(b) < best) {
                best = distance(b);
                band = static_cast<int>(b);
            }
        const float width = kAdvancedColorBands[static_cast<std::size_t>(band)].width;
        return width > best ? 1.0 - static_cast<double>(best) / width : 0.0;
    };
    AdvancedColorBandPick pick;
    pick.primaryWeight = nearest(-1, pick.primary);
    // The primary band must be known first, as it is skipped here. Hue 0.95 is 0.0401 from band 7
    // and, through the wrap, 0.05 from band 0, which gives weights of about 0.511 and 0.515.
    pick.secondaryWeight = nearest(pick.primary, pick.secondary);
    return pick;
}
