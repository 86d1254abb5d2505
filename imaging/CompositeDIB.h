#pragma once
// Putting one buffer onto another with a blend mode, an opacity, an offset and masks, and a few
// small pixel functions around it.

#include "imaging/BlendLayerDIBs.h"
#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"

/// A deep copy of the base with the layer blended in. 8-bit masks of images with 16 bits a channel are
/// widened first. Null only when the copy or a widening fails; when the blend refuses the buffers the
/// unchanged copy is returned.
CDIBPtr CompositeDIB(const CDIBPtr& base, const CDIBPtr& baseMask, const CDIBPtr& layer, const CDIBPtr& layerMask,
                     const LayerBlendParams* params, ImagingProgress progress, void* user);
/// Blends the layer into the base itself: 1, or 0 when the buffers do not fit together.
int BlendLayerDIB(const CDIBPtr& base, const CDIBPtr& baseMask, const CDIBPtr& layer, const CDIBPtr& layerMask,
                  const LayerBlendParams* params, ImagingProgress progress, void* user);
/// Adds (map value - 98) to each channel of a 24-bit image (clamped); the map is 8-bit of the same
/// size. 1, or 0 when they do not fit.
int ApplyEmbossShading(const CDIBPtr& image, const CDIBPtr& map);
/// Sets target pixels to 80 where the 8-bit mask is non-zero and its eight neighbours are neither all
/// 0 nor all 255 (inner pixels only). 1, or 0 when the buffers do not fit.
int MarkMaskEdges(const CDIBPtr& mask, const CDIBPtr& target);
/// Red-eye repair blend of one pixel (24 bits: blue, green, red bytes; 64 bits: red, green, blue words)
/// toward a COLORREF by amount 0..1.
void PullPixelToColor(const BYTE* pixel, BYTE* result, int bits, double amount, COLORREF color);
bool IsWhitePixel(const BYTE* pixel);
bool IsBlackPixel(const BYTE* pixel);
