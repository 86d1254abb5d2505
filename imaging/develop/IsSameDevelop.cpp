// Whether two develop blocks render the same: the fields the settings text carries, doubles
// compared approximately, fields no render reads left out.

#include "imaging/CDevelopParams.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Relative comparison: 100 and 100.0005 differ by 5e-6 of the larger and match, 100 and 100.002 do
// not. Next to zero there is hardly any slack, so 0 and 1e-6 differ. A value that is no number
// matches nothing, itself included, so a block holding one in a compared field is not the same as
// its own copy.
bool Near(double a, double b)
{
    const double difference = std::fabs(a - b);
    // Also catches two zeros, which would otherwise divide 0 by 0 and come out as different.
    if (difference < 1e-37)
        return true;
    const double larger = std::max(std::fabs(a), std::fabs(b));
    return difference / larger <= 1e-5;
}

// Compares the used part of a node array only; what lies beyond count is left over and must not
// make two blocks differ. The count is held to 0 .. N, so a damaged one cannot read outside the
// arrays, and a negative one compares nothing and yields true.
template <std::size_t N> bool NearFirst(const std::array<double, N>& a, const std::array<double, N>& b, int count)
{
    const std::size_t n = std::min<std::size_t>(N, count < 0 ? 0 : static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < n; ++i)
        if (!Near(a[i], b[i]))
            return false;
    return true;
}

bool SameCurveGroup(const DevelopCurveGroup& a, const DevelopCurveGroup& b)
{
    if (a.Active != b.Active || a.Version != b.Version)
        return false;
    // Walks the four channels through member pointers, so a field added to the channel type needs
    // one new test here and not four.
    for (const auto channel : {&DevelopCurveGroup::RGB, &DevelopCurveGroup::R, &DevelopCurveGroup::G,
                               &DevelopCurveGroup::B}) {
        const DevelopChannelCurve& x = a.*channel;
        const DevelopChannelCurve& y = b.*channel;
        // The node counts are compared first; once they agree, the count of x holds for both
        // sides.
        if (x.NodeCount != y.NodeCount || !NearFirst(x.NodesX, y.NodesX, x.NodeCount) ||
            !NearFirst(x.NodesY, y.NodesY, x.NodeCount) || x.BlackPoint != y.BlackPoint || !Near(x.Gamma, y.Gamma) ||
            x.WhitePoint != y.WhitePoint)
            return false;
    }
    return true;
}

} // namespace

// Goes through the settings group by group and stops at the first difference. Switched-off groups
// are compared like the others, so two blocks with a group off but other values in it count as
// different. A field added to the settings has to be added here too, or a change to it goes
// unnoticed. The six adjustment layer groups are left to IsSameDevelop.
bool CDevelopParams::IsSameDevelopIgnoringLocal(const CDevelopParams& o) const
{
    const CDevelopParams& p = *this;
    if (p.Platform != o.Platform)
        return false;

    const auto& e = p.Exposure;
    const auto& f = o.Exposure;
    // The doubles go through Near, the other fields must match exactly.
    if (e.Active != f.Active || e.Version != f.Version || e.Treatment != f.Treatment || !Near(e.Exposure, f.Exposure) ||
        !Near(e.HighlightRecovery, f.HighlightRecovery) || !Near(e.FillLight, f.FillLight) ||
        !Near(e.ClarityStrength, f.ClarityStrength) || e.Contrast != f.Contrast || e.unkeyedFirst != f.unkeyedFirst ||
        e.unkeyedSecond != f.unkeyedSecond || e.Saturation != f.Saturation || e.Vibrance != f.Vibrance ||
        e.unkeyedThird != f.unkeyedThird)
        return false;

    // Temperature and tint count only when AsShot is 0: two as-shot blocks with 5000 and 6500 are
    // the same. AsShot was found equal earlier in the condition, so testing one side is enough.
    const auto& w = p.WhiteBalance;
    const auto& v = o.WhiteBalance;
    if (w.Active != v.Active || w.Version != v.Version || w.AsShot != v.AsShot || w.Strength != v.Strength ||
        (w.AsShot == 0 && (w.Temperature != v.Temperature || w.Tint != v.Tint)))
        return false;

    if (p.ColorProfile.Active != o.ColorProfile.Active || p.ColorProfile.Version != o.ColorProfile.Version ||
        p.ColorProfile.ProfileName != o.ColorProfile.ProfileName)
        return false;

    if (!SameCurveGroup(p.ToneCurves, o.ToneCurves) ||
        !SameCurveGroup(p.BrightnessContrastCurves, o.BrightnessContrastCurves))
        return false;

    const auto& l = p.Lighting;
    const auto& m = o.Lighting;
    if (l.Active != m.Active || l.Version != m.Version)
        return false;
    if (l.curvesValid != m.curvesValid && m.Mode != -1)
        return false;
    // Valid curves decide with all 256 points and the simple sliders are not looked at; otherwise
    // the three sliders decide and the curves are not looked at.
    if (l.curvesValid == 1) {
        if (!NearFirst(l.BrighteningCurve, m.BrighteningCurve, 256) || !NearFirst(l.DarkeningCurve, m.DarkeningCurve, 256))
            return false;
    } else if (!Near(l.SimpleShadows, m.SimpleShadows) || !Near(l.SimpleMidtones, m.SimpleMidtones) ||
               !Near(l.SimpleHighlights, m.SimpleHighlights)) {
        return false;
    }
    if (l.legacyResponse != m.legacyResponse)
        return false;

    const auto& s = p.Sharpening;
    const auto& t = o.Sharpening;
    if (s.Active != t.Active || s.Version != t.Version || s.Amount != t.Amount || s.Radius != t.Radius ||
        s.Threshold != t.Threshold || s.MaskAmount != t.MaskAmount || s.Detail != t.Detail)
        return false;

    // These are fractions, for example 33 / 200 from the older settings, so a difference in the
    // last digits must not count.
    const auto& n = p.NoiseReduction;
    const auto& r = o.NoiseReduction;
    if (n.Active != r.Active || n.Version != r.Version || !Near(n.Luma, r.Luma) ||
        !Near(n.LumaStrength, r.LumaStrength) || !Near(n.Color, r.Color))
        return false;

    const auto& c = p.ChromaticAberration;
    const auto& d = o.ChromaticAberration;
    if (c.bActive != d.bActive || c.Version != d.Version || c.nRedCyan != d.nRedCyan ||
        c.nBlueYellow != d.nBlueYellow || c.nDefringeStrength != d.nDefringeStrength ||
        c.nDefringeRadius != d.nDefringeRadius || c.nDefringeColor != d.nDefringeColor)
        return false;

    const auto& ld = p.LensDistortion;
    const auto& le = o.LensDistortion;
    if (ld.bActive != le.bActive || ld.Version != le.Version || ld.nCorrection != le.nCorrection ||
        ld.bLegacyScaleCalculation != le.bLegacyScaleCalculation)
        return false;

    // The stored turn is compared, not its effect: Rotate90 of 0 and of 3 both turn nothing, yet
    // the blocks differ.
    if (p.Rotation.Active != o.Rotation.Active || p.Rotation.Version != o.Rotation.Version ||
        p.Rotation.Rotate90 != o.Rotation.Rotate90 || !Near(p.Rotation.StraightenAngle, o.Rotation.StraightenAngle))
        return false;

    const auto& pe = p.Perspective;
    const auto& pf = o.Perspective;
    if (pe.Active != pf.Active || pe.Version != pf.Version || pe.Vertical != pf.Vertical ||
        pe.Horizontal != pf.Horizontal || pe.TrapezoidH != pf.TrapezoidH || pe.TrapezoidV != pf.TrapezoidV)
        return false;
    if (p.Vignette.Active != o.Vignette.Active || p.Vignette.Version != o.Vignette.Version ||
        p.Vignette.Radius != o.Vignette.Radius || p.Vignette.Strength != o.Vignette.Strength)
        return false;

    // The proportion is read only when the original one is not in use, and as two separate
    // numbers, so 3 : 2 and 6 : 4 differ.
    const auto& k = p.Crop;
    const auto& q = o.Crop;
    if (k.Active != q.Active || k.Version != q.Version || k.Automatic != q.Automatic || !Near(k.Left, q.Left) ||
        !Near(k.Top, q.Top) || !Near(k.Right, q.Right) || !Near(k.Bottom, q.Bottom) ||
        k.ProportionConstrained != q.ProportionConstrained ||
        k.ProportionConstrainedOriginal != q.ProportionConstrainedOriginal ||
        k.ProportionOrientation != q.ProportionOrientation ||
        (k.ProportionConstrainedOriginal == 0 && (k.ProportionNum != q.ProportionNum || k.ProportionDen != q.ProportionDen)))
        return false;

    // A Mode of -1 on either side matches any mode, while 1 against 2 differs. So two blocks that
    // each match a third need not match each other. The node counts are tested before the node
    // arrays, which lets the counts of h serve for both.
    const auto& h = p.AdvancedHSL;
    const auto& g = o.AdvancedHSL;
    if (h.Active != g.Active || h.Version != g.Version || (h.Mode != -1 && g.Mode != -1 && h.Mode != g.Mode) ||
        h.VerticalSaturation != g.VerticalSaturation || h.VerticalBrightness != g.VerticalBrightness ||
        h.VerticalHue != g.VerticalHue || h.SaturationSliders != g.SaturationSliders ||
        h.BrightnessSliders != g.BrightnessSliders || h.HueSliders != g.HueSliders ||
        h.NumSaturationNodes != g.NumSaturationNodes || h.iNumBrightnessNodes != g.iNumBrightnessNodes ||
        h.iNumHueNodes != g.iNumHueNodes || !NearFirst(h.SaturationNodesX, g.SaturationNodesX, h.NumSaturationNodes) ||
        !NearFirst(h.SaturationNodesY, g.SaturationNodesY, h.NumSaturationNodes) ||
        !NearFirst(h.BrightnessNodesX, g.BrightnessNodesX, h.iNumBrightnessNodes) ||
        !NearFirst(h.BrightnessNodesY, g.BrightnessNodesY, h.iNumBrightnessNodes) ||
        !NearFirst(h.HueNodesX, g.HueNodesX, h.iNumHueNodes) || !NearFirst(h.HueNodesY, g.HueNodesY, h.iNumHueNodes))
        return false;

    const auto& b = p.AdvancedBlackAndWhite;
    const auto& a = o.AdvancedBlackAndWhite;
    if (b.Active != a.Active || b.Version != a.Version || b.BrightnessBandValues != a.BrightnessBandValues ||
        b.TintAmount != a.TintAmount || b.TintHue != a.TintHue)
        return false;

    const auto& x = p.RedEye;
    const auto& y = o.RedEye;
    // Equal lengths are checked first because the loop indexes both lists with the same i. The
    // order of the positions matters.
    if (x.Active != y.Active || x.positions.size() != y.positions.size())
        return false;
    // A fixed tolerance instead of Near: 0.5000 and 0.5004 match wherever they lie. The negated
    // test makes a position that is no number count as different.
    for (std::size_t i = 0; i < x.positions.size(); ++i)
        if (!(std::fabs(x.positions[i].first - y.positions[i].first) < 0.001) ||
            !(std::fabs(x.positions[i].second - y.positions[i].second) < 0.001))
            return false;
    if (x.sizes != y.sizes || x.darkening != y.darkening || x.Version != y.Version)
        return false;

    // Strokes must match exactly, in number and order.
    if (p.CloneHeal.Active != o.CloneHeal.Active || p.CloneHeal.strokes != o.CloneHeal.strokes)
        return false;

    const auto& sp = p.SplitTone;
    const auto& sq = o.SplitTone;
    if (sp.ShadowsHue != sq.ShadowsHue || sp.ShadowsSaturation != sq.ShadowsSaturation ||
        sp.HighlightsHue != sq.HighlightsHue || sp.HighlightsSaturation != sq.HighlightsSaturation ||
        sp.Balance != sq.Balance || sp.Version != sq.Version || sp.Active != sq.Active)
        return false;

    const auto& pv = p.PostCropVignette;
    const auto& pw = o.PostCropVignette;
    if (pv.Active != pw.Active || pv.Version != pw.Version || !Near(pv.Strength, pw.Strength) ||
        !Near(pv.Radius, pw.Radius) || !Near(pv.Feathering, pw.Feathering) || !Near(pv.Roundness, pw.Roundness))
        return false;
    const auto& sf = p.SoftFocus;
    const auto& sg = o.SoftFocus;
    if (sf.Active != sg.Active || sf.Version != sg.Version || !Near(sf.Strength, sg.Strength) ||
        !Near(sf.Brightness, sg.Brightness) || !Near(sf.Contrast, sg.Contrast) || !Near(sf.TonalWidth, sg.TonalWidth))
        return false;
    // The last group gives the answer, since every earlier difference has already returned.
    return p.Style.Active == o.Style.Active && p.Style.Version == o.Style.Version &&
           Near(p.Style.CrossProcessStrength, o.Style.CrossProcessStrength);
}

// The layers are compared only once everything else agrees; what makes two layer groups equal is
// left to their own IsEqual.
bool CDevelopParams::IsSameDevelop(const CDevelopParams& o) const
{
    if (!IsSameDevelopIgnoringLocal(o))
        return false;
    // A further group of adjustment layers has to be listed here to take part in the comparison.
    const AdjustmentLayers CDevelopParams::*groups[] = {
        &CDevelopParams::TuningBrushes, &CDevelopParams::TuningGradients, &CDevelopParams::TuningRadialGradients,
        &CDevelopParams::DetailBrushes, &CDevelopParams::DetailGradients, &CDevelopParams::DetailRadialGradients};
    for (const auto group : groups)
        if (!(this->*group).IsEqual(o.*group))
            return false;
    return true;
}
