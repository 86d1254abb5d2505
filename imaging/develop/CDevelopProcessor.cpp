/*
 * Runs develop requests: SetRequest stores what is to be rendered, and Run chooses the input
 * picture for the mode, drops the caches that the new settings make stale and calls the chain of
 * that mode. Staleness is judged against the settings and sizes of the run before, which are
 * stored once the comparison is done. RunFullChain leads the picture through every stage in a
 * fixed order, tracks whether its buffer may be overwritten and splits the progress range by
 * weight. The stages themselves come from a replaceable set of operations. GetRawPixelColor
 * repeats the RAW colour steps for a single pixel.
 */
#include "imaging/develop/CDevelopProcessor.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FormatConversion.h"
#include "imaging/PixelFormatConverters.h"
#include "imaging/develop/DevelopSettingsTests.h"
#include "imaging/develop/DevelopStageOperations.h"
#include "imaging/develop/DevelopStages.h"
#include "imaging/develop/DevelopedSize.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Held without ownership: nothing here deletes the object, so whoever installs it must keep it
// alive while processors use it.
std::atomic<DevelopStageOperations*> g_stages{nullptr};
// Until a caller installs its own (or none), processors run the bound stages.
std::atomic<bool> g_stagesInstalled{false};

// Marks that a picture has been through a step, tested before that step so it is not applied
// twice. The demosaiced mark has the same value as the one that NeedsDemosaic tests.
constexpr DWORD kFlagLensWarp = 1;
constexpr DWORD kFlagCloneHeal = 16;
constexpr DWORD kFlagDemosaiced = 32;

bool SameDevelopSize(SIZE a, SIZE b)
{
    return a.cx == b.cx && a.cy == b.cy;
}

// An empty picture counts as 0 by 0, so one that appears or goes away registers as a change of
// size.
SIZE DevelopSizeOf(const CDIBPtr& dib)
{
    return dib.IsValid() ? SIZE{dib->GetWidth(), dib->GetHeight()} : SIZE{0, 0};
}

bool SameViewRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A switched-off group counts as zero exposure, so switching off a group whose slider stands at
// zero does not make the light curves stale.
double LightCurveExposure(const CDevelopParams& s)
{
    return s.Exposure.Active ? s.Exposure.Exposure : 0.0;
}

// Looks for rendered mask pictures, not for strokes. RunFullChain asks because masks present
// together with geometry require the stage operations.
bool HasBrushMasks(const CDevelopParams& s)
{
    for (const AdjustmentLayers* group : {&s.TuningBrushes, &s.TuningGradients, &s.TuningRadialGradients,
                                          &s.DetailBrushes, &s.DetailGradients, &s.DetailRadialGradients})
        for (const AdjustmentLayer& entry : group->entries)
            if (entry.mask.IsValid())
                return true;
    return false;
}

bool TuningSwitchesDiffer(const CDevelopParams& a, const CDevelopParams& b)
{
    return a.TuningBrushes.Active != b.TuningBrushes.Active || a.TuningGradients.Active != b.TuningGradients.Active ||
           a.TuningRadialGradients.Active != b.TuningRadialGradients.Active;
}

// Splits the caller's progress range among the stages of a chain by their weights.
class ProgressShares {
public:
    ProgressShares(const CDevelopParams& caller, double total)
        : m_start(caller.progressStart), m_end(caller.progressEnd), m_total(total)
    {
    }
    // Sets the range without moving on; Advance does that separately once the stage has succeeded.
    // With a range of 0 to 100, a total of 10 and an offset of 3, a weight of 2 gives 30 to 50. A
    // weight of zero gives an empty range that holds the progress still.
    void Give(CDevelopParams& settings, double weight) const
    {
        if (m_total <= 0) {
            settings.progressStart = m_start;
            settings.progressEnd = m_end;
            return;
        }
        settings.progressStart = m_start + (m_end - m_start) * m_offset / m_total;
        settings.progressEnd = m_start + (m_end - m_start) * (m_offset + weight) / m_total;
    }
    void Advance(double weight) { m_offset += weight; }
    double Offset() const { return m_offset; }

private:
    double m_start, m_end, m_total;
    double m_offset = 0;
};

} // namespace

void SetDevelopStageOperations(DevelopStageOperations* operations)
{
    // The pointer is stored before the flag: in the other order, a reader on another thread could
    // see the flag set and still fetch the old pointer. Installing null counts as installed and
    // turns the bound stages off.
    g_stages.store(operations);
    g_stagesInstalled.store(true);
}

DevelopStageOperations* GetDevelopStageOperations()
{
    if (!g_stagesInstalled.load())
        return BoundDevelopStageOperations();
    return g_stages.load();
}

void DevelopRequest::ReleaseSources()
{
    // Lets go of the request's picture handles. The repair cache is emptied but stays attached for
    // later use.
    fullSource = CDIBPtr();
    lightingSource = CDIBPtr();
    viewSource = CDIBPtr();
    if (cloneHealCache)
        cloneHealCache->Clear();
}

CDevelopProcessor::CDevelopProcessor()
    : lastSettings(0), lightCurveSettings(0)
{
    // The chains take RAW camera data and rendered pictures of 8 or 16 bits a channel as they
    // are; converting them to 24 bits first would flatten a RAW mosaic.
    m_acceptedFormats = {PF_RGB24, PF_RGB64, PF_GREY8, PF_GREY16};
    // Both buffers are filled to their full size at once, because the getters below hand out
    // pointers into them. GetLightStatistics reads the same bytes as 32-bit values.
    for (auto& buffer : lightCurves)
        buffer.assign(kLightCurveBytes, 0);
}

CDevelopProcessor::~CDevelopProcessor() = default;

DevelopStageOperations* CDevelopProcessor::Stages() const
{
    // A set given to this processor takes precedence over the process-wide one.
    return stages ? stages : GetDevelopStageOperations();
}

SIZE CDevelopProcessor::GetOutputSize(SIZE size, const CDevelopParams& settings) const
{
    return GetDevelopedSize(size, request.mode, settings, request, Stages());
}

void CDevelopProcessor::DropSharpeningCache()
{
    // The sharpener keeps its blur and colour components for any picture of the same size and
    // layout, so a changed picture of that size must not find them.
    sharpener.ClearCachedDIB();
    sharpener.FreeWorkImages();
    ++drops.sharpening;
}

// The maps, the key they were made for and the light curves go together. The light statistics keep
// their own flag, which callers clear themselves where the lighting picture has changed.
void CDevelopProcessor::ResetLocalContrast()
{
    localContrast.Reset();
    lightingKey.reset();
    lightCurveValid = false;
    ++drops.localContrast;
}

void CDevelopProcessor::ClearCloneHealPatches()
{
    if (cloneHealCache)
        cloneHealCache->Clear();
    ++drops.cloneHeal;
}

// Either output pointer may be null when the caller does not want it. When the curves are not
// valid, the outputs are set to null instead of pointing at stale bytes; otherwise they point into
// this object and must not outlive it.
bool CDevelopProcessor::GetLightCurveBuffers(const std::uint8_t** first, const std::uint8_t** second) const
{
    const bool valid = lightCurveValid;
    if (first)
        *first = valid ? lightCurves[0].data() : nullptr;
    if (second)
        *second = valid ? lightCurves[1].data() : nullptr;
    return valid;
}

bool CDevelopProcessor::GetLightStatistics(const std::uint32_t** white, const std::uint32_t** black) const
{
    const bool valid = lightStatisticsValid;
    if (white)
        *white = valid ? reinterpret_cast<const std::uint32_t*>(lightCurves[0].data()) : nullptr;
    if (black)
        *black = valid ? reinterpret_cast<const std::uint32_t*>(lightCurves[1].data()) : nullptr;
    return valid;
}

bool CDevelopProcessor::GetLocalContrastImages(CDIBPtr& minimum, CDIBPtr& maximum) const
{
    minimum = localContrast.GetMinimumMap();
    maximum = localContrast.GetMaximumMap();
    // Both maps have to exist; with only one of them the answer is false, although that one has
    // been handed out.
    return minimum.IsValid() && maximum.IsValid();
}

void CDevelopProcessor::ResetHistograms()
{
    histograms[0] = HistogramSet();
    histograms[1] = HistogramSet();
    histogramFigures = {0.0, 0.0};
}

void CDevelopProcessor::ClearCachedDIB()
{
    CImageFilter::ClearCachedDIB();
    localContrast.ClearCachedDIB();
    // The maps and light statistics describe the picture that goes with the cached result.
    localContrast.Reset();
    lightingKey.reset();
    lightCurveValid = false;
    lightStatisticsValid = false;
}

void CDevelopProcessor::SetRequest(const DevelopRequest& next)
{
    // Another name for the stored request, not a copy, so the assignment of next has to stay the
    // last statement.
    const DevelopRequest& held = request;
    // Each cache lives only as long as the request stays in a mode that uses it. Going from mode 2
    // to mode 4 drops the detail pictures and the sharpener's images but keeps the edge mask.
    if (next.mode != 2) {
        DropCache(DevelopCache::Detail);
        DropCache(DevelopCache::DetailPreview);
        DropSharpeningCache();
    }
    if (next.mode != 3) {
        DropCache(DevelopCache::Geometry);
        DropCache(DevelopCache::GeometryLD);
    }
    if (next.mode != 4)
        DropCache(DevelopCache::Repair);
    if (next.mode != 1 && next.mode != 2 && next.mode != 4)
        DropCache(DevelopCache::EdgeMask);
    // Only entering or leaving mode 3 counts; further requests inside that mode keep the maps.
    if ((next.mode == 3 || held.mode == 3) && next.mode != held.mode)
        ResetLocalContrast();
    if (const SIZE viewSize = DevelopSizeOf(held.viewSource); !SameDevelopSize(viewSize, lastViewSourceSize)) {
        ResetLocalContrast();
        lastViewSourceSize = viewSize;
    }
    if (!SameViewRect(next.viewRect, held.viewRect)) {
        DropCache(DevelopCache::Detail);
        DropCache(DevelopCache::EdgeMask);
        DropCache(DevelopCache::Repair);
        DropSharpeningCache();
    }
    // Only the change from 8-bit output to deeper output of a 16-bit source empties everything;
    // the change in the other direction keeps the caches.
    if (next.convertTo8Bit == 0 && held.convertTo8Bit != 0 && next.fullSource.IsValid() &&
        next.fullSource->Is16BitPerChannel())
        ResetCaches();
    request = next;
}

// Compares the new settings and picture with those of the previous run and drops what depends on a
// difference. Run must call it before it overwrites lastSettings, or nothing would ever look
// changed.
void CDevelopProcessor::InvalidateStaleCaches(const CDevelopParams& s, const CDIBPtr& working)
{
    const CDevelopParams& l = lastSettings;
    const SIZE workingSize = DevelopSizeOf(working);
    // Without a lighting picture of its own, the working picture stands in, so both sizes then
    // change together.
    const SIZE lightingSize = request.lightingSource.IsValid() ? DevelopSizeOf(request.lightingSource) : workingSize;
    const std::int32_t demosaiced = working.IsValid() && (working->GetFlags() & kFlagDemosaiced) ? 1 : 0;

    const bool size = !SameDevelopSize(workingSize, lastInputSize);
    const bool lighting = !SameDevelopSize(lightingSize, lastLightingSize);
    const bool demosaic = demosaiced != lastDemosaiced;
    const bool tone = !ToneGroupsEqual(l, s);
    // Includes every tone change, so the tests below that use tuningSwitches need not name tone as
    // well.
    const bool tuningSwitches = tone || TuningSwitchesDiffer(l, s);
    const bool detail = !DetailGroupsEqual(l, s);
    const bool noise = !NoiseReductionEqual(l, s);
    const bool geometry = !GeometryGroupsEqual(l, s);
    const bool shape = !ShapeGroupsEqual(l, s);
    const bool redEye = !RedEyeGroupEqual(l, s);
    const bool cloneHeal = !CloneHealGroupEqual(l, s);
    const bool defringe = !DefringeEqual(l, s);
    const bool defringeRadius = l.ChromaticAberration.nDefringeRadius != s.ChromaticAberration.nDefringeRadius;
    // Works out as true when either the old or the new settings have an active detail mask. The
    // sharpener's images are therefore dropped on every run while such a mask is active.
    const bool detailMasks = HasActiveDetailMask(l) != HasActiveDetailMask(s) || HasActiveDetailMask(s);
    const bool vignette = !VignetteEqual(l, s);

    if (size || defringeRadius || geometry || lighting) {
        DropCache(DevelopCache::EdgeMask);
        // A changed defringe radius alone affects the edge mask but not the repair patches, hence
        // the second test.
        if (size || geometry || lighting)
            ClearCloneHealPatches();
    }
    if (cloneHealCache)
        cloneHealCache->Update(s);
    // The request may carry the processor's own cache; the comparison keeps that one from being
    // updated twice.
    if (request.cloneHealCache && request.cloneHealCache != cloneHealCache)
        request.cloneHealCache->Update(s);
    if (l.Exposure.Active != s.Exposure.Active || l.Exposure.Exposure != s.Exposure.Exposure ||
        l.Exposure.FillLight != s.Exposure.FillLight || l.Exposure.HighlightRecovery != s.Exposure.HighlightRecovery ||
        !WhiteBalanceEqual(l, s) || !BrightnessContrastCurvesEqual(l, s))
        DropCache(DevelopCache::EdgeMask);
    if (tuningSwitches || geometry || redEye || cloneHeal) {
        DropCache(DevelopCache::Detail);
        DropCache(DevelopCache::DetailPreview);
        DropSharpeningCache();
    }
    // A noise change by itself drops only the sharpener's images and leaves the Detail cache in
    // place.
    if (noise || detailMasks)
        DropSharpeningCache();
    if (size || demosaic || lighting) {
        DropCache(DevelopCache::Detail);
        DropSharpeningCache();
    }
    if (size || tuningSwitches || detail || (defringe && request.isRaw) || vignette || cloneHeal) {
        DropCache(DevelopCache::Geometry);
        DropCache(DevelopCache::GeometryLD);
    }
    // The lens cache is taken after the quarter turn and the lens step, so a change to either
    // makes it stale even when the tests above find nothing.
    if (!LensDistortionEqual(l, s) || l.Rotation.Active != s.Rotation.Active ||
        l.Rotation.Rotate90 != s.Rotation.Rotate90)
        DropCache(DevelopCache::GeometryLD);
    if (size || tuningSwitches || geometry || cloneHeal || lighting)
        DropCache(DevelopCache::Repair);
    if (lighting || shape || cloneHeal)
        ResetLocalContrast();
    if (lighting)
        lightStatisticsValid = false;

    // Stored only after every comparison above has used the old values.
    lastInputSize = workingSize;
    lastLightingSize = lightingSize;
    lastDemosaiced = demosaiced;
}

void CDevelopProcessor::ResetCaches()
{
    for (CDIBPtr& cache : caches)
        cache = CDIBPtr();
    ResetLocalContrast();
    DropSharpeningCache();
    // With the sizes at zero, the next run on a real picture registers as a change of size and
    // rebuilds what it needs.
    lastInputSize = lastViewSourceSize = lastLightingSize = SIZE{0, 0};
    lastSettings.Reset(request.isRaw ? 1 : 0);
    lightCurveValid = false;
    lightStatisticsValid = false;
    toneCurveTables.clear();
}

CDIBPtr CDevelopProcessor::Run(CDIBPtr& out, const CDIBPtr& input, CFilterParams& params)
{
    // An unchecked cast: params must really be a CDevelopParams.
    const CDevelopParams& settings = static_cast<const CDevelopParams&>(params);
    // Mode 4 starts from the view source, and mode 2 from the full source when it will run the
    // full chain or when a shape change is active. Otherwise the input itself is used. The input
    // must be valid in either case, as the test before the switch shows.
    CDIBPtr working = input;
    if (request.mode == 4)
        working = request.viewSource;
    else if (request.mode == 2 &&
             ((request.final && IsChromaticAberrationActive(settings) && IsLightingActive(settings)) ||
              IsShapeActive(settings, request)))
        working = request.fullSource;

    InvalidateStaleCaches(settings, working);
    if (LightCurveExposure(lightCurveSettings) != LightCurveExposure(settings))
        lightCurveValid = false;

    // Stands until a chain reports otherwise; RunFullChain sets 1 only at its very end, so an
    // early return leaves 3.
    status = 3;
    out = CDIBPtr();
    if (input.IsValid()) {
        switch (request.mode) {
        case 0:
            RunFullChain(out, working, settings);
            break;
        case 2:
            // Repeats the test that chose the full source above; the two must stay alike, or the
            // full chain would get the wrong picture.
            if (request.final && IsChromaticAberrationActive(settings) && IsLightingActive(settings)) {
                // With this cleared, the lighting stage measures the picture the chain itself has
                // produced.
                request.lightingSource = CDIBPtr();
                RunFullChain(out, working, settings);
            } else {
                RunDetailChain(out, working, settings);
            }
            break;
        case 3:
            if (request.final && (IsChromaticAberrationActive(settings) || IsPostCropVignetteActive(settings) ||
                                  HasCloneHealStrokes(settings))) {
                request.lightingSource = CDIBPtr();
                RunFullChain(out, working, settings);
            } else {
                RunGeometryChain(out, working, settings);
            }
            break;
        case 1:
            RunTuneChain(out, working, settings);
            break;
        case 4:
            RunRepairChain(out, working, settings);
            break;
        default:
            break;
        }
    }
    // Stored even after a failed chain, because the stale caches have already been dropped for
    // these settings.
    lastSettings = settings;
    if (out.IsValid())
        out->SetName(u"DevelopMode.Output");
    return out;
}

CDIBPtr CDevelopProcessor::ConvertTo8Bit(const CDIBPtr& image)
{
    if (!image.IsValid())
        return image;
    // A handle of its own, because the conversion works on the handle it is given and the argument
    // is constant. A failed conversion returns an empty picture, which RunFullChain treats as
    // failure.
    CDIBPtr converted = image;
    return ReduceTo8BitsPerChannel(converted, nullptr, nullptr) ? converted : CDIBPtr();
}

// Takes RAW through demosaic, lens warp, geometry, repair, lighting and tone, and a rendered
// picture through the same from geometry on. Both then share the 8-bit conversion, red eye and
// detail. Any failing stage leaves out empty.
CDIBPtr CDevelopProcessor::RunFullChain(CDIBPtr& out, const CDIBPtr& input, const CDevelopParams& caller)
{
    out = CDIBPtr();
    if (!input.IsValid())
        return out;
    // A private copy, because each stage is handed its share of the progress range in it; the
    // caller's object stays constant.
    CDevelopParams settings = caller;
    const DevelopRequest& r = request;

    const int raw = r.isRaw ? 1 : 0;
    const int demosaic = r.demosaicInput && r.rawSettings.mosaic ? 1 : 0;
    const int lensWarp = raw && !r.rawSettings.renderParams.LensWarp.IsNOP() ? 1 : 0;
    const int geometry = IsGeometryActive(settings, r) ? 1 : 0;
    const int lensDistortion = IsLensDistortionActive(settings) ? 1 : 0;
    const int shapeTransform = IsPerspectiveActive(settings) || IsStraightenActive(settings) ? 1 : 0;
    const int cloneHeal = HasCloneHealStrokes(settings) ? 1 : 0;
    const int lighting = IsLightingActive(settings) ? 1 : 0;
    const int tone = NeedsToneStage(settings, r) ? 1 : 0;
    const int noise = IsNoiseReductionActive(settings, r) ? 1 : 0;
    const int edgeSharpen = NeedsEdgeSharpening(settings, r) ? 1 : 0;
    const int detail = NeedsDetailStage(settings, r) ? 1 : 0;
    const int defringe = IsDefringeActive(settings) ? 1 : 0;
    const int redEye = IsRedEyeActive(caller) ? 1 : 0;

    const double demosaicWeight = 3.0 * demosaic;
    const double lensWeight = 5.0 * lensWarp;
    const double geometryWeight = (5.0 * lensDistortion + 1 + 2.0 * shapeTransform) * geometry;
    const double cloneWeight = 3.0 * cloneHeal;
    // For RAW, lighting also takes on the geometry weight: a plain quarter turn weighs 1 and makes
    // lighting 2, while a rendered picture keeps 1.
    const double lightingWeight = (raw * geometryWeight + 1) * lighting;
    const double toneWeight = 0.5 * tone;
    const double detailWeight = 5.0 * noise + edgeSharpen;
    // Tone counts twice because it may run as two passes. For a picture with tone alone, the total
    // is 2 * 0.5 = 1 and the single pass gets the whole range.
    const double total = geometryWeight + demosaicWeight + lighting + lightingWeight + 2 * toneWeight + detailWeight +
                         redEye + lensWeight + cloneWeight;
    ProgressShares shares(caller, total);

    DevelopStageOperations* ops = Stages();
    CDIBPtr image = input;
    // Says whether the current buffer may be overwritten. It starts with the caller's permission
    // and becomes 1 as soon as a stage has made a picture of its own.
    int owned = caller.inPlace ? 1 : 0;
    const SIZE inputSize = DevelopSizeOf(input);
    SIZE geometrySize = inputSize;

    auto fail = [&] {
        out = CDIBPtr();
        return out;
    };
    if (raw && !r.rawSettings.IsUsable())
        return fail();
    // A stage that has work but no implementation fails the chain rather than skip silently.
    if (!ops && (demosaic || lensWarp || cloneHeal || lighting || tone || redEye ||
                 (!raw && r.wantHistograms) || (geometry && HasBrushMasks(settings))))
        return fail();

    auto lightingStage = [&] {
        if (!lighting) {
            // Asked for the light statistics alone: measured on the way, never failing the render.
            if (r.lightingRefresh && ops) {
                const CDIBPtr& on = raw && r.lightingSource.IsValid() ? r.lightingSource : image;
                CDevelopParams measure = settings;
                // The measurement must not move the caller's progress display, so the copy loses
                // its callback.
                measure.progress = nullptr;
                ops->PrepareLighting(*this, on, measure);
            }
            return true;
        }
        shares.Give(settings, lightingWeight);
        // RAW can be measured on a separate lighting picture; without one, the picture in its
        // present state is used.
        const CDIBPtr& on = raw && r.lightingSource.IsValid() ? r.lightingSource : image;
        if (!ops->PrepareLighting(*this, on, settings))
            return false;
        shares.Advance(lightingWeight);
        return true;
    };
    auto geometryStage = [&] {
        if (!geometry)
            return true;
        shares.Give(settings, geometryWeight);
        if (ops)
            ops->TransformBrushMasks(*this, settings, raw);
        CDIBPtr turned;
        // The repair is requested inside this call (repairMode 1), before any crop, which is why
        // cloneWeight is added to the advance below. cloneHealStage then serves the runs without
        // geometry and passes over a picture that is already marked.
        if (!ApplyGeometry(turned, image, settings, owned, 0, 0, 0, 1, 0).IsValid())
            return false;
        image = turned;
        owned = 1;
        // Kept for the red-eye stage, which compares it with the size the picture has by then.
        geometrySize = DevelopSizeOf(image);
        shares.Advance(geometryWeight + cloneWeight);
        return true;
    };
    auto cloneHealStage = [&] {
        if (!cloneHeal || (image->GetFlags() & kFlagCloneHeal))
            return true;
        // Keeps the range of the stage before it.
        CDIBPtr repaired;
        image = ApplyCloneHeal(repaired, settings, MakeCloneHealCache(image), inputSize);
        return image.IsValid() != nullptr;
    };

    if (raw) {
        if (demosaic) {
            shares.Give(settings, demosaicWeight);
            // The demosaic step is given a buffer it may change, so a mosaic that still belongs to
            // the caller is copied first.
            CDIBPtr work = owned ? image : CDIBFactory::Acquire()->CopyDIB(image);
            if (!work.IsValid())
                return fail();
            image = ops->Demosaic(*this, work, settings, 1);
            if (!image.IsValid())
                return fail();
            image->AddFlags(kFlagDemosaiced);
            owned = 1;
            shares.Advance(demosaicWeight);
        }
        if (lensWarp && !(image->GetFlags() & kFlagLensWarp)) {
            shares.Give(settings, lensWeight);
            image = ops->LensWarp(*this, image, settings);
            if (!image.IsValid())
                return fail();
            image->AddFlags(kFlagLensWarp);
            shares.Advance(lensWeight);
        }
        // The order is binding, as each stage reads the image the one before it left, and the
        // first failure stops the rest.
        if (!geometryStage() || !cloneHealStage() || !lightingStage())
            return fail();

        // One pass takes both halves where nothing between them needs the first one's picture (the
        // defringe edge mask, a live repaint rectangle) and no step of the two would be taken twice
        // or otherwise (the lighting gains, the clipping display, the mask overlay, the working
        // histogram): the same pixels, read and written once.
        const bool onePass = !defringe && !lighting && !settings.TuningBrushes.HasRepaintRect() && !r.tuneOption &&
                             !r.pageRender && !(r.wantHistograms && r.histogramOption);
        if (onePass) {
            DevelopTonePass pass;
            pass.finishing = 1;
            pass.noHistogram = r.wantHistograms ? 0 : 1;
            // Offers the present buffer for reuse only when the chain owns it; otherwise the pass
            // gets an empty handle and the caller's picture stays out of its reach.
            pass.spareImage = owned ? image : CDIBPtr();
            shares.Give(settings, 2 * toneWeight);
            RECT whole{0, 0, image->GetWidth(), image->GetHeight()};
            CDIBPtr toned;
            image = TuneRaw(toned, image, whole, settings, pass);
            if (!image.IsValid())
                return fail();
            owned = 1;
            shares.Advance(2 * toneWeight);
        } else {
            DevelopTonePass first;
            first.spareImage = owned ? image : CDIBPtr();
            shares.Give(settings, toneWeight);
            RECT whole{0, 0, image->GetWidth(), image->GetHeight()};
            // Noted before the pass, because image is replaced by its result.
            const SIZE tuned{image->GetWidth(), image->GetHeight()};
            CDIBPtr toned;
            image = TuneRaw(toned, image, whole, settings, first);
            if (!image.IsValid())
                return fail();
            owned = 1;
            shares.Advance(toneWeight);
            // A live repaint rectangle left the first pass with that rectangle alone: the second pass
            // places it on the picture the first one tuned.
            const int regionOnly = image->GetWidth() != tuned.cx || image->GetHeight() != tuned.cy ? 1 : 0;

            CDIBPtr edgeMask;
            if (defringe) {
                // No share of its own: the mask is built while the progress stands still.
                shares.Give(settings, 0);
                edgeMask = ops->BuildEdgeMask(*this, image, caller, settings, r.zoom);
            }
            DevelopTonePass second;
            // The camera steps were done in the first pass and must not be applied to its result
            // again.
            second.cameraSteps = 0;
            second.continuation = 1;
            second.finishing = 1;
            second.noHistogram = r.wantHistograms ? 0 : 1;
            second.edgeMask = edgeMask;
            second.spareImage = image; // the first pass's own result
            shares.Give(settings, toneWeight);
            // Taken anew, since the first pass may have returned only the repaint rectangle.
            whole = RECT{0, 0, image->GetWidth(), image->GetHeight()};
            image = TuneRaw(toned, image, whole, settings, second, regionOnly, tuned.cx, tuned.cy);
            if (!image.IsValid())
                return fail();
            shares.Advance(toneWeight);
        }
    } else {
        if (!geometryStage() || !cloneHealStage() || !lightingStage())
            return fail();
        // Wanted histograms are reason enough to run the pass, even with no tone setting active.
        if (tone || r.wantHistograms) {
            DevelopTonePass pass;
            pass.finishing = 1;
            pass.noHistogram = r.wantHistograms ? 0 : 1;
            shares.Give(settings, 2 * toneWeight);
            RECT whole{0, 0, image->GetWidth(), image->GetHeight()};
            CDIBPtr toned;
            image = Tune(toned, image, whole, settings, pass);
            if (!image.IsValid())
                return fail();
            owned = 1;
            shares.Advance(2 * toneWeight);
        }
    }
    // The local-contrast maps stay for the next render: they are keyed on the picture they were
    // made from, so an unchanged picture skips the most costly step of a lighting render.

    if (r.convertTo8Bit) {
        // Comes after tone, so that the tone steps work at full depth, and before red eye and
        // detail, which then get the reduced picture.
        image = ConvertTo8Bit(image);
        if (!image.IsValid())
            return fail();
    }
    // A live repaint rectangle leaves the rectangle alone, where the eyes' places do not fit.
    if (redEye && DevelopSizeOf(image) == geometrySize) {
        shares.Give(settings, 1);
        image = ops->RedEye(*this, image, caller, inputSize, geometrySize, owned);
        if (!image.IsValid())
            return fail();
        shares.Advance(1);
    }
    if (detail) {
        shares.Give(settings, detailWeight);
        const RECT whole{0, 0, image->GetWidth(), image->GetHeight()};
        CDIBPtr detailed;
        // The zoom is used only when it differs from 1. sizeKnown is 0, so PlanDetail takes the
        // size from the picture and ignores the empty SIZE.
        image = ApplyDetail(detailed, image, whole, settings, r.zoom != 1.0 ? 1 : 0, owned, 1, 0, SIZE{});
        if (!image.IsValid())
            return fail();
        shares.Advance(detailWeight);
    }
    status = 1;
    out = image;
    return out;
}

// Scales the four samples, applies the colour matrix, limits clipped channels and then follows the
// tone tables. Returns 0 and leaves out untouched when an argument is null, the white level is not
// positive or the colour state is absent for a colour sensor.
int CDevelopProcessor::GetRawPixelColor(const std::uint16_t raw[4], BYTE out[3], int useRequestMultipliers) const
{
    if (!raw || !out)
        return 0;
    const RAWRenderSettings& rs = request.rawSettings;
    const double white = rs.whiteLevel;
    if (!(white > 0))
        return 0;
    // Exposure in stops: +1 doubles and -1 halves. The limits keep the gain between 1/1024 and
    // 1024.
    const double gain = std::exp2(std::clamp(rs.renderParams.GetBaselineExposure(), -10.0, 10.0));
    const bool colour = rs.colorCount >= 2;
    const DevelopRawColourState* state = rawColour.get();
    if (colour && !state)
        return 0;
    std::array<double, 4> multipliers{1.0, 1.0, 1.0, 1.0};
    for (std::size_t k = 0; k < 4; ++k) {
        const double m = useRequestMultipliers || !state ? request.channelMultipliers[k] : state->multipliers[k];
        // A multiplier that is zero, negative or not finite would blacken or spoil the channel, so
        // it counts as 1.
        multipliers[k] = m > 0.0 && std::isfinite(m) ? m : 1.0;
    }
    auto clamp16 = [](double v) { return std::isfinite(v) ? std::clamp(std::trunc(v), 0.0, 65535.0) : 0.0; };
    std::array<double, 4> u{};
    // A sample of 1000 with white 4000, multiplier 2 and gain 1 gives 1000 * 65535 / 4000 * 2 =
    // 32767.5, cut to 32767. Samples above white are limited to white first.
    for (std::size_t k = 0; k < 4; ++k)
        u[k] = clamp16(std::min(white, static_cast<double>(raw[k])) * 65535.0 / white * multipliers[k] * gain);
    auto outputs = [&](const std::array<double, 4>& v, std::array<double, 3>& o) {
        for (std::size_t j = 0; j < 3; ++j) {
            // With a single channel there is no matrix; its value goes to all three outputs.
            if (!colour) {
                o[j] = v[0];
                continue;
            }
            double sum = 0.0;
            // Three colours use three matrix columns; two or four use all four.
            const std::size_t columns = rs.colorCount == 3 ? 3 : 4;
            for (std::size_t k = 0; k < columns; ++k)
                sum += state->cameraToOutput[j][k] * v[k];
            o[j] = clamp16(sum);
        }
    };
    std::array<double, 3> o{};
    outputs(u, o);
    // A clipped channel is limited with the others, keeping the sum of the outputs.
    const double clip = std::floor(gain * 65535.0);
    // The limit is what a white sample reaches with multiplier 1. At gain 0.5 it is 32767, so a
    // white sample with multiplier 2 reaches 65535 and sets this branch off. At gain 1 or more no
    // value can exceed it, since u is already held to 65535.
    if (std::any_of(u.begin(), u.end(), [&](double v) { return v > clip; })) {
        std::array<double, 4> limited{};
        for (std::size_t k = 0; k < 4; ++k)
            limited[k] = std::min(u[k], clip);
        std::array<double, 3> lo{};
        outputs(limited, lo);
        const double before = o[0] + o[1] + o[2], after = lo[0] + lo[1] + lo[2];
        // The limited colour is scaled back to the former sum: with 60000 before and 50000 after,
        // each output is multiplied by 1.2. A sum of zero keeps the limited values and avoids the
        // division.
        for (std::size_t j = 0; j < 3; ++j)
            o[j] = after > 0.0 ? std::clamp(std::round(lo[j] * before / after), 0.0, 65535.0) : lo[j];
    }
    for (std::size_t j = 0; j < 3; ++j) {
        int v = static_cast<int>(o[j]);
        // The outputs lie between 0 and 65535, so a table of exactly 65536 entries covers every
        // index; a table of any other size is passed over.
        if (state && state->tone.size() == 65536)
            v = state->tone[static_cast<std::size_t>(v)];
        if (state && request.useCameraCurves && state->curves[j].size() == 65536)
            v = state->curves[j][static_cast<std::size_t>(v)];
        o[j] = v;
    }
    for (std::size_t j = 0; j < 3; ++j)
        out[2 - j] = static_cast<BYTE>(std::clamp((static_cast<int>(o[j]) + 128) / 256, 0, 255));
    return 1;
}
