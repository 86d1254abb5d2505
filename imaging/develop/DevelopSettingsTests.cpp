/*
 * Answers two kinds of question by reading settings, without keeping any state of its own. The
 * activity tests generally pair a group's Active switch with its values, so a group that is on but
 * neutral costs no work. Small tests feed wider ones: the geometry and detail tests are built from
 * the ones for single corrections, and a change in one reaches all that call it. The comparisons
 * mostly go through GroupsEqual, while two read their few fields directly.
 */
#include "imaging/develop/DevelopSettingsTests.h"

#include "imaging/CDevelopParams.h"
#include "imaging/develop/DevelopRequest.h"

#include <algorithm>

namespace {

// A group compares equal when a copy of b that takes a's group renders the same as b: the block
// equality then decides, field by field, with its own tolerances.
template <auto... Groups> bool GroupsEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    // Groups that are not listed come from b on both sides, so they cannot make a difference. If a
    // and b differ only in Crop, a call listing Sharpening gives true. Each call copies a whole
    // block.
    CDevelopParams mixed = b;
    ((mixed.*Groups = a.*Groups), ...);
    return mixed.IsSameDevelopIgnoringLocal(b);
}

bool AnyValueSet(const auto& values)
{
    // Negative values count as set too; an empty range gives false.
    return std::any_of(values.begin(), values.end(), [](auto v) { return v != 0; });
}

// Pointers to members, so that one loop can visit the same three groups of whichever block it is
// given.
const AdjustmentLayers CDevelopParams::*const kDetailGroups[] = {
    &CDevelopParams::DetailBrushes, &CDevelopParams::DetailGradients, &CDevelopParams::DetailRadialGradients};
const AdjustmentLayers CDevelopParams::*const kTuningGroups[] = {
    &CDevelopParams::TuningBrushes, &CDevelopParams::TuningGradients, &CDevelopParams::TuningRadialGradients};

bool AnyDetailGroup(const CDevelopParams& s, auto test)
{
    return std::any_of(std::begin(kDetailGroups), std::end(kDetailGroups),
                       [&](auto group) { return test(s.*group); });
}

bool IsIdentityToneCurve(const DevelopChannelCurve& c)
{
    // Exact comparisons: a curve counts as neutral only with gamma 1 and at most the two end
    // nodes. A third node makes it active even on the diagonal, as in (0,0), (0.5,0.5), (1,1),
    // which costs a needless pass but never skips a needed one.
    if (c.Gamma != 1.0 || c.NodeCount > 2)
        return false;
    return c.NodesX[0] == 0.0 && c.NodesY[0] == 0.0 && c.NodesX[1] == 1.0 && c.NodesY[1] == 1.0;
}

bool RawOrientationSet(const DevelopRequest& r)
{
    // The orientation fields count for RAW requests only; for other images they are ignored
    // whatever they hold.
    return r.isRaw && (r.rawSettings.orientation != 0 || r.rawSettings.mirrored != 0);
}

// The sharpening test with the detail-mask term as given.
bool SharpeningWith(const CDevelopParams& s, const DevelopRequest& r, int maskKind)
{
    // A switch must be on before the amounts matter: with Sharpening and the three detail groups
    // off, forceSharpening = 1 still gives false. One active detail group is enough to pass this
    // check.
    const bool switched = s.Sharpening.Active || AnyDetailGroup(s, [](const AdjustmentLayers& g) { return g.Active; });
    if (!switched)
        return false;
    return s.Sharpening.Amount != 0 || r.forceSharpening != 0 ||
           AnyDetailGroup(s, [maskKind](const AdjustmentLayers& g) { return g.HasEffectOfKind(maskKind); });
}

} // namespace

bool IsLightingActive(const CDevelopParams& s)
{
    const auto& l = s.Lighting;
    if (!l.Active)
        return false;
    // Each mode looks at its own values only, so sliders left over from mode 0 do not count in
    // mode 1. Mode 2 needs just the switch, and an unknown mode counts as off.
    switch (l.Mode) {
    case 0:
        return l.SimpleShadows != 0 || l.SimpleMidtones != 0 || l.SimpleHighlights != 0;
    case 1:
        // All sixteen slots, whatever the point count says.
        return AnyValueSet(l.ToneEQBrighteningEQPoints) || AnyValueSet(l.ToneEQDarkeningEQPoints);
    case 2:
        return true;
    default:
        return false;
    }
}

bool IsHighlightRecoveryActive(const CDevelopParams& s)
{
    // Only positive values count here, unlike the tests against zero elsewhere.
    return s.Exposure.Active && s.Exposure.HighlightRecovery > 0;
}

bool IsShapeActive(const CDevelopParams& s, const DevelopRequest& r)
{
    // The narrowest of three nested tests: IsGeometryActiveExceptCA adds the vignette correction,
    // and IsGeometryActive adds chromatic aberration to that. A true result here therefore makes
    // the other two true.
    return RawOrientationSet(r) || IsRotate90Set(s) || IsStraightenActive(s) || IsPerspectiveActive(s) ||
           IsLensDistortionActive(s) || IsCropActive(s);
}

bool IsGeometryActiveExceptCA(const CDevelopParams& s, const DevelopRequest& r)
{
    return IsShapeActive(s, r) || IsVignetteCorrectionActive(s);
}

bool IsGeometryActive(const CDevelopParams& s, const DevelopRequest& r)
{
    return IsGeometryActiveExceptCA(s, r) || IsChromaticAberrationActive(s);
}

bool IsNoiseReductionActive(const CDevelopParams& s, const DevelopRequest& r)
{
    const auto& n = s.NoiseReduction;
    // The forcing switches replace a non-zero amount, not the group's Active switch.
    return n.Active && (n.Luma != 0 || n.Color != 0 || r.forceNoiseReduction1 || r.forceNoiseReduction2);
}

bool NeedsDetailStage(const CDevelopParams& s, const DevelopRequest& r)
{
    return NeedsSharpening(s, r) || IsNoiseReductionActive(s, r);
}

bool NeedsToneStage(const CDevelopParams& s, const DevelopRequest& r)
{
    // Coarser than the single tests: the switches alone decide, without their values. Soft focus
    // that is on with strength 0 asks for this stage, though IsSoftFocusActive gives false. RAW
    // data needs the stage even with every group off.
    if (r.isRaw || s.Exposure.Active || s.WhiteBalance.Active || s.ColorProfile.Active || s.Lighting.Active ||
        s.ToneCurves.Active || s.AdvancedHSL.Active || s.AdvancedBlackAndWhite.Active || s.SplitTone.Active ||
        s.PostCropVignette.Active || s.SoftFocus.Active || s.Style.Active)
        return true;
    // With the groups above all off, a tuning mask group can still ask for the stage.
    return std::any_of(std::begin(kTuningGroups), std::end(kTuningGroups),
                       [&](auto group) { return (s.*group).HasEffectOfKind(0); });
}

bool IsRotate90Set(const CDevelopParams& s)
{
    return s.Rotation.Active && s.Rotation.Rotate90 != 0;
}

bool IsStraightenActive(const CDevelopParams& s)
{
    return s.Rotation.Active && s.Rotation.StraightenAngle != 0;
}

bool IsVignetteCorrectionActive(const CDevelopParams& s)
{
    return s.Vignette.Active && s.Vignette.Strength != 0;
}

bool IsChromaticAberrationActive(const CDevelopParams& s)
{
    const auto& c = s.ChromaticAberration;
    // True exactly when IsFringeShiftActive or IsDefringeActive is; keep the three in step when a
    // value is added.
    return c.bActive && (c.nRedCyan != 0 || c.nBlueYellow != 0 || c.nDefringeStrength != 0);
}

bool IsFringeShiftActive(const CDevelopParams& s)
{
    const auto& c = s.ChromaticAberration;
    return c.bActive && (c.nRedCyan != 0 || c.nBlueYellow != 0);
}

bool IsDefringeActive(const CDevelopParams& s)
{
    return s.ChromaticAberration.bActive && s.ChromaticAberration.nDefringeStrength != 0;
}

bool IsPerspectiveActive(const CDevelopParams& s)
{
    const auto& p = s.Perspective;
    return p.Active && (p.Horizontal != 0 || p.Vertical != 0 || p.TrapezoidH != 0 || p.TrapezoidV != 0);
}

bool IsLensDistortionActive(const CDevelopParams& s)
{
    return s.LensDistortion.bActive && s.LensDistortion.nCorrection != 0;
}

bool IsCropActive(const CDevelopParams& s)
{
    const auto& c = s.Crop;
    // The edges are fractions of the frame, and 0, 0, 1, 1 keeps all of it. The comparison is
    // exact, so a right edge of 0.999 already counts as a crop.
    return c.Active && (c.Left != 0.0 || c.Top != 0.0 || c.Right != 1.0 || c.Bottom != 1.0);
}

bool NeedsEdgeSharpening(const CDevelopParams& s, const DevelopRequest& r)
{
    // Differs from NeedsSharpening only in the kind asked of the detail masks; the switches, the
    // amount and the forcing switch weigh the same in both.
    return SharpeningWith(s, r, 7);
}

bool NeedsSharpening(const CDevelopParams& s, const DevelopRequest& r)
{
    return SharpeningWith(s, r, 6);
}

bool IsVibranceActive(const CDevelopParams& s)
{
    return s.Exposure.Active && s.Exposure.Vibrance != 0;
}

bool NeedsColorStage(const CDevelopParams& s)
{
    const auto& e = s.Exposure;
    // Treatment 1 asks for the stage even when vibrance and saturation are 0. If the exposure
    // group gives no reason, the HSL group can still do so below.
    if (e.Active && (e.Treatment == 1 || e.Vibrance != 0 || e.Saturation != 0))
        return true;
    const auto& h = s.AdvancedHSL;
    return h.Active && (AnyValueSet(h.SaturationCurve) || AnyValueSet(h.HueCurve) || AnyValueSet(h.BrightnessCurve) ||
                        AnyValueSet(h.SaturationSliders) || AnyValueSet(h.BrightnessSliders) || AnyValueSet(h.HueSliders));
}

bool IsSplitToneActive(const CDevelopParams& s)
{
    return s.SplitTone.Active && (s.SplitTone.HighlightsSaturation != 0 || s.SplitTone.ShadowsSaturation != 0);
}

bool AreToneCurvesActive(const CDevelopParams& s)
{
    const auto& t = s.ToneCurves;
    // One channel that is not neutral is enough; the stage is idle only when all four curves are.
    return t.Active && !(IsIdentityToneCurve(t.RGB) && IsIdentityToneCurve(t.R) && IsIdentityToneCurve(t.G) && IsIdentityToneCurve(t.B));
}

bool IsRedEyeActive(const CDevelopParams& s)
{
    // Looks at the switch alone, so it can be true with no eye positions set.
    return s.RedEye.Active != 0;
}

bool HasCloneHealStrokes(const CDevelopParams& s)
{
    return s.CloneHeal.Active && !s.CloneHeal.strokes.empty();
}

bool IsPostCropVignetteActive(const CDevelopParams& s)
{
    return s.PostCropVignette.Active && s.PostCropVignette.Strength != 0;
}

bool IsClarityActive(const CDevelopParams& s)
{
    return s.Exposure.Active && s.Exposure.ClarityStrength != 0;
}

bool IsSoftFocusActive(const CDevelopParams& s)
{
    return s.SoftFocus.Active && s.SoftFocus.Strength != 0;
}

bool IsCrossProcessActive(const CDevelopParams& s)
{
    return s.Style.Active && s.Style.CrossProcessStrength != 0;
}

bool HasActiveDetailMask(const CDevelopParams& s)
{
    return AnyDetailGroup(s, [](const AdjustmentLayers& g) {
        // An entry needs both flags. The group's own Active switch is not read here, unlike in
        // TuningMasksPresent.
        return std::any_of(g.entries.begin(), g.entries.end(),
                           [](const AdjustmentLayer& e) { return e.Enabled && e.Active; });
    });
}

bool TuningMasksPresent(const CDevelopParams& s)
{
    // Here the group must be on as well, and the entry must hold a valid mask; Enabled is not
    // consulted.
    for (const AdjustmentLayers* g : {&s.TuningBrushes, &s.TuningGradients, &s.TuningRadialGradients})
        if (g->Active)
            for (const AdjustmentLayer& e : g->entries)
                if (e.Active && e.mask.IsValid())
                    return true;
    return false;
}

bool ToneGroupsEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    // The tuning mask groups and BrightnessContrastCurves are not listed, so a change in them goes
    // unnoticed here; the curves have their own comparison at the end.
    return GroupsEqual<&CDevelopParams::Exposure, &CDevelopParams::ColorProfile, &CDevelopParams::WhiteBalance,
                       &CDevelopParams::ToneCurves, &CDevelopParams::Lighting, &CDevelopParams::AdvancedHSL,
                       &CDevelopParams::AdvancedBlackAndWhite, &CDevelopParams::SplitTone,
                       &CDevelopParams::PostCropVignette, &CDevelopParams::Style, &CDevelopParams::SoftFocus>(a, b);
}

bool DetailGroupsEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    // The detail mask groups are left out, although NeedsSharpening depends on them; equality here
    // says nothing about the masks.
    return GroupsEqual<&CDevelopParams::Sharpening, &CDevelopParams::NoiseReduction>(a, b);
}

bool GeometryGroupsEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    return GroupsEqual<&CDevelopParams::ChromaticAberration, &CDevelopParams::Rotation,
                       &CDevelopParams::LensDistortion, &CDevelopParams::Perspective, &CDevelopParams::Crop,
                       &CDevelopParams::Vignette>(a, b);
}

bool ShapeGroupsEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    // The geometry groups without ChromaticAberration. Vignette is included, so this set matches
    // IsGeometryActiveExceptCA rather than IsShapeActive.
    return GroupsEqual<&CDevelopParams::Rotation, &CDevelopParams::LensDistortion, &CDevelopParams::Perspective,
                       &CDevelopParams::Crop, &CDevelopParams::Vignette>(a, b);
}

bool RedEyeGroupEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    return GroupsEqual<&CDevelopParams::RedEye>(a, b);
}

bool CloneHealGroupEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    return GroupsEqual<&CDevelopParams::CloneHeal>(a, b);
}

bool DefringeEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    const auto& x = a.ChromaticAberration;
    const auto& y = b.ChromaticAberration;
    // The colour shifts nRedCyan and nBlueYellow are left out: changing only those keeps this true
    // while GeometryGroupsEqual may turn false. The switch counts even when both strengths are 0.
    return x.nDefringeStrength == y.nDefringeStrength && x.nDefringeRadius == y.nDefringeRadius &&
           x.nDefringeColor == y.nDefringeColor && x.bActive == y.bActive;
}

bool NoiseReductionEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    return GroupsEqual<&CDevelopParams::NoiseReduction>(a, b);
}

bool SharpeningEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    return GroupsEqual<&CDevelopParams::Sharpening>(a, b);
}

bool VignetteEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    // Compares the fields exactly and copies no block, whereas GeometryGroupsEqual applies the
    // block equality to the same group.
    return a.Vignette.Active == b.Vignette.Active && a.Vignette.Radius == b.Vignette.Radius &&
           a.Vignette.Strength == b.Vignette.Strength;
}

bool LensDistortionEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    return GroupsEqual<&CDevelopParams::LensDistortion>(a, b);
}

bool WhiteBalanceEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    return GroupsEqual<&CDevelopParams::WhiteBalance>(a, b);
}

bool BrightnessContrastCurvesEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    return GroupsEqual<&CDevelopParams::BrightnessContrastCurves>(a, b);
}
