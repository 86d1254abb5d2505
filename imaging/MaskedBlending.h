#pragma once
// Merging a tool's or filter's result back into an image through an 8-bit selection mask, filling a
// selection with a colour, and combining selection masks. Rows run in parallel, one contiguous block
// per OpenMP thread.

#include "imaging/BlendLayerDIBs.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

// The blend parameters are a LayerBlendParams of which Mode, Opacity (percent), ModeParam (mode 17)
// and Clip are read. Clip is the region (y from the top, right and bottom exclusive), clamped to the
// result; null means the whole result. Mask bytes: 0 keeps the base, 255 takes the full blend.

/// result = top blended over base by mask x opacity, for the region's pixels. Layouts (result, base,
/// top): 24/24/24, 64/64/64, 24/64/24, 8-bit grey x3 and 16-bit grey x3 (grey ignores the opacity);
/// other layouts leave the result untouched. FALSE for a missing buffer, a mask that is not 8 bits,
/// or a buffer smaller than the region's columns and rows.
BOOL BlendThroughMask(const CDIBPtr& result, const CDIBPtr& base, const CDIBPtr& top, const CDIBPtr& mask,
                      const LayerBlendParams* params);
/// result = the colour blended over base by mask x opacity, for the region's pixels. Layouts (result,
/// base): 24/24, 64/64, 24/64 (no opacity); nothing happens for other layouts, a missing buffer, a
/// mask that is not 8 bits, or a base or mask smaller than the result.
void FillThroughMask(const CDIBPtr& result, const CDIBPtr& base, COLORREF color, const CDIBPtr& mask,
                     const LayerBlendParams* params);
/// A new 8-bit mask of the first mask's size holding the product of the two (0 where either is 0,
/// else trunc(second / 255 x first) in single precision); also stored in the slot. Null unless both
/// masks are 8 bits and the second covers the first.
CDIBPtr MultiplyMasks(CDIBPtr& result, const CDIBPtr& first, const CDIBPtr& second);
/// Each byte of the target becomes the larger of the two; FALSE unless both are 8 bits and of equal size.
BOOL MaxMasks(const CDIBPtr& target, const CDIBPtr& other);
