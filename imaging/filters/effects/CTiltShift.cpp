/*
 * Optionally boosts the saturation, then builds one mask from two gradients and hands picture and
 * mask to the blur that blurType selects. Run passes the boosted picture on to TiltShiftPass,
 * which takes the mask size from it, so picture and mask always match. A null from a step ends the
 * chain and becomes the result.
 */
#include "imaging/filters/effects/CTiltShift.h"

#include "imaging/MaskOperations.h"
#include "imaging/MaskedBlending.h"
#include "imaging/filters/blur/ChainedFilterServices.h"
#include "imaging/filters/blur/FilterOutput.h"
#include "imaging/filters/effects/CLensBlur.h"
#include "imaging/filters/effects/CVibrance.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace orquil::imaging;

namespace {

// A point of picture fractions in pixels; far-off or undefined fractions are held a few picture
// sizes out, where the ramps they make look the same.
POINT ToPixels(const std::array<double, 2>& point, int width, int height)
{
    const auto scale = [](double fraction, int size) {
        const double v = std::trunc(size * fraction);
        // v == v is false for NaN, which becomes 0. Clamping comes before the cast because
        // converting an out-of-range double to LONG is undefined. For size 1000, 0.25 gives 250
        // and 20 gives 8000.
        return static_cast<LONG>(v == v ? std::clamp(v, -8.0 * size, 8.0 * size) : 0.0);
    };
    return POINT{scale(point[0], width), scale(point[1], height)};
}

} // namespace

CTiltShift::CTiltShift() = default;
CTiltShift::~CTiltShift() = default;

// Each ramp is drawn over the whole picture from its own pair of points, in the order start to
// stop and restartBlur to restartGradient. The points are fractions of width and height, so the
// band keeps its place at any picture size.
CDIBPtr BuildTiltShiftMask(const CDIBPtr& picture, const CTiltShiftParams& params)
{
    if (!picture)
        return CDIBPtr();
    const int width = picture->GetWidth(), height = picture->GetHeight();
    const SIZE size{width, height};
    const CDIBPtr first = CreateGradientMask(size, ToPixels(params.startGradient, width, height),
                                             ToPixels(params.stopGradient, width, height), params.progress,
                                             params.progressUser);
    if (!first)
        return first;
    const CDIBPtr second = CreateGradientMask(size, ToPixels(params.restartBlur, width, height),
                                              ToPixels(params.restartGradient, width, height), params.progress,
                                              params.progressUser);
    // MaxMasks merges into first, which is why first is returned and second can be dropped.
    if (!second || !MaxMasks(first, second))
        return CDIBPtr();
    return first;
}

CDIBPtr TiltShiftPass(CTiltShift&, CDIBPtr& output, const CDIBPtr& picture, const CTiltShiftParams& params)
{
    output = CDIBPtr();
    const CDIBPtr mask = BuildTiltShiftMask(picture, params);
    if (!mask)
        return output;
    if (params.blurType == 0) {
        const auto blur = GetChainedFilterServices().variableBlur;
        if (!blur)
            return output;
        // sizeScale adapts the strength to the size of the picture being blurred: strength 20 at
        // scale 0.5 gives radius 10.
        const float radius = static_cast<float>(params.blurStrength) * params.sizeScale;
        return output = blur(picture, mask, radius, params.progress, params.progressUser, 0.0, 1.0);
    }
    if (params.blurType == 1) {
        CLensBlur lens;
        // The lens settings are copied into a fresh block so the band mask can be added as depth
        // mask without changing the caller's parameters.
        CLensBlurParams block;
        block.bokehType = params.lensBlur.bokehType;
        block.strength = params.lensBlur.strength;
        block.bokehBrightness = params.lensBlur.bokehBrightness;
        block.bokehFrequency = params.lensBlur.bokehFrequency;
        block.quality = params.lensBlur.quality;
        block.progress = params.lensBlur.progress;
        block.progressUser = params.lensBlur.progressUser;
        block.depthMask = mask;
        return lens.Apply(output, picture, block);
    }
    // Any other blurType leaves the output null.
    return output;
}

CDIBPtr CTiltShift::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope current(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CTiltShiftParams*>(&params);
    if (!input || !block)
        return output;
    CDIBPtr working = input;
    if (block->saturationStrength > 0) {
        // The same strength goes into all 256 hue entries, so colours are boosted alike whatever
        // their hue; hue and lightness stay put through the zero table. The block holds bare
        // pointers into these vectors, so they must live until Apply returns.
        std::vector<std::int32_t> saturation(256, block->saturationStrength), zero(256, 0);
        CVibrance vibrance;
        CVibranceParams boost;
        boost.amount = 0;
        boost.saturationTable = saturation.data();
        boost.hueTable = zero.data();
        boost.lightnessTable = zero.data();
        CDIBPtr boosted;
        working = vibrance.Apply(boosted, input, boost);
    }
    if (!working)
        return output;
    return TiltShiftPass(*this, output, working, *block);
}

CDIBPtr ApplyWithDefaults(CTiltShift& filter, CDIBPtr& output, const CDIBPtr& input)
{
    CTiltShiftParams params;
    return filter.Apply(output, input, params);
}
