// The automatic white balance's estimate of the light: bright pixels that are nearly grey are
// taken to be grey things, so their mean colour is the light's.

#include "imaging/develop/NeutralEstimate.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

/// Luma weights of the colour-temperature model, out of 1024.
constexpr int kNeutralRedWeight = 306;
constexpr int kNeutralGreenWeight = 601;
constexpr int kNeutralBlueWeight = 117;
/// Pixels this far below white count as clipped and say nothing about the light.
constexpr double kNeutralClipped = 0.98;
/// The brightest share of the usable pixels that is looked at.
constexpr double kNeutralBrightShare = 0.5;
/// The largest spread of a pixel's channels, relative to its largest one, of a nearly grey pixel.
constexpr double kNeutralSpread = 0.35;
constexpr int kNeutralBins = 1024;

struct NeutralSample {
    double r, g, b, luma;
};

bool ReadNeutralSamples(const CDIB& image, std::vector<NeutralSample>& samples)
{
    const int bits = image.GetBitCount();
    if (bits != 24 && bits != 32 && bits != 48 && bits != 64)
        return false;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (width <= 0 || height <= 0)
        return false;
    const bool wide = bits >= 48;
    const int step = bits / (wide ? 16 : 8);
    const double full = wide ? 65535.0 : 255.0;
    // Large pictures are sampled on a grid of about a million points.
    const double pixels = static_cast<double>(width) * height;
    const int grid = std::max(1, static_cast<int>(std::ceil(std::sqrt(pixels / 1e6))));
    samples.reserve(static_cast<std::size_t>((width / grid + 1) * (height / grid + 1)));
    for (int y = 0; y < height; y += grid) {
        const BYTE* row = static_cast<const BYTE*>(image.GetScanLine(y));
        for (int x = 0; x < width; x += grid) {
            double r, g, b;
            if (wide) {
                // Words red, green, blue.
                const auto* p = reinterpret_cast<const std::uint16_t*>(row) + static_cast<std::size_t>(x) * step;
                r = p[0] / full, g = p[1] / full, b = p[2] / full;
            } else {
                // Bytes blue, green, red.
                const BYTE* p = row + static_cast<std::size_t>(x) * step;
                r = p[2] / full, g = p[1] / full, b = p[0] / full;
            }
            const double luma = (kNeutralRedWeight * r + kNeutralGreenWeight * g + kNeutralBlueWeight * b) / 1024.0;
            samples.push_back({r, g, b, luma});
        }
    }
    return true;
}

} // namespace

BOOL EstimateNeutralRGB(const CDIBPtr& image, double& red, double& green, double& blue)
{
    if (!image.IsValid())
        return FALSE;
    std::vector<NeutralSample> samples;
    if (!ReadNeutralSamples(*image, samples))
        return FALSE;
    // The luma histogram of the pixels short of clipping.
    std::array<long long, kNeutralBins> histogram{};
    long long usable = 0;
    for (const NeutralSample& s : samples) {
        if (s.luma <= 0.0 || std::max({s.r, s.g, s.b}) >= kNeutralClipped)
            continue;
        ++histogram[static_cast<std::size_t>(std::min(kNeutralBins - 1, static_cast<int>(s.luma * kNeutralBins)))];
        ++usable;
    }
    if (usable == 0)
        return FALSE;
    // The lowest luma of the brightest share.
    long long seen = 0;
    int threshold = kNeutralBins - 1;
    for (; threshold > 0; --threshold) {
        seen += histogram[static_cast<std::size_t>(threshold)];
        if (seen >= usable * kNeutralBrightShare)
            break;
    }
    const double lowest = static_cast<double>(threshold) / kNeutralBins;
    auto average = [&](bool greyOnly, double& r, double& g, double& b) {
        double sr = 0, sg = 0, sb = 0, weights = 0;
        for (const NeutralSample& s : samples) {
            const double top = std::max({s.r, s.g, s.b});
            if (s.luma < lowest || s.luma <= 0.0 || top >= kNeutralClipped)
                continue;
            if (greyOnly && (top - std::min({s.r, s.g, s.b})) > kNeutralSpread * top)
                continue;
            sr += s.r * s.luma, sg += s.g * s.luma, sb += s.b * s.luma;
            weights += s.luma;
        }
        if (weights <= 0.0)
            return false;
        r = sr / weights, g = sg / weights, b = sb / weights;
        return true;
    };
    double r = 0, g = 0, b = 0;
    // Without a nearly grey pixel the bright ones stand for the light as a whole.
    if (!average(true, r, g, b) && !average(false, r, g, b))
        return FALSE;
    const double luma = (kNeutralRedWeight * r + kNeutralGreenWeight * g + kNeutralBlueWeight * b) / 1024.0;
    if (!(luma > 0.0))
        return FALSE;
    red = r / luma;
    green = g / luma;
    blue = b / luma;
    return TRUE;
}

BOOL EstimateNeutralRaw(const CDIBPtr& image, int blackLevel, int whiteLevel, double multipliers[3])
{
    if (!image.IsValid() || multipliers == nullptr || blackLevel < 0 || whiteLevel <= blackLevel ||
        whiteLevel > 65535)
        return FALSE;
    const int bits = image->GetBitCount();
    if (bits != 48 && bits != 64)
        return FALSE;
    double scale[3];
    for (int c = 0; c < 3; ++c) {
        if (!(multipliers[c] > 0.0) || !(multipliers[c] < 1e4))
            return FALSE;
        scale[c] = multipliers[c];
    }
    // The balanced copy: black taken off, the judging multipliers applied, the largest of them
    // bringing white to the top, so clipped sites stay clipped.
    const double largest = std::max({scale[0], scale[1], scale[2]});
    const double range = whiteLevel - blackLevel;
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    CDIBPtr balanced = factory ? factory->GetDIB(width, height, 48) : CDIBPtr();
    if (!balanced.IsValid())
        return FALSE;
    const int step = bits / 16;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(image->GetScanLine(y));
        auto* out = reinterpret_cast<std::uint16_t*>(balanced->GetScanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint16_t* p = in + static_cast<std::size_t>(x) * step;
            for (int c = 0; c < 3; ++c) {
                double v = (p[c] - blackLevel) / range;
                // A clipped site stays at the top, whatever its multiplier.
                v = p[c] >= whiteLevel ? 1.0 : std::clamp(v, 0.0, 1.0) * scale[c] / largest;
                out[static_cast<std::size_t>(x) * 3 + c] = static_cast<std::uint16_t>(std::lround(v * 65535.0));
            }
        }
    }
    double r = 0, g = 0, b = 0;
    if (!EstimateNeutralRGB(balanced, r, g, b) || !(r > 0.0) || !(g > 0.0) || !(b > 0.0))
        return FALSE;
    const double found[3] = {scale[0] / r, scale[1] / g, scale[2] / b};
    for (int c = 0; c < 3; ++c)
        multipliers[c] = found[c] / found[1];
    return TRUE;
}
