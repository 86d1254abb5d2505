// The detail stage: noise reduction, the blur of the detail brushes' negative sharpness, and
// sharpening, with the caller's progress range shared ten to one between noise and sharpening.

#include "imaging/develop/CDevelopProcessor.h"

#include "imaging/CDIB.h"
#include "imaging/develop/DevelopSettingsTests.h"
#include "imaging/develop/LocalAdjustments.h"
#include "imaging/filters/adjust/CPyramidNLMDenoise.h"

#include <cmath>

namespace {

// Member pointers let both helpers below walk the same three groups on whichever settings they are
// given.
const AdjustmentLayers CDevelopParams::*const kDetailMaskGroups[] = {
    &CDevelopParams::DetailBrushes, &CDevelopParams::DetailGradients, &CDevelopParams::DetailRadialGradients};

// Stops at the first group that reports the effect. PlanDetail asks for kind 9 for noise, 8 for
// the blur and 6 for sharpness.
bool DetailGroupsUse(const CDevelopParams& s, int kind)
{
    for (auto group : kDetailMaskGroups)
        if ((s.*group).HasEffectOfKind(kind))
            return true;
    return false;
}

// A result of -1 means no flagged layer, so 0 already counts as a find.
bool HasSharpenableItem(const CDevelopParams& s)
{
    for (auto group : kDetailMaskGroups)
        if ((s.*group).FindFlaggedLayer() != -1)
            return true;
    return false;
}

} // namespace

// Decides which of the three steps run and fills their parameter blocks without touching a pixel;
// ApplyDetail then carries the plan out. The blur and sharpening blocks keep the address of
// params, so the settings must outlive the plan.
DevelopDetailPlan CDevelopProcessor::PlanDetail(const CDIBPtr& source, const RECT& viewRect,
                                                const CDevelopParams& params, int useZoom, int inPlace, int useMasks,
                                                int sizeKnown, SIZE fullSize) const
{
    const DevelopRequest& r = request;
    DevelopDetailPlan plan;
    const double z = useZoom ? r.zoom : 1.0;
    const auto& nr = params.NoiseReduction;
    const bool forced = r.forceNoiseReduction1 || r.forceNoiseReduction2;
    const bool noiseWanted = (nr.Active && (nr.Luma != 0 || nr.Color != 0 || forced)) ||
                             (useMasks && DetailGroupsUse(params, 9));
    const bool edgeSharpening = NeedsEdgeSharpening(params, r);
    const double g = edgeSharpening ? 1 : 0;
    double h = noiseWanted ? 10 : 0;
    const double start = params.progressStart, end = params.progressEnd;

    plan.noise = noiseWanted && (nr.Luma > 0 || nr.Color > 0 || forced);
    // Cleared before the weights are summed, so that a noise step that will not run reserves no
    // part of the range.
    if (!plan.noise)
        h = 0;
    const double m = g + h;
    // For a range of 0 to 110 with both steps, noise reduction gets 0 to 100 and sharpening 100 to
    // 110. With sharpening alone, split stays at 0 and it gets the whole range. With neither, m is
    // 0 and the tests avoid the division.
    const double split = m > 0 ? start + (end - start) * h / m : start;
    const double sharpenEnd = m > 0 ? start + (end - start) * (h + g) / m : end;
    const SIZE full = sizeKnown ? fullSize : SIZE{source->GetWidth(), source->GetHeight()};

    if (plan.noise) {
        CPyramidNLMDenoiseParams& n = plan.noiseParams;
        n.Scale = static_cast<float>(z);
        n.LumaAmount = static_cast<float>(nr.Luma);
        n.ColorAmount = static_cast<float>(nr.Color);
        n.LumaBlend = static_cast<float>(nr.LumaStrength);
        n.ShowLumaNoise = r.forceNoiseReduction1;
        n.ShowColorNoise = r.forceNoiseReduction2;
        n.inPlace = inPlace;
        n.progress = params.progress;
        n.progressUser = params.progressUser;
        n.progressStart = start;
        n.progressEnd = split;
    }

    plan.blur = useMasks && DetailGroupsUse(params, 8);
    if (plan.blur) {
        CVariableBlurParams& b = plan.blurParams;
        b.Mask = CDIBPtr();
        b.progress = params.progress;
        b.progressUser = params.progressUser;
        b.DevelopParams = &params;
        b.OverlayEnabled = edgeSharpening ? 0 : 1;
        // The inverse of the zoom: 0.5 gives 2. A zoom of zero counts as 1.
        b.sizeScale = static_cast<float>(r.zoom != 0 ? 1.0 / r.zoom : 1.0);
        b.AreaRect = viewRect;
        b.FullImageSize = full;
    }

    const bool sharpenable = HasSharpenableItem(params);
    // With no noise step and no blur, a flagged layer is enough to enter the block below even when
    // edge sharpening is not needed.
    const bool onlyMasks = useMasks && !plan.noise && !plan.blur && sharpenable;
    if (edgeSharpening || onlyMasks) {
        const auto& sh = params.Sharpening;
        // The radius is never below one pixel; the amount then shrinks with it.
        double radius = sh.Radius * z;
        // Written as a negated test so that a radius that is no number also becomes 1.
        if (!(radius >= 1.0))
            radius = 1.0;
        // Amount 100 and radius 2 at zoom 0.25 give a radius of 0.5, raised to 1, and an amount of
        // 100 * 0.25 / (1 / 2) = 50. When the radius is not raised, the zoom cancels out and the
        // amount stays 100. A zero radius setting gives 0, which avoids the division.
        const double amount = sh.Radius != 0 ? std::round(sh.Amount * z / (radius / sh.Radius)) : 0.0;
        const bool maskSharpness = DetailGroupsUse(params, 6);
        const bool masks = maskSharpness && useMasks;
        // True for a positive amount, for masks in use, for forced sharpening or for onlyMasks;
        // the comparison with forceSharpening only matters while masks is false.
        plan.sharpen = amount > 0 || masks || masks != (r.forceSharpening != 0) || onlyMasks;
        CUnsharpMaskParams& u = plan.sharpenParams;
        // Limited before the cast, because converting a double outside the 32-bit range is
        // undefined.
        u.Amount = std::isfinite(amount) ? static_cast<std::int32_t>(std::clamp(amount, -1e6, 1e6)) : 0;
        u.Radius = static_cast<float>(radius);
        u.Threshold = sh.Threshold;
        u.ShowMask = r.forceSharpening;
        u.MaskAmount = sh.MaskAmount;
        u.Detail = sh.Detail;
        u.spare = 0;
        u.MaskSourceSize = full;
        // The edge mask is made from the work image itself: it is never scaled (a zero target
        // would scale it to nothing and fail the whole stage).
        u.MaskTargetSize = full;
        u.DirectKernel = r.detailPass == 2 ? 1 : 0;
        u.progress = params.progress;
        u.progressUser = params.progressUser;
        u.progressStart = split;
        u.progressEnd = sharpenEnd;
        plan.sharpenWithMasks = maskSharpness || sharpenable;
        // Sharpening with masks is never asked to work in place; ApplyDetail sets the flag anew
        // only for the plain case.
        u.inPlace = plan.sharpenWithMasks ? 0 : inPlace;
        u.DevelopSettings = &params;
        u.DevelopOverlay = r.pageRender && !r.forceSharpening ? 1 : 0;
        // While the detail masks are shown over the picture, the edge mask would hide them.
        if (u.DevelopOverlay && u.MaskAmount > 0 && HasDetailMask(params))
            u.MaskAmount = 0;
        u.sizeScale = static_cast<float>(r.zoom != 0 ? 1.0 / r.zoom : 1.0);
        u.MaskCropRect = viewRect;
        u.MaskCropFlag = viewRect.right > viewRect.left && viewRect.bottom > viewRect.top ? 1 : 0;
    }
    return plan;
}

// Each step takes the picture the one before it left, and result is filled only at the end, so a
// failing step returns an empty picture. result is cleared before source is read: the two must not
// be the same handle. When no step is planned, result is the source picture itself, not a copy.
CDIBPtr CDevelopProcessor::ApplyDetail(CDIBPtr& result, const CDIBPtr& source, const RECT& viewRect,
                                       CDevelopParams& params, int useZoom, int inPlace, int useMasks, int sizeKnown,
                                       SIZE fullSize)
{
    result = CDIBPtr();
    if (!source.IsValid())
        return result;
    DevelopDetailPlan plan = PlanDetail(source, viewRect, params, useZoom, inPlace, useMasks, sizeKnown, fullSize);
    CDIBPtr work = source;
    // A step may work in place when the caller allows it or when an earlier step made the image;
    // the caller's own buffer (a stage cache, say) is never changed behind its back.
    auto mayWorkInPlace = [&](int allowed) { return allowed || !work.IsSameDIB(source.IsValid()) ? 1 : 0; };
    if (plan.noise) {
        plan.noiseParams.inPlace = mayWorkInPlace(inPlace);
        CPyramidNLMDenoise denoise;
        CDIBPtr out;
        work = denoise.Apply(out, work, plan.noiseParams);
        if (!work.IsValid())
            return result;
    }
    if (plan.blur) {
        DevelopStageOperations* ops = Stages();
        if (!ops)
            return result;
        work = ops->VariableBlur(*this, work, plan.blurParams);
        if (!work.IsValid())
            return result;
    }
    if (plan.sharpen) {
        // After a noise or blur step has made a new picture, sharpening may overwrite it even when
        // inPlace is 0.
        if (!plan.sharpenWithMasks)
            plan.sharpenParams.inPlace = mayWorkInPlace(inPlace);
        CDIBPtr out;
        work = sharpener.Apply(out, work, plan.sharpenParams);
        if (!work.IsValid())
            return result;
    }
    result = work;
    return result;
}
