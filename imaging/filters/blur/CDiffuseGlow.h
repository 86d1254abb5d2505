#pragma once
// The diffuse glow: a blurred copy of the picture laid over it in the screen mode, so bright
// regions bleed light into their surroundings and nothing becomes darker.

#include "imaging/CImageFilter.h"
#include "imaging/params/EffectsParams.h"

class CDiffuseGlow : public CImageFilter {
public:
    CDiffuseGlow();
    ~CDiffuseGlow() override;
    /// The composite of the input and its blur; null when the blur or the composite fails.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    /// Amount per cent of a fifth of the source DIB's shorter side, 1 to 240.
    int GetBlurRadius(const CDiffuseGlowParams& params) const;
};
