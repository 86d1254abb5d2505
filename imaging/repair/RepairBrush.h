#pragma once
// The rectangles of one heal stroke: D, the painted area, and S, the source area it copies its
// texture from (D moved by the source offset), clipped to the picture so that both stay the same
// size and every pixel of D keeps its own source pixel.

#include "imaging/CImageFilter.h"
#include "imaging/params/RepairParams.h"
#include "platform/base/WinTypes.h"

#include <vector>

struct StrokeRects {
    RECT destination{0, 0, 0, 0};
    RECT source{0, 0, 0, 0};
    bool ok = false;
};

/// D = the stroke rectangle, S = D moved by the offset, both clipped to a width × height picture.
StrokeRects ComputeStrokeRects(const RECT& strokeRect, POINT sourceOffset, int width, int height);

/// The mean of (c0 + c1 + c2) div 3 over the pixels where the 8-bit mask is not 0 (integer division,
/// 0 when none counts); −1 for a depth other than 24 or 64 bits or sizes that differ.
int MeanMaskedLuminance(const CDIBPtr& picture, const CDIBPtr& mask);

/// Heals one stroke: the painted area gets the colour filled inward from its surroundings plus
/// the source area's texture, through the feathered stroke mask. With inPlace the input itself is
/// changed, and only at the very end: a failed run leaves it as it was.
class CRepairBrush : public CImageFilter {
public:
    CRepairBrush();
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
};

bool RunRepairChain(const CDIBPtr& work, const CDIBPtr& input, const CRepairBrushParams& params);
