/*
 * Turns develop settings into the numbers, switches, lookup tables and mask lists that a tuning
 * pass works from. One of the two Compute functions runs first, because the weight, exposure and
 * tone builders read levels, maximum and the amounts from its result. Split toning and the mask
 * lists are built straight from the settings instead. Local adjustments reach back into the global
 * values: when a tuning group uses a setting, the global amount is kept in slider form rather than
 * as a finished factor.
 */
#include "imaging/develop/TuneValues.h"

#include "imaging/CDIB.h"
#include "imaging/CDevelopParams.h"
#include "imaging/Levels.h"
#include "imaging/develop/DevelopRequest.h"
#include "imaging/develop/DevelopSettingsTests.h"
#include "imaging/HslConversion.h"
#include "imaging/develop/tune/CAdvancedColorProcessor.h"
#include "imaging/develop/tune/TunePixelWorker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The order matters: FillTuneMaskLists uses the position here as the first index of job.local, so
// brushes are 0, gradients 1 and radial gradients 2.
const AdjustmentLayers CDevelopParams::*const kTuneGroups[] = {
    &CDevelopParams::TuningBrushes, &CDevelopParams::TuningGradients, &CDevelopParams::TuningRadialGradients};

// The kind numbers are those CommonValues passes: 1 exposure, 2 fill light, 3 contrast, 4
// saturation.
bool AnyGroupUses(const CDevelopParams& s, int kind)
{
    return std::any_of(std::begin(kTuneGroups), std::end(kTuneGroups),
                       [&](auto group) { return (s.*group).HasEffectOfKind(kind); });
}

bool AnyClarityItem(const CDevelopParams& s)
{
    for (auto group : kTuneGroups)
        for (const AdjustmentLayer& item : (s.*group).entries)
            if (item.Clarity != 0)
                return true;
    return false;
}

// Stricter than AnyGroupUses: a group that is switched off does not count, whatever its entries
// hold.
bool ContrastBrushInActiveGroup(const CDevelopParams& s)
{
    return std::any_of(std::begin(kTuneGroups), std::end(kTuneGroups), [&](auto group) {
        const AdjustmentLayers& g = s.*group;
        return g.Active && g.HasEffectOfKind(3);
    });
}

// The brush flags and the values both chains share.
void CommonValues(DevelopTuneValues& v, const CDevelopParams& s)
{
    // The brush flags come first because the form of exposureGain below depends on them.
    v.brushExposure = AnyGroupUses(s, 1);
    v.brushFillLight = AnyGroupUses(s, 2);
    v.brushContrast = AnyGroupUses(s, 3);
    v.brushSaturation = AnyGroupUses(s, 4);
    const auto& e = s.Exposure;
    // The gain has two forms. With local exposure it stays in stops, where 0.0 is neutral;
    // otherwise it is a linear factor, where 1.0 is neutral. An Exposure of 1 is stored as 1.0 in
    // the first form and as 2.0 in the second.
    if (e.Active)
        v.exposureGain = v.brushExposure ? e.Exposure : std::pow(2.0, e.Exposure);
    else
        v.exposureGain = v.brushExposure ? 0.0 : 1.0;
    v.highlightRecovery = e.Active ? e.HighlightRecovery : 0.0;
    v.vibrance = e.Active ? e.Vibrance : 0;
    v.vibranceFlag = v.vibrance != 0;
    v.colorFlag = NeedsColorStage(s) || v.brushSaturation;
    v.crossProcess = IsCrossProcessActive(s);
}

} // namespace

DevelopTuneValues ComputeRawTuneValues(const CDevelopParams& s, const DevelopRequest& r, int finishing,
                                       int noPostCropVignette, bool edgeMask)
{
    DevelopTuneValues v;
    v.levels = 65536;
    v.maximum = 65535;
    // Must precede the rest, which reads the brush flags and multiplies the exposureGain set
    // there.
    CommonValues(v, s);
    const auto& e = s.Exposure;
    v.baselineGain = s.BrightnessContrastCurves.UseLegacyCameraCurve
                         ? 1.0
                         : std::pow(2.0, r.rawSettings.renderParams.GetBaselineExposure());
    // Only the linear form can take the baseline as a factor. With the gain in stops the product
    // would be meaningless, so the baseline then stays apart in baselineGain.
    if (!v.brushExposure)
        v.exposureGain *= v.baselineGain;
    if (e.Active) {
        // Squaring makes the slider gentler near zero: 0.5 becomes 0.25. With local fill light the
        // slider value is passed on unsquared.
        v.fillLight = v.brushFillLight ? e.FillLight : e.FillLight * e.FillLight;
        // Whole numbers only: 49 gives 0, 50 gives 1.
        v.contrast = v.brushContrast ? e.Contrast : std::trunc(e.Contrast * (e.Contrast > 0 ? 0.02 : 0.01));
    }
    v.saturation = e.Active ? e.Saturation : 0;
    v.colorRaw = r.rawSettings.colorCount > 1;
    v.tuneOption = r.tuneOption && v.colorRaw;
    v.lighting = IsLightingActive(s) && (finishing || s.Lighting.legacyResponse);
    v.clarity = finishing && (IsClarityActive(s) || AnyClarityItem(s));
    v.softFocus = finishing && IsSoftFocusActive(s);
    v.postCropVignette = finishing && !noPostCropVignette && IsPostCropVignetteActive(s);
    // Summarises the three flags above, so it has to follow them.
    v.neighbourhood = v.clarity || v.softFocus || v.postCropVignette;
    v.contrastFlag = (e.Active && e.Contrast != 0) || ContrastBrushInActiveGroup(s);
    const auto& ca = s.ChromaticAberration;
    v.defringe = ca.nDefringeStrength >= 1 && edgeMask;
    if (v.defringe) {
        // A radius of 1 at zoom 1 leaves the strength at a tenth of its slider, and each further
        // pixel of zoomed radius adds 10 percent. Strength 10 with radius 3 at zoom 1 gives 1.0 *
        // 1.2 = 1.2.
        v.defringeStrength = ca.nDefringeStrength * 0.1 * (1 + (ca.nDefringeRadius * r.zoom - 1) * 0.1);
        // Slider 50 is the centre and gives 0.8; 0 gives 0.55 and 100 gives 1.05.
        v.defringeColor = (ca.nDefringeColor - 50) * 0.005 + 0.8;
    }
    return v;
}

DevelopTuneValues ComputeRenderedTuneValues(const CDevelopParams& s, const DevelopRequest& r, bool sixteenBit,
                                            bool grey, int noPostCropVignette)
{
    DevelopTuneValues v;
    v.levels = sixteenBit ? 65536 : 256;
    v.maximum = v.levels - 1;
    CommonValues(v, s);
    const auto& e = s.Exposure;
    if (e.Active) {
        // Here local fill light or local contrast alone switches both amounts to slider form,
        // because one table applies the two together. The RAW chain decides for each separately.
        const bool brushTone = v.brushFillLight || v.brushContrast;
        v.fillLight = brushTone ? e.FillLight : e.FillLight * e.FillLight;
        // Unlike in the RAW chain the fraction is kept: 25 gives 0.5 and -25 gives -0.25.
        v.contrast = brushTone ? e.Contrast : e.Contrast * (e.Contrast > 0 ? 0.02 : 0.01);
        v.blackLevel = e.unkeyedFirst / 255.0;
        v.whiteLevel = e.unkeyedSecond / 255.0;
        // Highlight recovery also raises saturation: a recovery of 0.5 adds 10 points, so this can
        // be non-zero with the saturation slider at 0.
        v.saturation = e.Saturation + static_cast<int>(std::round(20 * e.HighlightRecovery));
    }
    v.tuneOption = r.tuneOption && !grey;
    const auto& wb = s.WhiteBalance;
    v.whiteBalanceFlag = wb.Active && !wb.AsShot && !(wb.Temperature == 4990 && wb.Tint == 0);
    v.postCropVignette = !noPostCropVignette && IsPostCropVignetteActive(s);
    v.clarity = IsClarityActive(s) || AnyClarityItem(s);
    v.softFocus = IsSoftFocusActive(s);
    v.neighbourhood = v.clarity || v.softFocus || v.postCropVignette;
    v.lighting = IsLightingActive(s);
    return v;
}

// The eighth power keeps the weight nearly full through the midtones and drops it close to white.
// With 256 levels, level 0 gives 16384, level 128 gives 16318 and level 255 gives 0.
std::vector<int> BuildWhiteBalanceWeights(const DevelopTuneValues& v)
{
    std::vector<int> weights(static_cast<std::size_t>(v.levels));
    for (int i = 0; i < v.levels; ++i)
        weights[static_cast<std::size_t>(i)] =
            static_cast<int>(std::round((1.0 - std::pow(static_cast<double>(i) / v.maximum, 8)) * 16384));
    return weights;
}

// Each entry goes through highlight recovery first and exposure second, on a 0 to 1 scale. With a
// palette the table is indexed by palette entry, not by brightness, and the palette must hold four
// bytes for each of v.levels entries.
std::vector<int> BuildRenderedExposureTable(const DevelopTuneValues& v, const std::uint8_t* palette)
{
    constexpr double a = 1.0, b = 0.01;
    const double s = 1.0 / (std::log(b) - std::log(a));
    std::vector<int> table(static_cast<std::size_t>(v.levels));
    for (int i = 0; i < v.levels; ++i) {
        const double level = palette ? palette[4 * i + 1] : i;
        double h = level / v.maximum;
        // Blends towards a logarithmic curve that keeps 0 and 1 in place and lowers what lies
        // between. For h = 0.5 the curve gives about 0.148, so full recovery yields 0.5 - 0.352 *
        // 0.3, about 0.394.
        if (v.highlightRecovery > 0)
            h += (std::log(a + (b - a) * h) * s - h) * v.highlightRecovery * 0.3;
        if (v.exposureGain != 1.0)
            h = ExposureCurve(h, v.exposureGain);
        // Gains and recoveries far outside the sliders still give a level of the table.
        double out = h * v.maximum + 0.5;
        // NaN fails the comparison and becomes 0, and infinity is cut to the maximum, so the cast
        // to int below stays in range.
        out = out >= 0 ? std::min(out, static_cast<double>(v.maximum)) : 0.0;
        table[static_cast<std::size_t>(i)] = static_cast<int>(out);
    }
    return table;
}

// Applies black and white level, then contrast, then fill light; each step works on the result of
// the one before.
std::vector<int> BuildRenderedToneTable(const DevelopTuneValues& v)
{
    const double half = v.maximum * 0.5;
    const double f = v.fillLight;
    // A negative fill light gets a tiny offset so that -1 still leaves a shape above zero, whose
    // logarithm is finite.
    const double shape = f > 0 ? 20 * f + 1 : (f == 0 ? 1.0 : f + 0.000001 + 1);
    // With no fill light the shape is 1 and this divides by zero; the loop uses t only when f is
    // not 0.
    const double t = 1.0 / (std::log(shape) - std::log(1.0));
    std::vector<int> table(static_cast<std::size_t>(v.levels));
    for (int i = 0; i < v.levels; ++i) {
        double o = static_cast<double>(i) / v.maximum;
        // Equal levels would divide by zero, so they skip the stretch. Levels 0.1 and 0.9 move 0.2
        // to 0.125.
        if (v.whiteLevel != v.blackLevel)
            o = (o - v.blackLevel) / (v.whiteLevel - v.blackLevel);
        // Mixes in a sine S-curve computed from the level index. At a quarter of the range the
        // curve gives about 0.146, so contrast 0.5 moves 0.25 to about 0.198. A negative contrast
        // pushes away from the curve and flattens the tones.
        if (v.contrast != 0)
            o = std::clamp(o + ((std::sin((i - half) * std::numbers::pi / v.maximum) + 1) * 0.5 - o) * v.contrast,
                           0.0, 1.0);
        // Maps 0 to 0 and 1 to 1 and lifts the middle for positive f: f = 0.25 gives shape 6 and
        // moves 0.5 to about 0.7. Without contrast, o may still lie below 0 and yield NaN here,
        // which the limit below turns into 0.
        if (f != 0)
            o = (std::log((shape - 1) * o + 1) - std::log(1.0)) * t;
        double out = o * v.maximum + 0.5;
        out = out >= 0 ? std::min(out, static_cast<double>(v.maximum)) : 0.0;
        table[static_cast<std::size_t>(i)] = static_cast<int>(out);
    }
    return table;
}

AdvancedColorSettings MakeAdvancedColorSettings(const CDevelopParams& s, int saturation, int vibrance)
{
    AdvancedColorSettings out;
    out.mode = s.AdvancedHSL.Mode;
    // The treatment overrides the stored mode, so it must be settled before the branches below
    // choose which settings to copy.
    if (s.Exposure.Active && s.Exposure.Treatment == 1)
        out.mode = 2;
    out.saturation = static_cast<float>(saturation * 0.01);
    out.vibrance = static_cast<float>(vibrance * 0.01);
    // At most one branch runs. If the group behind the chosen mode is inactive, the sliders, tint
    // and curves keep their defaults while mode, saturation and vibrance are still passed on.
    if (out.mode == 1 && s.AdvancedHSL.Active) {
        for (std::size_t k = 0; k < 8; ++k) {
            out.hueSliders[k] = static_cast<float>(s.AdvancedHSL.HueSliders[k] * 0.01);
            out.saturationSliders[k] = static_cast<float>(s.AdvancedHSL.SaturationSliders[k] * 0.01);
            out.brightnessSliders[k] = static_cast<float>(s.AdvancedHSL.BrightnessSliders[k] * 0.01);
        }
    } else if (out.mode == 2 && s.AdvancedBlackAndWhite.Active) {
        const auto& bw = s.AdvancedBlackAndWhite;
        for (std::size_t k = 0; k < 8; ++k)
            out.brightnessSliders[k] = static_cast<float>(bw.BrightnessBandValues[k] * 0.01);
        out.tintAmount = static_cast<float>(bw.TintAmount * 0.01);
        out.tintHue = static_cast<float>(bw.TintHue);
    } else if (out.mode == 0 && s.AdvancedHSL.Active) {
        out.hueTables = {s.AdvancedHSL.HueCurve, s.AdvancedHSL.SaturationCurve, s.AdvancedHSL.BrightnessCurve};
    }
    return out;
}

bool NeedsAdvancedColour(const DevelopTuneValues& v)
{
    return v.colorFlag || v.vibranceFlag || v.saturation != 0;
}

bool BuildSplitToneTables(const CDevelopParams& s, int maximum, DevelopSplitToneTables& out)
{
    // Clearing first ensures that a false return leaves no tables from an earlier call.
    out = DevelopSplitToneTables();
    if (!IsSplitToneActive(s) || maximum < 1)
        return false;
    const auto& t = s.SplitTone;
    out.shadowAmount = t.ShadowsSaturation * 0.01 * 0.75;
    out.highlightAmount = t.HighlightsSaturation * 0.01 * 0.75;
    const std::size_t n = static_cast<std::size_t>(maximum) + 1;
    // The position where the weight starts to fall. Balance 0 gives 0.25, and 50 in either
    // direction gives 1.0, which keeps the weight at 1 over the whole range.
    const double centre = std::abs(static_cast<double>(t.Balance)) * 0.02 * 0.75 + 0.25;
    std::vector<double> weight(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / maximum;
        // Flat up to the centre, then half a Gaussian, so there is no jump where they meet. At
        // 0.216 past the centre the weight is about 0.607.
        weight[i] = x < centre ? 1.0 : std::exp(-(x - centre) * (x - centre) / (2.0 * 0.216 * 0.216));
    }
    out.balance.resize(n);
    // A non-negative balance uses the mirrored complement. At balance 0 the shadow weight runs
    // from about 0.998 at black to 0 at white; at 50 it is 0 everywhere, and at -50 it is 1
    // everywhere.
    for (std::size_t i = 0; i < n; ++i)
        out.balance[i] = t.Balance >= 0 ? 1.0 - weight[n - 1 - i] : weight[i];
    out.shadow.resize(n);
    out.highlight.resize(n);
    // The factor is 1/360, turning degrees into a fraction of the colour circle: 180 becomes 0.5.
    const float shadowHue = static_cast<float>(t.ShadowsHue * 0.0027777778);
    const float highlightHue = static_cast<float>(t.HighlightsHue * 0.0027777778);
    for (std::size_t i = 0; i < n; ++i) {
        const float lightness = static_cast<float>(static_cast<double>(i) / maximum);
        auto fill = [&](float hue, std::array<std::uint16_t, 3>& entry) {
            if (maximum == 65535) {
                WORD r = 0, g = 0, b = 0;
                HSLToRGB16(hue, 1.0f, lightness, &r, &g, &b);
                entry = {r, g, b};
            } else {
                BYTE r = 0, g = 0, b = 0;
                HSLToRGB(hue, 1.0f, lightness, &r, &g, &b);
                entry = {r, g, b};
            }
        };
        fill(shadowHue, out.shadow[i]);
        fill(highlightHue, out.highlight[i]);
    }
    return true;
}

// Use the job only after a true return: a failure can come after some lists have already been
// filled.
bool FillTuneMaskLists(const CDevelopParams& s, TunePassJob& job, int fullWidth, int fullHeight, int regionLeft,
                       int regionTop)
{
    job.anyLocal = {};
    for (auto& group : job.local)
        for (TuneMaskList& list : group)
            list = TuneMaskList();
    SIZE maskSize{0, 0};
    for (std::size_t g = 0; g < 3; ++g) {
        const AdjustmentLayers& layers = s.*kTuneGroups[g];
        if (!layers.Active)
            continue;
        for (const AdjustmentLayer& item : layers.entries) {
            if (!item.Active || !item.mask.IsValid())
                continue;
            const CDIBPtr& mask = item.mask;
            if (mask->GetBitCount() != 8 || mask->GetWidth() <= 0 || mask->GetHeight() <= 0)
                return false;
            // The first usable mask sets the size that the others must match. Width 0 can stand
            // for no mask yet because empty masks were rejected above.
            if (maskSize.cx == 0)
                maskSize = SIZE{mask->GetWidth(), mask->GetHeight()};
            else if (mask->GetWidth() != maskSize.cx || mask->GetHeight() != maskSize.cy)
                return false;
            // The order fixes the second index of job.local and the index of anyLocal: exposure,
            // fill light, contrast, saturation.
            const double amounts[kLocalSettings] = {item.Exposure, item.FillLight, static_cast<double>(item.Contrast),
                                                    static_cast<double>(item.Saturation)};
            for (int k = 0; k < kLocalSettings; ++k) {
                const double amount = amounts[k];
                TuneMaskList& list = job.local[g][static_cast<std::size_t>(k)];
                // An entry joins only the lists for settings it changes, and entries beyond
                // kEntries are left out without failing the call.
                if (!std::isfinite(amount) || amount == 0.0 || list.count >= TuneMaskList::kEntries)
                    continue;
                list.masks[static_cast<std::size_t>(list.count)] = mask;
                list.amounts[static_cast<std::size_t>(list.count)] = amount;
                ++list.count;
                job.anyLocal[static_cast<std::size_t>(k)] = 1;
            }
        }
    }
    if (maskSize.cx == 0) {
        job.maskScale = 1.0;
        return true;
    }
    // The masks cover the whole picture; a region reads them at its own place.
    job.maskScale = fullWidth > 0 ? static_cast<double>(fullWidth) / maskSize.cx : 1.0;
    if (!(job.maskScale > 0.0) || !std::isfinite(job.maskScale))
        return false;
    job.maskWidth = maskSize.cx;
    job.maskHeight = maskSize.cy;
    // Region positions are image pixels and become mask pixels here. A picture 3000 wide with
    // masks 1000 wide has scale 3, so a region starting at 600 reads from mask column 200.
    job.maskOffsetX = static_cast<int>(std::lround(regionLeft / job.maskScale));
    job.maskOffsetY = static_cast<int>(std::lround(regionTop / job.maskScale));
    (void)fullHeight;
    return true;
}
