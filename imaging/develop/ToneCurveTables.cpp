/*
 * Turns curves given as nodes in 0..1 into integer lookup tables and folds a channel curve, the
 * master curve and a gamma power into one 16-bit entry per level and channel. Each curve is first
 * sampled into an int table of its own; the last loop then chains them, channel before master, and
 * applies the gamma. The caller's buffer is written only once all the curves have been accepted.
 */
#include "imaging/develop/ToneCurveTables.h"

#include "core/CSplineCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kMaxCurveNodes = 256;
constexpr int kCurveGrid = 1000;

// The comparison is exact, so nodes that are merely close to the identity go through the spline.
// The count is tested first, which keeps x and y unread for other counts.
bool IsIdentityCurveNodes(int count, const double* x, const double* y)
{
    return count == 2 && x[0] == 0.0 && y[0] == 0.0 && x[1] == 1.0 && y[1] == 1.0;
}

// A grid coordinate of a node value; values that are no number, or far outside 0..1, stay on a
// grid the spline can take.
std::int32_t ToCurveGrid(double v)
{
    const double g = v * kCurveGrid + 0.5;
    if (!std::isfinite(g))
        return 0;
    // The clamp comes before the cast because converting a double outside the integer's range is
    // undefined. A value of 0.3337 becomes 334.2 and is cut to 334.
    return static_cast<std::int32_t>(std::clamp(g, -1e6, 1e6));
}

} // namespace

int BuildCurveTable(int count, const double* x, const double* y, int* table, int levels)
{
    if (count > kMaxCurveNodes || count < 0 || !table || levels <= 0)
        return 0;
    if (IsIdentityCurveNodes(count, x, y)) {
        for (int i = 0; i < levels; ++i)
            table[i] = i;
        return 1;
    }
    std::int32_t pairs[2 * kMaxCurveNodes];
    for (int i = 0; i < count; ++i) {
        pairs[2 * i] = ToCurveGrid(x[i]);
        // y is stored upside down: the node (0.25, 0.75) becomes the pair 250, 250.
        pairs[2 * i + 1] = ToCurveGrid(1.0 - y[i]);
    }
    CSplineCurve spline;
    spline.SetPoints(pairs, count);
    spline.ComputeCoefficients();
    spline.Sample(table, kCurveGrid, 0, kCurveGrid, 0, levels);
    return 1;
}

int BuildToneCurveTables(std::uint16_t* buffer, int masterCount, const double* masterX, const double* masterY,
                         double masterGamma, int redCount, const double* redX, const double* redY, double redGamma,
                         int greenCount, const double* greenX, const double* greenY, double greenGamma,
                         int blueCount, const double* blueX, const double* blueY, double blueGamma, int levels,
                         int masterOnly)
{
    // More levels than the stride would run into the next channel's table.
    if (!buffer || levels <= 0 || levels > static_cast<int>(kToneCurveTableStride))
        return 0;
    if (masterOnly)
        redGamma = greenGamma = blueGamma = 1.0;
    const double exponents[3] = {1.0 / (redGamma * masterGamma), 1.0 / (greenGamma * masterGamma),
                                 1.0 / (blueGamma * masterGamma)};

    const std::size_t n = static_cast<std::size_t>(levels);
    std::vector<int> master(n), channels[3] = {std::vector<int>(n), std::vector<int>(n), std::vector<int>(n)};
    if (!BuildCurveTable(masterCount, masterX, masterY, master.data(), levels))
        return 0;
    const int counts[3] = {redCount, greenCount, blueCount};
    const double* xs[3] = {redX, greenX, blueX};
    const double* ys[3] = {redY, greenY, blueY};
    for (int c = 0; c < 3; ++c) {
        if (masterOnly) {
            for (int i = 0; i < levels; ++i)
                channels[c][static_cast<std::size_t>(i)] = i;
        } else if (!BuildCurveTable(counts[c], xs[c], ys[c], channels[c].data(), levels)) {
            return 0;
        }
    }

    const int d = levels - 1;
    const auto clampLevel = [d](int v) { return std::clamp(v, 0, d); };
#pragma omp parallel for schedule(static)
    for (int i = 0; i < levels; ++i)
        for (int c = 0; c < 3; ++c) {
            // Both lookups are clamped because a spline can overshoot its nodes: with 256 levels,
            // a sample of 260 reads master entry 255.
            const int v = master[static_cast<std::size_t>(clampLevel(channels[c][static_cast<std::size_t>(i)]))];
            // Level 64 of 256 with a combined gamma of 2 gives sqrt(64 / 255) * 255 + 0.5 =
            // 128.25, stored as 128. A single level makes d 0, which must not be divided by.
            double out = d > 0 ? std::pow(static_cast<double>(clampLevel(v)) / d, exponents[c]) * d + 0.5 : 0.0;
            // A gamma of 0, a negative one or no number at all still gives a level inside the table.
            if (!(out >= 0.0))
                out = 0.0;
            out = std::min(out, static_cast<double>(d));
            buffer[kToneCurveTableStride * static_cast<std::size_t>(c) + static_cast<std::size_t>(i)] =
                static_cast<std::uint16_t>(out);
        }
    return 1;
}
