// The result-cache accessors of CImageFilter: each runs a fresh filter of the cached class through
// Apply on the current input when its cache cannot answer.

#include "imaging/CImageFilter.h"

#include "imaging/CDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/filters/blur/CClouds.h"
#include "imaging/filters/blur/CDauber.h"
#include "imaging/filters/blur/CHSL.h"
#include "imaging/filters/blur/CPixelate.h"
#include "imaging/filters/blur/CRadialBlur.h"
#include "imaging/filters/blur/CRadialWaves.h"
#include "imaging/filters/blur/CRipple.h"
#include "imaging/filters/blur/CSobel.h"
#include "imaging/filters/blur/CZoomBlur.h"
#include "imaging/filters/blur/CompositeEffects.h"
#include "imaging/filters/blur/KernelConvolution.h"
#include "imaging/params/ConvolutionKernel.h"

namespace {

// The filter object lives for this call alone, so no state passes from one run to the next. What
// Apply returns goes straight to the cache, where a null means nothing is kept.
template <class Filter, class Params> CDIBPtr RunFresh(const CDIBPtr& source, Params& block)
{
    Filter filter;
    CDIBPtr output;
    return filter.Apply(output, source, block);
}

} // namespace

// The map is keyed by kernel.Number alone: two kernels with the same number share one map until
// the cache is cleared, whatever their weights.
CDIBPtr CImageFilter::GetCachedConvolution(CDIBPtr& result, const ConvolutionKernel& kernel, ImagingProgress progress,
                                           void* user)
{
    if (!m_cachedGreyMap.IsCachedFor(kernel.Number)) {
        // Clearing first means a failed or cancelled run leaves no older map under the wrong
        // number; the caller then gets null and the next call tries again.
        m_cachedGreyMap.Clear();
        const CDIBPtr convolved = ConvolveWithKernel(m_currentSource, kernel, progress, user);
        // A null conversion may be passed on as it is, because Store leaves the cache empty for
        // it.
        if (convolved)
            m_cachedGreyMap.Store(ConvertDIBPixelFormat(convolved, PF_GREY8, progress, user, nullptr, 0),
                                  kernel.Number);
    }
    result = m_cachedGreyMap.Get();
    return result;
}

// One result is held, so going from (10, 0, 0) to (10, 0, 5) and back runs the filter three times.
// The progress callback is not part of the key and is not called on a hit.
CDIBPtr CImageFilter::GetCachedHSL(CDIBPtr& result, int hue, int saturation, int lightness, ImagingProgress progress,
                                   void* user)
{
    result = m_hslCache.Get({hue, saturation, lightness}, [&] {
        CHSLParams block;
        block.Hue = hue;
        block.Saturation = saturation;
        block.Lightness = lightness;
        block.progress = progress;
        block.progressUser = user;
        return RunFresh<CHSL>(m_currentSource, block);
    });
    return result;
}

// There is no key, so the first non-null result is returned until the cache is freed. It has to be
// freed whenever m_currentSource changes.
CDIBPtr CImageFilter::GetCachedSobel(CDIBPtr& result, ImagingProgress progress, void* user)
{
    result = m_sobelCache.Get([&] {
        CSobelParams block;
        block.progress = progress;
        block.progressUser = user;
        return RunFresh<CSobel>(m_currentSource, block);
    });
    return result;
}

// The block is both the key and the input of the run. The cache copies it after the run, so the
// stored key is the block as Apply left it.
CDIBPtr CImageFilter::GetCachedClouds(CDIBPtr& result, CCloudParams& block)
{
    result = m_cloudsCache.Get(block, [&] { return RunFresh<CClouds>(m_currentSource, block); });
    return result;
}

CDIBPtr CImageFilter::GetCachedRadialWaves(CDIBPtr& result, CRadialWavesParams& block)
{
    result = m_radialWavesCache.Get(block, [&] { return RunFresh<CRadialWaves>(m_currentSource, block); });
    return result;
}

// On a cancel or failure the previous result is already gone, so result becomes null and does not
// keep the older picture.
CDIBPtr CImageFilter::GetCachedRadialBlur(CDIBPtr& result, CRadialBlurParams& block)
{
    result = m_radialBlurCache.Get(block, [&] { return RunFresh<CRadialBlur>(m_currentSource, block); });
    return result;
}

CDIBPtr CImageFilter::GetCachedZoomBlur(CDIBPtr& result, CZoomBlurParams& block)
{
    result = m_zoomBlurCache.Get(block, [&] { return RunFresh<CZoomBlur>(m_currentSource, block); });
    return result;
}

// The table stays owned by m_pixelHSL; the returned pointer must not be deleted and is valid until
// that slot is freed. The format and progress arguments matter only for the call that builds it.
PixelHSL* CImageFilter::GetHSLTable(ImagingProgress progress, void* user)
{
    return GetPixelHSL(m_pixelHSL, m_currentSource, progress, user);
}

// The block keeps its default settings apart from progress, which is why a cache without a key is
// enough here.
CDIBPtr CImageFilter::GetCachedCrayonDrawing(CDIBPtr& result, ImagingProgress progress, void* user)
{
    result = m_crayonDrawingCache.Get([&] {
        CCrayonDrawingParams block;
        block.progress = progress;
        block.progressUser = user;
        return RunFresh<CCrayonDrawing>(m_currentSource, block);
    });
    return result;
}

// Settings are compared bit for bit, so a floating-point value changing from 0.0 to -0.0 counts as
// a new key and runs the filter again.
CDIBPtr CImageFilter::GetCachedOld(CDIBPtr& result, COldParams& block)
{
    result = m_oldCache.Get(block, [&] { return RunFresh<COld>(m_currentSource, block); });
    return result;
}

CDIBPtr CImageFilter::GetCachedGlowingEdges(CDIBPtr& result, CGlowingEdgesParams& block)
{
    result = m_glowingEdgesCache.Get(block, [&] { return RunFresh<CGlowingEdges>(m_currentSource, block); });
    return result;
}

CDIBPtr CImageFilter::GetCachedDauber(CDIBPtr& result, CDauberParams& block)
{
    result = m_dauberCache.Get(block, [&] { return RunFresh<CDauber>(m_currentSource, block); });
    return result;
}

CDIBPtr CImageFilter::GetCachedPixelate(CDIBPtr& result, CPixelateParams& block)
{
    result = m_pixelateCache.Get(block, [&] { return RunFresh<CPixelate>(m_currentSource, block); });
    return result;
}

// Nothing here compares the source picture: with an unchanged block, the held result is returned
// even if m_currentSource was replaced without freeing the cache.
CDIBPtr CImageFilter::GetCachedRipple(CDIBPtr& result, CRippleParams& block)
{
    result = m_rippleCache.Get(block, [&] { return RunFresh<CRipple>(m_currentSource, block); });
    return result;
}
