/*
 * Builds tables over hue bins whose weights fall towards 0 near skin tones and reds, once at full
 * strength and once at a third. Build remembers the settings and bin count it last used and
 * returns at once when they match. On failure it goes through Release, so a caller finds a
 * complete set or none.
 */
#include "imaging/filters/blur/CHueProtectionTables.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// strength x e^(-(i - centre)^2 / (2 sigma^2)) in single precision.
void HueBump(float centre, float strength, float sigma, float* table, int count)
{
    for (int i = 0; i < count; ++i) {
        const float d = static_cast<float>(i) - centre;
        if (!(sigma > 0.0f)) // a zero width is a spike on the centre bin alone
            table[i] = d == 0.0f ? strength : 0.0f;
        else
            table[i] = strength * std::pow(2.7182817f, -(d * d) / (2.0f * sigma * sigma));
    }
}

void FillProtection(float skinStrength, float redStrength, float skinSigma, float redSigma, int count, float* skin,
                    float* red, float* weights, float* scratch)
{
    const float n = static_cast<float>(count);
    // Centres scale with the table: with 360 bins skin sits at 19.44 and red at 0.36 and 359.64,
    // because red lies at both ends of the hue circle.
    HueBump(0.054f * n, skinStrength, skinSigma, skin, count);
    HueBump(0.001f * n, redStrength, redSigma, red, count);
    HueBump(0.999f * n, redStrength, redSigma, scratch, count);
    for (int i = 0; i < count; ++i) {
        red[i] = std::max(red[i], scratch[i]);
        // The stronger bump counts rather than the sum, so overlapping bumps cannot push the
        // weight below 0 while strengths stay within 1. A peak of 0.85 leaves 0.15.
        weights[i] = 1.0f - std::max(red[i], skin[i]);
    }
}

} // namespace

CHueProtectionTables::~CHueProtectionTables()
{
    Release();
}

void CHueProtectionTables::Release()
{
    settings.reset();
    skinBump.reset();
    redBump.reset();
    weights.reset();
    skinBumpThird.reset();
    redBumpThird.reset();
    weightsThird.reset();
    count = 0;
}

int CHueProtectionTables::Build(const std::array<int, 4>& wanted, int tableCount)
{
    if (!settings)
        settings.reset(new (std::nothrow) std::array<int, 4>{50, 50, 85, 85});
    if (!settings || tableCount <= 0) {
        Release();
        return 0;
    }
    // The pointer tests keep the default settings above from passing for a set already built.
    if (*settings == wanted && count == tableCount && weights && weightsThird && skinBump && redBump &&
        skinBumpThird && redBumpThird)
        return 1;
    const auto make = [tableCount] { return std::unique_ptr<float[]>(new (std::nothrow) float[tableCount]); };
    // The old arrays are freed here, so pointers taken from an earlier Build become invalid.
    skinBump = make(), redBump = make(), weights = make();
    skinBumpThird = make(), redBumpThird = make(), weightsThird = make();
    std::unique_ptr<float[]> scratch = make();
    if (!skinBump || !redBump || !weights || !skinBumpThird || !redBumpThird || !weightsThird || !scratch) {
        Release();
        return 0;
    }
    // The widths are in bins and do not scale with tableCount: 50 gives a sigma of 10 bins.
    const float skinSigma = wanted[0] * 0.2f, redSigma = wanted[1] * 0.2f;
    const float skinStrength = wanted[2] / 100.0f, redStrength = wanted[3] / 100.0f;
    FillProtection(skinStrength, redStrength, skinSigma, redSigma, tableCount, skinBump.get(), redBump.get(),
                   weights.get(), scratch.get());
    FillProtection(skinStrength * 0.33333334f, redStrength * 0.33333334f, skinSigma, redSigma, tableCount,
                   skinBumpThird.get(), redBumpThird.get(), weightsThird.get(), scratch.get());
    *settings = wanted;
    // Stored only after both sets are filled; m_builds counts real rebuilds, not matches.
    count = tableCount;
    ++m_builds;
    return 1;
}
