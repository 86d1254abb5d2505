// The detail tab's magnifier: one rectangle of the developed picture at full resolution, made from
// only the part of the full source that contributes to it.

#include "imaging/develop/CDevelopProcessor.h"

#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/DevelopSettingsTests.h"
#include "imaging/develop/DevelopedSize.h"

#include <algorithm>

namespace {

// An inverted rectangle counts as empty too, which is what clamping leaves of one lying outside
// the picture.
bool EmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

bool SameRectangle(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

CDIBPtr Cut(const CDIBPtr& image, const RECT& rect)
{
    CCropParams cut;
    cut.rect = rect;
    CCrop crop;
    CDIBPtr out;
    return crop.Apply(out, image, cut);
}

// The remainder in 0..m-1 for negative values too, where % alone keeps the sign: -3 and 4 give -3,
// then 1. An m of zero or less gives 0 instead of a division by zero.
LONG PositiveMod(LONG a, LONG m)
{
    return m > 0 ? ((a % m) + m) % m : 0;
}

} // namespace

// Widens a rectangle of the mosaic to what the demosaic filter is given, and returns in inner
// where the requested pixels lie inside it. The caller cuts the wider window, demosaics it, then
// cuts inner, so the margin never reaches the result.
void DevelopRequest::GetDemosaicWindow(SIZE imageSize, RECT& window, RECT& inner) const
{
    const RECT requested = window;
    if (!isRaw) {
        inner = RECT{0, 0, window.right, window.bottom};
        return;
    }
    // Three pixels of margin on each side; a side with less room than that keeps its requested
    // edge.
    if (window.left - 3 >= 0)
        window.left -= 3;
    if (window.top - 3 >= 0)
        window.top -= 3;
    if (window.right + 3 <= imageSize.cx)
        window.right += 3;
    if (window.bottom + 3 <= imageSize.cy)
        window.bottom += 3;
    // The cut has to start at the same place in the colour pattern as the whole picture. Rows are
    // aligned from the bottom edge and columns from the left: with one pattern row, height 100 and
    // bottom 53, 47 rows remain, 47 mod 2 is 1, and the bottom moves to 54.
    window.bottom += PositiveMod(imageSize.cy - window.bottom, 2 * rawSettings.patternRows);
    window.left -= PositiveMod(window.left, 2 * rawSettings.patternColumns);
    window.bottom = std::min(window.bottom, imageSize.cy);
    window.left = std::max<LONG>(window.left, 0);
    inner = RECT{requested.left - window.left, requested.top - window.top, requested.right - window.left,
                 requested.bottom - window.top};
}

// Takes preview in pixels of the developed picture, maps it back to the source, and develops just
// that part. The result is cached as it stands before the detail stage, so a repeated call with a
// valid cache goes straight to ApplyDetail.
CDIBPtr CDevelopProcessor::RenderDetailPreview(CDIBPtr& out, const RECT& preview, const CDevelopParams& caller)
{
    // Cleared first, so each early return hands back an invalid picture.
    out = CDIBPtr();
    const DevelopRequest& r = request;
    if (EmptyRect(preview) || !r.fullSource.IsValid())
        return out;
    DevelopStageOperations* ops = Stages();
    if (!ops)
        return out;
    CDevelopParams settings = caller;
    // An inactive exposure counts as 0, so switching on an exposure of 0 keeps the light curve.
    if ((lightCurveSettings.Exposure.Active ? lightCurveSettings.Exposure.Exposure : 0.0) !=
        (settings.Exposure.Active ? settings.Exposure.Exposure : 0.0))
        lightCurveValid = false;
    InvalidateStaleCaches(settings, r.fullSource);

    const SIZE sourceSize{r.fullSource->GetWidth(), r.fullSource->GetHeight()};
    RECT needed = preview;
    // Clone sources can lie outside the magnifier. The rectangle grows while still in developed
    // coordinates, before it is mapped, so the source part covers them too.
    if (HasCloneHealStrokes(settings))
        needed = ops->GrowRectByCloneSources(*this, needed, settings, sourceSize);
    needed = ops->MapRectToSource(*this, needed, settings, sourceSize);
    needed.left = std::max<LONG>(needed.left, 0);
    needed.top = std::max<LONG>(needed.top, 0);
    needed.right = std::min(needed.right, sourceSize.cx);
    needed.bottom = std::min(needed.bottom, sourceSize.cy);
    if (EmptyRect(needed))
        return out;

    // The cache holds a single rectangle, so moving the magnifier drops it together with the
    // sharpening data.
    if (!SameRectangle(preview, detailPreviewRect)) {
        DropCache(DevelopCache::DetailPreview);
        DropSharpeningCache();
    }
    // The developed size of the whole picture; the tone and detail stages get it along with a flag
    // telling whether the image they work on has another size.
    const SIZE reference = GetDevelopedSize(sourceSize, 0, settings, r, ops);
    CDIBPtr& cache = Cache(DevelopCache::DetailPreview);
    if (!cache.IsValid()) {
        // Recorded before rendering. If a step below fails, the cache stays invalid and the next
        // call for the same rectangle renders again.
        detailPreviewRect = preview;
        // The lens warp reads around the needed rectangle and keeps the whole picture's optical
        // centre: it works on the window it needs, placed in the full picture.
        const bool warp =
            r.isRaw && !r.rawSettings.renderParams.LensWarp.IsNOP() && !(r.fullSource->GetFlags() & 1);
        const RECT source = warp ? ops->LensWarpSourceRect(*this, needed, sourceSize) : needed;
        CDIBPtr region;
        if (r.isRaw && r.rawSettings.mosaic) {
            RECT window = source, inner{};
            r.GetDemosaicWindow(sourceSize, window, inner);
            CDIBPtr mosaic = Cut(r.fullSource, window);
            if (!mosaic.IsValid())
                return out;
            CDIBPtr demosaiced = ops->Demosaic(*this, mosaic, settings, 1);
            if (!demosaiced.IsValid())
                return out;
            demosaiced->AddFlags(32);
            region = Cut(demosaiced, inner);
        } else {
            region = Cut(r.fullSource, source);
        }
        if (!region.IsValid())
            return out;
        if (warp) {
            if (!(region = ops->LensWarpWindow(*this, region, settings, source, sourceSize)).IsValid())
                return out;
            // Flag 1 is what the warp test above looks for, so a picture carrying it is not warped
            // a second time.
            region->AddFlags(1);
            // The warp's source is placed in full picture coordinates: needed.left 100 with
            // source.left 90 starts the cut at 10.
            const RECT inWindow{needed.left - source.left, needed.top - source.top, needed.right - source.left,
                                needed.bottom - source.top};
            // Read before the cut and added back after it, because the cut replaces region with
            // another picture.
            const DWORD flags = region->GetFlags();
            if (!(region = Cut(region, inWindow)).IsValid())
                return out;
            region->AddFlags(flags);
        }
        CDIBPtr image = ops->PreviewGeometry(*this, region, settings, sourceSize, needed, preview);
        if (!image.IsValid())
            return out;
        if (IsLightingActive(settings) && !PrepareLightingOnCopy(image, settings))
            return out;
        const SIZE imageSize{image->GetWidth(), image->GetHeight()};
        const int sizeDiffers = reference == imageSize ? 0 : 1;
        // The tone passes see only a piece of the picture here, so histograms are switched off
        // around them. The wish is restored before the result is tested, so a failure leaves the
        // request as it was.
        const bool histograms = request.wantHistograms != 0;
        request.wantHistograms = 0;
        RECT whole{0, 0, imageSize.cx, imageSize.cy};
        image = TabTonePasses(image, whole, settings, caller, true, 0, sizeDiffers, reference);
        request.wantHistograms = histograms;
        if (!image.IsValid())
            return out;
        // The magnifier always shows 8 bits per channel.
        if (!(image = ConvertTo8Bit(image)).IsValid())
            return out;
        if (IsRedEyeActive(settings)) {
            image = ops->RedEye(*this, image, caller, sourceSize, SIZE{image->GetWidth(), image->GetHeight()}, 1);
            if (!image.IsValid())
                return out;
        }
        cache = image;
    }
    const SIZE cacheSize{cache->GetWidth(), cache->GetHeight()};
    CDIBPtr detailed;
    // The detail brushes are laid by where the magnifier lies in the developed picture.
    CDIBPtr image = ApplyDetail(detailed, cache, preview, settings, 0, 0, 1, reference == cacheSize ? 0 : 1, reference);
    if (!image.IsValid())
        return out;
    // Like every render, the preview never hands out the cache's own buffer.
    if (image == cache && !(image = CDIBFactory::Acquire()->CopyDIB(cache)).IsValid())
        return out;
    // Records the caller's settings rather than the working copy, and only once the render has
    // succeeded.
    lastSettings = caller;
    image->SetName(u"DevelopMode.DetailPreview");
    out = image;
    return out;
}
