#pragma once
// The masks and one adjustment value of every active, masked entry of one local adjustment list,
// gathered before a pixel pass so that the pass walks two short arrays instead of the settings.

#include "imaging/CDIBPtr.h"

#include <cstdint>
#include <vector>

class CDevelopParams;
struct AdjustmentLayers;

struct AdjustmentMaskSet {
    int count = 0;
    /// References shared with the settings, in slot order.
    std::vector<CDIBPtr> masks;
    /// Exposure and fill light.
    std::vector<double> values;
    /// Contrast, saturation, clarity and sharpness.
    std::vector<std::int32_t> intValues;
};

/// Gathers the masks of the list's entries that have a mask image and are active, in slot order;
/// 1 when at least one was gathered. A null set or settings gives 0.
int CollectLayerMasks(const AdjustmentLayers& list, AdjustmentMaskSet* set);
/// The same for one list already chosen by the caller, with the entries' Clarity or Sharpness.
void GetLayerClarityMasks(const AdjustmentLayers& list, AdjustmentMaskSet* set);
void GetLayerSharpnessMasks(const AdjustmentLayers& list, AdjustmentMaskSet* set);

int CollectBrushMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
int CollectGradientMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
int CollectRadialMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
int CollectDetailBrushMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
int CollectDetailGradientMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
int CollectDetailRadialMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);

void GetBrushExposureMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetGradientExposureMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetRadialExposureMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetBrushFillLightMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetGradientFillLightMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetRadialFillLightMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetBrushSaturationMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetGradientSaturationMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetRadialSaturationMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetBrushContrastMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetGradientContrastMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetRadialContrastMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetBrushClarityMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetGradientClarityMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetRadialClarityMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetDetailBrushSharpnessMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetDetailGradientSharpnessMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
void GetDetailRadialSharpnessMasks(const CDevelopParams* settings, AdjustmentMaskSet* set);
