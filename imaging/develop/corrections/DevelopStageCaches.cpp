/*
 * Decides which intermediate pictures of the develop render survive a change of settings or
 * source. InvalidateStageCaches compares the new state with the one stored by the last call, drops
 * what no longer fits and stores the new state, so it has to run before the caches are reused.
 * BuildEdgeMask refills the edge mask on demand. RunVignetteCorrection does not touch the caches:
 * it fills the filter's parameters, runs it and marks the result.
 */
#include "imaging/develop/corrections/DevelopStageCaches.h"

#include "imaging/CDIB.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/develop/LocalAdjustments.h"
#include "imaging/develop/corrections/CVignetteCorrection.h"
#include "imaging/develop/corrections/CorrectionServices.h"

#include <cmath>
#include <initializer_list>

namespace {

using Copier = void (*)(CDevelopParams& to, const CDevelopParams& from);

// Whether a and b agree on the groups: b's groups put into a copy of a must leave a's render.
bool SameGroups(const CDevelopParams& a, const CDevelopParams& b, std::initializer_list<Copier> groups)
{
    // Groups that are not listed keep a's values on both sides of the comparison, so they cannot
    // make it fail. With the tune groups, a different exposure shows up while a different crop
    // does not.
    CDevelopParams mixed = a;
    for (Copier copy : groups)
        copy(mixed, b);
    return a.IsSameDevelopIgnoringLocal(mixed);
}

// A lambda without captures converts to the plain function pointer Copier. The macro is undefined
// after the comparison helpers, so InvalidateStageCaches writes its lambdas out.
#define ORQUIL_GROUP(member) [](CDevelopParams& t, const CDevelopParams& f) { t.member = f.member; }

const std::initializer_list<Copier> kTuneGroups = {ORQUIL_GROUP(Exposure),
                                                   ORQUIL_GROUP(ColorProfile),
                                                   ORQUIL_GROUP(WhiteBalance),
                                                   ORQUIL_GROUP(ToneCurves),
                                                   ORQUIL_GROUP(Lighting),
                                                   ORQUIL_GROUP(AdvancedHSL),
                                                   ORQUIL_GROUP(AdvancedBlackAndWhite),
                                                   ORQUIL_GROUP(SplitTone),
                                                   ORQUIL_GROUP(PostCropVignette),
                                                   ORQUIL_GROUP(Style),
                                                   ORQUIL_GROUP(SoftFocus)};

bool SameSize(SIZE a, SIZE b)
{
    return a.cx == b.cx && a.cy == b.cy;
}

bool Release(CDIBPtr& cache)
{
    cache = CDIBPtr();
    return true;
}

} // namespace

bool SameTuneSettings(const CDevelopParams& a, const CDevelopParams& b)
{
    return SameGroups(a, b, kTuneGroups);
}

bool SameDetailSettings(const CDevelopParams& a, const CDevelopParams& b)
{
    return SameGroups(a, b, {ORQUIL_GROUP(Sharpening), ORQUIL_GROUP(NoiseReduction)});
}

bool SameGeometrySettings(const CDevelopParams& a, const CDevelopParams& b)
{
    return SameGroups(a, b,
                      {ORQUIL_GROUP(ChromaticAberration), ORQUIL_GROUP(Rotation), ORQUIL_GROUP(LensDistortion),
                       ORQUIL_GROUP(Perspective), ORQUIL_GROUP(Crop), ORQUIL_GROUP(Vignette)});
}

bool SameGeometryWithoutAberration(const CDevelopParams& a, const CDevelopParams& b)
{
    return SameGroups(a, b,
                      {ORQUIL_GROUP(Rotation), ORQUIL_GROUP(LensDistortion), ORQUIL_GROUP(Perspective),
                       ORQUIL_GROUP(Crop), ORQUIL_GROUP(Vignette)});
}

bool SameDefringeSettings(const CDevelopParams& a, const CDevelopParams& b)
{
    const auto& x = a.ChromaticAberration;
    const auto& y = b.ChromaticAberration;
    // Compared by field, so a change to another value of the ChromaticAberration group does not
    // count as a defringe change.
    return x.nDefringeStrength == y.nDefringeStrength && x.nDefringeRadius == y.nDefringeRadius &&
           x.nDefringeColor == y.nDefringeColor && x.bActive == y.bActive;
}

bool SameRedEyeSettings(const CDevelopParams& a, const CDevelopParams& b)
{
    return SameGroups(a, b, {ORQUIL_GROUP(RedEye)});
}

bool SameCloneHealSettings(const CDevelopParams& a, const CDevelopParams& b)
{
    return a.CloneHeal.Active == b.CloneHeal.Active && a.CloneHeal.strokes == b.CloneHeal.strokes;
}

#undef ORQUIL_GROUP

void InvalidateStageCaches(DevelopStageCaches& caches, const CDevelopParams& settings, const CDIBPtr& source,
                           SIZE secondSize, bool isRaw)
{
    const SIZE sourceSize = source.IsValid() ? source->GetSize() : SIZE{0, 0};
    const DWORD bit5 = source.IsValid() ? (source->GetFlags() & kSourceFlagBit5) : 0;
    const bool first = !caches.storedSettings.has_value();
    // On the first call old is settings itself and the comparisons would report no change, which
    // is why first is added to the flags below. Later it refers into caches.storedSettings, which
    // must stay untouched until the end.
    const CDevelopParams& old = first ? settings : *caches.storedSettings;

    // 1. Another picture altogether also counts as a change of size, and drops the caches no size
    // change reaches (the detail preview), so that nothing of the last picture shows in the next.
    const bool newPicture = !first && caches.previousSource != source;
    const bool sizeChange = first || newPicture || !SameSize(sourceSize, caches.previousSourceSize);
    const bool secondChange = !SameSize(secondSize, caches.previousSecondSize);
    // 2.
    const bool tuneLocal = first || !SameTuneSettings(settings, old) ||
                           settings.TuningBrushes.Active != old.TuningBrushes.Active ||
                           settings.TuningGradients.Active != old.TuningGradients.Active ||
                           settings.TuningRadialGradients.Active != old.TuningRadialGradients.Active;
    const bool geometry = first || !SameGeometrySettings(settings, old);
    // A change of chromatic aberration alone sets geometry but not this flag, so the local
    // contrast pyramid and the lighting analysis survive it.
    const bool geometryNoCA = first || !SameGeometryWithoutAberration(settings, old);
    const bool detail = first || !SameDetailSettings(settings, old);
    const bool defringe = first || !SameDefringeSettings(settings, old);
    const bool redEye = first || !SameRedEyeSettings(settings, old);
    const bool cloneHeal = first || !SameCloneHealSettings(settings, old);
    const bool radius = settings.ChromaticAberration.nDefringeRadius != old.ChromaticAberration.nDefringeRadius;

    // 3.
    if (sizeChange || radius || geometry || secondChange)
        Release(caches.edgeMask);
    // 4.
    const auto& e = settings.Exposure;
    const auto& f = old.Exposure;
    // BuildEdgeMask reuses a mask on its size alone, so tone changes that alter the edges have to
    // drop it here. Only these exposure fields count, not the whole group.
    if (e.Active != f.Active || e.Exposure != f.Exposure || e.FillLight != f.FillLight ||
        e.HighlightRecovery != f.HighlightRecovery ||
        !SameGroups(settings, old,
                    {[](CDevelopParams& t, const CDevelopParams& s) { t.WhiteBalance = s.WhiteBalance; },
                     [](CDevelopParams& t, const CDevelopParams& s) {
                         t.BrightnessContrastCurves = s.BrightnessContrastCurves;
                     }}))
        Release(caches.edgeMask);
    // 5.
    bool clearLocalContrast = false;
    // The need to clear the local contrast is only noted here and in the next two tests, so that
    // the callback runs once at most.
    if (tuneLocal || geometry || redEye || cloneHeal) {
        Release(caches.detailViewRes);
        Release(caches.detailPreview);
        clearLocalContrast = true;
    }
    // While a detail adjustment is active, every call clears the local contrast, changed or not;
    // comparing with old also catches the call in which it was just switched off.
    const bool detailAdjusted = HasActiveDetailAdjustment(settings);
    if (!SameGroups(settings, old,
                    {[](CDevelopParams& t, const CDevelopParams& s) { t.NoiseReduction = s.NoiseReduction; }}) ||
        detailAdjusted || detailAdjusted != HasActiveDetailAdjustment(old))
        clearLocalContrast = true;
    if (sizeChange || bit5 != caches.previousSourceBit5 || secondChange) {
        Release(caches.detailViewRes);
        clearLocalContrast = true;
    }
    if (clearLocalContrast && caches.clearLocalContrast)
        caches.clearLocalContrast();
    // 6.
    if (sizeChange || tuneLocal || detail || (defringe && isRaw)) {
        // A defringe change gets here only for RAW data. A new crop alone reaches neither branch,
        // so both caches outlive it.
        Release(caches.geometry);
        Release(caches.lensDistortion);
    } else if (settings.Vignette.Active != old.Vignette.Active || settings.Vignette.Radius != old.Vignette.Radius ||
               settings.Vignette.Strength != old.Vignette.Strength || cloneHeal) {
        Release(caches.geometry);
        Release(caches.lensDistortion);
    }
    // Quarter turns and the lens settings are tested, but not the straightening angle, which
    // DevelopGeometryMapper too applies only after the lens.
    if (!SameGroups(settings, old,
                    {[](CDevelopParams& t, const CDevelopParams& s) { t.LensDistortion = s.LensDistortion; }}) ||
        settings.Rotation.Active != old.Rotation.Active || settings.Rotation.Rotate90 != old.Rotation.Rotate90)
        Release(caches.lensDistortion);
    // 7.
    if (sizeChange || tuneLocal || geometry || cloneHeal || secondChange)
        Release(caches.repair);
    // Tone changes are not in this test: moving an active exposure from 0 to 0.5 drops the edge
    // mask, detail, geometry, lens and repair caches above, yet keeps the pyramid and the lighting
    // analysis.
    if (secondChange || geometryNoCA || cloneHeal) {
        if (caches.dropLocalContrastPyramid)
            caches.dropLocalContrastPyramid();
        caches.lightingAnalysisDone = 0;
    }
    if (newPicture)
        Release(caches.detailPreview);
    // 8.
    caches.previousSourceSize = sourceSize;
    // The next call compares against these values. Storing the settings comes last because old may
    // refer to them.
    caches.previousSecondSize = secondSize;
    caches.previousSourceBit5 = bit5;
    caches.previousSource = source;
    caches.storedSettings = settings;
}

CDIBPtr BuildEdgeMask(DevelopStageCaches& caches, CDIBPtr& out, const CDIBPtr& source, const CDevelopParams& settings,
                      double scale, bool store)
{
    // Each failure below returns this null picture. It is cleared before source is read, so the
    // two must not be the same object.
    out = CDIBPtr();
    if (!source.IsValid())
        return out;
    if (caches.edgeMask.IsValid() && SameSize(caches.edgeMask->GetSize(), source->GetSize()))
        return out = caches.edgeMask;
    const auto edgeDetect = orquil::corrections::GetCorrectionServices().edgeDetect;
    if (!edgeDetect)
        return out;
    CDIBPtr edges = edgeDetect(source, settings.progress, settings.progressUser);
    if (!edges.IsValid())
        return out;
    CDIBPtr grey = ConvertDIBPixelFormat(edges, PF_GREY8, nullptr, nullptr, nullptr, 0);
    if (!grey.IsValid())
        return out;
    // The radius follows the scale of the picture and never falls below 1: 3 at scale 0.5 gives 2,
    // while 1 at 0.25 gives 0.75 and is raised.
    float radius = static_cast<float>(settings.ChromaticAberration.nDefringeRadius * scale + 0.5);
    if (!std::isfinite(radius) || radius < 1.0f)
        radius = 1.0f;
    CGaussianBlur blur;
    CGaussianBlurParams params;
    params.Radius = radius;
    params.progress = settings.progress;
    params.progressUser = settings.progressUser;
    CDIBPtr blurred;
    blur.Apply(blurred, grey, params);
    if (!blurred.IsValid())
        return out;
    if (store)
        caches.edgeMask = blurred;
    return out = blurred;
}

CDIBPtr RunVignetteCorrection(CVignetteCorrection& filter, CDIBPtr& out, bool inPlace, const CDIBPtr& source,
                              const CDevelopParams& settings, const RECT* region, const SIZE* fullSize, bool rawLinear,
                              int whiteLevel)
{
    CVignetteCorrectionParams params;
    params.Radius = settings.Vignette.Radius;
    params.Strength = settings.Vignette.Strength;
    params.inPlace = inPlace ? 1 : 0;
    params.progress = settings.progress;
    params.progressUser = settings.progressUser;
    // Region and full size are passed only together; with one missing, both parameters keep their
    // defaults.
    if (region && fullSize) {
        params.Region = *region;
        params.FullSize = *fullSize;
    }
    // Linear mode needs 16-bit channels; for an 8-bit source Linear and WhiteLevel keep their
    // defaults even when rawLinear is set.
    if (rawLinear && source.IsValid() && source->Is16BitPerChannel()) {
        params.WhiteLevel = whiteLevel;
        params.Linear = 1;
    }
    filter.Apply(out, source, params);
    // When run in place the result is the input itself, so the flag marks the caller's source too;
    // a failed or cancelled run marks nothing.
    if (out.IsValid())
        out->AddFlags(kVignetteCorrectedFlag);
    return out;
}
