// Comparison, kinds of effect and layer setting of the develop adjustment layers.

#include "imaging/CDevelopParams.h"

#include <cmath>

namespace {

// A layer needs both a mask and a nonzero Active to count; the Enabled value that SetLayer stores
// is not consulted here.
bool TakesPart(const AdjustmentLayer& layer)
{
    return layer.mask.IsValid() && layer.Active != 0;
}

// Kind 0 is the union of kinds 1 to 6 and 9, while 7 and 8 split kind 6 by sign: a Sharpness of
// -20 meets 0, 6 and 8 but not 7. A setting added to the layer has to join the kind 0 test as well
// as get its own case.
bool MeetsKind(const AdjustmentLayer& l, int kind)
{
    switch (kind) {
    case 0:
        return l.Exposure != 0.0 || l.FillLight != 0.0 || l.Contrast != 0 || l.Saturation != 0 || l.Clarity != 0 ||
               l.Sharpness != 0 || l.seventhAdjustment != 0;
    case 1: return l.Exposure != 0.0;
    case 2: return l.FillLight != 0.0;
    case 3: return l.Contrast != 0;
    case 4: return l.Saturation != 0;
    case 5: return l.Clarity != 0;
    case 6: return l.Sharpness != 0;
    case 7: return l.Sharpness > 0;
    case 8: return l.Sharpness < 0;
    case 9: return l.seventhAdjustment != 0;
    default: return false;
    }
}

} // namespace

// Exposures of 0.5 and 0.500001 count as equal, 0.5 and 0.5001 do not. Only the adjustment values
// are compared; IsEqual adds Active and the strokes.
bool AdjustmentLayer::Differs(const AdjustmentLayer& o) const
{
    // Written as "not within" so that a NaN setting counts as a difference.
    return !(std::fabs(Exposure - o.Exposure) < 1e-5) || !(std::fabs(FillLight - o.FillLight) < 1e-5) ||
           Contrast != o.Contrast || Saturation != o.Saturation || Clarity != o.Clarity || Sharpness != o.Sharpness ||
           seventhAdjustment != o.seventhAdjustment;
}

bool AdjustmentLayers::IsEqual(const AdjustmentLayers& o) const
{
    // The sizes have to match before the loop, which indexes both lists with the same i.
    if (Active != o.Active || Version != o.Version || entries.size() != o.entries.size() ||
        overlayColor != o.overlayColor)
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const AdjustmentLayer& a = entries[i];
        const AdjustmentLayer& b = o.entries[i];
        // Entries are compared by position, so the same layers in another order are unequal.
        // Masks, Feathering and Enabled are left out of the comparison.
        if (a.Active != b.Active || a.Differs(b) || a.strokes != b.strokes)
            return false;
    }
    return true;
}

bool AdjustmentLayers::HasEffectOfKind(int kind) const
{
    if (Active == 0)
        return false;
    // Entries from kEntries onwards are ignored, even though the vector may hold more.
    for (std::size_t i = 0; i < entries.size() && i < kEntries; ++i)
        if (TakesPart(entries[i]) && MeetsKind(entries[i], kind))
            return true;
    return false;
}

// Replaces the mask and settings of an existing entry; an index past the end is ignored and the
// list never grows. The entry's strokes stay as they were, and enabled and active come from the
// arguments, not from the fields of settings.
void AdjustmentLayers::SetLayer(std::size_t i, const CDIBPtr& mask, const AdjustmentLayer& settings,
                                std::int32_t enabled, std::int32_t active)
{
    if (i >= entries.size())
        return;
    AdjustmentLayer& layer = entries[i];
    layer.mask = mask;
    layer.Exposure = settings.Exposure;
    layer.FillLight = settings.FillLight;
    layer.Contrast = settings.Contrast;
    layer.Saturation = settings.Saturation;
    layer.Clarity = settings.Clarity;
    layer.Sharpness = settings.Sharpness;
    layer.seventhAdjustment = settings.seventhAdjustment;
    layer.Feathering = settings.Feathering;
    layer.maskValid = settings.maskValid;
    layer.Enabled = enabled;
    layer.Active = active;
}
