/*
 * Keeps two 256-entry gain tables, one for brightening and one for darkening, with 1.0 as neutral,
 * and shapes them from Gaussians, bands or zones. SetData copies two 256 by 256 histograms, a
 * level along the rows, and turns them into running sums. The clip measures read those sums to
 * score a curve, and FindCompression searches for the strength at which the score meets a wanted
 * fraction, so histograms have to be set before a curve can be fitted. Setters and edits finish
 * with OnCurvesChanged; the bump and tone edits start from the last SnapshotCurves state.
 */
#include "imaging/filters/adjust/CLCELightCurve.h"

#include "core/DebugPrint.h"
#include "imaging/filters/adjust/LCETuning.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <tuple>
#include <vector>

namespace {

using orquil::lce::ReadTuningInt;

constexpr int kLevels = 256;

// Spreads the centres from 0 to 255 with a band on either end: 7 bands lie 42.5 apart. A single
// band sits at 127.5, which also avoids dividing by zero.
double BandCentre(int i, int bands) { return bands == 1 ? 127.5 : i * 255.0 / (bands - 1); }

void Fill(CLCELightCurve::Curve& curve, double value) { curve.fill(value); }

} // namespace

// Writes 256 entries that peak at base + height on the centre. Sigma must not be 0, since an entry
// exactly on the centre would then be 0 / 0. The centre may lie outside 0..255, leaving just one
// flank in the table.
void BuildGaussianBump(double centre, double base, double height, double sigma, double* output)
{
    for (int i = 0; i < kLevels; ++i)
        output[i] = base + height * std::exp(-(i - centre) * (i - centre) / (2.0 * sigma * sigma));
}

// The same bell, but a set flag replaces one flank with the peak value, which makes a plateau that
// rolls off on the other side. With both flags set the table is flat at base + height.
void BuildOneSidedGaussian(double centre, double base, double height, double sigma, int flatBelow, int flatAbove,
                           double* output)
{
    for (int i = 0; i < kLevels; ++i)
        output[i] = (flatBelow && i < centre) || (flatAbove && i > centre)
                        ? base + height
                        : base + height * std::exp(-(i - centre) * (i - centre) / (2.0 * sigma * sigma));
}

// Works on positions scaled to 0..1, so centre and sigma are fractions of the table and not
// levels: with 11 entries, centre 0.5 peaks at entry 5.
void BuildGaussianCurve(double centre, double base, double height, double sigma, int flatBelow, int flatAbove,
                        double* output, int count)
{
    for (int i = 0; i < count; ++i) {
        // A one-entry table has no span to divide by and is sampled at position 0.
        const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
        output[i] = (flatBelow && t < centre) || (flatAbove && t > centre)
                        ? base + height
                        : base + height * std::exp(-(t - centre) * (t - centre) / (2.0 * sigma * sigma));
    }
}

CLCELightCurve::CLCELightCurve()
{
    Reset();
    // Developer tuning, each held in the range the shapes work in (at least two envelope curves:
    // their centres divide by the count less one).
    const auto read = [](const char16_t* key, int fallback, int lo, int hi) {
        return ReadTuningInt(u"LCE", key, fallback, lo, hi);
    };
    m_maxBrightening = read(u"MaxBrighteningFac", 6, 1, 1000);
    m_maxDarkening = read(u"MaxDarkeningFac", 3, 1, 1000);
    m_modifySigma = read(u"ModifyCurveSigma", 40, 1, 10000);
    // These two keys are stored in hundredths, so 150 means 1.5. The lower bound of 100 keeps the
    // value at 1 or more, and the bump methods can subtract 1 from it without going negative.
    m_maxBrightnessAdd = read(u"100MaxAutoBrightnessAddAmp", 150, 100, 100000) / 100.0;
    m_maxDarknessAdd = read(u"100MaxAutoDarknessAddAmp", 120, 100, 100000) / 100.0;
    m_brightenOffsetDelta = read(u"FTGBrightenOffsetDelta", 60, 0, 10000);
    m_darkenOffsetDelta = read(u"FTGDarkenOffsetDelta", 70, 0, 10000);
    m_mogBrightenSigma = read(u"MOGBrightenSigma", 60, 1, 10000);
    m_mogDarkenSigma = read(u"MOGDarkenSigma", 70, 1, 10000);
    m_mogCurves = read(u"MOGNumCurves", 15, 2, 256);
    m_autoBrightenPercentile = read(u"AutoBrightenPercentile", 50, 0, 100);
    m_autoDarkenPercentile = read(u"AutoDarkenPercentile", 50, 0, 100);
    m_brightenLevelPercent = read(u"BrightenLevelPercent", 70, 0, 100);
    m_darkenLevelPercent = read(u"DarkenLevelPercent", 70, 0, 100);
}

CLCELightCurve::~CLCELightCurve() = default;

void CLCELightCurve::SetMaxFactors(double brightening, double darkening)
{
    // NaN fails every comparison: it is held at 1 like a value below it.
    m_maxBrightening = brightening >= 1 ? brightening : 1;
    m_maxDarkening = darkening >= 1 ? darkening : 1;
}

// Makes both curves and both snapshots neutral. With the two copies released, the next SetData
// finds nothing to compare with and treats its input as new.
void CLCELightCurve::Reset()
{
    Fill(m_b, 1.0);
    Fill(m_d, 1.0);
    Fill(m_bSnapshot, 1.0);
    Fill(m_dSnapshot, 1.0);
    Fill(m_brighteningLimit, 0.0);
    Fill(m_darkeningLimit, 0.0);
    m_white.reset();
    m_black.reset();
}

// Takes two tables of 65536 counts, 256 columns for each row. Unchanged input returns early and so
// keeps the fitted bands and the statistics; otherwise the derived sums are rebuilt before the
// limits and curves that rely on them.
void CLCELightCurve::SetData(const std::uint32_t* white, const std::uint32_t* black)
{
    const std::size_t bytes = 65536 * sizeof(std::uint32_t);
    // A null argument also counts as changed: it drops the fitted bands of that side, while the
    // copy held from an earlier call stays in place.
    const bool whiteChanged = !(m_white && white && std::memcmp(m_white.get(), white, bytes) == 0);
    const bool blackChanged = !(m_black && black && std::memcmp(m_black.get(), black, bytes) == 0);
    if (whiteChanged)
        m_brighteningBandCount = 0;
    if (blackChanged)
        m_darkeningBandCount = 0;
    if (!whiteChanged && !blackChanged)
        return;
    m_statisticsValid = 0;
    if (white) {
        m_whiteRowSums.fill(0);
        std::unique_ptr<std::uint32_t[]> copy(new (std::nothrow) std::uint32_t[65536]);
        std::unique_ptr<std::uint32_t[]> tail(new (std::nothrow) std::uint32_t[65536]);
        if (copy && tail) {
            m_total = 0;
            for (int r = 0; r < kLevels; ++r) {
                std::uint32_t sum = 0;
                // Runs from the right so that tail[c] holds the count of columns c to 255, the
                // pixels at or above a threshold. The full row sum is what remains at the end.
                for (int c = kLevels - 1; c >= 0; --c) {
                    copy[r * 256 + c] = white[r * 256 + c];
                    sum += white[r * 256 + c];
                    tail[r * 256 + c] = sum;
                }
                m_whiteRowSums[r] = sum;
                m_total += sum;
            }
            m_white = std::move(copy);
            m_whiteTail = std::move(tail);
        }
    }
    if (black) {
        std::unique_ptr<std::uint32_t[]> copy(new (std::nothrow) std::uint32_t[65536]);
        std::unique_ptr<std::uint32_t[]> head(new (std::nothrow) std::uint32_t[65536]);
        // Both buffers must exist before the sums are touched, so the copy, its running sums and
        // the row sums describe the same data.
        if (copy && head) {
            m_blackRowSums.fill(0);
            // Both histograms share m_total. When both are given, the value counted here from the
            // second one is the value that stays.
            m_total = 0;
            for (int r = 0; r < kLevels; ++r) {
                std::uint32_t sum = 0;
                // The mirror of the first table: head[c] holds the count of columns 0 to c, the
                // pixels at or below a threshold.
                for (int c = 0; c < kLevels; ++c) {
                    copy[r * 256 + c] = black[r * 256 + c];
                    sum += black[r * 256 + c];
                    head[r * 256 + c] = sum;
                }
                m_blackRowSums[r] = sum;
                m_total += sum;
            }
            m_black = std::move(copy);
            m_blackHead = std::move(head);
        }
    }
    UpdateLimits();
    OnCurvesChanged();
}

// The gain that lifts v to t. The plain form is a ratio: v = 100 and t = 255.5 give 2.555. The
// perceptual form takes the ratio after an exponential of the cubed level, and its cube root
// brings that back to a gain. A v of 0 or less gives 0, which avoids the division.
double CLCELightCurve::PerceptualGainLimit(double v, double t) const
{
    if (v <= 0)
        return 0;
    if (!m_perceptual)
        return t / v;
    const double tt = t / 255.0, vv = v / 255.0;
    return std::cbrt((std::pow(49.0, tt * tt * tt) - 1.0) / (std::pow(50.0, vv * vv * vv) - 1.0));
}

// Finds for each row the gain at which its extreme pixels reach the end of the range, ignoring
// about one pixel in a thousand as outliers. Rows with no pixels get 0, as does a row whose
// brightening column is 0.
void CLCELightCurve::UpdateLimits()
{
    if (m_white) {
        for (int r = 0; r < kLevels; ++r) {
            const std::uint32_t n = m_whiteRowSums[r];
            m_brighteningLimit[r] = 0;
            if (n == 0)
                continue;
            // For a row of 1000 pixels this is 999, so the scan may drop one pixel from the top
            // and stops at the column holding the next one.
            const auto keep = static_cast<std::uint64_t>(n * 0.999 + 0.5);
            std::uint64_t remaining = n;
            int v = 0;
            for (int c = kLevels - 1; c >= 0; --c) {
                // Tested before the subtraction, so v is the last column that cannot be dropped
                // and the remainder stays at keep or more.
                if (remaining - m_white[r * 256 + c] < keep) {
                    v = c;
                    break;
                }
                remaining -= m_white[r * 256 + c];
            }
            m_brighteningLimit[r] = v > 0 ? PerceptualGainLimit(v, 255.5) : 0.0;
        }
    }
    if (m_black) {
        for (int r = 0; r < kLevels; ++r) {
            const std::uint32_t n = m_blackRowSums[r];
            m_darkeningLimit[r] = 0;
            if (n == 0)
                continue;
            const auto keep = static_cast<std::uint64_t>(n * 0.999 + 0.5);
            std::uint64_t remaining = n;
            int v = kLevels - 1;
            for (int c = 0; c < kLevels; ++c) {
                if (remaining - m_black[r * 256 + c] < keep) {
                    v = c;
                    break;
                }
                remaining -= m_black[r * 256 + c];
            }
            // The half step keeps the divisor at 0.5 or more: v = 255 gives 512 and not a division
            // by zero, and v = 127 gives about 1.99.
            m_darkeningLimit[r] = 256.0 / (256.0 - (v + 0.5));
        }
    }
}

void CLCELightCurve::SetDisplayHistograms(const std::uint32_t* luma, const std::uint32_t* output)
{
    if (luma)
        std::copy(luma, luma + 256, m_displayLuma.begin());
    if (output)
        std::copy(output, output + 256, m_displayOutput.begin());
    OnCurvesChanged();
}

void CLCELightCurve::CopyFirstCurveTable(double* out) const
{
    if (out)
        std::copy(m_b.begin(), m_b.end(), out);
}

void CLCELightCurve::CopySecondCurveTable(double* out) const
{
    if (out)
        std::copy(m_d.begin(), m_d.end(), out);
}

// Expects 256 gains and stores them unclamped. The clip measures treat an entry below 1 as 1.
void CLCELightCurve::SetBrighteningCurve(const double* curve)
{
    if (!curve)
        return;
    std::copy(curve, curve + 256, m_b.begin());
    OnCurvesChanged();
}

void CLCELightCurve::SetDarkeningCurve(const double* curve)
{
    if (!curve)
        return;
    std::copy(curve, curve + 256, m_d.begin());
    OnCurvesChanged();
}

void CLCELightCurve::ResetBrighteningCurve()
{
    Fill(m_b, 1.0);
    OnCurvesChanged();
}

void CLCELightCurve::ResetDarkeningCurve()
{
    Fill(m_d, 1.0);
    OnCurvesChanged();
}

// Fixes the state that later edits start from, so repeated edits during one adjustment replace
// each other and do not pile up.
void CLCELightCurve::SnapshotCurves()
{
    m_bSnapshot = m_b;
    m_dSnapshot = m_d;
    m_snapshot = 1;
}

// Before the first snapshot this leaves the curve alone, and successive edits then do accumulate.
void CLCELightCurve::Restore(Curve& curve, const Curve& snapshot) const
{
    if (m_snapshot)
        curve = snapshot;
}

// Scores how much a curve, its distance from 1 scaled by x, pushes over the top. Adding the tail
// for each column from the threshold up counts a pixel once per column it lies past it, so deep
// clipping weighs more than slight clipping. With a threshold of 129, a pixel in column 255 counts
// 127 times.
long long CLCELightCurve::BrighteningClipMeasure(const double* curve, double x) const
{
    if (!m_whiteTail)
        return 0;
    const double* c = curve ? curve : m_b.data();
    // The exponent is (257.5 / 255) cubed, which gives the perceptual branch the same 257.5 target
    // as the plain one.
    static const double q = std::pow(49.0, 1.029701057662588);
    long long total = 0;
    for (int m = 0; m < kLevels; ++m) {
        // Gains below 1 are lifted to 1. The constant comes first in std::max, so a NaN gain also
        // ends up as 1.
        const double g = std::max(1.0, (c[m] - 1.0) * x + 1.0);
        double t;
        // Solves for the lowest input column that the gain g carries to the target. In the plain
        // branch a gain of 2 gives ceil(128.75) = 129, and a gain of 1 gives 258.
        if (m_perceptual)
            t = std::trunc(255.0 * std::cbrt(std::log(1.0 + (q - 1.0) / (g * g * g)) / std::log(50.0)) + 0.5);
        else
            t = std::ceil(257.5 / g);
        // A threshold past the last column means that this row clips nothing, as happens at gain 1
        // in both branches.
        if (!(t < 256.0))
            continue;
        for (int v = std::max(0, static_cast<int>(t)); v < kLevels; ++v)
            total += m_whiteTail[m * 256 + v];
    }
    return total;
}

// The same depth-weighted score at the dark end, where the gain stretches the distance from 255.
// It adds the head sums up to the threshold, so a pixel in column c counts threshold + 1 - c
// times.
long long CLCELightCurve::DarkeningClipMeasure(const double* curve, double x) const
{
    if (!m_blackHead)
        return 0;
    const double* c = curve ? curve : m_d.data();
    long long total = 0;
    for (int m = 0; m < kLevels; ++m) {
        const double g = std::max(1.0, (c[m] - 1.0) * x + 1.0);
        // A gain of 2 gives trunc(127.25) = 127. A gain of 1 gives -0.5, which truncates to zero,
        // so pixels in column 0 still count once.
        const double t = std::trunc(255.0 - 255.5 / g);
        if (t < 0)
            continue;
        for (int v = 0; v <= std::min(255, static_cast<int>(t)); ++v)
            total += m_blackHead[m * 256 + v];
    }
    return total;
}

// Returns the factor on (curve - 1) at which the clip score meets fraction * m_total, with which =
// 0 for brightening and 1 for darkening. It steps out from 1 until the target is bracketed, then
// bisects. A null curve stands for the current table, and a missing running sum gives 0.
double CLCELightCurve::FindCompression(const double* curve, double fraction, int which) const
{
    if (which == 0 ? !m_whiteTail : !m_blackHead)
        return 0;
    const double* c = curve ? curve : (which == 0 ? m_b.data() : m_d.data());
    // At least 1, because with a target of 0 a curve that clips nothing would match at once and
    // never be scaled up.
    const long long target = std::max<long long>(1, static_cast<long long>(m_total * fraction + 0.5));
    double peak = 0;
    for (int i = 0; i < kLevels; ++i)
        peak = std::max(peak, c[i]);
    // A change of this size in the factor moves the strongest gain by less than 1/255, about one
    // output level.
    const double tolerance = 1.0 / (peak * 255.0);
    // The value -1 marks a bound not yet found, since real factors are not negative.
    double s = 1, low = -1, high = -1;
    // The limit also ends the search for a curve that cannot reach the target: a flat curve of
    // ones grows to 1.5 to the 20th, about 3325, which is harmless because its distance from 1 is
    // 0.
    for (int round = 0; round < 20; ++round) {
        const long long n = which == 0 ? BrighteningClipMeasure(c, s) : DarkeningClipMeasure(c, s);
        if (low >= 0 && high >= 0 && high - low < tolerance)
            break;
        if (n < target) {
            low = s;
            s = high >= 0 ? (high + s) / 2 : s * 1.5;
        } else if (n > target) {
            high = s;
            s = low >= 0 ? (low + s) / 2 : s * 0.5;
        } else {
            break;
        }
        if (s < 0)
            s = 0;
    }
    return s;
}

// Scales the distance from 1, not the gain itself: 2.0 with factor 3 becomes 4.0. Results are held
// at 1 or more. A cap below 1 switches the cap off. Source and destination may be the same table,
// as each entry is read before it is written.
void CLCELightCurve::ScaleCurve(const double* source, double factor, double cap, double* destination)
{
    for (int i = 0; i < kLevels; ++i) {
        double v = (source[i] - 1.0) * factor + 1.0;
        if (v < 1.0)
            v = 1.0;
        if (cap >= 1.0 && v > cap)
            v = cap;
        destination[i] = v;
    }
}

// Rescales the current curve to the clip target times factor. The flags say whether it may get
// stronger (s above 1) or weaker (s below 1); a forbidden direction leaves it unchanged. The cap
// is twice the normal maximum.
void CLCELightCurve::CompressBrighteningCurve(int allowUp, int allowDown, double fraction, double factor)
{
    // Without the histogram there is nothing to fit against: the curve stays as it is.
    if (!HaveWhite())
        return;
    const double s = FindCompression(m_b.data(), fraction, 0) * factor;
    if ((s > 1 && !allowUp) || (s < 1 && !allowDown))
        return;
    ScaleCurve(m_b.data(), s, 2 * m_maxBrightening, m_b.data());
    OnCurvesChanged();
}

void CLCELightCurve::CompressDarkeningCurve(int allowUp, int allowDown, double fraction, double factor)
{
    if (!HaveBlack())
        return;
    const double s = FindCompression(m_d.data(), fraction, 1) * factor;
    if ((s > 1 && !allowUp) || (s < 1 && !allowDown))
        return;
    ScaleCurve(m_d.data(), s, 2 * m_maxDarkening, m_d.data());
    OnCurvesChanged();
}

// Returns -1 when no figure can be given, to keep that apart from a real 0. The score is weighted
// by depth, so the result can exceed 1.
double CLCELightCurve::GetClippedBrighteningFraction() const
{
    if (!HaveWhite() || m_total == 0)
        return -1;
    return static_cast<double>(BrighteningClipMeasure(m_b.data(), 1.0)) / m_total;
}

double CLCELightCurve::GetClippedDarkeningFraction() const
{
    if (!HaveBlack() || m_total == 0)
        return -1;
    return static_cast<double>(DarkeningClipMeasure(m_d.data(), 1.0)) / m_total;
}

// The inverse of the fitted factor, so above 1 means the curve is stronger than the fraction
// permits: a factor of 0.5 gives 2. A factor of 0 is passed on as 0 and not divided by.
double CLCELightCurve::GetBrighteningHeadroom(double fraction) const
{
    const double s = FindCompression(m_b.data(), fraction, 0);
    return s == 0 ? 0 : 1.0 / s;
}

double CLCELightCurve::GetDarkeningHeadroom(double fraction) const
{
    const double s = FindCompression(m_d.data(), fraction, 1);
    return s == 0 ? 0 : 1.0 / s;
}

// Finds the level below which the chosen percentage of pixels lies, then reads a 7-band automatic
// curve there. The result is the gain above 1 as a share of the maximum; the parameter is not
// used.
double CLCELightCurve::GetAutomaticBrighteningCompression(double)
{
    if (!m_whiteTail)
        return 0;
    // Doubled because each step takes away a row of both histograms. At 50 percent the budget runs
    // out at the median of the two pooled together.
    long long budget = static_cast<long long>(m_total * m_autoBrightenPercentile * 0.01 + 0.5) * 2;
    int level = 0;
    for (int i = 0; i < kLevels; ++i) {
        budget -= static_cast<long long>(m_whiteRowSums[i]) + m_blackRowSums[i];
        if (budget < 0) {
            level = i;
            break;
        }
    }
    DebugPrintf(u"CLCELightCurve::GetAutomaticBrighteningCompression : %d\n", level);
    Curve c{};
    if (!BuildAutoBrighteningEQ(1.0, 0.01, 1.0, 7, nullptr, c.data()))
        return 0;
    return (c[level] - 1.0) / m_maxBrightening;
}

double CLCELightCurve::GetAutomaticDarkeningCompression(double)
{
    if (!m_blackHead)
        return 0;
    long long budget = static_cast<long long>(m_total * m_autoDarkenPercentile * 0.01 + 0.5) * 2;
    int level = 255;
    // Walks down from the top, so the percentage is counted from the bright end here.
    for (int i = kLevels - 1; i >= 0; --i) {
        budget -= static_cast<long long>(m_whiteRowSums[i]) + m_blackRowSums[i];
        if (budget < 0) {
            level = i;
            break;
        }
    }
    DebugPrintf(u"CLCELightCurve::GetAutomaticDarkeningCompression : %d\n", level);
    Curve c{};
    if (!BuildAutoDarkeningEQ(1.0, 0.01, 1.0, 7, nullptr, c.data()))
        return 0;
    return (c[level] - 1.0) / m_maxDarkening;
}

// Computes the mean and deviation of the columns in each row, then figures over the rows as a
// whole. It needs both histograms and returns 0 without touching earlier results if one is absent.
int CLCELightCurve::ComputeStatistics()
{
    if (!m_white || !m_black)
        return 0;
    for (int i = 0; i < kLevels; ++i) {
        for (auto [copy, sums, mean, deviation] :
             {std::tuple{m_white.get(), &m_whiteRowSums, &m_whiteMean, &m_whiteDeviation},
              std::tuple{m_black.get(), &m_blackRowSums, &m_blackMean, &m_blackDeviation}}) {
            const double n = (*sums)[i];
            // An empty row has no mean; -1 marks it, a value that neither a real mean nor a real
            // deviation can take.
            if (n == 0) {
                (*mean)[i] = -1;
                (*deviation)[i] = -1;
                continue;
            }
            double mu = 0;
            for (int j = 0; j < kLevels; ++j)
                mu += static_cast<double>(j) * copy[i * 256 + j];
            mu /= n;
            double var = 0;
            for (int j = 0; j < kLevels; ++j)
                var += (j - mu) * (j - mu) * copy[i * 256 + j];
            (*mean)[i] = mu;
            (*deviation)[i] = std::sqrt(var / n);
        }
    }
    const double a = m_total ? 1.0 / m_total : 0.0;
    GlobalStatistics g;
    double statistic = 0;
    for (int i = 0; i < kLevels; ++i) {
        g.meanMaximumLevel += i * static_cast<double>(m_whiteRowSums[i]);
        g.meanMinimumLevel += i * static_cast<double>(m_blackRowSums[i]);
        for (int j = 0; j < kLevels; ++j)
            statistic += static_cast<double>(j) * m_white[i * 256 + j];
    }
    g.meanMaximumLevel *= a;
    g.meanMinimumLevel *= a;
    g.meanStatistic = a * statistic;
    double vM = 0, vm = 0, sM = 0, sm = 0, spread = 0;
    for (int i = 0; i < kLevels; ++i) {
        const double dM = i - g.meanMaximumLevel, dm = i - g.meanMinimumLevel;
        vM += dM * dM * m_whiteRowSums[i];
        vm += dm * dm * m_blackRowSums[i];
        // Dividing by 255 before cubing keeps the sums small. The later factor of 255 leaves the
        // third moment over 255 squared, which is not divided by the deviation.
        sM += std::pow(dM / 255.0, 3) * m_whiteRowSums[i];
        sm += std::pow(dm / 255.0, 3) * m_blackRowSums[i];
        // Mixes the two sides on purpose of measure: the counts are those of the first histogram,
        // but the distance is taken from the mean level of the second.
        spread += dm * dm * m_whiteRowSums[i];
    }
    g.maximumLevelDeviation = std::sqrt(a * vM);
    g.minimumLevelDeviation = std::sqrt(a * vm);
    g.maximumLevelSkew = 255.0 * a * sM;
    g.minimumLevelSkew = 255.0 * a * sm;
    g.spread = std::sqrt(a * spread);
    m_global = g;
    m_statisticsValid = 1;
    return 1;
}

// Starts from 1 and adds one Gaussian per band. A weight of 0.5 with a maximum of 6 and x = 1 adds
// 3 at the band's centre, and neighbours overlap on top. The sum is not capped. Zero bands leave
// the neutral curve.
void CLCELightCurve::BuildBrighteningEQ(int bands, const double* weights, double x, double* out) const
{
    std::fill(out, out + 256, 1.0);
    if (bands <= 0)
        return;
    // The width follows the spacing: 7 bands give about 21.4, roughly half of the 42.5 between
    // centres.
    const double sigma = 150.0 / bands;
    for (int i = 0; i < bands; ++i) {
        const double c = BandCentre(i, bands);
        for (int k = 0; k < kLevels; ++k)
            out[k] += std::exp(-(k - c) * (k - c) / (2 * sigma * sigma)) * weights[i] * m_maxBrightening * x;
    }
}

void CLCELightCurve::BuildDarkeningEQ(int bands, const double* weights, double x, double* out) const
{
    std::fill(out, out + 256, 1.0);
    if (bands <= 0)
        return;
    const double sigma = 150.0 / bands;
    for (int i = 0; i < bands; ++i) {
        const double c = BandCentre(i, bands);
        for (int k = 0; k < kLevels; ++k)
            out[k] += std::exp(-(k - c) * (k - c) / (2 * sigma * sigma)) * weights[i] * m_maxDarkening * x;
    }
}

int CLCELightCurve::SetBrighteningEQ(int bands, const double* weights)
{
    // Zero bands with null weights is valid and makes the curve neutral.
    if (bands > 256 || bands < 0 || (bands > 0 && !weights))
        return 0;
    BuildBrighteningEQ(bands, weights, 1.0, m_b.data());
    OnCurvesChanged();
    return 1;
}

int CLCELightCurve::SetDarkeningEQ(int bands, const double* weights)
{
    if (bands > 256 || bands < 0 || (bands > 0 && !weights))
        return 0;
    BuildDarkeningEQ(bands, weights, 1.0, m_d.data());
    OnCurvesChanged();
    return 1;
}

// Finds band weights whose combined curve just meets the clip fraction. Each band is fitted alone
// first, then the whole set is rescaled for up to 10 rounds, because overlapping bands clip more
// together than apart. The weights are kept for the next call.
int CLCELightCurve::GetBrighteningBandMaxima(double fraction, int bands, double* weights)
{
    if (!HaveWhite() || bands <= 0 || bands > 256 || !weights)
        return 0;
    // The band count is the whole key of the stored weights, and SetData sets it to 0 when the
    // histogram changes.
    if (bands == m_brighteningBandCount) {
        std::copy(m_brighteningBands.begin(), m_brighteningBands.begin() + bands, weights);
        return 1;
    }
    Curve bump{};
    for (int i = 0; i < bands; ++i) {
        BuildGaussianBump(BandCentre(i, bands), 1, 1, 150.0 / bands, bump.data());
        // The bump rises by exactly 1, so the fitted factor is its height, and dividing by the
        // maximum turns it into a weight for BuildBrighteningEQ.
        weights[i] = Fit(bump.data(), fraction, 0) / m_maxBrightening;
        m_brighteningBands[i] = weights[i];
    }
    Curve c{};
    for (int round = 0; round < 10; ++round) {
        BuildBrighteningEQ(bands, weights, 1.0, c.data());
        const double g = Fit(c.data(), fraction, 0);
        if (g > 0.999 && g < 1.001)
            break;
        // The running minimum starts at 1, so a rescaled weight cannot exceed 1 and cannot be
        // larger than that of the darker band before it.
        double r = 1;
        for (int i = 0; i < bands; ++i) {
            r = std::min(r, g * weights[i]);
            weights[i] = r;
            m_brighteningBands[i] = r;
        }
    }
    m_brighteningBandCount = bands;
    return 1;
}

int CLCELightCurve::GetDarkeningBandMaxima(double fraction, int bands, double* weights)
{
    if (!HaveWhite() || !HaveBlack() || bands <= 0 || bands > 256 || !weights)
        return 0;
    if (bands == m_darkeningBandCount) {
        std::copy(m_darkeningBands.begin(), m_darkeningBands.begin() + bands, weights);
        return 1;
    }
    Curve bump{};
    for (int i = 0; i < bands; ++i) {
        BuildGaussianBump(BandCentre(i, bands), 1, 1, 150.0 / bands, bump.data());
        // Each band gets an equal share of the fraction here, unlike the brightening side, where
        // each is fitted to the whole of it.
        weights[i] = Fit(bump.data(), fraction / bands, 1) / m_maxDarkening;
        m_darkeningBands[i] = weights[i];
    }
    Curve c{};
    for (int round = 0; round < 10; ++round) {
        BuildDarkeningEQ(bands, weights, 1.0, c.data());
        const double g = Fit(c.data(), fraction, 1);
        if (g > 0.999 && g < 1.001)
            break;
        double r = 1;
        // Goes from the top band down, so darkening weights can only fall towards the shadows.
        for (int i = bands - 1; i >= 0; --i) {
            r = std::min(r, g * weights[i]);
            weights[i] = r;
            m_darkeningBands[i] = r;
        }
    }
    m_darkeningBandCount = bands;
    return 1;
}

// Limits the fitted weights by the first one times amplitude. Weights 0.8, 0.5, 0.2 with amplitude
// 0.5 become 0.4, 0.4, 0.2: the strongest bands are levelled and weaker ones keep their value. An
// amplitude above 1 raises nothing.
int CLCELightCurve::BuildAutoBrighteningEQ(double amplitude, double fraction, double x, int bands, double* weightsOut,
                                           double* out)
{
    Curve w{};
    if (bands > 256 || !out || !GetBrighteningBandMaxima(fraction, bands, w.data()))
        return 0;
    double r = w[0] * amplitude;
    for (int i = 0; i < bands; ++i) {
        r = std::min(r, w[i]);
        w[i] = r;
        if (weightsOut)
            weightsOut[i] = r;
    }
    BuildBrighteningEQ(bands, w.data(), x, out);
    return 1;
}

int CLCELightCurve::BuildAutoDarkeningEQ(double amplitude, double fraction, double x, int bands, double* weightsOut,
                                         double* out)
{
    Curve w{};
    if (bands > 256 || !out || !GetDarkeningBandMaxima(fraction, bands, w.data()))
        return 0;
    // Reached only when the band maxima were found, which rules out a band count of 0 and an index
    // of -1. The limit starts from the top band, so 0.2, 0.5, 0.8 at amplitude 0.5 become 0.2,
    // 0.4, 0.4.
    double r = w[bands - 1] * amplitude;
    for (int i = bands - 1; i >= 0; --i) {
        r = std::min(r, w[i]);
        w[i] = r;
        if (weightsOut)
            weightsOut[i] = r;
    }
    BuildDarkeningEQ(bands, w.data(), x, out);
    return 1;
}

int CLCELightCurve::SetAutoBrighteningEQ(double amplitude, double fraction, double x, int bands, double* weightsOut)
{
    Curve c{};
    // Built in a local table first, so a failure leaves the current curve as it was.
    if (!BuildAutoBrighteningEQ(amplitude, fraction, x, bands, weightsOut, c.data()))
        return 0;
    m_b = c;
    OnCurvesChanged();
    return 1;
}

int CLCELightCurve::SetAutoDarkeningEQ(double amplitude, double fraction, double x, int bands, double* weightsOut)
{
    Curve c{};
    if (!BuildAutoDarkeningEQ(amplitude, fraction, x, bands, weightsOut, c.data()))
        return 0;
    m_d = c;
    OnCurvesChanged();
    return 1;
}

double CLCELightCurve::GetAutoBrighteningAtLevel(int bands, int level)
{
    Curve c{};
    if (!BuildAutoBrighteningEQ(1.0, 0.01, 1.0, bands, nullptr, c.data()))
        return 0;
    return (c[std::clamp(level, 0, 255)] - 1.0) / m_maxBrightening;
}

double CLCELightCurve::GetAutoDarkeningAtLevel(int bands, int level)
{
    Curve c{};
    if (!BuildAutoDarkeningEQ(1.0, 0.01, 1.0, bands, nullptr, c.data()))
        return 0;
    return (c[std::clamp(level, 0, 255)] - 1.0) / m_maxDarkening;
}

namespace {

// The three zones share a Gaussian width of 50 levels. This one is full up to 30 and falls to
// about 0.61 at 80.
double ShadowZone(int k) { return k < 30 ? 1.0 : std::exp(-0.0002 * (k - 30) * (k - 30)); }
double MidtoneZone(int k) { return std::exp(-(k - 90.0) * (k - 90.0) / 5000.0); }
double HighlightZone(int k) { return k <= 150 ? std::exp(-0.0002 * (k - 150) * (k - 150)) : 1.0; }

CLCELightCurve::Curve Zones(bool shadows, bool midtones, bool highlights)
{
    CLCELightCurve::Curve c{};
    for (int k = 0; k < 256; ++k)
        c[k] = 1.0 + (shadows ? ShadowZone(k) : 0.0) + (midtones ? MidtoneZone(k) : 0.0) +
               (highlights ? HighlightZone(k) : 0.0);
    return c;
}

} // namespace

// Turns three signed settings into both curves. Positive values act mainly on brightening and
// negative ones mainly on darkening, with a small part in the other. The negative halves carry
// negative factors, so what is added is never below 0 and both curves stay at 1 or more. Shadows
// at 1 give a brightening gain of at least 6 at level 0.
void CLCELightCurve::SetSimpleCurves(double s, double m, double h)
{
    const double sp = std::max(s, 0.0), sn = std::min(s, 0.0);
    const double mp = std::max(m, 0.0), mn = std::min(m, 0.0);
    const double hp = std::max(h, 0.0), hn = std::min(h, 0.0);
    for (int k = 0; k < kLevels; ++k) {
        const double S = ShadowZone(k), M = MidtoneZone(k), H = HighlightZone(k);
        m_b[k] = 1 + (5 * sp - 0.05 * sn) * S + (3 * mp - 0.25 * mn) * M + (2 * hp - 0.25 * hn) * H;
        m_d[k] = 1 + (-0.1 * sn) * S + (0.1 * mp - 0.5 * mn) * M + (0.1 * hp - hn) * H;
    }
    OnCurvesChanged();
}

int CLCELightCurve::GetAutoSimpleSettings(double* shadows, double* midtones, double* highlights) const
{
    if (!HaveWhite())
        return 0;
    const Curve s = Zones(true, false, false), sm = Zones(true, true, false), m = Zones(false, true, false);
    const Curve mh = Zones(false, true, true);
    const double gS = std::min(Fit(s.data(), 0.005, 0), m_maxBrightening);
    const double gSM = std::min(Fit(sm.data(), 0.005, 0), m_maxBrightening);
    const double gM = std::min(Fit(m.data(), 0.005, 0), m_maxBrightening);
    const double gMH = std::min(Fit(mh.data(), 0.01, 1), m_maxDarkening);
    // Half the mean of the three fits; the 0.2 undoes the factor 5 that SetSimpleCurves puts on
    // shadows, as the division by 3 does for midtones.
    if (shadows)
        *shadows = (gSM + gS + gM) / 6 * 0.2;
    if (midtones)
        *midtones = gM * 0.5 / 3;
    if (highlights)
        *highlights = gMH * 0.5;
    return 1;
}

void CLCELightCurve::GetSimpleSettingsForLevels(int a, int b, double* shadows, double* midtones,
                                                double* highlights) const
{
    if (!HaveWhite())
        return;
    double s = 0, m = 0, h = 0;
    if (b >= 0 && b <= 255) {
        const double gS = std::min(Fit(Zones(true, false, false).data(), 0.005, 0), m_maxBrightening);
        const double gM = std::min(Fit(Zones(false, true, false).data(), 0.005, 0), m_maxBrightening);
        const double gH = std::min(Fit(Zones(false, false, true).data(), 0.005, 0), m_maxBrightening);
        const auto G = [b](double k) { return std::exp(-(k - b) * (k - b) / 5000.0); };
        const double mid = G(90) * gM;
        // Zones overlap, so half of the midtone share is taken off the shadows, and a negative
        // rest becomes 0. For b = 90 the midtone weight is 1 and the shadow weight about 0.49.
        s = std::max(G(30) * gS - 0.5 * mid, 0.0) * 0.2;
        m = mid / 3;
        h = G(150) * gH * 0.5;
    }
    if (a >= 0 && a <= 255) {
        const double gD = std::min(Fit(Zones(false, false, true).data(), 0.001, 1), m_maxDarkening);
        const double t150 = 150 < a ? 1.0 : std::exp(-0.0002 * (150 - a) * (150 - a));
        // Darkening is a negative highlight setting, so it is taken from whatever the brightening
        // part gave.
        h -= t150 * gD;
    }
    if (b >= 0) {
        if (shadows)
            *shadows = s;
        if (midtones)
            *midtones = m;
    }
    if ((b >= 0 || a >= 0) && highlights)
        *highlights = h;
}

void CLCELightCurve::SetToneEQCurves(int bands, const double* p, const double* q, double sigma, double bMax,
                                     double dMax)
{
    if (bands <= 0 || bands > 256 || !p || !q)
        return;
    if (sigma == 0)
        sigma = 150.0 / bands;
    Restore(m_b, m_bSnapshot);
    Restore(m_d, m_dSnapshot);
    Curve g{};
    for (int i = 0; i < bands; ++i) {
        BuildGaussianBump(BandCentre(i, bands), 1, 1, sigma, g.data());
        for (int k = 0; k < kLevels; ++k) {
            // The floor applies after each band, so a negative amount cut off here is not carried
            // over to the next band.
            m_b[k] = std::max(1.0, m_b[k] + (g[k] - 1) * (bMax - 1) * p[i]);
            m_d[k] = std::max(1.0, m_d[k] + (g[k] - 1) * (dMax - 1) * q[i]);
        }
    }
    OnCurvesChanged();
}

// Builds shoulder curves whose edge moves down from 255, fits each to the clip fraction alone, and
// takes their highest value at each level. With the default 15 curves and compression 1 the edge
// moves 22.5 levels per step and ends at -60.
int CLCELightCurve::SetAdvancedBrightening(double compression, double fraction, double amplitude)
{
    if (!HaveWhite())
        return 0;
    const int n = m_mogCurves;
    std::vector<Curve> curves(static_cast<std::size_t>(n));
#pragma omp parallel for schedule(static)
    // Each pass writes its own element of curves, so the passes can run in parallel without a
    // lock.
    for (int i = 0; i < n; ++i) {
        Curve& c = curves[i];
        const double centre = 255 - (i * compression / (n - 1)) * (m_brightenOffsetDelta + 255);
        for (int k = 0; k < kLevels; ++k)
            c[k] = k < centre ? 2.0
                              : 1.0 + std::exp(-(k - centre) * (k - centre) /
                                               (2 * m_mogBrightenSigma * m_mogBrightenSigma));
        ScaleCurve(c.data(), Fit(c.data(), fraction, 0), m_maxBrightening, c.data());
    }
    Curve envelope{};
    envelope.fill(1.0);
    for (const Curve& c : curves)
        for (int k = 0; k < kLevels; ++k)
            envelope[k] = std::max(envelope[k], c[k]);
    // The envelope is at least as strong as each member and can clip more than any of them, so it
    // is fitted again as a whole before amplitude and the cap apply.
    ScaleCurve(envelope.data(), Fit(envelope.data(), fraction, 0) * amplitude, m_maxBrightening, m_b.data());
    OnCurvesChanged();
    return 1;
}

int CLCELightCurve::SetAdvancedDarkening(double compression, double fraction, double amplitude)
{
    if (!HaveBlack())
        return 0;
    const int n = m_mogCurves;
    Curve envelope{};
    envelope.fill(1.0);
    Curve c{};
    for (int i = 0; i < n; ++i) {
        // The edge moves up from 0 and the plateau lies above it, so darkening stays full in the
        // highlights.
        BuildOneSidedGaussian((m_darkenOffsetDelta + 255) * (i * compression / (n - 1)), 1, 1, m_mogDarkenSigma, 0, 1,
                              c.data());
        ScaleCurve(c.data(), Fit(c.data(), fraction, 1), m_maxDarkening, c.data());
        for (int k = 0; k < kLevels; ++k)
            envelope[k] = std::max(envelope[k], c[k]);
    }
    ScaleCurve(envelope.data(), Fit(envelope.data(), fraction, 1) * amplitude, m_maxDarkening, m_d.data());
    OnCurvesChanged();
    return 1;
}

// Adds a bump at one level to the snapshot curve, then rescales the whole sum to the clip
// fraction. A strong bump can therefore lower the curve elsewhere.
void CLCELightCurve::AddBrighteningBump(int level, double fraction)
{
    // With no histogram to fit against the curve would collapse to 1: it stays as it is.
    if (!HaveWhite())
        return;
    Restore(m_b, m_bSnapshot);
    Curve g{};
    BuildGaussianBump(level, 1, 1, m_modifySigma, g.data());
    // The bump's height is the fitted factor, held at 0.5 with the default tuning of 1.5. The
    // following call passes a cap of 0, which switches that second limit off.
    const double s = std::min(Fit(g.data(), fraction, 0), m_maxBrightnessAdd - 1);
    ScaleCurve(g.data(), s, 0, g.data());
    for (int k = 0; k < kLevels; ++k)
        m_b[k] += g[k] - 1;
    ScaleCurve(m_b.data(), Fit(m_b.data(), fraction, 0), m_maxBrightening, m_b.data());
    OnCurvesChanged();
}

void CLCELightCurve::AddDarkeningBump(int level, double fraction)
{
    if (!HaveBlack())
        return;
    Restore(m_d, m_dSnapshot);
    Curve g{};
    BuildGaussianBump(level, 1, 1, m_modifySigma, g.data());
    const double s = std::min(Fit(g.data(), fraction, 1), m_maxDarknessAdd - 1);
    ScaleCurve(g.data(), s, 0, g.data());
    for (int k = 0; k < kLevels; ++k)
        m_d[k] += g[k] - 1;
    ScaleCurve(m_d.data(), Fit(m_d.data(), fraction, 1), m_maxDarkening, m_d.data());
    OnCurvesChanged();
}

// One shoulder of the SetAdvancedBrightening family, with p in place of the curve's share of the
// travel: at the default tuning p = 0 puts the edge at 255 and p = 1 at -60.
void CLCELightCurve::BrighteningOffsetCurve(double p, double fraction, double x, double* curve) const
{
    const double d = 255 - (m_brightenOffsetDelta + 255) * p;
    for (int k = 0; k < kLevels; ++k)
        curve[k] = k < d ? 2.0 : 1.0 + std::exp(-(k - d) * (k - d) / (2 * m_mogBrightenSigma * m_mogBrightenSigma));
    ScaleCurve(curve, Fit(curve, fraction, 0) * x, m_maxBrightening, curve);
}

void CLCELightCurve::DarkeningOffsetCurve(double p, double fraction, double x, double* curve) const
{
    const double d = (m_darkenOffsetDelta + 255) * p;
    for (int k = 0; k < kLevels; ++k)
        curve[k] = k > d ? 2.0 : 1.0 + std::exp(-(k - d) * (k - d) / (2 * m_mogDarkenSigma * m_mogDarkenSigma));
    ScaleCurve(curve, Fit(curve, fraction, 1) * x, m_maxDarkening, curve);
}

// Tries 101 offsets and returns the smallest whose gain at the level comes close enough to the
// best one found. Returns -1 without a histogram, which cannot be confused with an offset.
double CLCELightCurve::FindBrighteningOffset(int level, double fraction, double x) const
{
    if (!HaveWhite())
        return -1;
    const int at = std::clamp(level, 0, 255);
    std::array<double, 101> values{};
    double largest = 0;
    Curve c{};
    for (int step = 0; step <= 100; ++step) {
        BrighteningOffsetCurve(step * 0.01, fraction, x, c.data());
        values[step] = c[at];
        largest = std::max(largest, c[at]);
    }
    // The percentage applies to the gain above 1: with 70 percent and a best gain of 5 the
    // threshold is 3.8.
    const double threshold = m_brightenLevelPercent * 0.01 * (largest - 1) + 1;
    for (int step = 0; step <= 100; ++step)
        if (values[step] >= threshold)
            return step * 0.01;
    return 0;
}

double CLCELightCurve::FindDarkeningOffset(int level, double fraction, double x) const
{
    if (!HaveBlack())
        return -1;
    const int at = std::clamp(level, 0, 255);
    std::array<double, 101> values{};
    double largest = 0;
    Curve c{};
    for (int step = 0; step <= 100; ++step) {
        DarkeningOffsetCurve(step * 0.01, fraction, x, c.data());
        values[step] = c[at];
        largest = std::max(largest, c[at]);
    }
    const double threshold = m_darkenLevelPercent * 0.01 * (largest - 1) + 1;
    for (int step = 0; step <= 100; ++step)
        if (values[step] >= threshold)
            return step * 0.01;
    return 0;
}

// Edits both snapshot curves at once, with signed amounts and no fit to the histograms.
void CLCELightCurve::AddBandBump(int aB, double amountB, int aD, double amountD, double sigma)
{
    aB = std::clamp(aB, 0, 255);
    aD = std::clamp(aD, 0, 255);
    // Brightening weighs more in the shadows: an amount of 1000 gives 0.5 at level 0 and about
    // 0.25 at 128. The darkening weight runs the other way and is 0 at level 0.
    const double wB = amountB * 0.00025 * (256 - aB) / 128;
    const double wD = amountD * 0.00025 * aD / 128;
    Restore(m_b, m_bSnapshot);
    Restore(m_d, m_dSnapshot);
    // Read after the restore, because it depends on the snapshot's value. A negative amount can
    // lower the centre no further than 1: at a gain of 1.3, a weight of -0.5 becomes -0.3.
    const double hB = std::max(wB, 1 - m_b[aB]);
    const double hD = std::max(wD, 1 - m_d[aD]);
    Curve g{};
    BuildGaussianBump(aB, 0, hB, sigma, g.data());
    for (int k = 0; k < kLevels; ++k)
        m_b[k] = std::max(1.0, m_b[k] + g[k]);
    BuildGaussianBump(aD, 0, hD, sigma, g.data());
    for (int k = 0; k < kLevels; ++k)
        m_d[k] = std::max(1.0, m_d[k] + g[k]);
    OnCurvesChanged();
}
