// The render tables' refresh, step by step; each table is rebuilt only when its inputs changed.

#include "imaging/develop/tune/DevelopRenderTables.h"

#include "imaging/develop/RawOutputProfile.h"
#include "imaging/develop/tune/CameraColourSpec.h"
#include "imaging/develop/tune/DevelopColorSpaces.h"
#include "imaging/filters/adjust/CIEObserverTable.h"

#include <algorithm>
#include <cmath>

namespace {

// Replacements for the built-in routines, shared by all table sets of the process. While a pointer
// is null, SolveCameraColour or the piecewise-linear curve is used.
CameraColourSolver g_cameraColourSolver = nullptr;
ToneCurveEvaluator g_toneCurveEvaluator = nullptr;

constexpr double kPiF = 3.1415927410125732; // pi rounded to single precision

// The negated test sends NaN to lo, and both limits are checked before the cast because converting
// a double outside int's range is undefined. The cast cuts the fraction off, so callers that want
// rounding add 0.5 first.
int ClampInt(double v, int lo, int hi)
{
    if (!(v >= lo))
        return lo;
    if (v >= hi)
        return hi;
    return static_cast<int>(v);
}

// True when a brush, gradient or radial gradient has an effect of this kind. Kind 1 switches the
// exposure step to its per-pixel table, kind 2 the fill step and kind 3 the contrast step.
bool AnyTuningKind(const CDevelopParams& s, int kind)
{
    return s.TuningBrushes.HasEffectOfKind(kind) || s.TuningGradients.HasEffectOfKind(kind) ||
           s.TuningRadialGradients.HasEffectOfKind(kind);
}

// The tolerance is relative, so 0 equals only 0: against 1e-9 the allowed difference would be
// 1e-14.
bool NearlyEqual(double a, double b)
{
    const double scale = std::max(std::fabs(a), std::fabs(b));
    return scale == 0.0 || std::fabs(a - b) <= 1e-5 * scale;
}

// Nodes past NodeCount are not compared, so leftovers there cause no rebuild.
bool ChannelEqual(const DevelopChannelCurve& a, const DevelopChannelCurve& b)
{
    if (a.NodeCount != b.NodeCount || a.BlackPoint != b.BlackPoint || a.Gamma != b.Gamma ||
        a.WhitePoint != b.WhitePoint)
        return false;
    const int n = std::clamp(a.NodeCount, 0, 256);
    for (int i = 0; i < n; ++i)
        if (!NearlyEqual(a.NodesX[i], b.NodesX[i]) || !NearlyEqual(a.NodesY[i], b.NodesY[i]))
            return false;
    return true;
}

// The brightness-contrast comparison of the stage caches: the legacy-curve flag is not compared.
bool CurveGroupEqual(const DevelopCurveGroup& a, const DevelopCurveGroup& b)
{
    return a.Active == b.Active && a.Version == b.Version && ChannelEqual(a.RGB, b.RGB) && ChannelEqual(a.R, b.R) &&
           ChannelEqual(a.G, b.G) && ChannelEqual(a.B, b.B);
}

// Also sets the transfer type that PrepareOutput passes on to TransferTable. A profile name not
// listed here counts as sRGB with type 0.
DevelopColorSpace OutputSpace(const CDevelopParams& s, int* transfer)
{
    // The one answer to which profile the pixels are in, which the files written of them carry.
    const std::u16string name = RawOutputProfileName(s);
    if (name == u"ProPhoto.icm")
        return *transfer = 2, DevelopColorSpace::ProPhotoRGB;
    if (name == u"ColorMatchRGB.icc")
        return *transfer = 2, DevelopColorSpace::ColorMatchRGB;
    if (name == u"AdobeRGB1998.icc")
        return *transfer = 4, DevelopColorSpace::AdobeRGB;
    *transfer = 0;
    return DevelopColorSpace::sRGB;
}

// PrepareExposure builds the camera matrix towards this space and PrepareOutput leaves from it, so
// both must ask here. The legacy flag therefore affects the exposure, output and working tables
// together.
DevelopColorSpace WorkingSpace(const CDevelopParams& s)
{
    return s.BrightnessContrastCurves.UseLegacyCameraCurve ? DevelopColorSpace::sRGB : DevelopColorSpace::ProPhotoRGB;
}

void TransferTable(std::vector<std::int32_t>& table, int type, int count)
{
    // Built once, on the first call, and then shared by all table sets.
    static const CIEObserverTable observer;
    table.assign(static_cast<std::size_t>(count), 0);
    observer.BuildTransferTable(count, type, table.data());
}

// One curve of a group as count values.
void GroupCurve(const DevelopChannelCurve& c, int count, double* out)
{
    EvaluateToneCurve(c.NodesX.data(), c.NodesY.data(), std::clamp(c.NodeCount, 0, 256), count, out);
}

} // namespace

void SetCameraColourSolver(CameraColourSolver solver)
{
    g_cameraColourSolver = solver;
}

void SetToneCurveEvaluator(ToneCurveEvaluator evaluator)
{
    g_toneCurveEvaluator = evaluator;
}

// Samples the curve at count evenly spaced inputs and scales the results to 0 ... count - 1. Node
// x values must ascend within 0 ... 1 and count must be at least 2. With nodes (0, 0), (0.5, 0.8)
// and (1, 1), an input of 0.25 gives 0.4 of the top. Fewer than two nodes give a straight line.
void EvaluateToneCurve(const double* x, const double* y, int nodes, int count, double* out)
{
    if (g_toneCurveEvaluator) {
        g_toneCurveEvaluator(x, y, nodes, count, out);
        return;
    }
    const double top = count - 1;
    for (int i = 0; i < count; ++i) {
        const double u = i / top;
        double v = u;
        if (nodes >= 2) {
            int k = 0;
            // Stops at the last segment, so k + 1 is always a valid node.
            while (k + 2 < nodes && u > x[k + 1])
                ++k;
            const double span = x[k + 1] - x[k];
            // Two nodes at the same x would divide by zero and yield the left node's y instead.
            // The clamp keeps the curve flat before the first node and after the last.
            const double f = span > 0.0 ? std::clamp((u - x[k]) / span, 0.0, 1.0) : 0.0;
            v = y[k] + (y[k + 1] - y[k]) * f;
        }
        out[i] = std::clamp(v, 0.0, 1.0) * top;
    }
}

// The channel's own curve comes first, its result indexes the master curve, and the gamma is
// applied last. The three tables lie one after another in out, which must hold 3 x count values.
void BuildToneCurveTableBody(const double* const channel[3], const double* master, const double gamma[3],
                             double masterGamma, int count, std::uint16_t* out)
{
    const int max = count - 1;
    for (int c = 0; c < 3; ++c) {
        const double p = 1.0 / (gamma[c] * masterGamma);
        std::uint16_t* table = out + static_cast<std::size_t>(c) * count;
#pragma omp parallel for schedule(static)
        for (int i = 0; i < count; ++i) {
            const int at = ClampInt(channel[c][i], 0, max);
            const double v = max * std::pow(master[at] / max, p) + 0.5;
            table[i] = static_cast<std::uint16_t>(ClampInt(v, 0, max));
        }
    }
}

std::vector<CrossProcessEntry16> BuildCrossProcessTable16(int count)
{
    // Here count is the highest value, not the number of entries, so the table needs one more to
    // be indexed by count itself.
    std::vector<CrossProcessEntry16> t(static_cast<std::size_t>(count) + 1);
    for (int j = 0; j <= count; ++j) {
        const double x = static_cast<double>(j) / count;
        auto channel = [count](double v) {
            return static_cast<std::uint16_t>(
                std::clamp(static_cast<int>(std::nearbyint(static_cast<float>(v))), 0, count));
        };
        // The first curve reaches the top at x of about 0.93 and is clamped from there. The sine
        // is an S-curve through the middle, and the last line runs from 0.1 to 0.9 of the range,
        // lifting the blacks and dimming the whites.
        t[j] = {channel(1.1 * std::pow(x, 1.3) * count), channel((std::sin((x - 0.5) * M_PI) + 1.0) * 0.5 * count),
                channel((0.8 * x + 0.1) * count), 0};
    }
    return t;
}

// The wide values are narrowed by a cast, so count must not exceed 255.
std::vector<CrossProcessEntry8> BuildCrossProcessTable8(int count)
{
    const std::vector<CrossProcessEntry16> wide = BuildCrossProcessTable16(count);
    std::vector<CrossProcessEntry8> t(wide.size());
    for (std::size_t j = 0; j < wide.size(); ++j)
        t[j] = {static_cast<std::uint8_t>(wide[j].blue), static_cast<std::uint8_t>(wide[j].green),
                static_cast<std::uint8_t>(wide[j].red), 0};
    return t;
}

// Ten nested logarithms leave 0 at 0 and keep the order of values, but press large ones together:
// 1 comes out at about 0.175.
double HighlightLambda(double x)
{
    for (int i = 0; i < 10; ++i)
        x = std::log(x + 1.0);
    return x;
}

DevelopRenderTables::DevelopRenderTables() = default;

// Blends the straight line with HighlightLambda, giving the latter at most 0.7 of the weight for g
// up to 1. For a 65535 and g 1 the result is 0.3 + 0.7 x 0.175, about 0.42 of full scale. Inputs
// outside the log table, or made before it is filled, are computed directly.
double DevelopRenderTables::HighlightCurve(double a, double g) const
{
    const double u = a / 65535.0;
    const double d = !highlightLogTable.empty() && a >= 0.0 && a < kHighlightLogSize
                         ? highlightLogTable[static_cast<std::size_t>(a)]
                         : HighlightLambda(u);
    const double g2 = 0.7 * g;
    return ((1.0 - g2) * u + g2 * d) * 65535.0;
}

double DevelopRenderTables::BaselineFactor(const CDevelopParams& s, const RenderTableInputs& in)
{
    return s.BrightnessContrastCurves.UseLegacyCameraCurve ? 1.0 : std::pow(2.0, in.baselineExposure);
}

// The legacy white is a raw level, so the black level is taken off and the scale applied to bring
// it to the range of the table inputs.
double DevelopRenderTables::WhiteLevel(const CDevelopParams& s, const RenderTableInputs& in)
{
    if (s.BrightnessContrastCurves.UseLegacyCameraCurve && in.legacyWhiteValue != 0.0)
        return (in.legacyWhiteValue - in.blackLevel) * in.scale;
    return in.whiteLevel;
}

// The steps compare the new settings with the stored ones to find stale tables, so the settings
// may be stored only after the last step. Until the first run has finished, m_prepared keeps the
// output and working steps from comparing against defaults.
void DevelopRenderTables::Prepare(const CDevelopParams& s, const RenderTableInputs& in, const double* gainCurve,
                                  const double* blendCurve, int max, int tableSize)
{
    PrepareExposure(s, in, max);
    PrepareCurves(s, in, tableSize);
    PrepareFill(s, max);
    PrepareLighting(s, gainCurve, blendCurve);
    PrepareContrast(s, max);
    PrepareOutput(s, in, tableSize);
    PrepareWorking(s, in, tableSize);
    settings = s;
    m_prepared = true;
}

void DevelopRenderTables::PrepareExposure(const CDevelopParams& s, const RenderTableInputs& in, int max)
{
    // A white level of 0 would make the normalisation infinite: such a RAW is taken as full range.
    const double W = WhiteLevel(s, in) > 0.0 ? WhiteLevel(s, in) : max;
    // Stretches the white level to the top of the range: a max of 65535 over a white of 16383
    // gives about 4.
    const double n = max / W;
    multipliers = {1.0, 1.0, 1.0, 1.0};

    if (in.channels > 1) {
        const dng_matrix workingFromPCS = ColorSpaceFromPCS(WorkingSpace(s));
        CameraColourResult colour;
        // Single-channel input skips this and keeps multipliers of 1. When no solution is found,
        // the as-shot multipliers are used and the first three camera channels pass as working
        // RGB.
        const bool solved = g_cameraColourSolver ? g_cameraColourSolver(in, s, workingFromPCS, colour)
                                                 : SolveCameraColour(in, s, workingFromPCS, colour);
        if (solved) {
            multipliers = colour.multipliers;
            cameraToWorking = colour.cameraToWorking;
        } else {
            multipliers = in.asShotMultipliers;
            cameraToWorking = IdentityMatrix(3, 4);
        }
        // The tables below are built for four channels, so with three the fourth repeats the
        // second's multiplier.
        if (in.channels == 3)
            multipliers[3] = multipliers[1];
    }

    const double g = s.Exposure.Active ? s.Exposure.HighlightRecovery : 0.0;
    // The share of the range that full scale keeps after recovery. The exposure tables multiply by
    // it to leave headroom, and highlightLut divides by it again before bending the curve. With
    // max 65535 and g 1 it is about 0.42, so values up to some 2.4 times max stay distinct.
    highlightCompression = g > 0.0 ? HighlightCurve(max, g) / max : 1.0;
    const double k = highlightCompression;
    // The log table does not depend on the settings and is filled once. It must be complete before
    // the highlightLut loop below, which reads it through HighlightCurve.
    if (g > 0.0 && highlightLut.empty()) {
        highlightLut.assign(kTableSize, 0);
        highlightLogTable.assign(kHighlightLogSize, 0.0);
#pragma omp parallel for schedule(static)
        for (int i = 0; i < kHighlightLogSize; ++i)
            highlightLogTable[i] = HighlightLambda(i / 65535.0);
    }
    const double b = BaselineFactor(s, in);

    m_localExposure = AnyTuningKind(s, 1);
    if (g > 0.0) {
#pragma omp parallel for schedule(static)
        for (int i = 0; i < kTableSize; ++i)
            highlightLut[i] = ClampInt(HighlightCurve(i / k, g) + 0.5, 0, max);
    }
    if (!m_localExposure) {
        // One exposure for the whole image is folded into a table per channel: with exposure 1,
        // baseline 1, multiplier 1.5 and n 4, an input of 1000 becomes 12000.
        const double m = (s.Exposure.Active ? std::pow(2.0, s.Exposure.Exposure) : 1.0) * b;
        for (int c = 0; c < 4; ++c) {
            exposureLut[c].resize(kTableSize);
            const double mc = m * multipliers[c];
            std::uint16_t* table = exposureLut[c].data();
#pragma omp parallel for schedule(static)
            for (int i = 0; i < kTableSize; ++i) {
                // Clipping at the white level before the gains gives all inputs above it the same
                // output.
                double v = mc * std::min<double>(i, W) * n;
                if (g > 0.0)
                    v *= k;
                table[i] = static_cast<std::uint16_t>(ClampInt(v + 0.5, 0, max));
            }
        }
    } else {
        // These tables depend on the multipliers, baseline, normalisation and recovery, but not on
        // the exposure setting, since the exposure is an axis of the table. They are dropped only
        // when one of those four changed.
        if (multipliers != cachedMultipliers || b != cachedBaseline || n != cachedNormalisation || g != cachedHighlight)
            for (auto& t : localExposureLut)
                t.clear();
        for (int c = 0; c < 4; ++c) {
            if (!localExposureLut[c].empty())
                continue;
            localExposureLut[c].resize(static_cast<std::size_t>(kLocalExposureSteps) * 256);
            std::uint16_t* table = localExposureLut[c].data();
            const double mult = multipliers[c];
#pragma omp parallel for schedule(static)
            for (int step = 0; step < kLocalExposureSteps; ++step) {
                // Steps are 1/70 stop apart and start at -5 stops: step 350 is a factor of 1 and
                // step 420 a factor of 2.
                const double E = std::pow(2.0, step / 70.0 - 5.0) * b;
                for (int j = 0; j < 256; ++j) {
                    // The column is the high byte of the input, so j stands for the level 256 x j.
                    double v = std::min(W, 256.0 * j) * n * E * mult;
                    if (g > 0.0)
                        v *= k;
                    table[step * 256 + j] = static_cast<std::uint16_t>(ClampInt(v + 0.5, 0, max));
                }
            }
        }
        cachedMultipliers = multipliers;
        cachedBaseline = b;
        cachedNormalisation = n;
        cachedHighlight = g;
    }
    valid = 1;
}

// The settings' curves win over the camera's, and without either the tables are an identity. The
// source is remembered, so switching from one to another forces a rebuild even when the curves
// themselves are unchanged.
void DevelopRenderTables::PrepareCurves(const CDevelopParams& s, const RenderTableInputs& in, int count)
{
    // The tables are sized on the first call only, so later calls must pass the same count.
    const bool fresh = curveLut[0].empty();
    if (fresh)
        for (auto& t : curveLut)
            t.resize(static_cast<std::size_t>(count));
    std::vector<std::uint16_t> joined;
    auto build = [&](const double* const channel[3], const double* master) {
        joined.resize(static_cast<std::size_t>(count) * 3);
        // Gammas of 1 leave the shape to the curves alone.
        const double gammas[3] = {1.0, 1.0, 1.0};
        BuildToneCurveTableBody(channel, master, gammas, 1.0, count, joined.data());
        for (int c = 0; c < 3; ++c)
            std::copy_n(joined.begin() + static_cast<std::ptrdiff_t>(c) * count, count, curveLut[c].begin());
    };
    std::vector<double> m(count), r(count), g(count), b(count);
    const double* channels[3] = {r.data(), g.data(), b.data()};

    const DevelopCurveGroup& bc = s.BrightnessContrastCurves;
    // A group missing nodes in any of its four curves is passed over as a whole.
    if (bc.Active && bc.RGB.NodeCount > 0 && bc.R.NodeCount > 0 && bc.G.NodeCount > 0 && bc.B.NodeCount > 0) {
        if (fresh || m_curveSource != CurveSource::Group || !CurveGroupEqual(bc, settings.BrightnessContrastCurves)) {
            m_curveSource = CurveSource::Group;
            GroupCurve(bc.RGB, count, m.data());
            GroupCurve(bc.R, count, r.data());
            GroupCurve(bc.G, count, g.data());
            GroupCurve(bc.B, count, b.data());
            build(channels, m.data());
        }
        return;
    }
    if (in.cameraCurve.present) {
        if (fresh || m_curveSource != CurveSource::Camera || !(in.cameraCurve == cachedCameraCurve) ||
            bc.Active != settings.BrightnessContrastCurves.Active) {
            m_curveSource = CurveSource::Camera;
            double* outs[4] = {m.data(), r.data(), g.data(), b.data()};
            for (int c = 0; c < 4; ++c) {
                const auto& curve = in.cameraCurve.curves[c];
                EvaluateToneCurve(curve.x.data(), curve.y.data(), std::clamp(curve.count, 0, 256), count, outs[c]);
            }
            build(channels, m.data());
            cachedCameraCurve = in.cameraCurve;
        }
        return;
    }
    // An identity depends on nothing but the size, so an existing one is kept.
    if (!fresh && m_curveSource == CurveSource::Identity)
        return;
    m_curveSource = CurveSource::Identity;
    for (auto& t : curveLut)
        for (int i = 0; i < count; ++i)
            t[i] = static_cast<std::uint16_t>(i);
}

// Fill is a logarithmic lift that keeps 0 and max in place. The local table has the level's high
// byte as row and the fill amount, in 256ths, as column. It does not depend on the settings, so it
// is built once and kept.
void DevelopRenderTables::PrepareFill(const CDevelopParams& s, int max)
{
    if (AnyTuningKind(s, 2)) {
        if (!localFillLut.empty())
            return;
        localFillLut.resize(257 * 256);
        std::uint16_t* t = localFillLut.data();
#pragma omp parallel for schedule(static)
        for (int r = 0; r < 256; ++r)
            for (int j = 0; j < 256; ++j) {
                const double h = (j / 256.0) * (j / 256.0);
                if (h == 0.0) {
                    // Never read: a fill of 0 leaves the pixel alone.
                    t[r * 256 + j] = static_cast<std::uint16_t>(std::min(256 * r, max));
                    continue;
                }
                const double h2 = 20.0 * h + 1.0;
                // For j 128, h is 0.25 and h2 is 6, so a level at a quarter of max rises to ln
                // 2.25 / ln 6, about 0.45 of max. The global branch gives the same for a fill
                // light of 0.5.
                const double v = std::log(256.0 * r / max * (h2 - 1.0) + 1.0) / std::log(h2) * max + 0.5;
                t[r * 256 + j] = static_cast<std::uint16_t>(ClampInt(v, 0, max));
            }
        // Row 256 repeats row 255, so an index of r + 1 stays inside the table at the brightest
        // row.
        std::copy_n(t + 255 * 256, 256, t + 256 * 256);
        return;
    }
    // A fill of 0 must not get further: e would be 1 and the division by its logarithm undefined.
    if (s.Exposure.Active && s.Exposure.FillLight != 0.0) {
        fillLut.resize(kTableSize);
        const double e = 20.0 * s.Exposure.FillLight * s.Exposure.FillLight + 1.0;
        const double le = std::log(e);
        std::uint16_t* t = fillLut.data();
#pragma omp parallel for schedule(static)
        for (int i = 0; i < kTableSize; ++i)
            t[i] = static_cast<std::uint16_t>(
                ClampInt(std::log(static_cast<double>(i) / max * (e - 1.0) + 1.0) / le * max + 0.5, 0, max));
    }
}

void DevelopRenderTables::PrepareLighting(const CDevelopParams& s, const double* p, const double* q)
{
    if (!p || !q || !s.Lighting.Active)
        return;
    gainCurveUsed = blendCurveUsed = 0;
    for (int i = 0; i < 256; ++i) {
        gainA[i] = static_cast<std::int32_t>(p[i] * 4096.0);
        gainB[i] = static_cast<std::int32_t>(q[i] * 4096.0);
        offsetB[i] = static_cast<std::int32_t>((1.0 - q[i]) * 65535.0 + 0.5);
        // The flags become 1 when at least one entry differs from 1, so 0 marks a curve that
        // changes nothing.
        gainCurveUsed |= p[i] != 1.0;
        blendCurveUsed |= q[i] != 1.0;
    }
}

// Moves each level towards or away from a sine S-curve around the middle. With max 65535, level
// 16384 has its sine value near 9,600: contrast 50 lands there, while -50 goes half as far the
// other way, to about 19,800.
void DevelopRenderTables::PrepareContrast(const CDevelopParams& s, int max)
{
    const int mid = max / 2;
    if (AnyTuningKind(s, 3)) {
        if (!localContrastLut.empty())
            return;
        localContrastLut.resize(256 * 256);
        std::int32_t* t = localContrastLut.data();
#pragma omp parallel for schedule(static)
        for (int r = 0; r < 256; ++r) {
            const int a = 256 * r;
            const double sn = std::sin((a - mid) * kPiF / max);
            for (int j = 0; j < 256; ++j) {
                // The columns run from -100 in steps of 0.78125, so column 128 is contrast 0 and
                // the last one 99.2. The table holds every contrast at once and is therefore built
                // a single time.
                const double h = -100.0 + 0.78125 * j;
                const double h2 = h > 0.0 ? 0.02 * h : 0.01 * h;
                t[r * 256 + j] = ClampInt(((sn + 1.0) * mid - a) * h2 + a, 0, max);
            }
        }
        return;
    }
    const int d = s.Exposure.Contrast;
    if (s.Exposure.Active && d != 0) {
        contrastLut.resize(kTableSize);
        const double k = d <= 0 ? 0.01 * d : 0.02 * d;
        std::int32_t* t = contrastLut.data();
#pragma omp parallel for schedule(static)
        for (int i = 0; i < kTableSize; ++i)
            t[i] = ClampInt(((std::sin((i - mid) * kPiF / max) + 1.0) * mid - i) * k + i, 0, max);
    }
}

void DevelopRenderTables::PrepareOutput(const CDevelopParams& s, const RenderTableInputs& in, int count)
{
    const CDevelopParams& old = settings;
    // The legacy flag counts here because it changes the working space the matrix starts from. An
    // empty table is the sign to rebuild, so matrix, type and table are always renewed together.
    if (m_prepared &&
        (s.ColorProfile.ProfileName != old.ColorProfile.ProfileName ||
         s.ColorProfile.Active != old.ColorProfile.Active ||
         s.BrightnessContrastCurves.UseLegacyCameraCurve != old.BrightnessContrastCurves.UseLegacyCameraCurve))
        outputEncodeLut.clear();
    if (!outputEncodeLut.empty() || !in.isRaw)
        return;
    int transfer = 0;
    const DevelopColorSpace space = OutputSpace(s, &transfer);
    // Read from the right: working RGB to PCS, then PCS to the output space.
    workingToOutput = MatrixProduct(ColorSpaceFromPCS(space), ColorSpaceToPCS(WorkingSpace(s)));
    outputEncodeType = transfer;
    TransferTable(outputEncodeLut, transfer, count);
}

// Both tables follow the working space, so a change of the legacy flag empties them. The encode
// types match those OutputSpace gives for the same spaces, 0 for sRGB and 2 for ProPhoto.
void DevelopRenderTables::PrepareWorking(const CDevelopParams& s, const RenderTableInputs& in, int count)
{
    const int legacy = s.BrightnessContrastCurves.UseLegacyCameraCurve;
    if (m_prepared && legacy != settings.BrightnessContrastCurves.UseLegacyCameraCurve) {
        workingEncodeLut.clear();
        workingDecodeLut.clear();
        workingDecodeType = 1;
    }
    if (!in.isRaw)
        return;
    if (workingEncodeLut.empty())
        TransferTable(workingEncodeLut, legacy ? 0 : 2, count);
    if (workingDecodeLut.empty()) {
        workingDecodeType = legacy ? 1 : 3;
        TransferTable(workingDecodeLut, workingDecodeType, count);
    }
}

void SetUpRawColor(DevelopRenderTables& tables, const CDevelopParams& settings, const RenderTableInputs& inputs,
                   const double* gainCurve, const double* blendCurve, int max)
{
    // Leaves the table size at Prepare's default.
    tables.Prepare(settings, inputs, gainCurve, blendCurve, max);
}

// The level that max reaches under highlight recovery, by the same blend as HighlightCurve but
// without needing prepared tables. For max 65535 and amount 0.5 it is about 46,600, and amounts of
// 0 or less return max unchanged.
double RecoveryWhitePoint(int max, double amount)
{
    if (amount <= 0.0)
        return max;
    const double u = max / 65535.0, g = 0.7 * amount;
    return ((1.0 - g) * u + g * HighlightLambda(u)) * 65535.0;
}

// Fills one of the two tables and leaves the other empty. The chosen one has max + 1 entries, and
// for the narrow form max must fit in 8 bits.
CrossProcessCurves BuildCrossProcessCurves(int max, bool sixteenBit)
{
    CrossProcessCurves curves;
    if (sixteenBit)
        curves.wide = BuildCrossProcessTable16(max);
    else
        curves.narrow = BuildCrossProcessTable8(max);
    return curves;
}
