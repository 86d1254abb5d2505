// Local adjustment groups: effect tests, entry choice, strokes and the pipeline's mask helpers.

#include "imaging/develop/LocalAdjustments.h"

#include "imaging/develop/corrections/AdjustmentMaskSet.h"

#include <utility>

namespace {

bool HasMask(const AdjustmentLayer& e)
{
    return e.mask.IsValid() != nullptr;
}

// Any value other than zero counts, negative ones too, so an Exposure of -0.5 is an adjustment.
bool Adjusts(const AdjustmentLayer& e)
{
    return e.Exposure != 0.0 || e.FillLight != 0.0 || e.Contrast != 0 || e.Saturation != 0 || e.Clarity != 0 ||
           e.Sharpness != 0 || e.seventhAdjustment != 0;
}

// The pointers lead into p itself, so they are good only while p lives. Tuning comes before
// detail, and CollectLocalAdjustmentGroups hands this order on.
std::array<AdjustmentLayers*, 6> Groups(CDevelopParams& p)
{
    return {&p.TuningBrushes, &p.TuningGradients, &p.TuningRadialGradients,
            &p.DetailBrushes, &p.DetailGradients, &p.DetailRadialGradients};
}

// Later groups override earlier ones: with take {true, true, false} and a ready layer in both
// groups, the second group's mask is returned. A group that is not taken is not looked at.
CDIBPtr PickMask(const CDevelopParams& params, const AdjustmentLayers* const (&groups)[3], const bool (&take)[3],
                 MaskOverlayColour* colour)
{
    CDIBPtr mask;
    for (int g = 0; g < 3; ++g) {
        if (!take[g])
            continue;
        // -1 leaves the mask of an earlier group in place.
        const int ready = groups[g]->FindFlaggedLayer();
        if (ready >= 0)
            mask = groups[g]->entries[static_cast<std::size_t>(ready)].mask;
    }
    // Without a mask, colour keeps what the caller put there.
    if (colour != nullptr && mask.IsValid()) {
        // Red sits in the lowest byte: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF, hence
        // bytes {0xFF, 0x80, 0x40} and wide {16384, 32768, 65280, 0}.
        const std::uint32_t c = static_cast<std::uint32_t>(params.TuningBrushes.overlayColor);
        const std::uint8_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
        colour->bytes = {blue, green, red};
        colour->wide = {static_cast<std::uint16_t>(red * 256), static_cast<std::uint16_t>(green * 256),
                        static_cast<std::uint16_t>(blue * 256), 0};
    }
    return mask;
}

bool TakesEffect(const AdjustmentLayers& g)
{
    return g.Active != 0 && g.HasEffect();
}

} // namespace

// Layers that are inactive or have no mask are passed over. The rest must include an enabled one,
// and there must be either a non-zero value or a flagged mask.
bool AdjustmentLayers::HasEffect() const
{
    if (Active == 0)
        return false;
    bool usable = false, adjusting = false, flagged = false;
    for (const AdjustmentLayer& e : entries) {
        if (!HasMask(e) || e.Active == 0)
            continue;
        // Values are gathered before Enabled is tested, so the adjusting layer and the enabled one
        // may be two different entries.
        adjusting = adjusting || Adjusts(e);
        if (e.Enabled != 0) {
            usable = true;
            // Any enabled layer that takes part may carry the flag, not only the first.
            flagged = flagged || e.maskValid != 0;
        }
    }
    // An enabled layer whose values are all zero still counts when its maskValid is set.
    return usable && (adjusting || flagged);
}

// The first entry in order that passes all four tests wins; its index goes straight into entries,
// so callers must check for -1 first.
int AdjustmentLayers::FindFlaggedLayer() const
{
    if (Active == 0)
        return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const AdjustmentLayer& e = entries[i];
        if (e.Active != 0 && e.Enabled != 0 && e.maskValid != 0 && HasMask(e))
            return static_cast<int>(i);
    }
    return -1;
}

// An index past the end drops the stroke silently.
void AdjustmentLayers::AddStroke(std::size_t i, std::u16string stroke)
{
    if (i < entries.size())
        entries[i].strokes.push_back(std::move(stroke));
}

// An empty result can mean a bad index as well as a stored empty stroke.
std::u16string AdjustmentLayers::GetStroke(std::size_t i, std::size_t j) const
{
    if (i >= entries.size() || j >= entries[i].strokes.size())
        return {};
    return entries[i].strokes[j];
}

// Appends without clearing out, inactive groups included.
void CollectLocalAdjustmentGroups(CDevelopParams& params, std::vector<AdjustmentLayers*>& out)
{
    for (AdjustmentLayers* g : Groups(params))
        out.push_back(g);
}

// Works on inactive groups too and leaves maskValid as it was; FindFlaggedLayer also asks for a
// mask, so a dropped one is not picked.
void DropLocalAdjustmentMasks(CDevelopParams& params)
{
    for (AdjustmentLayers* g : Groups(params))
        for (AdjustmentLayer& e : g->entries)
            e.mask = CDIBPtr();
}

// The masks themselves stay. FindFlaggedLayer finds nothing in these groups until maskValid is set
// again, while inactive groups keep their flags.
void InvalidateLocalAdjustmentMasks(CDevelopParams& params)
{
    for (AdjustmentLayers* g : Groups(params))
        if (g->Active != 0)
            for (AdjustmentLayer& e : g->entries)
                e.maskValid = 0;
}

// Looks at neither masks nor values, unlike HasEffect, so it can be true before a mask exists.
bool HasActiveDetailAdjustment(const CDevelopParams& params)
{
    for (const AdjustmentLayers* g : {&params.DetailBrushes, &params.DetailGradients, &params.DetailRadialGradients}) {
        if (g->Active == 0)
            continue;
        for (const AdjustmentLayer& e : g->entries)
            if (e.Enabled != 0 && e.Active != 0)
                return true;
    }
    return false;
}

CDIBPtr PickTuningMask(const CDevelopParams& params, bool brushes, bool gradients, bool radialGradients,
                       MaskOverlayColour* colour)
{
    const AdjustmentLayers* const groups[3] = {&params.TuningBrushes, &params.TuningGradients,
                                               &params.TuningRadialGradients};
    // The order of the flags must match that of groups.
    return PickMask(params, groups, {brushes, gradients, radialGradients}, colour);
}

CDIBPtr PickDetailMask(const CDevelopParams& params, bool brushes, bool gradients, bool radialGradients,
                       MaskOverlayColour* colour)
{
    const AdjustmentLayers* const groups[3] = {&params.DetailBrushes, &params.DetailGradients,
                                               &params.DetailRadialGradients};
    return PickMask(params, groups, {brushes, gradients, radialGradients}, colour);
}

void CollectDetailWeights(const AdjustmentLayers& group, DetailWeights& out)
{
    AdjustmentMaskSet set;
    GetLayerSharpnessMasks(group, &set);
    // Both lists grow together, so index i means the same entry in each, and calls for several
    // groups can share one out.
    out.masks.insert(out.masks.end(), set.masks.begin(), set.masks.end());
    out.sharpness.insert(out.sharpness.end(), set.intValues.begin(), set.intValues.end());
}

// An effect alone is not enough: a layer with values but a stale mask passes HasEffect, yet yields
// no mask here.
bool HasTuningMask(const CDevelopParams& params)
{
    return PickTuningMask(params, TakesEffect(params.TuningBrushes), TakesEffect(params.TuningGradients),
                          TakesEffect(params.TuningRadialGradients))
        .IsValid();
}

bool HasDetailMask(const CDevelopParams& params)
{
    return PickDetailMask(params, TakesEffect(params.DetailBrushes), TakesEffect(params.DetailGradients),
                          TakesEffect(params.DetailRadialGradients))
        .IsValid();
}
