// The interactive tab renders: tune (no cache), detail (keeps the image before noise reduction and
// sharpening) and geometry (keeps the image before the geometry stage).

#include "imaging/develop/CDevelopProcessor.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/DevelopSettingsTests.h"
#include "imaging/params/DevelopFilterParams.h"

#include <cmath>

namespace {

// Bits of the image's flag word that record corrections already in its pixels. The tuning entries
// hand the source's flags on to their output, so the marks survive the tone passes.
constexpr DWORD kTabFlagLensWarp = 1;
constexpr DWORD kTabFlagFringeShift = 4;
constexpr DWORD kTabFlagDefringe = 8;

RECT WholeOf(const CDIBPtr& image)
{
    return RECT{0, 0, image->GetWidth(), image->GetHeight()};
}

bool IsEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

SIZE SizeOfImage(const CDIBPtr& image)
{
    return image.IsValid() ? SIZE{image->GetWidth(), image->GetHeight()} : SIZE{0, 0};
}

LONG HalfUp(double v)
{
    return static_cast<LONG>(std::round(v));
}

} // namespace

// Lighting is prepared from a throwaway copy, so nothing the stage does to the pixels can reach
// the image passed in; the result is kept in settings alone.
bool CDevelopProcessor::PrepareLightingOnCopy(const CDIBPtr& image, CDevelopParams& settings)
{
    DevelopStageOperations* ops = Stages();
    if (!ops || !image.IsValid())
        return false;
    const CDIBPtr copy = CDIBFactory::Acquire()->CopyDIB(image);
    return copy.IsValid() && ops->PrepareLighting(*this, copy, settings);
}

// Runs the tone stage once, or twice for raw data when twoRawPasses is set; rendered pictures
// ignore that flag. The last pass finishes the picture and takes its histogram choice from the
// request. rect is a by-value copy because the tuning entries may replace it with the live repaint
// rectangle.
CDIBPtr CDevelopProcessor::TabTonePasses(const CDIBPtr& image, RECT rect, CDevelopParams& settings,
                                         const CDevelopParams& caller, bool twoRawPasses, int noPostCropVignette,
                                         int useFullSize, SIZE fullSize, int passFlagA, int passFlagB)
{
    CDIBPtr toned;
    DevelopTonePass pass;
    pass.noPostCropVignette = noPostCropVignette;
    pass.passFlagA = passFlagA;
    pass.passFlagB = passFlagB;
    if (!request.isRaw) {
        pass.finishing = 1;
        pass.noHistogram = request.wantHistograms ? 0 : 1;
        return Tune(toned, image, rect, settings, pass, useFullSize, fullSize.cx, fullSize.cy);
    }
    if (!twoRawPasses) {
        pass.finishing = 1;
        pass.noHistogram = request.wantHistograms ? 0 : 1;
        return TuneRaw(toned, image, rect, settings, pass, useFullSize, fullSize.cx, fullSize.cy);
    }
    if (!TuneRaw(toned, image, rect, settings, pass, useFullSize, fullSize.cx, fullSize.cy).IsValid())
        return CDIBPtr();
    DevelopTonePass second;
    second.cameraSteps = 0;
    second.continuation = 1;
    second.finishing = 1;
    second.noPostCropVignette = noPostCropVignette;
    second.noHistogram = request.wantHistograms ? 0 : 1;
    second.spareImage = image;
    second.passFlagA = passFlagA;
    second.passFlagB = passFlagB;
    if (IsDefringeActive(settings)) {
        DevelopStageOperations* ops = Stages();
        if (!ops)
            return CDIBPtr();
        // The mask is built from the first pass's output, so it can only be made between the
        // passes. An invalid mask does not stop the chain here.
        second.edgeMask = ops->BuildEdgeMask(*this, toned, caller, settings, request.zoom);
    }
    // Unless the settings bring their own output picture, a rect of 100,50 to 500,350 leaves a
    // first output of 400 x 300, and the second pass covers all of it from 0,0.
    RECT whole = WholeOf(toned);
    CDIBPtr finished;
    // Say a 2000 x 1000 picture has the repaint rectangle 300,200 to 500,300, so toned is 200 x
    // 100. TuneRaw swaps that rectangle in for whole again, and it would not fit 200 x 100; with
    // the full size set to 2000 x 1000 it fits, and toned is recognised as its pixels.
    if (!useFullSize && settings.TuningBrushes.HasRepaintRect() && !(SizeOfImage(toned) == SizeOfImage(image))) {
        // The first pass tuned a live repaint rectangle alone: the second places it on the picture.
        useFullSize = 1;
        fullSize = SizeOfImage(image);
    }
    return TuneRaw(finished, toned, whole, settings, second, useFullSize, fullSize.cx, fullSize.cy);
}

// Renders from request.viewSource; the unnamed input image is not used. status becomes 1 with a
// picture in out, or 2 with out empty when a detail pass has nothing to do. A failure returns out
// empty and leaves status as it was.
CDIBPtr CDevelopProcessor::RunTuneChain(CDIBPtr& out, const CDIBPtr&, const CDevelopParams& caller)
{
    out = CDIBPtr();
    const DevelopRequest& r = request;
    if (r.detailPass == 1 && !NeedsDetailStage(caller, r) && !r.final && lightCurveValid) {
        status = 2;
        return out;
    }
    // The stages write into their settings, so they get a copy; the untouched caller settings go
    // along to the edge mask and red-eye steps.
    CDevelopParams settings = caller;
    CDIBPtr image = r.viewSource;
    if (!image.IsValid())
        return out;
    if ((IsLightingActive(settings) || r.lightingRefresh) && !PrepareLightingOnCopy(image, settings))
        return out;
    const RECT rect = IsEmptyRect(r.viewRect) ? WholeOf(image) : r.viewRect;
    const SIZE viewSize = SizeOfImage(r.viewSource);
    const int sizeDiffers = SizeOfImage(image) == viewSize ? 0 : 1;
    image = TabTonePasses(image, rect, settings, caller, IsDefringeActive(settings), 0, sizeDiffers, viewSize);
    if (!image.IsValid())
        return out;
    if (r.convertTo8Bit && !(image = ConvertTo8Bit(image)).IsValid())
        return out;
    const bool own = !(image == r.viewSource) && !(image == r.fullSource);
    if (IsRedEyeActive(settings) && !r.suppressRedEye && !(r.pageRender && TuningMasksPresent(settings))) {
        DevelopStageOperations* ops = Stages();
        if (!ops)
            return out;
        image = ops->RedEye(*this, image, caller, SizeOfImage(r.fullSource), viewSize, own ? 1 : 0);
        if (!image.IsValid())
            return out;
    }
    // With detailPass 0 the picture comes back without noise reduction and sharpening, even when
    // the settings ask for them.
    if (r.detailPass != 0 && NeedsDetailStage(settings, r)) {
        CDIBPtr detailed;
        image = ApplyDetail(detailed, image, rect, settings, 1, own ? 1 : 0, 1, sizeDiffers, viewSize);
        if (!image.IsValid())
            return out;
    }
    status = 1;
    out = image;
    return out;
}

// The cache holds the view after tuning, the 8-bit conversion and red eye, so a run that finds it
// repeats only ApplyDetail. Apart from the chromatic aberration test below, a valid cache is used
// unchecked: it must be dropped beforehand when a setting behind those steps changes. input has to
// be valid even then.
CDIBPtr CDevelopProcessor::RunDetailChain(CDIBPtr& out, const CDIBPtr& input, const CDevelopParams& caller)
{
    out = CDIBPtr();
    const DevelopRequest& r = request;
    if (!input.IsValid())
        return out;
    RECT rect = IsEmptyRect(r.viewRect) ? WholeOf(input) : r.viewRect;
    if (r.detailPass == 1 && !r.final) {
        status = 2;
        return out;
    }
    // The cached view is made after the geometry steps, so other geometry settings outdate it.
    // This has to come before the cache's validity is tested.
    if (IsChromaticAberrationActive(caller) && !GeometryGroupsEqual(lastSettings, caller))
        DropCache(DevelopCache::Detail);

    CDevelopParams settings = caller;
    const SIZE viewSize = SizeOfImage(r.viewSource);
    CDIBPtr& cache = Cache(DevelopCache::Detail);
    if (!cache.IsValid()) {
        DevelopStageOperations* ops = Stages();
        if (!ops)
            return out;
        CDIBPtr image = input;
        if (IsLightingActive(settings) && !PrepareLightingOnCopy(r.viewSource, settings))
            return out;
        if (IsShapeActive(settings, r)) {
            image = ops->RenderDetailView(*this, settings);
            if (!image.IsValid())
                return out;
            rect = IsEmptyRect(r.viewRect) ? WholeOf(image) : r.viewRect;
        } else if (IsGeometryActive(settings, r)) {
            CDIBPtr source = image, corrected;
            if (!ApplyGeometry(corrected, source, settings, 0, 1, 0, 0, 0, 0).IsValid())
                return out;
            image = corrected;
        }
        // The tuning entries return no image for a region past the picture's edge, so a view
        // rectangle that no longer fits, such as a right edge of 1200 on an image 1000 wide, gives
        // way to the whole image.
        if (rect.right > image->GetWidth() || rect.bottom > image->GetHeight())
            rect = WholeOf(image);
        // With 1, the tone passes measure the region against viewSize instead of the image, and
        // gather no histograms.
        const int sizeDiffers = SizeOfImage(image) == viewSize ? 0 : 1;
        image = TabTonePasses(image, rect, settings, caller, true, 0, sizeDiffers, viewSize);
        if (!image.IsValid())
            return out;
        if (r.convertTo8Bit && !(image = ConvertTo8Bit(image)).IsValid())
            return out;
        if (IsRedEyeActive(settings)) {
            image = ops->RedEye(*this, image, caller, SizeOfImage(r.fullSource), viewSize, 1);
            if (!image.IsValid())
                return out;
        }
        // Stored only after every step has succeeded, so a failed run leaves the cache empty and
        // the next one starts afresh.
        cache = image;
        cache->SetName(u"DevelopMode.DetailCacheViewRes");
    }
    const int sizeDiffers = SizeOfImage(cache) == viewSize ? 0 : 1;
    // The detail brushes and the sharpening mask are laid by where the cached view lies in the picture.
    const RECT detailRect = IsEmptyRect(r.viewRect) ? WholeOf(cache) : r.viewRect;
    CDIBPtr detailed;
    // The 0 stands where RunTuneChain passes own: the input is the cache, which later runs read
    // again.
    CDIBPtr image = ApplyDetail(detailed, cache, detailRect, settings, 1, 0, 1, sizeDiffers, viewSize);
    if (!image.IsValid())
        return out;
    // The caller may change what it gets; the cache must stay as it is.
    if (image == cache && !(image = CDIBFactory::Acquire()->CopyDIB(cache)).IsValid())
        return out;
    status = 1;
    out = image;
    return out;
}

// The cache holds the picture with everything up to and including the detail stage, so a run that
// finds it repeats only the geometry, the post-crop vignette and red eye, in that order.
CDIBPtr CDevelopProcessor::RunGeometryChain(CDIBPtr& out, const CDIBPtr& input, const CDevelopParams& caller)
{
    out = CDIBPtr();
    const DevelopRequest& r = request;
    if (!input.IsValid())
        return out;
    CDevelopParams settings = caller;
    DevelopStageOperations* ops = Stages();
    CDIBPtr& cache = Cache(DevelopCache::Geometry);
    if (!cache.IsValid()) {
        CDIBPtr image = input;
        auto own = [&] { return !(image == input); };
        if (r.isRaw && !r.rawSettings.renderParams.LensWarp.IsNOP() && !(image->GetFlags() & kTabFlagLensWarp)) {
            if (!ops || !(image = ops->LensWarp(*this, image, settings)).IsValid())
                return out;
            image->AddFlags(kTabFlagLensWarp);
        }
        if (IsVignetteCorrectionActive(settings)) {
            if (!ops || !(image = ops->CorrectVignette(*this, image, settings, own() ? 1 : 0)).IsValid())
                return out;
        }
        if (IsChromaticAberrationActive(settings)) {
            const auto& ca = settings.ChromaticAberration;
            CDistortionCorrectionParams fringe;
            fringe.RedCyan = ca.nRedCyan;
            fringe.BlueYellow = ca.nBlueYellow;
            fringe.KeepOwnPixel = fringe.SmoothBorder = 1;
            fringe.sizeScale = static_cast<float>(r.zoom);
            // Raw data is defringed in the second tone pass with the edge mask, so doing it here
            // too would apply it twice.
            const bool defringe = !r.isRaw && IsDefringeActive(settings);
            if (defringe) {
                fringe.DefringeStrength = ca.nDefringeStrength;
                fringe.DefringeRadius = ca.nDefringeRadius;
                fringe.DefringeColor = ca.nDefringeColor;
            }
            fringe.progress = settings.progress;
            fringe.progressUser = settings.progressUser;
            if (!ops || !(image = ops->CorrectLens(*this, image, fringe)).IsValid())
                return out;
            image->AddFlags((IsFringeShiftActive(settings) ? kTabFlagFringeShift : 0) |
                            (defringe ? kTabFlagDefringe : 0));
        }
        if (HasCloneHealStrokes(settings) && r.fullSource.IsValid()) {
            // A full picture of 6001 x 4002 at a scale of 0.25 gives 1500.25 and 1000.5, rounded
            // to 1500 x 1001.
            const SIZE reference{HalfUp(r.fullSource->GetWidth() * r.viewScale),
                                 HalfUp(r.fullSource->GetHeight() * r.viewScale)};
            CDIBPtr repaired;
            if (!(image = ApplyCloneHeal(repaired, settings, MakeCloneHealCache(image), reference)).IsValid())
                return out;
        }
        if (IsLightingActive(settings) && (!ops || !ops->PrepareLighting(*this, image, settings)))
            return out;
        // The remainder keeps its sign, so -90 needs the added 360 to become 270; 450 becomes 90.
        const int orientation = ((r.rawSettings.orientation % 360) + 360) % 360;
        if (r.isRaw && r.mode == 3 && r.final && (r.rawSettings.mirrored || orientation == 90 || orientation == 270)) {
            if (!ops || !ops->TurnMaskGroups(settings, r.rawSettings.orientation, r.rawSettings.mirrored))
                return out;
        }
        // The post-crop vignette is held back (the first 1) because it is laid out on the picture
        // after the geometry stage; it follows below.
        image = TabTonePasses(image, WholeOf(image), settings, caller, true, 1, 0, SIZE{});
        if (!image.IsValid())
            return out;
        if (r.convertTo8Bit && !(image = ConvertTo8Bit(image)).IsValid())
            return out;
        if (NeedsDetailStage(settings, r)) {
            CDIBPtr detailed;
            image = ApplyDetail(detailed, image, WholeOf(image), settings, 1, own() ? 1 : 0, 1, 0, SIZE{});
            if (!image.IsValid())
                return out;
        }
        cache = image;
        cache->SetName(u"DevelopMode.GeometryCache");
    }

    CDIBPtr source = cache, image;
    if (!ApplyGeometry(image, source, settings, 0, 1, 1, 0, 0, 0).IsValid())
        return out;
    if (IsPostCropVignetteActive(settings)) {
        if (!ops)
            return out;
        const RECT frame = DevelopCropRect(SizeOfImage(image), settings);
        image = ops->PostCropVignette(*this, image, r.final ? nullptr : &frame, settings);
        if (!image.IsValid())
            return out;
    }
    if (IsRedEyeActive(settings)) {
        // A copy, because the crop is switched off for the red-eye step alone, in non-final
        // renders of mode 3.
        CDevelopParams eyes = caller;
        if (r.mode == 3 && !r.final)
            eyes.Crop.Active = 0;
        if (!ops)
            return out;
        const bool own = !(image == input) && !(image == cache);
        image = ops->RedEye(*this, image, eyes, SizeOfImage(r.fullSource), SizeOfImage(image), own ? 1 : 0);
        if (!image.IsValid())
            return out;
    }
    status = 1;
    out = image;
    return out;
}
