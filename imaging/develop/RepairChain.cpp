// The repair tab's render: the developed view image kept in the repair cache, and while a stroke is
// painted only the rectangle under it, with the source pixels cloned through the stroke's mask.

#include "imaging/develop/CDevelopProcessor.h"

#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CompositeDIB.h"
#include "imaging/ImageScaling.h"
#include "imaging/develop/DevelopSettingsTests.h"
#include "imaging/repair/DevelopRepair.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsEmptyArea(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

CDIBPtr CutOut(const CDIBPtr& image, const RECT& rect)
{
    CCropParams cut;
    cut.rect = rect;
    CCrop crop;
    CDIBPtr out;
    return crop.Apply(out, image, cut);
}

// With the view's negated corner this turns view source coordinates into those of an image that
// begins at that corner.
RECT Offset(const RECT& r, LONG dx, LONG dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Tuning masks make the tone depend on the place in the picture, so pixels cloned from elsewhere
// cannot simply be taken from the developed image.
bool TuningMasksHaveEffect(const CDevelopParams& s)
{
    return s.TuningBrushes.HasEffect() || s.TuningGradients.HasEffect() || s.TuningRadialGradients.HasEffect();
}

/// The size of the masks the tone pass reads (the first active entry's), 0 x 0 for none.
SIZE TuningMaskSize(const CDevelopParams& s)
{
    SIZE size{0, 0};
    return FindFirstMaskSize(2, s, &size) ? size : SIZE{0, 0};
}

} // namespace

// Repairs, lights and tones the source, in that order, so strokes clone pixels that are not yet
// toned. Both source and params are working copies: source is replaced by the repaired and
// resampled picture, so callers pass a pointer they can spare. The two flags carry the horizontal
// and vertical shift of the tuning masks, 0 and 0 for the plain view. The result stays invalid on
// failure.
CDIBPtr CDevelopProcessor::RepairAndTune(CDIBPtr& result, CDIBPtr& source, CDevelopParams& params, const RECT& region,
                                         int passFlagA, int passFlagB)
{
    result = CDIBPtr();
    const DevelopRequest& r = request;
    if (!source.IsValid())
        return result;
    const SIZE viewSize = r.viewSource.IsValid() ? SIZE{r.viewSource->GetWidth(), r.viewSource->GetHeight()} : SIZE{};
    if (HasCloneHealStrokes(params)) {
        // An own cache that holds an image wins, then the request's. Otherwise the own cache
        // object is refilled from the source, and only without one is a new one made.
        if (!cloneHealCache || !cloneHealCache->GetImage().IsValid()) {
            if (r.cloneHealCache && r.cloneHealCache->GetImage().IsValid())
                cloneHealCache = r.cloneHealCache;
            else if (cloneHealCache)
                cloneHealCache->SetImage(source);
            else
                cloneHealCache = MakeCloneHealCache(source);
        }
        // Strokes are laid out on the full source scaled to the view: a width of 5999 at scale
        // 0.25 gives 1499.75, rounded to 1500. Rounding can differ from the view source's real
        // size, which the resampling below evens out.
        const SIZE layout = r.fullSource.IsValid()
                                ? SIZE{static_cast<LONG>(std::round(r.fullSource->GetWidth() * r.viewScale)),
                                       static_cast<LONG>(std::round(r.fullSource->GetHeight() * r.viewScale))}
                                : SIZE{source->GetWidth(), source->GetHeight()};
        CDIBPtr repaired;
        if (!ApplyCloneHeal(repaired, params, cloneHealCache, layout).IsValid())
            return result;
        source = repaired;
        if (r.viewSource.IsValid() && (source->GetWidth() != viewSize.cx || source->GetHeight() != viewSize.cy)) {
            // Carried over by hand, as resampling yields another picture.
            const DWORD flags = source->GetFlags();
            CDIBPtr resampled = ResampleDIB(source, viewSize, 5);
            if (!resampled.IsValid())
                return result;
            resampled->AddFlags(flags);
            source = resampled;
        }
    }
    if (IsLightingActive(params) && !PrepareLightingOnCopy(source, params))
        return result;
    // Can still be 1 for a picture without strokes, since only the repaired one is resampled to
    // the view's size.
    const int sizeDiffers =
        r.viewSource.IsValid() && (source->GetWidth() != viewSize.cx || source->GetHeight() != viewSize.cy) ? 1 : 0;
    CDIBPtr image = TabTonePasses(source, region, params, params, true, 0, sizeDiffers, viewSize, passFlagA, passFlagB);
    if (!image.IsValid())
        return result;
    if (r.convertTo8Bit && !(image = ConvertTo8Bit(image)).IsValid())
        return result;
    result = image;
    return result;
}

// Gets the developed base from the repair cache or makes it. While a stroke is painted it also
// prepares a patch of source pixels as large as the stroke's rectangle, then lays it through the
// stroke's mask after the red-eye step and before the detail stage. A valid stroke mask is the
// sign that painting is going on. On failure out stays invalid, but a base already cached is kept
// for the next call.
CDIBPtr CDevelopProcessor::RunRepairChain(CDIBPtr& out, const CDIBPtr& input, const CDevelopParams& caller)
{
    out = CDIBPtr();
    const DevelopRequest& r = request;
    if (!input.IsValid())
        return out;
    const RECT view = IsEmptyArea(r.viewRect) ? RECT{0, 0, input->GetWidth(), input->GetHeight()} : r.viewRect;
    const auto& heal = caller.CloneHeal;
    const bool painting = heal.strokeMask.IsValid();
    // The size of the whole view picture, in whose pixels the stroke rectangle and the view
    // rectangle are given.
    const LONG W = r.viewSource.IsValid() ? r.viewSource->GetWidth() : input->GetWidth();
    const LONG H = r.viewSource.IsValid() ? r.viewSource->GetHeight() : input->GetHeight();

    RECT sourceArea{};
    LONG pasteX = 0, pasteY = 0;
    bool outside = false;
    if (painting) {
        if (IsEmptyArea(heal.strokeRect) || heal.strokeMask->GetWidth() <= 0)
            return out;
        // Stroke points are in mask pixels, the stroke rectangle in view pixels. With a view 1500
        // wide and a mask 3000 wide the scale is 0.5, so a source 200 mask pixels right of the
        // target moves the area by 100.
        const double scale = static_cast<double>(W) / heal.strokeMask->GetWidth();
        const LONG dx = static_cast<LONG>((heal.strokeSourcePoint.x - heal.strokeTargetPoint.x) * scale);
        const LONG dy = static_cast<LONG>((heal.strokeSourcePoint.y - heal.strokeTargetPoint.y) * scale);
        sourceArea = Offset(heal.strokeRect, dx, dy);
        // A source wholly outside the picture has nothing to clone.
        if (sourceArea.bottom <= 0 || sourceArea.top >= H - 1 || sourceArea.right <= 0 || sourceArea.left >= W - 1)
            return out;
        // Taken before the clipping below, which would lose the values. A source area starting at
        // -10 is clipped to 0, and its first pixel belongs 10 pixels into the patch.
        pasteX = std::max<LONG>(0, -sourceArea.left);
        pasteY = std::max<LONG>(0, -sourceArea.top);
        sourceArea = RECT{std::max<LONG>(sourceArea.left, 0), std::max<LONG>(sourceArea.top, 0),
                          std::min(sourceArea.right, W - 1), std::min(sourceArea.bottom, H - 1)};
        // The base is rendered for the view rectangle, so source pixels beyond it need a render of
        // their own.
        outside = sourceArea.left < view.left || sourceArea.top < view.top || sourceArea.right > view.right ||
                  sourceArea.bottom > view.bottom;
    }

    CDevelopParams settings = caller;
    CDIBPtr& cache = Cache(DevelopCache::Repair);
    CDIBPtr base = cache;
    if (!base.IsValid()) {
        CDIBPtr source = input;
        if (!RepairAndTune(base, source, settings, view, 0, 0).IsValid())
            return out;
        // A final render uses a valid cache but does not fill it.
        if (!r.final) {
            cache = base;
            cache->SetName(u"DevelopMode.RepairCache");
        }
    }

    CDIBPtr cloned;
    CDIBPtr image = base;
    if (painting) {
        // With repair switched off, the base lacks the earlier strokes. The patch is then rendered
        // from a copy that has repair on, while the picture around it stays as the caller set it.
        const bool offWithStrokes = !heal.Active && !heal.strokes.empty();
        const bool rerender = TuningMasksHaveEffect(settings) || offWithStrokes || outside;
        if (!rerender) {
            // The quick way: the source pixels are already developed in the base and need only be
            // cut out.
            cloned = CutOut(base, Offset(sourceArea, -view.left, -view.top));
        } else {
            CDevelopParams copy = caller;
            if (offWithStrokes)
                copy.CloneHeal.Active = 1;
            // The source area takes the tuning adjustments of the place it is pasted to: the pass
            // reads the masks moved by the stroke's offset, in the masks' own pixels.
            int shiftX = 0, shiftY = 0;
            const SIZE masks = TuningMaskSize(settings);
            if (TuningMasksHaveEffect(settings) && masks.cx > 0 && heal.strokeMask->GetHeight() > 0) {
                // For example, a target at 300 and a source at 100 in a stroke mask 2000 wide,
                // with tuning masks 1000 wide, give a shift of 200 * 1000 / 2000 = 100.
                shiftX = static_cast<int>(std::lround((heal.strokeTargetPoint.x - heal.strokeSourcePoint.x) *
                                                      static_cast<double>(masks.cx) / heal.strokeMask->GetWidth()));
                shiftY = static_cast<int>(std::lround((heal.strokeTargetPoint.y - heal.strokeSourcePoint.y) *
                                                      static_cast<double>(masks.cy) / heal.strokeMask->GetHeight()));
            }
            // A separate pointer, because RepairAndTune replaces the source it is given.
            CDIBPtr source = input;
            RepairAndTune(cloned, source, copy, sourceArea, shiftX, shiftY);
        }
        if (!cloned.IsValid())
            return out;
        // The patch starts as the base under the stroke and the source pixels are pasted over it.
        // Where the source was clipped at the picture's edge the base therefore shows, and the
        // patch has the full size of the stroke rectangle, as the masked blend below expects.
        CDIBPtr under = CutOut(base, Offset(heal.strokeRect, -view.left, -view.top));
        if (!under.IsValid())
            return out;
        LayerBlendParams paste;
        paste.X = pasteX;
        paste.Y = pasteY;
        if (!BlendLayerDIB(under, CDIBPtr(), cloned, CDIBPtr(), &paste, nullptr, nullptr))
            return out;
        cloned = under;
    }
    if (image->GetWidth() != view.right - view.left || image->GetHeight() != view.bottom - view.top) {
        if (!(image = CutOut(image, view)).IsValid())
            return out;
    }
    if (IsRedEyeActive(settings)) {
        DevelopStageOperations* ops = Stages();
        if (!ops)
            return out;
        // True only when the image is none of the cache, the view source and the input, pictures
        // that outlive this call.
        const bool own = !(image == cache) && !(image == r.viewSource) && !(image == input);
        image = ops->RedEye(*this, image, caller,
                            r.fullSource.IsValid() ? SIZE{r.fullSource->GetWidth(), r.fullSource->GetHeight()} : SIZE{},
                            SIZE{W, H}, own ? 1 : 0);
        if (!image.IsValid())
            return out;
    }
    if (painting && cloned.IsValid()) {
        // The way back from view to mask pixels: with a mask of 3000 and a view of 1500, an edge
        // at 100 becomes 200. The far edges are then held to the mask's size.
        const double toMask = static_cast<double>(heal.strokeMask->GetWidth()) / W;
        RECT maskRect{static_cast<LONG>(heal.strokeRect.left * toMask), static_cast<LONG>(heal.strokeRect.top * toMask),
                      static_cast<LONG>(heal.strokeRect.right * toMask),
                      static_cast<LONG>(heal.strokeRect.bottom * toMask)};
        maskRect.right = std::min(maskRect.right, heal.strokeMask->GetWidth());
        maskRect.bottom = std::min(maskRect.bottom, heal.strokeMask->GetHeight());
        CDIBPtr maskPart = CutOut(heal.strokeMask, maskRect);
        // Cut from the image after red-eye correction, so the surroundings of the stroke match the
        // rest of the view.
        CDIBPtr under = CutOut(image, Offset(heal.strokeRect, -view.left, -view.top));
        if (!maskPart.IsValid() || !under.IsValid())
            return out;
        // Mask and patch must agree pixel for pixel, so the mask part is scaled to the patch's
        // size.
        CDIBPtr mask = ResampleDIB(maskPart, SIZE{under->GetWidth(), under->GetHeight()}, 5);
        if (!mask.IsValid())
            return out;
        LayerBlendParams through;
        if (!BlendLayerDIB(under, CDIBPtr(), cloned, mask, &through, nullptr, nullptr))
            return out;
        // From here on the image is the stroke's rectangle and no longer the view.
        image = under;
    }
    if (r.detailPass != 0 && NeedsDetailStage(settings, r)) {
        // Worked out again, since the steps above may have put another picture in place of the
        // base.
        const bool own = !(image == cache) && !(image == r.viewSource) && !(image == input);
        const int sizeDiffers = image->GetWidth() != W || image->GetHeight() != H ? 1 : 0;
        const RECT rect = IsEmptyArea(r.viewRect) ? RECT{0, 0, image->GetWidth(), image->GetHeight()} : r.viewRect;
        CDIBPtr detailed;
        image = ApplyDetail(detailed, image, rect, settings, 1, own ? 1 : 0, 1, sizeDiffers, SIZE{W, H});
        if (!image.IsValid())
            return out;
    }
    // The caller gets a copy, so changing the returned picture cannot alter the cache.
    if (image == cache && !(image = CDIBFactory::Acquire()->CopyDIB(cache)).IsValid())
        return out;
    status = 1;
    out = image;
    return out;
}
