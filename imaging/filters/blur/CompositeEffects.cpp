/*
 * Builds three effects out of other filters and blends. Crayon drawing inverts a Sobel result; old
 * photo tints a cloud and noise texture and blends the picture over it; glowing edges passes its
 * pixel work to an entry of the services table. The last two go through one shared helper, which
 * sets the filter's current source while the routine runs and discards the output when the routine
 * returns 0.
 */
#include "imaging/filters/blur/CompositeEffects.h"

#include "imaging/BlendModes.h"
#include "imaging/CAddNoise.h"
#include "imaging/CompositeDIB.h"
#include "imaging/FillCopy.h"
#include "imaging/ImagingMath.h"
#include "imaging/filters/blur/CSobel.h"
#include "imaging/filters/blur/ChainedFilterServices.h"
#include "imaging/filters/blur/FilterOutput.h"

#include <algorithm>

using namespace orquil::imaging;

CCrayonDrawing::CCrayonDrawing() = default;
CCrayonDrawing::~CCrayonDrawing() = default;
COld::COld() = default;
COld::~COld() = default;
CGlowingEdges::CGlowingEdges() = default;
CGlowingEdges::~CGlowingEdges() = default;

CDIBPtr CCrayonDrawing::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    output = CDIBPtr();
    CSobel sobel;
    // Only the progress fields are read from the caller's block, so any parameter type works here;
    // the Sobel settings stay at their defaults.
    CSobelParams block;
    block.progress = params.progress;
    block.progressUser = params.progressUser;
    CDIBPtr edges;
    // The loop below counts three bytes per pixel, so edges of another depth end the run with an
    // empty output.
    if (!sobel.Apply(edges, input, block) || edges->GetBitCount() != 24)
        return output;
    output = NewOutputLike(edges);
    if (!output)
        return output;
    // The negative of the edges, channel by channel.
    const std::size_t bytes = 3 * static_cast<std::size_t>(edges->GetWidth());
    for (int y = 0; y < edges->GetHeight(); ++y) {
        const BYTE* in = edges->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        // Strong edges turn dark and flat areas white: an edge value of 200 gives 55, and 0 gives
        // 255.
        for (std::size_t i = 0; i < bytes; ++i)
            out[i] = static_cast<BYTE>(255 - in[i]);
        // A progress callback that returns 0 cancels; the assignment also empties the caller's
        // output, so no half-written picture gets out.
        if (params.progress && params.progress(params.progressUser, y, edges->GetHeight()) == 0)
            return output = CDIBPtr();
    }
    return output;
}

int OldPhotoRows(COld& filter, const CDIBPtr& output, const CDIBPtr& source, const COldParams& params)
{
    // The row loop indexes source and output with the same width and height at three bytes per
    // pixel, so both must match exactly.
    if (!output || !source || source->GetBitCount() != 24 || output->GetBitCount() != 24 ||
        output->GetWidth() != source->GetWidth() || output->GetHeight() != source->GetHeight())
        return 0;
    const ChainedFilterServices& services = GetChainedFilterServices();
    // Tested before the clouds and noise are made, so a missing entry costs no work.
    if (!services.colorize)
        return 0;
    const int width = source->GetWidth(), height = source->GetHeight();

    CCloudParams cloudParams;
    cloudParams.octaves = 10;
    cloudParams.persistence = 0.54;
    cloudParams.frequency = 0.014;
    cloudParams.cover = 62;
    cloudParams.sharpness = 0.99;
    cloudParams.progress = params.progress;
    cloudParams.progressUser = params.progressUser;
    CDIBPtr clouds;
    if (!filter.GetCachedClouds(clouds, cloudParams))
        return 0;

    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return 0;
    CDIBPtr white = factory->GetDIB(width, height, 24);
    if (!white || !FillDIB(white, 0xFFFFFF, 0))
        return 0;
    CAddNoise noise;
    CAddNoiseParams noiseParams;
    noiseParams.Intensity = 900;
    noiseParams.Proximity = 100;
    noiseParams.AdjustColor = 0;
    noiseParams.AdjustArea = 0;
    noiseParams.Monochrome = 1;
    noiseParams.RandomSeed = 1;
    noiseParams.progress = params.progress;
    noiseParams.progressUser = params.progressUser;
    CDIBPtr speckle;
    noise.Apply(speckle, white, noiseParams);
    // The full-size white page has served its purpose once the noise is made; dropping this
    // reference now avoids holding it through the later steps.
    white = CDIBPtr();
    if (!speckle)
        return 0;

    LayerBlendParams blend;
    blend.Mode = BlendNormal;
    blend.Opacity = 20;
    const CDIBPtr texture = CompositeDIB(clouds, CDIBPtr(), speckle, CDIBPtr(), &blend, params.progress,
                                         params.progressUser);
    speckle = CDIBPtr();
    if (!texture)
        return 0;
    const CDIBPtr tinted = services.colorize(texture, 8, 24, params.progress, params.progressUser);
    // The tint rows are read with the source's dimensions below, so a texture of another size or
    // depth must stop here.
    if (!tinted || tinted->GetBitCount() != 24 || tinted->GetWidth() != width || tinted->GetHeight() != height)
        return 0;

    // Strength works inversely on the picture's opacity: 0 gives 255, 55 gives 200, and 300 is
    // clamped to 255 and gives 0, so a higher strength lets more of the texture through.
    const int opacity = 255 - Clamp(params.strength, 0, 255);
    for (int y = 0; y < height; ++y) {
        const BYTE* in = source->GetScanLine(y);
        const BYTE* tint = tinted->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        for (int x = 0; x < 3 * width; x += 3) {
            // The tinted texture is the base and receives the blend of the picture over it.
            BYTE base[3] = {tint[x], tint[x + 1], tint[x + 2]};
            // Luminosity mode takes brightness from the picture and keeps the hue and saturation
            // of the tinted base. The result lands in the local copy, which leaves the tinted
            // buffer unchanged.
            BlendPixelByMode(base, in + x, opacity, BlendLuminosity);
            std::copy(base, base + 3, out + x);
        }
        // A cancel leaves the output partly written; returning 0 makes the calling helper drop it.
        if (params.progress && params.progress(params.progressUser, y, height) == 0)
            return 0;
    }
    return 1;
}

namespace {

// Run of old photo and glowing edges: the routine on a new buffer over the current input, then
// the caches go unless the owner keeps them.
template <class Params, class Filter, class Routine>
CDIBPtr RunCachingEffect(Filter& filter, CDIBPtr& current, int keepCache, CDIBPtr& output, const CDIBPtr& input,
                         CFilterParams& params, Routine routine)
{
    output = CDIBPtr();
    // The pointer form of the cast yields null for a block of another type, which ends in an empty
    // output instead of an exception.
    auto* block = dynamic_cast<Params*>(&params);
    if (input && block) {
        // The scope closes before the cache step below, so the current source is already cleared
        // by then, on success and failure alike.
        CurrentInputScope scope(current, input);
        output = NewOutputLike(input);
        if (output && !routine(filter, output, input, *block))
            output = CDIBPtr();
    }
    if (!keepCache)
        filter.SetKeepCache(0);
    return output;
}

} // namespace

CDIBPtr COld::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return RunCachingEffect<COldParams>(*this, m_currentSource, m_keepCache, output, input, params, OldPhotoRows);
}

CDIBPtr CGlowingEdges::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    // The table entry is read on each run, so a replaced entry takes effect at the next one. An
    // empty entry or an input that is not 24-bit returns 0, and the helper then empties the
    // output.
    const auto routine = [](CGlowingEdges& filter, const CDIBPtr& out, const CDIBPtr& in,
                            const CGlowingEdgesParams& block) {
        const auto rows = GetChainedFilterServices().glowingEdgesRows;
        return rows && in->GetBitCount() == 24 ? rows(filter, out, in, block) : 0;
    };
    return RunCachingEffect<CGlowingEdgesParams>(*this, m_currentSource, m_keepCache, output, input, params, routine);
}
