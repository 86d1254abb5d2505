#pragma once
// The six local adjustment groups of a develop block as the develop pipeline walks them: listing,
// dropping and invalidating their masks, and choosing the mask a tuning or detail stage applies.

#include "imaging/CDevelopParams.h"

#include <array>
#include <cstdint>
#include <vector>

/// Appends the six groups, in declaration order.
void CollectLocalAdjustmentGroups(CDevelopParams& params, std::vector<AdjustmentLayers*>& out);
/// Clears every entry's mask in all six groups.
void DropLocalAdjustmentMasks(CDevelopParams& params);
/// Flags the masks of every active group as stale.
void InvalidateLocalAdjustmentMasks(CDevelopParams& params);
/// Whether an active detail group holds an enabled and active entry.
bool HasActiveDetailAdjustment(const CDevelopParams& params);

/// The overlay colour that goes with a picked mask: bytes blue, green, red, and 16-bit red, green,
/// blue (each byte times 256) and 0.
struct MaskOverlayColour {
    std::array<std::uint8_t, 3> bytes{};
    std::array<std::uint16_t, 4> wide{};
};

/// The ready mask of the last taken tuning group that has one (brushes, gradients, radial
/// gradients in this order); empty when none. With colour given and a mask found, the overlay
/// colour of the tuning brushes.
CDIBPtr PickTuningMask(const CDevelopParams& params, bool brushes, bool gradients, bool radialGradients,
                       MaskOverlayColour* colour = nullptr);
/// The same over the detail groups; the colour still comes from the tuning brushes.
CDIBPtr PickDetailMask(const CDevelopParams& params, bool brushes, bool gradients, bool radialGradients,
                       MaskOverlayColour* colour = nullptr);
/// The masks of a detail group's entries that are active and have one, with their Sharpness
/// values, in entry order: the same entries the tone pass takes its local values from.
struct DetailWeights {
    std::vector<CDIBPtr> masks;
    std::vector<std::int32_t> sharpness;
};
void CollectDetailWeights(const AdjustmentLayers& group, DetailWeights& out);
/// Whether the tuning (detail) groups that are active and have an effect yield a mask.
bool HasTuningMask(const CDevelopParams& params);
bool HasDetailMask(const CDevelopParams& params);
