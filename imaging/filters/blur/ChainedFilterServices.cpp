/*
 * Wraps three image filters as plain functions and publishes them, with a glow row routine, in one
 * process-wide table. Each wrapper fills a parameter block, runs a local filter object through
 * Apply and returns what Apply returns, so no filter state survives between calls. Callers get the
 * table by reference, so an entry replaced by one caller is seen by all the others.
 */
#include "imaging/filters/blur/ChainedFilterServices.h"

#include "imaging/develop/raw/BilateralWeights.h"
#include "imaging/filters/adjust/CColorize.h"
#include "imaging/filters/adjust/CPyramidNLMDenoise.h"
#include "imaging/params/BlurParams.h"
#include "imaging/params/NoiseParams.h"
#include "imaging/repair/CVariableBlur.h"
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
    // Fields not assigned here keep the defaults of the block.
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

CDIBPtr VariableBlur(const CDIBPtr& input, const CDIBPtr& mask, float maximumRadius, ImagingProgress progress,
                     void* user, double progressStart, double progressEnd)
{
    CVariableBlurParams block;
    block.Strength = maximumRadius;
    block.Mask = mask;
    block.progress = progress;
    block.progressUser = user;
    block.progressStart = progressStart;
    block.progressEnd = progressEnd;
    CVariableBlur filter;
    CDIBPtr output;
    return filter.Apply(output, input, block);
}

} // namespace

ChainedFilterServices& GetChainedFilterServices()
{
    // The lambda runs once, on the first call, and the language makes that initialisation
    // thread-safe. Later writes to the entries have no lock, so they must not overlap with running
    // filters.
    static ChainedFilterServices services = [] {
        ChainedFilterServices landed;
        landed.colorize = Colorize;
        landed.lensDenoise = LensDenoise;
        landed.variableBlur = VariableBlur;
        landed.glowingEdgesRows = GlowingEdgesRows;
        return landed;
    }();
    return services;
}
