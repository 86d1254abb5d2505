#pragma once
// Filters of neighbouring families that the composite effects of this folder chain. The entries of
// the families that are in start filled; an empty entry makes the effect that needs it answer null.
// Tests put stand-ins in them.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"

class CImageFilter;
class CGlowingEdgesParams;

struct ChainedFilterServices {
    /// CColorize through Apply: the input tinted by hue and saturation in percent; null on failure.
    CDIBPtr (*colorize)(const CDIBPtr& input, int hue, int saturation, ImagingProgress progress, void* user) = nullptr;
    /// The glow pixel routine over a 24-bit source, the edges from the filter's Sobel cache; 1 done.
    int (*glowingEdgesRows)(CImageFilter& filter, const CDIBPtr& output, const CDIBPtr& source,
                            const CGlowingEdgesParams& params) = nullptr;
    /// CPyramidNLMDenoise through Apply with the lens blur's settings (the second and third 0.4, the
    /// fourth 0, the rest their defaults); null on failure.
    CDIBPtr (*lensDenoise)(const CDIBPtr& input, ImagingProgress progress, void* user, double progressStart,
                           double progressEnd) = nullptr;
    /// CVariableBlur through Apply: each pixel blurred by its mask value up to the radius; null on failure.
    CDIBPtr (*variableBlur)(const CDIBPtr& input, const CDIBPtr& mask, float maximumRadius, ImagingProgress progress,
                            void* user, double progressStart, double progressEnd) = nullptr;
};

/// The process-wide entries (set once at start-up, before filters run).
ChainedFilterServices& GetChainedFilterServices();
