#include "imaging/filters/blur/ChainedFilterServices.h"

#include "imaging/develop/raw/BilateralWeights.h"
#include "imaging/filters/adjust/CColorize.h"
#include "imaging/filters/adjust/CPyramidNLMDenoise.h"
#include "imaging/params/NoiseParams.h"
#include "imaging/params/ToneParams.h"

namespace {

CDIBPtr Colorize(const CDIBPtr& input, int hue, int saturation, ImagingProgress progress, void* user)
{
    CColorizeParams block;
    block.Hue = hue;
    block.Saturation = saturation;
    block.progress = progress;
    block.progressUser = user;
    CColorize filter;
    CDIBPtr output;
    return filter.Apply(output, input, block);
}

CDIBPtr LensDenoise(const CDIBPtr& input, ImagingProgress progress, void* user, double progressStart,
                    double progressEnd)
{
    CPyramidNLMDenoiseParams block;
    block.LumaAmount = 0.4f;
    block.LumaBlend = 0.4f;
    block.ColorAmount = 0.0f;
    block.progress = progress;
    block.progressUser = user;
    block.progressStart = progressStart;
    block.progressEnd = progressEnd;
    CPyramidNLMDenoise filter;
    CDIBPtr output;
    return filter.Apply(output, input, block);
}

} // namespace

ChainedFilterServices& GetChainedFilterServices()
{
    // The families that have landed are in from the start; the variable blur is not yet, so
    // depth-mode lens blur and tilt-shift answer null.
    static ChainedFilterServices services = [] {
        ChainedFilterServices landed;
        landed.colorize = Colorize;
        landed.lensDenoise = LensDenoise;
        landed.glowingEdgesRows = GlowingEdgesRows;
        return landed;
    }();
    return services;
}
