/*
 * Refines an already enlarged picture in place, using the smaller source to recover detail. For
 * each target pixel it measures the source gradient around the matching position: weak gradients
 * keep the value already in the target, stronger ones blend towards a Lanczos value, and clear
 * edges towards a value filtered along the edge direction. Column weights are computed once into
 * the caller's work array, then rows are handled from high index to low. One template serves both
 * depths, with Depth holding the differences. The target must hold the enlarged picture
 * beforehand, because its samples are the starting values.
 */
#include "imaging/EnhanceEnlargement.h"

#include "imaging/ImagingMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <type_traits>

namespace {

// Quadratic B-spline.
double Quadratic(double d)
{
    // Expects a distance of 0 or more. Both pieces give 0.5 at d = 0.5, and weights one apart add
    // up to 1: 0.125 + 0.75 + 0.125 for a position exactly on a sample.
    if (d < 0.5)
        return 0.75 - d * d;
    if (d < 1.5)
        return 0.5 * (1.5 - d) * (1.5 - d);
    return 0.0;
}

// What differs between the 8-bit and the 16-bit kernel.
template <bool Wide> struct Depth {
    using Sample = std::conditional_t<Wide, std::uint16_t, BYTE>;
    static constexpr int kChannels = Wide ? 4 : 3;
    // The limits from here to kStrength are in sample units, and the wide ones are 256 times the
    // narrow ones (24 x 256 = 6144). Change them in pairs to keep both depths alike.
    static constexpr double kThreshold = Wide ? 6144.0 : 24.0;
    static constexpr double kBlendBase = Wide ? 16384.0 : 64.0;
    static constexpr double kBlendSoft = Wide ? 32768.0 : 128.0;
    static constexpr double kEdge = Wide ? 12288.0 : 48.0;
    static constexpr double kEdgeFloor = Wide ? 6144.0 : 24.0;
    static constexpr double kCurvature = Wide ? 98304.0 : 384.0;
    static constexpr double kStrength = Wide ? 36864.0 : 144.0;
    // Fixed-point weights (x 1024 each, so products carry 2^20) in the 8-bit kernel, float in the wide one.
    static constexpr double kWeightScale = Wide ? 1.0 : 1.0 / 1048576.0;
    // Channel order of the skin test: blue, green, red bytes, or red, green, blue words.
    static constexpr int kRed = Wide ? 0 : 2;
    static constexpr int kBlue = Wide ? 2 : 0;
};

// Weights of one axis position: the nearest source index, the quadratic weights of the three
// indexes around it, the extra Lanczos tap three away on the farther side and the distances.
struct AxisTaps {
    int centre = 0;
    double q[3] = {}; // at centre - 1, centre, centre + 1
    int extra = 0;
    double position = 0;
};

template <bool Wide> double QuadraticWeight(double d)
{
    const double q = Quadratic(d);
    return Wide ? static_cast<double>(static_cast<float>(q))
                : static_cast<double>(orquil::imaging::FixedWeight(q, 1024));
}

template <bool Wide> AxisTaps MakeTaps(int index, float scale, int size)
{
    AxisTaps taps;
    // Pixel centres are aligned, not left edges. At twofold enlargement the scale is 0.5, so
    // targets 0, 1 and 2 fall on source positions -0.25, 0.25 and 0.75, with nearest indexes 0, 0
    // and 1.
    taps.position = index * scale + (scale - 1) / 2.0;
    taps.centre = std::clamp(static_cast<int>(std::floor(taps.position + 0.5)), 0, size - 1);
    const double below = std::fabs(taps.position - (taps.centre - 1));
    const double at = std::fabs(taps.position - taps.centre);
    const double above = std::fabs(taps.position - (taps.centre + 1));
    taps.q[0] = QuadraticWeight<Wide>(below);
    taps.q[1] = QuadraticWeight<Wide>(at);
    taps.q[2] = QuadraticWeight<Wide>(above);
    // The sixth tap goes to the side the position leans towards, upwards on a tie. Position 5.25
    // has centre 5 and takes index 8; position 4.75 also has centre 5 and takes index 2.
    taps.extra = std::clamp(below >= above ? taps.centre + 3 : taps.centre - 3, 0, size - 1);
    return taps;
}

// Column taps go to the caller's work array, five cells per target column.
template <bool Wide> void StoreColumnTaps(std::int32_t* cell, const AxisTaps& taps)
{
    // Cell 0 holds the centre, 1 to 3 the weights and 4 the extra tap. Wide weights are stored as
    // the bit pattern of a float, narrow ones as integers; nothing is lost, as QuadraticWeight has
    // already rounded them to that form.
    cell[0] = taps.centre;
    cell[4] = taps.extra;
    for (int k = 0; k < 3; ++k)
        cell[1 + k] =
            Wide ? std::bit_cast<std::int32_t>(static_cast<float>(taps.q[k])) : static_cast<std::int32_t>(taps.q[k]);
}

template <bool Wide> AxisTaps LoadColumnTaps(const std::int32_t* cell, int index, float scale)
{
    AxisTaps taps;
    // The position has no cell of its own and is computed again, so this formula must stay the
    // same as the one in MakeTaps.
    taps.position = index * scale + (scale - 1) / 2.0;
    taps.centre = cell[0];
    taps.extra = cell[4];
    for (int k = 0; k < 3; ++k)
        taps.q[k] = Wide ? static_cast<double>(std::bit_cast<float>(cell[1 + k])) : static_cast<double>(cell[1 + k]);
    return taps;
}

// Lanczos-3 weights of the six taps of an axis: centre - 2 .. centre + 2 and the extra tap.
template <bool Wide> void LanczosWeights(const AxisTaps& taps, int size, int* index, double* weight)
{
    const TwoPassTables& tables = GetTwoPassTables();
    const double below = std::fabs(taps.position - (taps.centre - 1));
    const double at = std::fabs(taps.position - taps.centre);
    const double above = std::fabs(taps.position - (taps.centre + 1));
    // Distances belong to the unclamped taps, so at a border the edge sample stands in for the
    // missing ones with their weights. For position 5.25 they are 2.25, 1.25, 0.25, 0.75, 1.75 and
    // 2.75, the last for the extra tap.
    const double distances[6] = {below + 1, below, at, above, above + 1, std::min(below, above) + 2};
    for (int t = 0; t < 6; ++t) {
        index[t] = t < 5 ? std::clamp(taps.centre - 2 + t, 0, size - 1) : taps.extra;
        // The tables have 256 steps per source pixel. Distance 2.75 reads entry 704, while 2.9
        // gives 742, which is past the last used entry and weighs 0.
        const int i = static_cast<int>(distances[t] * 256);
        weight[t] = i > 737 ? 0.0 : (Wide ? tables.lanczos[i] : tables.lanczosInt[i]);
    }
}

template <bool Wide> class DetailPass {
public:
    using D = Depth<Wide>;
    using Sample = typename D::Sample;

    DetailPass(const BitmapDesc& source, BYTE* targetBits, const BitmapDesc& target, int sw, int sh, float sharpness)
        : m_source(source.bits), m_target(targetBits), m_sw(sw), m_sh(sh), m_h(sharpness)
    {
        // Wide rows are taken as packed, 8 bytes a pixel, and the descriptor's stride is used only
        // for 8-bit samples, whose rows may be padded.
        m_sourceStride = Wide ? static_cast<std::size_t>(source.width) * 8 : static_cast<std::size_t>(source.stride);
        m_targetStride = Wide ? static_cast<std::size_t>(target.width) * 8 : static_cast<std::size_t>(target.stride);
        m_edge = D::kEdge;
        // Sharpness below 0.5 lowers the gradient needed for edge filtering. In the 8-bit kernel
        // 0.25 gives 48 - 12 = 36, and 0 reaches the floor of 24.
        if (m_h < 0.5)
            m_edge = std::max(D::kEdgeFloor, D::kEdge - (0.5 - m_h) * 48.0);
    }

    Sample* TargetPixel(int x, int y) const
    {
        return reinterpret_cast<Sample*>(m_target + static_cast<std::size_t>(y) * m_targetStride) +
               static_cast<std::size_t>(x) * D::kChannels;
    }

    // Source channel at (row, column), both clamped into the image.
    double P(int row, int column, int channel) const
    {
        // Clamping repeats the border samples, so callers may ask for neighbours outside the
        // picture.
        row = std::clamp(row, 0, m_sh - 1);
        column = std::clamp(column, 0, m_sw - 1);
        const Sample* line = reinterpret_cast<const Sample*>(m_source + static_cast<std::size_t>(row) * m_sourceStride);
        return line[static_cast<std::size_t>(column) * D::kChannels + channel];
    }

    // Skin factor M of the pixel's current value on the log-opponent scale.
    double SkinFactor(const Sample* pixel) const
    {
        const BYTE* log = GetTwoPassTables().log;
        auto level = [&](int channel) {
            // Wide samples use their high byte, so both depths read the same log table.
            const int v = Wide ? pixel[channel] >> 8 : pixel[channel];
            return static_cast<double>(log[v]);
        };
        const double r = level(D::kRed), g = level(1), b = level(D::kBlue);
        // The result divides the detail threshold: 3 means not skin and lowers 24 to 8, 1.5 gives
        // 16, and 1 keeps 24, so skin tones are altered least.
        if (r - g > 130)
            return 3.0;
        const double by = b - (r + g) / 2;
        const double s = std::sqrt((r - g) * (r - g) + by * by);
        const double hue = std::atan2(r - g, by) * 180.0 / std::numbers::pi;
        if (s < 5 || s > 130 || hue < 110 || hue > 170)
            return 3.0;
        // Log levels of red 120, green 100 and blue 80 give r - g = 20 and by = -30, so s is about
        // 36 and the hue about 146 degrees: inside the first range, factor 1.
        if ((s >= 10 && s <= 60 && hue >= 120 && hue <= 150) || (s >= 20 && s <= 120 && hue >= 140 && hue <= 160))
            return 1.0;
        return 1.5;
    }

    struct Stats {
        double max = 0, min = 0, blendLimit = 0;
    };

    Stats Neighbourhood(int m, int c, int channel) const
    {
        Stats stats;
        stats.max = stats.min = P(m, c, channel);
        for (int i = m - 1; i <= m + 1; ++i)
            for (int j = c - 1; j <= c + 1; ++j) {
                const double v = P(i, j, channel);
                stats.max = std::max(stats.max, v);
                stats.min = std::min(stats.min, v);
            }
        // Counts how many of the 25 samples equal an extreme of the inner 3 x 3. It is at least 2,
        // so blendLimit never falls below kBlendBase. In the 8-bit kernel 12 such samples give 12
        // x 12 + 64 = 208, which makes the change to Lanczos more gradual.
        int n = 0;
        for (int i = m - 2; i <= m + 2; ++i)
            for (int j = c - 2; j <= c + 2; ++j) {
                const double v = P(i, j, channel);
                n += (v == stats.max || v == stats.min) ? 1 : 0;
            }
        stats.blendLimit = (1.2 * (n - 2)) * (1.2 * (n - 2)) + D::kBlendBase;
        if (m_h < 0.5)
            stats.blendLimit += (0.5 - m_h) * D::kBlendSoft;
        return stats;
    }

    // One channel of one target pixel; P0 is the cubic value.
    double Channel(double p0, const AxisTaps& col, const AxisTaps& row, const Stats& stats, double threshold,
                   int channel) const
    {
        const int m = row.centre, c = col.centre;
        // The first pair sums absolute differences, the second signed ones. In fine texture the
        // signed sums cancel while on a clean edge both agree, so the ratio of their lengths, at
        // most 1, tells how much a gradient is a real edge.
        double gx1 = 0, gy1 = 0, gxs = 0, gys = 0;
        for (int i = -1; i <= 1; ++i) {
            double sx = 0, sy = 0, sxs = 0, sys = 0;
            for (int j = -1; j <= 1; ++j) {
                const double dx = P(m + i, c + j + 1, channel) - P(m + i, c + j - 1, channel);
                const double dy = P(m + i + 1, c + j, channel) - P(m + i - 1, c + j, channel);
                sx += col.q[j + 1] * std::fabs(dx);
                sy += col.q[j + 1] * std::fabs(dy);
                sxs += col.q[j + 1] * dx;
                sys += col.q[j + 1] * dy;
            }
            gx1 += row.q[i + 1] * sx;
            gy1 += row.q[i + 1] * sy;
            gxs += row.q[i + 1] * sxs;
            gys += row.q[i + 1] * sys;
        }
        gx1 *= D::kWeightScale;
        gy1 *= D::kWeightScale;
        const double g1 = std::sqrt(gx1 * gx1 + gy1 * gy1);
        double p = p0;
        if (g1 > threshold) {
            const double lanczos = LanczosValue(col, row, channel);
            if (g1 >= stats.blendLimit) {
                p = lanczos;
            } else {
                // The divisor is positive because blendLimit is at least kBlendBase, which exceeds
                // the largest threshold. With threshold 8, limit 64 and gradient 36 the two values
                // are mixed half and half.
                const double s = (g1 - threshold) / (stats.blendLimit - threshold);
                p = (1 - s) * p0 + s * lanczos;
            }
        }
        double gxPull = gx1, gyPull = gy1;
        if (g1 > m_edge) {
            // The vertical gradient changes sign here, and the sign test in AlongEdge relies on it
            // to turn the grid the right way.
            const double gx = gxs * D::kWeightScale, gy = -gys * D::kWeightScale;
            const double g2 = std::sqrt(gx * gx + gy * gy);
            gxPull = gx;
            gyPull = gy;
            if (g2 > m_edge) {
                const EdgeValue edge = AlongEdge(col, row, gx, gy, g2, channel);
                // The fourth power favours clean edges strongly: at full strength a ratio of 0.5
                // leaves a share of only 0.0625 for the edge value.
                const double a = edge.strength * std::pow(g2 / g1, 4);
                p = a >= 1 ? edge.value : (1 - a) * p + a * edge.value;
            }
        }
        if (p > stats.max) {
            // Overshoot above the local maximum is pulled back by the share of the gradient that
            // is consistent, so texture keeps more of it. Adding 1 avoids a division by zero: on a
            // vertical edge with gradient 50 the share is 50 / 51.
            const double rx = gxPull / (gx1 + 1), ry = gyPull / (gy1 + 1);
            const double t = std::min(1.0, std::sqrt(rx * rx + ry * ry));
            p = (1 - t) * p + t * stats.max;
        }
        return p;
    }

    double LanczosValue(const AxisTaps& col, const AxisTaps& row, int channel) const
    {
        int columns[6], rows[6];
        double columnWeights[6], rowWeights[6];
        LanczosWeights<Wide>(col, m_sw, columns, columnWeights);
        LanczosWeights<Wide>(row, m_sh, rows, rowWeights);
        double sum = 0;
        for (int r = 0; r < 6; ++r) {
            double line = 0;
            for (int k = 0; k < 6; ++k)
                line += columnWeights[k] * P(rows[r], columns[k], channel);
            sum += rowWeights[r] * line;
        }
        // Scaled once at the end, because the product of a row and a column weight carries the
        // whole fixed-point factor.
        return sum * D::kWeightScale;
    }

    struct EdgeValue {
        double value;
        double strength;
    };

    // Samples a 3 x 3 grid turned to the edge direction: smooth along the edge, sharpen across it.
    EdgeValue AlongEdge(const AxisTaps& col, const AxisTaps& row, double gx, double gy, double g2, int channel) const
    {
        double dx, dy;
        // Gradients along one axis are set directly. The caller comes here only with g2 above
        // m_edge, so both parts cannot be zero and the divisions below are valid.
        if (std::fabs(gy) < 0.000001) {
            dx = gx > 0 ? 1 : -1;
            dy = 0;
        } else if (std::fabs(gx) < 0.000001) {
            dx = 0;
            dy = 1;
        } else {
            dx = std::fabs(gx) / g2;
            dy = std::fabs(gy) / g2;
            if ((gx < 0) != (gy < 0))
                dx = -dx;
        }
        double window[5][5];
        for (int a = 0; a < 5; ++a)
            for (int b = 0; b < 5; ++b)
                window[a][b] = P(row.centre - 2 + b, col.centre - 2 + a, channel);
        const double fx = col.position - col.centre, fy = row.position - row.centre;
        double s[3][3]; // [r + 1][k + 1]
        for (int r = -1; r <= 1; ++r)
            for (int k = -1; k <= 1; ++k) {
                // Steps of r run along the edge and steps of k across it. Rotated points near the
                // corner may reach past the 5 x 5 window, hence the clamped indexes in the sum.
                const double x = 2 + fx + r * dy - k * dx;
                const double y = 2 + fy + r * dx + k * dy;
                const int x0 = static_cast<int>(std::round(x)), y0 = static_cast<int>(std::round(y));
                double sum = 0;
                for (int a = x0 - 1; a <= x0 + 1; ++a)
                    for (int b = y0 - 1; b <= y0 + 1; ++b) {
                        const double w = static_cast<float>(Quadratic(std::fabs(x - a))) *
                                         static_cast<float>(Quadratic(std::fabs(y - b)));
                        sum += window[std::clamp(a, 0, 4)][std::clamp(b, 0, 4)] * w;
                    }
                s[r + 1][k + 1] = sum;
            }
        // The second difference along the edge measures how much the edge bends or ends. A
        // straight edge gives 0 and equal weights of a third along it; a larger value shifts
        // weight to the centre, so corners are smoothed less.
        const double v = std::min(1.0, std::fabs(2 * s[1][1] - s[0][1] - s[2][1]) / D::kCurvature);
        const double w = std::min(1.0, g2 / D::kStrength + v);
        const double along = v + 1.0 / 3.0, side = (1 - along) / 2;
        // The weights of both directions add up to 1, so flat areas keep their level. An across
        // value above 1 makes the outer columns negative, which sharpens: sharpness 0.6, w 0.5 and
        // v 0 give 1.7 in the middle and -0.35 on either side.
        const double across = m_h / 3.0 + 1 + w + v;
        const double value =
            (1 - across) / 2 * ((s[0][0] + s[2][0] + s[0][2] + s[2][2]) * side + (s[1][0] + s[1][2]) * along) +
            ((s[0][1] + s[2][1]) * side + s[1][1] * along) * across;
        return EdgeValue{value, w};
    }

    void Write(Sample* out, double p) const
    {
        if (Wide) {
            // Rounded and limited while still a double, since converting an out-of-range value to
            // the sample type would not saturate.
            const double v = std::trunc(p + 0.5);
            out[0] = static_cast<Sample>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
        } else {
            const double v = std::trunc(p + 0.5);
            out[0] = static_cast<Sample>(v < 1 ? 0 : (v > 255 ? 255 : v));
        }
    }

    const BYTE* m_source;
    BYTE* m_target;
    int m_sw, m_sh;
    double m_h;
    double m_edge;
    std::size_t m_sourceStride = 0, m_targetStride = 0;
};

template <bool Wide>
int Enhance(const BitmapDesc& source, const BitmapDesc& target, BYTE* targetBits, int sw, int sh, int targetX,
            int targetY, int tw, int th, int firstRow, int rowCount, int protectSkin, float sharpness,
            std::int32_t* work, ImagingProgress progress, void* user)
{
    // 1 means nothing was touched, either because a side is under 8 pixels or because a buffer is
    // null.
    if (sw < 8 || sh < 8 || tw < 8 || th < 8)
        return 1;
    if (!work || !source.bits || !targetBits)
        return 1;
    using Pass = DetailPass<Wide>;
    using D = typename Pass::D;
    const Pass pass(source, targetBits, target, sw, sh, sharpness);
    const float tx = static_cast<float>(sw) / tw, ty = static_cast<float>(sh) / th;
    // The work array must hold at least five cells per target column, 5 x tw in all.
    for (int i = 0; i < tw; ++i)
        StoreColumnTaps<Wide>(work + 5 * i, MakeTaps<Wide>(i, tx, sw));

    // firstRow is the highest row and the count runs downwards: 99 with a count of 40 covers rows
    // 99 to 60.
    const int lastRow = std::max(firstRow - rowCount + 1, 0);
    for (int j = std::min(firstRow, th - 1); j >= lastRow; --j) {
        const AxisTaps row = MakeTaps<Wide>(j, ty, sh);
        typename Pass::Stats cache[3];
        // The statistics depend only on the source centre, which several neighbouring target
        // pixels share when enlarging. They start afresh on each row because the row centre may
        // differ.
        int cachedColumn = -1;
        for (int i = 0; i < tw; ++i) {
            const AxisTaps col = LoadColumnTaps<Wide>(work + 5 * i, i, tx);
            if (col.centre != cachedColumn) {
                for (int channel = 0; channel < 3; ++channel)
                    cache[channel] = pass.Neighbourhood(row.centre, col.centre, channel);
                cachedColumn = col.centre;
            }
            typename D::Sample* pixel = pass.TargetPixel(targetX + i, targetY + j);
            // Judged before the channel loop, so that the test sees the pixel's three original
            // values and not a partly refined mix.
            const double skin = protectSkin ? pass.SkinFactor(pixel) : 3.0;
            const double threshold = D::kThreshold / skin;
            for (int channel = 0; channel < 3; ++channel) {
                const typename Pass::Stats& stats = cache[channel];
                if (stats.max - stats.min <= threshold)
                    continue;
                // The target's current sample is the input and is then overwritten, so a second
                // run over the same rows would start from refined values.
                pass.Write(pixel + channel, pass.Channel(pixel[channel], col, row, stats, threshold, channel));
            }
            if (Wide)
                pixel[3] = 0;
        }
        // Progress starts at about a fifth: with 100 rows it goes from 104 to 500 of 500. A stop
        // returns 0, just as a completed run does.
        if (progress && progress(user, 5 * th - 4 * j, 5 * th) == 0)
            return 0;
    }
    return 0;
}

} // namespace

int EnhanceEnlargement24(const BitmapDesc& source, const BitmapDesc& target, BYTE* targetBits, int sourceWidth,
                         int sourceHeight, int targetX, int targetY, int targetWidth, int targetHeight, int firstRow,
                         int rowCount, int protectSkin, float sharpness, std::int32_t* work, ImagingProgress progress,
                         void* user)
{
    return Enhance<false>(source, target, targetBits, sourceWidth, sourceHeight, targetX, targetY, targetWidth,
                          targetHeight, firstRow, rowCount, protectSkin, sharpness, work, progress, user);
}

// Pixels are four 16-bit words here, and the fourth is set to 0 in the columns processed, even
// where the colours stay as they were.
int EnhanceEnlargement64(const BitmapDesc& source, const BitmapDesc& target, BYTE* targetBits, int sourceWidth,
                         int sourceHeight, int targetX, int targetY, int targetWidth, int targetHeight, int firstRow,
                         int rowCount, int protectSkin, float sharpness, std::int32_t* work, ImagingProgress progress,
                         void* user)
{
    return Enhance<true>(source, target, targetBits, sourceWidth, sourceHeight, targetX, targetY, targetWidth,
                         targetHeight, firstRow, rowCount, protectSkin, sharpness, work, progress, user);
}
