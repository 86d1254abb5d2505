#pragma once
// Places a layer over a base at an offset and blends it in, pixel by pixel, with a blend mode, an
// opacity, optional masks for base and layer and an optional clip rectangle, into the base itself.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/base/WinTypes.h"

struct LayerBlendParams {
    int X = 0;                ///< layer's left edge in the base; may be negative
    int Y = 0;                ///< layer's top edge in the base, counted from the top; may be negative
    int Mode = 0;             ///< blend-mode number (BlendModes.h)
    int Opacity = 100;        ///< percent, 0..100
    RECT* Clip = nullptr;     ///< base rectangle counted from the top (right, bottom exclusive) or null
    int* ModeParam = nullptr; ///< mix amount of mode 17, or null
};

/// 1 when the blend ran (also when nothing overlapped), 0 when the inputs do not fit together (the
/// base is then unchanged). Masks are 8-bit grey (16-bit grey for images of 16 bits a channel) of
/// their image's size; 0 keeps the base, the maximum lets the layer in fully. Progress is not called.
int BlendLayerDIBs(const CDIBPtr& base, const CDIBPtr& baseMask, const CDIBPtr& layer, const CDIBPtr& layerMask,
                   const LayerBlendParams* params, ImagingProgress progress, void* user);
