/*
 * Picks the usable masks out of one adjustment list and, for the Get functions, the amount of one
 * setting beside each mask. The public functions differ only in the list and the setting they
 * name; all end up in CollectLayerMasks, which resets and fills the set. The Get functions then
 * walk the same list again with the same test, so that amount i belongs to mask i. Each successful
 * call replaces what the set held, so a set describes one list at a time.
 */
#include "imaging/develop/corrections/AdjustmentMaskSet.h"

#include "imaging/CDevelopParams.h"

#include <type_traits>

namespace {

// Both walks over a list rely on this one test. If they differed, masks and amounts would no
// longer line up. It looks at the entry alone and does not read the Active switch of the list.
bool Qualifies(const AdjustmentLayer& entry)
{
    return entry.mask.IsValid() && entry.Active != 0;
}

using ListOf = const AdjustmentLayers& (*)(const CDevelopParams&);

// These small pickers let Collect and Gather take the list as an argument and touch the settings
// only after their null checks.
const AdjustmentLayers& TuningBrushes(const CDevelopParams& s)
{
    return s.TuningBrushes;
}
const AdjustmentLayers& TuningGradients(const CDevelopParams& s)
{
    return s.TuningGradients;
}
const AdjustmentLayers& TuningRadials(const CDevelopParams& s)
{
    return s.TuningRadialGradients;
}
const AdjustmentLayers& DetailBrushes(const CDevelopParams& s)
{
    return s.DetailBrushes;
}
const AdjustmentLayers& DetailGradients(const CDevelopParams& s)
{
    return s.DetailGradients;
}
const AdjustmentLayers& DetailRadials(const CDevelopParams& s)
{
    return s.DetailRadialGradients;
}

// Returns 0 for null settings without touching the set, so its count from an earlier call remains.
int Collect(const CDevelopParams* settings, AdjustmentMaskSet* set, ListOf list)
{
    if (!settings || !set)
        return 0;
    return CollectLayerMasks(list(*settings), set);
}

// Adds one amount per collected mask. It only appends, and depends on CollectLayerMasks having
// emptied both amount vectors.
template <class Value> void GatherFrom(const AdjustmentLayers& list, AdjustmentMaskSet* set, Value value)
{
    // Also the null check for the set: a null set returns 0 here, before it is dereferenced below.
    if (!CollectLayerMasks(list, set))
        return;
    for (const AdjustmentLayer& entry : list.entries) {
        if (!Qualifies(entry))
            continue;
        const auto v = value(entry);
        // The accessor's return type picks the vector: double goes to values, integers go to
        // intValues. The comparison names const double because v is declared const. The vector not
        // chosen stays empty.
        if constexpr (std::is_same_v<decltype(v), const double>)
            set->values.push_back(v);
        else
            set->intValues.push_back(v);
    }
}

// With null settings nothing happens at all, not even a reset of the count.
template <class Value> void Gather(const CDevelopParams* settings, AdjustmentMaskSet* set, ListOf list, Value value)
{
    if (settings && set)
        GatherFrom(list(*settings), set, value);
}

// The accessors' return types matter, since GatherFrom sorts amounts by them: exposure and fill
// light are double, the other settings 32-bit integers.
double Exposure(const AdjustmentLayer& e)
{
    return e.Exposure;
}
double FillLight(const AdjustmentLayer& e)
{
    return e.FillLight;
}
std::int32_t Saturation(const AdjustmentLayer& e)
{
    return e.Saturation;
}
std::int32_t Contrast(const AdjustmentLayer& e)
{
    return e.Contrast;
}
std::int32_t Clarity(const AdjustmentLayer& e)
{
    return e.Clarity;
}
std::int32_t Sharpness(const AdjustmentLayer& e)
{
    return e.Sharpness;
}

} // namespace

// Returns 1 when at least one entry qualifies, else 0. The amount vectors are left empty for
// GatherFrom to fill.
int CollectLayerMasks(const AdjustmentLayers& list, AdjustmentMaskSet* set)
{
    if (!set)
        return 0;
    // Zeroed before anything else so that an empty result is visible in the count.
    set->count = 0;
    int count = 0;
    for (const AdjustmentLayer& entry : list.entries)
        count += Qualifies(entry) ? 1 : 0;
    // Leaves here before the vectors are cleared, so they may still hold an earlier list. Read
    // them only when count is above 0.
    if (count == 0)
        return 0;
    set->masks.clear();
    set->values.clear();
    set->intValues.clear();
    for (const AdjustmentLayer& entry : list.entries)
        if (Qualifies(entry))
            set->masks.push_back(entry.mask);
    set->count = count;
    return 1;
}

// Takes a list directly, so it works for a list that does not come from CDevelopParams. The
// amounts land in intValues.
void GetLayerClarityMasks(const AdjustmentLayers& list, AdjustmentMaskSet* set)
{
    GatherFrom(list, set, Clarity);
}

void GetLayerSharpnessMasks(const AdjustmentLayers& list, AdjustmentMaskSet* set)
{
    GatherFrom(list, set, Sharpness);
}

// The Collect functions deliver masks only; after a return of 1 both amount vectors are empty.
int CollectBrushMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    return Collect(s, set, TuningBrushes);
}
int CollectGradientMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    return Collect(s, set, TuningGradients);
}
int CollectRadialMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    return Collect(s, set, TuningRadials);
}
int CollectDetailBrushMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    return Collect(s, set, DetailBrushes);
}
int CollectDetailGradientMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    return Collect(s, set, DetailGradients);
}
int CollectDetailRadialMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    return Collect(s, set, DetailRadials);
}

// Exposure and fill light amounts are found in values, in mask order.
void GetBrushExposureMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningBrushes, Exposure);
}
void GetGradientExposureMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningGradients, Exposure);
}
void GetRadialExposureMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningRadials, Exposure);
}
void GetBrushFillLightMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningBrushes, FillLight);
}
void GetGradientFillLightMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningGradients, FillLight);
}
void GetRadialFillLightMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningRadials, FillLight);
}
// From here on the amounts are integers and are found in intValues, not in values.
void GetBrushSaturationMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningBrushes, Saturation);
}
void GetGradientSaturationMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningGradients, Saturation);
}
void GetRadialSaturationMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningRadials, Saturation);
}
void GetBrushContrastMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningBrushes, Contrast);
}
void GetGradientContrastMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningGradients, Contrast);
}
void GetRadialContrastMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningRadials, Contrast);
}
// Clarity is read from the tuning lists, like the settings above.
void GetBrushClarityMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningBrushes, Clarity);
}
void GetGradientClarityMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningGradients, Clarity);
}
void GetRadialClarityMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, TuningRadials, Clarity);
}
// Sharpness is read from the detail lists, so its masks are unrelated to those of the tuning
// functions; use a separate set to hold both.
void GetDetailBrushSharpnessMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, DetailBrushes, Sharpness);
}
void GetDetailGradientSharpnessMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, DetailGradients, Sharpness);
}
void GetDetailRadialSharpnessMasks(const CDevelopParams* s, AdjustmentMaskSet* set)
{
    Gather(s, set, DetailRadials, Sharpness);
}
