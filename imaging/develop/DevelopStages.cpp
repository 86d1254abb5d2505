// The stages the develop chains run, bound to the filters and workers that do them: the demosaic,
// the lens, vignette and perspective corrections, the tune workers, the edge mask and red eyes.
// the local-contrast maps of the lighting settings. They are in place from the start, so every
// processor of the program and of the tests that does not set its own stages runs these. A stage
// without its routine yet gives no image, so the chain that needs it fails and the caller keeps
// the undeveloped picture.

#include "imaging/develop/DevelopStages.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopSettingsTests.h"
#include "imaging/develop/LocalAdjustments.h"
#include "imaging/develop/PictureFingerprint.h"
#include "imaging/develop/RepairStroke.h"
#include "imaging/develop/ToneCurveTables.h"
#include "imaging/develop/TuneValues.h"
#include "imaging/develop/corrections/CDNGLensCorrection.h"
#include "imaging/develop/corrections/CDevelopRedEye.h"
#include "imaging/develop/corrections/CDistortionCorrection.h"
#include "imaging/develop/corrections/CVignetteCorrection.h"
#include "imaging/develop/corrections/CorrectionServices.h"
#include "imaging/develop/corrections/DevelopStageCaches.h"
#include "imaging/develop/corrections/LensModel.h"
#include "imaging/develop/corrections/RegionGeometry.h"
#include "imaging/develop/raw/CDemosaik.h"
#include "imaging/develop/raw/CEdgeDetect.h"
#include "imaging/ImageScaling.h"
#include "imaging/RotateDIB.h"
#include "imaging/develop/corrections/DevelopGeometryMapper.h"
#include "imaging/develop/tune/CAdvancedColorProcessor.h"
#include "imaging/develop/tune/CDevelopTuningPartIII.h"
#include "imaging/params/DevelopFilterParams.h"
#include "imaging/repair/CVariableBlur.h"
#include "imaging/repair/DevelopRepair.h"
#include "imaging/develop/tune/LightingAnalysis.h"
#include "imaging/develop/tune/RenderedTunePixelWorker.h"
#include "imaging/develop/tune/TunePixelWorker.h"
#include "imaging/filters/adjust/CLCELightCurve.h"
#include "imaging/filters/adjust/CLocalContrastEnhancement.h"
#include "imaging/filters/blur/CPerspectiveCorrection.h"
#include "imaging/filters/blur/PerspectiveQuad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <omp.h>
#include <vector>

namespace {

constexpr DWORD kFlagDemosaiced = 32;

/// A filter's parameter block reports its progress through the settings' call-back and span.
template <class Block>
void TakeProgress(Block& block, const CDevelopParams& settings)
{
    block.progress = settings.progress;
    block.progressUser = settings.progressUser;
    block.progressStart = settings.progressStart;
    block.progressEnd = settings.progressEnd;
}

/// Runs a filter over the image; its result carries the flag that says the step was done.
template <class Filter, class Block>
CDIBPtr ApplyMarked(const CDIBPtr& image, Block& block, DWORD flag)
{
    Filter filter;
    CDIBPtr out;
    CDIBPtr result = filter.Apply(out, image, block);
    if (result.IsValid())
        result->AddFlags(flag);
    return result;
}

/// Hands the corners to a routine of the perspective quad, which works on coordinate arrays.
template <class Routine>
void OnQuadArrays(DevelopQuad& corners, Routine routine)
{
    double x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = corners[i].x;
        y[i] = corners[i].y;
    }
    routine(x, y);
    for (int i = 0; i < 4; ++i)
        corners[i] = DevelopCorner{x[i], y[i]};
}

/// The region (picture rows from the top) of a source as its own image; the source itself when
/// the region is the whole of it.
CDIBPtr RegionOf(const CDIBPtr& source, const RECT& region)
{
    const int width = source->GetWidth(), height = source->GetHeight();
    if (region.left == 0 && region.top == 0 && region.right == width && region.bottom == height)
        return source;
    if (region.left < 0 || region.top < 0 || region.right > width || region.bottom > height ||
        region.right <= region.left || region.bottom <= region.top)
        return CDIBPtr();
    const int w = region.right - region.left, h = region.bottom - region.top;
    CDIBPtr part = CDIBFactory::Acquire()->GetDIB(w, h, source->GetBitCount(), source->GetNumColors(),
                                                  source->GetPalette());
    if (!part.IsValid())
        return part;
    const std::size_t pixelBytes = static_cast<std::size_t>(source->GetBitCount() / 8);
    for (int y = 0; y < h; ++y) {
        // Buffers are bottom-up: picture row y is memory row height - 1 - y.
        const auto* from = static_cast<const std::uint8_t*>(source->GetScanLine(height - 1 - (region.top + y)));
        auto* to = static_cast<std::uint8_t*>(part->GetScanLine(h - 1 - y));
        std::memcpy(to, from + pixelBytes * static_cast<std::size_t>(region.left), pixelBytes * static_cast<std::size_t>(w));
    }
    return part;
}

void FillCommonJob(TunePassJob& job, const DevelopTunePixels& block, const CDIBPtr& source)
{
    const DevelopTuneValues& v = *block.values;
    job.source = source;
    job.output = block.output;
    job.processRect = RECT{0, 0, block.output->GetWidth(), block.output->GetHeight()};
    job.outputRect = job.processRect;
    job.sourceRowsMatchOutput = 1;
    job.edgeMask = block.pass.edgeMask;
    job.exposure = v.exposureGain;
    job.baseline = v.baselineGain;
    job.fillLight = v.fillLight != 0.0 ? 1 : 0;
    job.fillAmount = v.fillLight;
    job.contrast = v.contrastFlag ? 1 : 0;
    job.contrastAmount = v.contrast;
    job.highlightRecovery = v.highlightRecovery != 0.0 ? 1 : 0;
    job.saturationAmount = v.saturation;
    job.defringe = v.defringe && block.pass.edgeMask.IsValid() ? 1 : 0;
    job.defringeStrength = static_cast<float>(v.defringeStrength);
    job.colourCamera = v.colorRaw ? 1 : 0;
    if (block.crossProcess && block.crossProcessStrength != 0.0) {
        job.crossProcess = 1;
        job.crossProcessStrength = block.crossProcessStrength;
        job.crossProcessTable = block.crossProcess->wide.empty() ? nullptr : block.crossProcess->wide.data();
    }
    if (const DevelopSplitToneTables* split = block.splitTone; split && !split->balance.empty()) {
        job.splitTone = 1;
        job.splitShadowWeight = split->shadowAmount;
        job.splitHighlightWeight = split->highlightAmount;
        job.splitBalance = split->balance;
        job.splitShadow = split->shadow;
        job.splitHighlight = split->highlight;
    }
    if (block.histogramStep > 0) {
        job.sample = 1;
        job.reductionFactor = block.histogramStep;
        if (block.outputCounts)
            job.histogramB.assign(static_cast<std::size_t>(std::max(omp_get_max_threads(), 1)), TuneHistogramBlock{});
        if (block.smallImage.IsValid()) {
            job.reduced = block.smallImage;
            job.reducedWanted = 1;
        }
    }
    job.effectsFollow = block.effectsFollow ? 1 : 0;
    // The develop page's clipping display; with effects after the pass, they mark instead.
    job.clipping = v.tuneOption ? 1 : 0;
    job.toneCurve = block.toneCurves ? 1 : 0;
    if (block.toneCurves) {
        const std::size_t levels = static_cast<std::size_t>(std::max(v.levels, 1));
        for (std::size_t c = 0; c < 3; ++c)
            job.userCurve[c] = block.toneCurves + c * levels;
    }
    FillDefringeWeights(job.defringeWeight);
    if (const CDevelopParams* s = block.settings) {
        job.progress = s->progress;
        job.progressUser = s->progressUser;
        job.progressStart = s->progressStart;
        job.progressEnd = s->progressEnd;
    }
}

/// The tuning groups' local lists and, for the develop page, the overlay of the picked mask. False
/// when the masks cannot be read (another depth, sizes that differ).
bool SetUpLocalAdjustments(const CDevelopProcessor& processor, const DevelopTunePixels& block, TunePassJob& job,
                           bool grey)
{
    const DevelopTuneValues& v = *block.values;
    if (!block.settings)
        return true;
    const CDevelopParams& s = *block.settings;
    if (!FillTuneMaskLists(s, job, block.fullSize.cx, block.fullSize.cy, block.region.left, block.region.top))
        return false;
    // The repair render's clone offset, in mask pixels: pixels rendered at a stroke's source take
    // the adjustments of the place they are pasted to.
    if (job.maskWidth != 0) {
        job.maskOffsetX += block.pass.passFlagA;
        job.maskOffsetY += block.pass.passFlagB;
    }
    // The values and tables were worked out for the brushes' adjustments: those go the local way
    // even when no mask of theirs can be used (the local amount is then 0); the others do not.
    const bool uses[kLocalSettings] = {v.brushExposure, v.brushFillLight, v.brushContrast, v.brushSaturation};
    for (int k = 0; k < kLocalSettings; ++k) {
        job.anyLocal[static_cast<std::size_t>(k)] = uses[k] ? 1 : 0;
        if (!uses[k])
            for (auto& group : job.local)
                group[static_cast<std::size_t>(k)] = TuneMaskList();
    }
    if (job.anyLocal[kLocalFill])
        job.fillLight = 1;
    if (job.anyLocal[kLocalContrast])
        job.contrast = 1;
    if (processor.GetRequest().pageRender && !v.neighbourhood && !grey) {
        MaskOverlayColour colour;
        CDIBPtr overlay = PickTuningMask(s, true, true, true, &colour);
        if (overlay.IsValid() && overlay->GetBitCount() == 8) {
            job.overlayMask = overlay;
            job.overlayColour16 = colour.wide;
            if (job.maskWidth == 0) {
                job.maskWidth = overlay->GetWidth();
                job.maskHeight = overlay->GetHeight();
                job.maskScale = block.fullSize.cx > 0 ? static_cast<double>(block.fullSize.cx) / overlay->GetWidth()
                                                      : 1.0;
            }
        }
    }
    return true;
}

/// What the colour readout needs of the tables a RAW pass used.
std::shared_ptr<const DevelopRawColourState> RawColourStateOf(const DevelopRenderTables& t)
{
    auto state = std::make_shared<DevelopRawColourState>();
    const dng_matrix& C = t.cameraToWorking;
    const dng_matrix& O = t.workingToOutput;
    const bool identityOut = O.Rows() < 3 || O.Cols() < 3;
    for (std::uint32_t j = 0; j < 3; ++j)
        for (std::uint32_t k = 0; k < 4; ++k) {
            double sum = 0.0;
            for (std::uint32_t i = 0; i < 3; ++i) {
                const double o = identityOut ? (i == j ? 1.0 : 0.0) : O(j, i);
                const double c = i < C.Rows() && k < C.Cols() ? C(i, k) : (C.IsEmpty() && i == k ? 1.0 : 0.0);
                sum += o * c;
            }
            state->cameraToOutput[j][k] = sum;
        }
    state->multipliers = t.multipliers;
    if (t.outputEncodeLut.size() == 65536) {
        state->tone.resize(65536);
        for (std::size_t i = 0; i < 65536; ++i)
            state->tone[i] = static_cast<std::uint16_t>(std::clamp(t.outputEncodeLut[i], 0, 65535));
    }
    for (std::size_t c = 0; c < 3; ++c)
        if (t.curveLut[c].size() == 65536)
            state->curves[c] = t.curveLut[c];
    return state;
}

/// Sums the pass's per-thread counts into the block.
void GatherCounts(const TunePassJob& job, DevelopTunePixels& block, long long samples)
{
    block.counts = DevelopTuneCounts();
    block.counts.samples = samples;
    if (!job.sample)
        return;
    for (const TuneHistogramBlock& counts : job.histogramA)
        for (std::size_t i = 0; i < counts.size(); ++i)
            block.counts.working[i] += counts[i];
    for (const TuneHistogramBlock& counts : job.histogramB)
        for (std::size_t i = 0; i < counts.size(); ++i)
            block.counts.output[i] += counts[i];
    block.counts.outputCounted = !job.histogramB.empty();
}

/// The advanced colour step of a tune pass (saturation, vibrance, hue bands, black and white),
/// prepared again on each thread only when its settings change; null when the pass needs none or
/// it cannot be prepared.
const CAdvancedColorProcessor* PrepareAdvancedColour(const DevelopTuneValues& v, const CDevelopParams& s, int sixteen)
{
    if (!NeedsAdvancedColour(v))
        return nullptr;
    struct Prepared {
        std::unique_ptr<CAdvancedColorProcessor> processor;
        AdvancedColorSettings settings;
        int sixteen = -1, local = -1;
        bool ready = false;
    };
    thread_local Prepared cache;
    const AdvancedColorSettings wanted = MakeAdvancedColorSettings(s, v.saturation, v.vibrance);
    // Black and white takes no saturation from the brushes.
    const int local = v.brushSaturation && wanted.mode != 2 ? 1 : 0;
    if (!cache.processor)
        cache.processor = std::make_unique<CAdvancedColorProcessor>();
    if (!cache.ready || !(cache.settings == wanted) || cache.sixteen != sixteen || cache.local != local) {
        cache.settings = wanted;
        cache.sixteen = sixteen;
        cache.local = local;
        cache.ready = cache.processor->SetParameters(wanted, sixteen, 0, local) != 0;
    }
    return cache.ready ? cache.processor.get() : nullptr;
}

/// The picture the local-brightness maps are built on, 8 bits a channel: 16-bit data by its high
/// byte, paletted grey through its palette; 24-bit colour and grey ramps as they are.
CDIBPtr LightingMapSource(const CDIBPtr& image)
{
    const int bits = image->GetBitCount();
    const int width = image->GetWidth(), height = image->GetHeight();
    if (bits == 24)
        return image;
    if (bits != 8 && bits != 16 && bits != 64)
        return CDIBPtr();
    const bool colour = bits == 64;
    CDIBPtr out = CDIBFactory::Acquire()->GetDIB(width, height, colour ? 24 : 8, colour ? 0 : 256);
    if (!out.IsValid())
        return out;
    const RGBQUAD* palette = bits == 8 ? image->GetPalette() : nullptr;
    const int paletteCount = bits == 8 ? image->GetNumColors() : 0;
    for (int y = 0; y < height; ++y) {
        const BYTE* in = image->GetScanLine(y);
        BYTE* to = out->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (bits == 8) {
                const int v = in[x];
                to[x] = palette && v < paletteCount ? palette[v].rgbGreen : static_cast<BYTE>(v);
            } else if (bits == 16) {
                to[x] = in[2 * x + 1];
            } else {
                // Four 16-bit values a pixel, red first; 24-bit pixels hold blue first.
                const BYTE* p = in + 8 * x;
                to[3 * x] = p[5];
                to[3 * x + 1] = p[3];
                to[3 * x + 2] = p[1];
            }
        }
    }
    return out;
}

DevelopLightingKey LightingKeyOf(const CDevelopProcessor& processor, const CDIB& image, bool linearCamera)
{
    DevelopLightingKey key;
    key.fingerprint = PictureFingerprint(image);
    key.linearCamera = linearCamera;
    if (linearCamera) {
        // The neutral toning of camera data reads these.
        const DevelopRequest& r = processor.GetRequest();
        key.raw = r.rawSettings;
        key.channelMultipliers = r.channelMultipliers;
        key.useCameraCurves = r.useCameraCurves;
        key.cameraCurves = r.cameraCurves;
        key.zoom = r.zoom;
    }
    return key;
}

/// Builds the processor's local-contrast maps and their two level histograms for the image,
/// unless it holds them already for this picture. Linear camera data is toned with
/// neutral settings first, so the maps see the levels the lighting step works on.
bool PrepareLightingMaps(CDevelopProcessor& processor, const CDIBPtr& image, const CDevelopParams& settings,
                         bool linearCamera)
{
    if (!image.IsValid())
        return false;
    const int width = image->GetWidth(), height = image->GetHeight();
    CLocalContrastEnhancement& lce = processor.GetLocalContrast();
    const DevelopLightingKey key = LightingKeyOf(processor, *image, linearCamera);
    const DevelopLightingKey* held = processor.GetLightingKey();
    if (held && *held == key && lce.GetMinimumMap().IsValid() && lce.GetMaximumMap().IsValid()) {
        // The same picture as last time: its maps and level histograms are still right.
        if (processor.IsLightCurveValid())
            return true;
        if (const std::uint32_t *white = lce.GetWhiteHistogram(), *black = lce.GetBlackHistogram(); white && black) {
            std::memcpy(processor.GetLightCurveBuffer(0), white, CDevelopProcessor::kLightCurveBytes);
            std::memcpy(processor.GetLightCurveBuffer(1), black, CDevelopProcessor::kLightCurveBytes);
            processor.SetLightCurveValid(true);
            processor.SetLightStatisticsValid(true);
            return true;
        }
    }
    processor.DropLightingKey();
    CDIBPtr toned = image;
    if (linearCamera) {
        CDevelopParams neutral(1);
        DevelopTonePass pass;
        pass.cameraSteps = 1;
        pass.noHistogram = 1;
        RECT whole{0, 0, width, height};
        CDIBPtr result;
        toned = processor.TuneRaw(result, image, whole, neutral, pass);
        if (!toned.IsValid())
            return false;
    }
    const CDIBPtr source = LightingMapSource(toned);
    if (!source.IsValid())
        return false;
    const int side = std::min(width, height);
    const std::uint64_t sizeKey = (static_cast<std::uint64_t>(width) << 32) | static_cast<std::uint32_t>(height);
    lce.Reset();
    lce.SetBuildHistograms(1);
    if (!lce.PrepareMinMaxDIBs(source, std::max(side / 2, 1), std::max(side / 10, 1), 1, 2, 0, settings.progress,
                               settings.progressUser, static_cast<float>(settings.progressStart),
                               static_cast<float>(settings.progressEnd), &sizeKey))
        return false;
    const std::uint32_t* white = lce.GetWhiteHistogram();
    const std::uint32_t* black = lce.GetBlackHistogram();
    if (!white || !black || !lce.GetMinimumMap().IsValid() || !lce.GetMaximumMap().IsValid())
        return false;
    std::memcpy(processor.GetLightCurveBuffer(0), white, CDevelopProcessor::kLightCurveBytes);
    std::memcpy(processor.GetLightCurveBuffer(1), black, CDevelopProcessor::kLightCurveBytes);
    processor.SetLightCurveValid(true);
    processor.SetLightStatisticsValid(true);
    processor.SetLightingKey(key);
    return true;
}

/// The two light curves the settings ask for, bounded by the picture's level histograms.
struct LightingCurves {
    std::array<double, 256> brightening{}, darkening{};
};

bool BuildLightingCurves(CDevelopProcessor& processor, const CDevelopParams& settings, LightingCurves& out)
{
    const std::uint8_t* white = nullptr;
    const std::uint8_t* black = nullptr;
    if (!processor.GetLightCurveBuffers(&white, &black))
        return false;
    CLCELightCurve curve;
    curve.SetPerceptual(1);
    curve.SetData(reinterpret_cast<const std::uint32_t*>(white), reinterpret_cast<const std::uint32_t*>(black));
    if (!SetUpLightCurve(curve, settings, [&] { return curve.ComputeStatistics(); }))
        return false;
    curve.CopyFirstCurveTable(out.brightening.data());
    curve.CopySecondCurveTable(out.darkening.data());
    for (std::size_t i = 0; i < 256; ++i)
        if (!std::isfinite(out.brightening[i]) || !std::isfinite(out.darkening[i]))
            return false;
    return true;
}

/// What a tune pass needs for its lighting step: the maps placed over the region and the tables.
struct LightingTables {
    LightingCurves curves;
    std::vector<double> perceptual; ///< 256 x 256: local maximum row, level column
};

/// Sets the job's lighting step up for the block. False when lighting is asked for and cannot be
/// had (no maps for the picture, no memory): the pass must then fail, not run without it.
bool SetUpLighting(CDevelopProcessor& processor, const DevelopTunePixels& block, TunePassJob& job,
                   LightingTables& tables, bool raw, bool sixteenBit)
{
    const CDevelopParams& s = *block.settings;
    if (!IsLightingActive(s))
        return true;
    const bool legacy = s.Lighting.legacyResponse != 0;
    if (raw && !block.pass.finishing && !legacy)
        return true;
    CLocalContrastEnhancement& lce = processor.GetLocalContrast();
    const int sourceWidth = block.source->GetWidth(), sourceHeight = block.source->GetHeight();
    auto fits = [&](int w, int h) {
        const CDIBPtr& a = lce.GetMinimumMap();
        const CDIBPtr& b = lce.GetMaximumMap();
        return a.IsValid() && b.IsValid() && a->GetWidth() == w && a->GetHeight() == h && b->GetWidth() == w &&
               b->GetHeight() == h;
    };
    const RECT& region = block.region;
    const int regionWidth = region.right - region.left, regionHeight = region.bottom - region.top;
    if (!processor.IsLightCurveValid() ||
        (!fits(sourceWidth, sourceHeight) && !fits(regionWidth, regionHeight) &&
         !fits(block.fullSize.cx, block.fullSize.cy))) {
        // Maps made on another picture (or dropped since): make them on this one.
        if (!PrepareLightingMaps(processor, block.source, s, raw && block.pass.cameraSteps))
            return false;
    }
    if (fits(regionWidth, regionHeight)) {
        job.lightingOffsetX = job.lightingOffsetY = 0;
    } else {
        // Maps of the whole picture: rows are bottom-up, so the region starts above its bottom.
        const int mapHeight = lce.GetMinimumMap()->GetHeight();
        job.lightingOffsetX = region.left;
        job.lightingOffsetY = mapHeight - region.bottom;
    }
    if (!BuildLightingCurves(processor, s, tables.curves))
        return false;
    job.lighting = 1;
    job.lightingMapA = lce.GetMinimumMap();
    job.lightingMapB = lce.GetMaximumMap();
    job.lightingGainMode = raw && legacy ? 1 : 0;
    if (!job.lightingGainMode) {
        const std::unique_ptr<float[]> table = BuildPerceptualBrighteningTable(tables.curves.brightening.data(),
                                                                               sixteenBit);
        if (!table)
            return false;
        tables.perceptual.assign(table.get(), table.get() + 256 * 256);
        job.lightFloat = tables.perceptual.data();
        job.lightBlend = tables.curves.darkening.data();
    }
    return true;
}

/// The repair working gamma of camera data: towards it (exponent below 1) the channel factors
/// scale the linear values first, back from it (exponent above 1) they scale the result, so a
/// round trip with inverse factors gives the values back. The fourth value makes the round trip
/// unscaled. Back from the working gamma the image is converted in place.
CDIBPtr ConvertRawGamma(const CDIBPtr& image, const double factors[3], double exponent)
{
    if (!image.IsValid() || image->GetBitCount() != 64 || !factors || !(exponent > 0.0) || !std::isfinite(exponent))
        return CDIBPtr();
    for (int c = 0; c < 3; ++c)
        if (!(factors[c] > 0.0) || !std::isfinite(factors[c]))
            return CDIBPtr();
    const double gains[4] = {factors[0], factors[1], factors[2], 1.0};
    if (exponent >= 1.0)
        return GammaGainInPlace(image, gains, exponent) ? image : CDIBPtr();
    CDIBPtr out;
    return GammaGainCopy(out, image, gains, exponent);
}

/// What the clone and heal strokes of a region are laid out on: the region services are called
/// with the geometry only, so the stage that renders a region states the rest while it runs.
struct RegionStrokeContext {
    bool set = false;
    SIZE layoutSize{};
    int orientation = 0, mirrored = 0;
    bool raw = false;
    double factors[3] = {1.0, 1.0, 1.0};
};
thread_local RegionStrokeContext t_regionStrokes;

class RegionStrokeScope {
public:
    explicit RegionStrokeScope(const DevelopRequest& r) : m_previous(t_regionStrokes)
    {
        RegionStrokeContext c;
        c.set = r.fullSource.IsValid();
        if (c.set)
            c.layoutSize = SIZE{r.fullSource->GetWidth(), r.fullSource->GetHeight()};
        c.orientation = r.isRaw ? r.rawSettings.orientation : 0;
        c.mirrored = r.isRaw ? r.rawSettings.mirrored : 0;
        c.raw = r.isRaw != 0;
        const double largest = std::max({r.channelMultipliers[0], r.channelMultipliers[1], r.channelMultipliers[2]});
        if (largest > 0.0)
            for (int k = 0; k < 3; ++k)
                c.factors[k] = r.channelMultipliers[static_cast<std::size_t>(k)] > 0.0
                                   ? r.channelMultipliers[static_cast<std::size_t>(k)] / largest
                                   : 1.0;
        t_regionStrokes = c;
    }
    ~RegionStrokeScope() { t_regionStrokes = m_previous; }
    RegionStrokeScope(const RegionStrokeScope&) = delete;
    RegionStrokeScope& operator=(const RegionStrokeScope&) = delete;

private:
    RegionStrokeContext m_previous;
};

class BoundDevelopStages final : public DevelopStageOperations {
public:
    CDIBPtr Demosaic(CDevelopProcessor& processor, const CDIBPtr& image, CDevelopParams& settings, int) override
    {
        if (!image.IsValid())
            return CDIBPtr();
        const DevelopRequest& r = processor.GetRequest();
        const RAWRenderSettings& raw = r.rawSettings;
        CDemosaikParams block;
        block.formatSwitch = 0;
        block.Pattern = static_cast<std::uint32_t>(raw.mosaic);
        block.RowRepeat = std::max(raw.patternRows, 1);
        block.SecondRepeat = std::max(raw.patternColumns, 1);
        block.ColorCount = raw.colorCount;
        block.Quality = 1;
        block.Balance = 1;
        // The decoder's own demosaic values when it gave some, else the request's multipliers.
        const bool given = std::any_of(raw.demosaicValues.begin(), raw.demosaicValues.end(),
                                       [](double v) { return v > 0.0; });
        for (std::size_t k = 0; k < 4; ++k) {
            const double v = given ? raw.demosaicValues[k] : r.channelMultipliers[k] > 0.0 ? r.channelMultipliers[k]
                                                           : raw.multipliers[k];
            block.Multipliers[k] = v > 0.0 ? v : 1.0;
        }
        block.firstRow = 0;
        block.endRow = image->GetHeight() / block.RowRepeat;
        TakeProgress(block, settings);
        return ApplyMarked<CDemosaik>(image, block, kFlagDemosaiced);
    }

    CDIBPtr LensWarp(CDevelopProcessor& processor, const CDIBPtr& image, CDevelopParams& settings) override
    {
        if (!image.IsValid())
            return CDIBPtr();
        const SIZE size{image->GetWidth(), image->GetHeight()};
        return LensWarpWindow(processor, image, settings, RECT{0, 0, size.cx, size.cy}, size);
    }

    CDIBPtr LensWarpWindow(CDevelopProcessor& processor, const CDIBPtr& image, CDevelopParams& settings,
                           const RECT& window, SIZE fullSize) override
    {
        if (!image.IsValid() || window.right - window.left != image->GetWidth() ||
            window.bottom - window.top != image->GetHeight())
            return CDIBPtr();
        CDNGLensCorrectionParams block;
        block.Warp = processor.GetRequest().rawSettings.renderParams.LensWarp;
        // The region and the full size go together: the warp places the rows by both.
        block.Region = window;
        block.FullWidth = fullSize.cx;
        block.FullHeight = fullSize.cy;
        TakeProgress(block, settings);
        return ApplyMarked<CDNGLensCorrection>(image, block, kLensCorrectedFlag);
    }

    RECT LensWarpSourceRect(CDevelopProcessor& processor, const RECT& needed, SIZE fullSize) override
    {
        CDNGLensCorrectionParams block;
        block.Warp = processor.GetRequest().rawSettings.renderParams.LensWarp;
        block.FullWidth = fullSize.cx;
        block.FullHeight = fullSize.cy;
        RECT source = needed;
        CDNGLensCorrection::CalcSourceRect(needed, &source, block);
        return source;
    }

    void TransformBrushMasks(CDevelopProcessor& processor, CDevelopParams& settings, int raw) override
    {
        // The masks are painted on the developed picture's frame before its crop, straighten and
        // lens steps; each goes through the same geometry so it lies over the pixels it was
        // painted on. A mask that cannot be carried is dropped rather than laid out of place.
        AdjustmentLayers* groups[] = {&settings.TuningBrushes, &settings.TuningGradients,
                                      &settings.TuningRadialGradients, &settings.DetailBrushes,
                                      &settings.DetailGradients, &settings.DetailRadialGradients};
        CDevelopParams geometry = settings;
        geometry.progress = nullptr;
        geometry.inPlace = 0;
        for (AdjustmentLayers* group : groups) {
            if (!raw && group->maskState != 0)
                continue;
            const bool effect = group->HasEffect();
            for (AdjustmentLayer& entry : group->entries) {
                if (!effect || !entry.Enabled || !entry.Active) {
                    entry.mask = CDIBPtr();
                    continue;
                }
                if (!entry.mask.IsValid())
                    continue;
                CDevelopProcessor carrier;
                carrier.SetStageOperations(this);
                carrier.SetRequest(processor.GetRequest());
                CDevelopParams maskSettings = geometry;
                CDIBPtr mask = entry.mask, moved;
                entry.mask = carrier.ApplyGeometry(moved, mask, maskSettings, 0, 1, 1, 1, 0, 1);
            }
        }
    }

    CDIBPtr CorrectVignette(CDevelopProcessor& processor, const CDIBPtr& image, CDevelopParams& settings,
                            int inPlace) override
    {
        if (!image.IsValid())
            return CDIBPtr();
        const DevelopRequest& r = processor.GetRequest();
        CVignetteCorrection filter;
        CDIBPtr out;
        const bool rawLinear = r.isRaw && image->GetBitCount() == 64;
        return RunVignetteCorrection(filter, out, inPlace != 0, image, settings, nullptr, nullptr, rawLinear,
                                     rawLinear ? 65535 : 255);
    }

    CDIBPtr CorrectLens(CDevelopProcessor&, const CDIBPtr& image, CDistortionCorrectionParams& params) override
    {
        if (!image.IsValid())
            return CDIBPtr();
        CDistortionCorrection filter;
        CDIBPtr out;
        return filter.Apply(out, image, params);
    }

    double InverseRadialDistortion(double k, double r) override { return SolveRadialCubic(k, r); }

    void TransformPerspectiveCorners(DevelopQuad& corners, SIZE size, int horizontal, int vertical, int trapezoidH,
                                     int trapezoidV) override
    {
        OnQuadArrays(corners, [&](double* x, double* y) {
            AdjustPerspectiveQuad(x, y, size, horizontal, vertical, trapezoidH, trapezoidV);
        });
    }

    void RotateCorners(DevelopQuad& corners, double angle) override
    {
        OnQuadArrays(corners, [&](double* x, double* y) { RotateQuad(x, y, angle); });
    }

    CDIBPtr CorrectPerspective(CDevelopProcessor&, const CDIBPtr& image, const DevelopPerspectiveBlock& block,
                               CDevelopParams& settings) override
    {
        if (!image.IsValid())
            return CDIBPtr();
        POINT corners[4];
        for (int i = 0; i < 4; ++i) {
            const double x = block.corners[static_cast<std::size_t>(i)].x, y = block.corners[static_cast<std::size_t>(i)].y;
            if (!(std::fabs(x) < 1e9) || !(std::fabs(y) < 1e9))
                return CDIBPtr();
            corners[i] = POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
        }
        CPerspectiveCorrectionParams params;
        params.corners = corners;
        params.keepOutside = block.keepOutside;
        params.blendEdges = block.blendEdges;
        params.fillColor = block.fillColor;
        params.interpolation = block.interpolation;
        params.cornerFrame = block.cornerFrame;
        params.outputSize = block.outputSize;
        params.useCrop = block.useCrop;
        params.fullRect = block.fullRect;
        params.cropRect = block.cropRect;
        params.skipQuadCheck = block.skipQuadCheck;
        TakeProgress(params, settings);
        CPerspectiveCorrection filter;
        CDIBPtr out;
        return filter.Apply(out, image, params);
    }

    bool PrepareLighting(CDevelopProcessor& processor, const CDIBPtr& image, CDevelopParams& settings) override
    {
        if (!image.IsValid())
            return false;
        const bool raw = processor.GetRequest().isRaw != 0 && image->GetBitCount() == 64;
        return PrepareLightingMaps(processor, image, settings, raw);
    }

    bool TuneRawPixels(CDevelopProcessor& processor, DevelopTunePixels& block) override
    {
        if (!block.values || !block.source.IsValid() || !block.output.IsValid() || !block.settings)
            return false;
        const CDIBPtr source = block.sourceIsRegion ? block.source : RegionOf(block.source, block.region);
        if (!source.IsValid())
            return false;
        TunePassJob job;
        LightingTables lighting;
        if (!SetUpLighting(processor, block, job, lighting, true, true))
            return false;
        const DevelopRequest& r = processor.GetRequest();
        RenderTableInputs inputs;
        inputs.isRaw = 1;
        inputs.channels = r.rawSettings.colorCount;
        inputs.whiteLevel = r.rawSettings.whiteLevel;
        inputs.blackLevel = r.rawSettings.cameraValues[0];
        // The samples keep their range at every view size: the display zoom scales no white level.
        inputs.scale = 1.0;
        inputs.baselineExposure = r.rawSettings.renderParams.GetBaselineExposure();
        inputs.legacyWhiteValue = r.rawSettings.renderParams.GetLegacyWhiteLevel();
        inputs.cameraProfile = &r.rawSettings.renderParams.CameraProfile;
        if (r.useCameraCurves) {
            // The decoder's tone curves: master, red, green, blue.
            inputs.cameraCurve.present = 1;
            for (std::size_t c = 0; c < 4; ++c) {
                auto& curve = inputs.cameraCurve.curves[c];
                const DevelopRequestCurve& given = r.cameraCurves[c];
                curve.count = std::clamp(given.count, 0, 256);
                curve.x = given.x;
                curve.y = given.y;
            }
        }
        for (std::size_t k = 0; k < 4; ++k) {
            const double m = r.channelMultipliers[k] > 0.0 ? r.channelMultipliers[k] : r.rawSettings.multipliers[k];
            inputs.asShotMultipliers[k] = m > 0.0 ? m : 1.0;
        }
        // Processors run on several threads at once; each thread keeps its own tables. On the heap,
        // made by the first RAW tune of a thread: held in the thread's own storage they would be
        // cleared into the stack of every thread of the program as it starts.
        thread_local std::unique_ptr<DevelopRenderTables> ownTables;
        if (!ownTables)
            ownTables = std::make_unique<DevelopRenderTables>();
        DevelopRenderTables& tables = *ownTables;
        const bool gains = job.lightingGainMode != 0;
        tables.Prepare(*block.settings, inputs, gains ? lighting.curves.brightening.data() : nullptr,
                       gains ? lighting.curves.darkening.data() : nullptr);
        FillCommonJob(job, block, source);
        if (!SetUpLocalAdjustments(processor, block, job, false))
            return false;
        job.tables = &tables;
        job.max = 65535;
        job.cameraCurve = tables.HasCurves() ? 1 : 0;
        job.useLegacyCameraCurve = block.settings->BrightnessContrastCurves.UseLegacyCameraCurve ? 1 : 0;
        job.colourProcessor = PrepareAdvancedColour(*block.values, *block.settings, 1);
        job.colourProcessing = job.colourProcessor ? 1 : 0;
        // A RAW render tunes twice: exposure and the camera-space steps first, the adjustments on
        // that result; neither pass may repeat the other's work.
        job.skipExposure = block.pass.continuation ? 1 : 0;
        job.linearPhase = block.pass.cameraSteps ? 1 : 0;
        job.adjustmentPhase = block.pass.finishing || !block.pass.cameraSteps ? 1 : 0;
        const long long samples = ::TuneRawPixels(job);
        if (samples < 0 || job.cancel.load())
            return false;
        GatherCounts(job, block, samples);
        if (block.pass.finishing)
            processor.SetRawColourState(RawColourStateOf(tables));
        if (block.effectsFollow && !tables.workingDecodeLut.empty() && !tables.workingToOutput.IsEmpty()) {
            block.workingToOutput = tables.workingToOutput;
            block.decodeTransfer = tables.workingDecodeType;
            block.encodeTransfer = tables.outputEncodeLut.empty() ? -1 : tables.outputEncodeType;
        }
        return true;
    }

    bool TuneRenderedPixels(CDevelopProcessor& processor, DevelopTunePixels& block) override
    {
        if (!block.values || !block.source.IsValid() || !block.output.IsValid() || !block.toneTable)
            return false;
        const CDIBPtr source = block.sourceIsRegion ? block.source : RegionOf(block.source, block.region);
        if (!source.IsValid())
            return false;
        const DevelopTuneValues& v = *block.values;
        const std::size_t levels = static_cast<std::size_t>(std::max(v.levels, 1));
        RenderedTunePassJob job;
        LightingTables lighting;
        if (block.settings && !SetUpLighting(processor, block, job, lighting, false, v.maximum == 65535))
            return false;
        FillCommonJob(job, block, source);
        const bool grey = source->GetBitCount() == 8 || source->GetBitCount() == 16;
        if (!SetUpLocalAdjustments(processor, block, job, grey))
            return false;
        std::vector<std::uint16_t> localExposure;
        if (job.anyLocal[kLocalExposure]) {
            // Levels by exposure steps, paletted grey through its palette.
            localExposure.resize(256 * 256);
            const bool paletted = source->GetBitCount() == 8;
            BuildExposureTable(v.highlightRecovery, paletted ? source->GetPalette() : nullptr,
                               paletted ? source->GetNumColors() : 0, localExposure.data());
            job.localExposureTable = localExposure.data();
        }
        if (block.crossProcess && !block.crossProcess->narrow.empty())
            job.crossProcessTable8 = block.crossProcess->narrow.data();
        if (job.overlayMask.IsValid()) {
            MaskOverlayColour colour;
            PickTuningMask(*block.settings, true, true, true, &colour);
            job.overlayColour8 = {colour.bytes[0], colour.bytes[1], colour.bytes[2], 0};
        }
        job.max = v.maximum;
        if (block.exposureTable)
            job.exposureTable.assign(block.exposureTable, block.exposureTable + levels);
        job.levelsTable.assign(block.toneTable, block.toneTable + levels);
        if (block.whiteBalanceWeights && block.settings) {
            job.whiteBalanceWeights.assign(block.whiteBalanceWeights, block.whiteBalanceWeights + levels);
            job.whiteBalance = GetWhiteBalanceFactors(*block.settings);
        }
        job.blackPoint = v.blackLevel;
        job.whitePoint = v.whiteLevel;
        if (block.settings) {
            job.colourProcessor = PrepareAdvancedColour(v, *block.settings, v.maximum == 65535 ? 1 : 0);
            job.colourProcessing = job.colourProcessor ? 1 : 0;
        }
        const long long samples = ::TuneRenderedPixels(job);
        if (samples < 0 || job.cancel.load())
            return false;
        GatherCounts(job, block, samples);
        return true;
    }

    CDIBPtr BuildEdgeMask(CDevelopProcessor&, const CDIBPtr& image, const CDevelopParams&, CDevelopParams& settings,
                          double radiusScale) override
    {
        if (!image.IsValid())
            return CDIBPtr();
        // Kept for the picture it was made from (its contents, not its size) and the blur radius:
        // another picture of the same size, or this one changed, is defringed along its own edges.
        struct HeldMask {
            std::uint64_t fingerprint = 0;
            double radius = -1.0;
            CDIBPtr mask;
        };
        thread_local HeldMask held;
        const double radius = settings.ChromaticAberration.nDefringeRadius * radiusScale;
        const std::uint64_t fingerprint = PictureFingerprint(*image);
        if (held.mask.IsValid() && held.fingerprint == fingerprint && held.radius == radius &&
            held.mask->GetWidth() == image->GetWidth() && held.mask->GetHeight() == image->GetHeight())
            return held.mask;
        DevelopStageCaches fresh;
        CDIBPtr out;
        CDIBPtr mask = ::BuildEdgeMask(fresh, out, image, settings, radiusScale, false);
        if (mask.IsValid())
            held = HeldMask{fingerprint, radius, mask};
        return mask;
    }

    CDIBPtr RedEye(CDevelopProcessor& processor, const CDIBPtr& image, const CDevelopParams& caller,
                   SIZE referenceSize, SIZE currentSize, int) override
    {
        if (!image.IsValid())
            return CDIBPtr();
        const auto& eyes = caller.RedEye;
        CRedEyeParams params;
        params.centres = eyes.positions;
        params.sizes = eyes.sizes;
        params.darkening = eyes.darkening;
        params.progress = caller.progress;
        params.progressUser = caller.progressUser;
        const DevelopRequest& r = processor.GetRequest();
        DevelopOrientation orientation;
        orientation.extraRotation = r.rawSettings.orientation;
        orientation.mirror = r.rawSettings.mirrored;
        CDevelopRedEye filter;
        filter.SetUp(RECT{0, 0, currentSize.cx, currentSize.cy}, referenceSize, currentSize, &orientation, &caller);
        CDIBPtr out;
        return filter.Apply(out, image, params);
    }

    int ApplyRepairStroke(CDevelopProcessor& processor, CDIBPtr& image, const std::u16string& stroke,
                          SIZE layoutSize, const CDevelopParams& mapping) override
    {
        const DevelopRequest& r = processor.GetRequest();
        RepairStrokeLayout layout;
        layout.layoutSize = layoutSize;
        layout.mapping = &mapping;
        layout.orientation = r.isRaw ? r.rawSettings.orientation : 0;
        layout.mirrored = r.isRaw ? r.rawSettings.mirrored : 0;
        layout.progress = mapping.progress;
        layout.progressUser = mapping.progressUser;
        return ApplyDevelopRepairStroke(image, stroke, layout);
    }
    CDIBPtr RawGamma(const CDIBPtr& image, const double factors[3], double exponent) override
    {
        return ConvertRawGamma(image, factors, exponent);
    }

    RECT MapRectToSource(CDevelopProcessor& processor, const RECT& rect, const CDevelopParams& settings,
                         SIZE sourceSize) override
    {
        const DevelopRequest& r = processor.GetRequest();
        SourceOrientation orientation;
        orientation.rawAngle = r.rawSettings.orientation;
        return MapViewRectToSource(settings, sourceSize, rect, orientation);
    }

    RECT GrowRectByCloneSources(CDevelopProcessor& processor, const RECT& rect, const CDevelopParams& settings,
                                SIZE imageSize) override
    {
        const DevelopRequest& r = processor.GetRequest();
        RepairStrokeLayout layout;
        layout.layoutSize = imageSize;
        layout.mapping = &settings;
        layout.orientation = r.isRaw ? r.rawSettings.orientation : 0;
        layout.mirrored = r.isRaw ? r.rawSettings.mirrored : 0;
        const auto& strokes = settings.CloneHeal.strokes;
        if (!settings.CloneHeal.Active || strokes.empty())
            return rect;
        return GrowRectByRepairStrokes(rect, strokes.data(), strokes.size(), layout);
    }
    CDIBPtr PreviewGeometry(CDevelopProcessor& processor, const CDIBPtr& region, CDevelopParams& settings,
                            SIZE fullSize, const RECT& needed, const RECT& preview) override
    {
        // The detail preview's cut-out through every geometry step, to the preview rectangle.
        const DevelopRequest& r = processor.GetRequest();
        GeometryRegionRequest geometry;
        geometry.settings = &settings;
        geometry.sourceSize = fullSize;
        geometry.sourceRect = needed;
        geometry.targetRect = preview;
        geometry.orientation.rawAngle = r.isRaw ? r.rawSettings.orientation : 0;
        geometry.isRaw = r.isRaw != 0;
        geometry.whiteLevel = r.isRaw ? r.rawSettings.whiteLevel : 65535;
        geometry.zoom = 1.0;
        CVignetteCorrection vignette;
        CDistortionCorrection distortion;
        const RegionStrokeScope strokes(r);
        CDIBPtr out;
        return RenderGeometryRegion(out, region, geometry, vignette, distortion);
    }
    CDIBPtr RenderDetailView(CDevelopProcessor& processor, CDevelopParams& settings) override
    {
        // The detail tab's view: the part of the full-resolution source the view rectangle needs,
        // through every geometry step, at view resolution.
        const DevelopRequest& r = processor.GetRequest();
        if (!r.fullSource.IsValid() || !r.viewSource.IsValid())
            return CDIBPtr();
        const SIZE full{r.fullSource->GetWidth(), r.fullSource->GetHeight()};
        const SIZE view{r.viewSource->GetWidth(), r.viewSource->GetHeight()};
        SourceOrientation orientation;
        orientation.rawAngle = r.isRaw ? r.rawSettings.orientation : 0;
        orientation.bottomUp = r.isRaw && r.rawSettings.mirrored;
        DevelopGeometryMapper mapper(&settings, full, orientation.rawAngle, orientation.bottomUp ? 1 : 0);
        mapper.ComputeSizes();
        const SIZE developed = mapper.GetFinalSize();
        if (developed.cx <= 0 || developed.cy <= 0 || view.cx <= 0 || view.cy <= 0)
            return CDIBPtr();
        const RECT& v = r.viewRect;
        const bool whole = v.right <= v.left || v.bottom <= v.top;
        const RECT viewRect = whole ? RECT{0, 0, view.cx, view.cy} : v;
        auto scale = [](LONG value, LONG to, LONG from) {
            return static_cast<LONG>(static_cast<long long>(value) * to / from);
        };
        const RECT detail{scale(viewRect.left, developed.cx, view.cx), scale(viewRect.top, developed.cy, view.cy),
                          scale(viewRect.right, developed.cx, view.cx), scale(viewRect.bottom, developed.cy, view.cy)};
        if (detail.right <= detail.left || detail.bottom <= detail.top)
            return CDIBPtr();
        RECT needed = MapViewRectToSource(settings, full, detail, orientation);
        needed.left = std::clamp<LONG>(needed.left, 0, full.cx);
        needed.right = std::clamp<LONG>(needed.right, 0, full.cx);
        needed.top = std::clamp<LONG>(needed.top, 0, full.cy);
        needed.bottom = std::clamp<LONG>(needed.bottom, 0, full.cy);
        if (needed.right <= needed.left || needed.bottom <= needed.top)
            return CDIBPtr();
        // A camera lens warp is made on the window it reads, in place in the whole picture.
        CDIBPtr region;
        if (r.isRaw && !r.rawSettings.renderParams.LensWarp.IsNOP() &&
            !(r.fullSource->GetFlags() & kLensCorrectedFlag)) {
            const RECT window = LensWarpSourceRect(processor, needed, full);
            const CDIBPtr part = RegionOf(r.fullSource, window);
            const CDIBPtr warped = part.IsValid() ? LensWarpWindow(processor, part, settings, window, full) : part;
            if (!warped.IsValid())
                return warped;
            region = RegionOf(warped, RECT{needed.left - window.left, needed.top - window.top,
                                           needed.right - window.left, needed.bottom - window.top});
            if (region.IsValid())
                region->AddFlags(warped->GetFlags());
        } else {
            region = RegionOf(r.fullSource, needed);
        }
        if (!region.IsValid())
            return region;
        GeometryRegionRequest geometry;
        geometry.settings = &settings;
        geometry.sourceSize = full;
        geometry.sourceRect = needed;
        geometry.targetRect = detail;
        geometry.orientation = orientation;
        geometry.isRaw = r.isRaw != 0;
        geometry.whiteLevel = r.isRaw ? r.rawSettings.whiteLevel : 65535;
        geometry.zoom = r.zoom;
        geometry.fillColour = static_cast<COLORREF>(r.geometryViewOption);
        CVignetteCorrection vignette;
        CDistortionCorrection distortion;
        const RegionStrokeScope strokes(r);
        CDIBPtr out;
        CDIBPtr rendered = RenderGeometryRegion(out, region, geometry, vignette, distortion);
        if (!rendered.IsValid())
            return rendered;
        const SIZE wanted{viewRect.right - viewRect.left, viewRect.bottom - viewRect.top};
        if (rendered->GetWidth() != wanted.cx || rendered->GetHeight() != wanted.cy) {
            const DWORD flags = rendered->GetFlags();
            rendered = ResampleDIB(rendered, wanted, 5);
            if (rendered.IsValid())
                rendered->AddFlags(flags);
        }
        return rendered;
    }
    CDIBPtr PostCropVignette(CDevelopProcessor&, const CDIBPtr& image, const RECT* frame,
                             CDevelopParams& settings) override
    {
        if (!image.IsValid())
            return CDIBPtr();
        const auto& v = settings.PostCropVignette;
        CDevelopTuningPartIIIParams params;
        params.VignetteStrength = std::isfinite(v.Strength) ? std::clamp(v.Strength, -1.0, 1.0) : 0.0;
        params.VignetteRadius = std::isfinite(v.Radius) ? v.Radius : 0.5;
        params.VignetteFeathering = std::isfinite(v.Feathering) ? v.Feathering : 0.5;
        params.VignetteRoundness = std::isfinite(v.Roundness) ? std::clamp(v.Roundness, -1.0, 1.0) : 0.0;
        if (frame)
            params.CropRect = *frame;
        TakeProgress(params, settings);
        CDevelopTuningPartIII filter;
        CDIBPtr out;
        return filter.Apply(out, image, params);
    }
    bool TurnMaskGroups(CDevelopParams& settings, int orientation, int mirrored) override
    {
        const int angle = ((orientation % 360) + 360) % 360;
        if (angle % 90 != 0)
            return false;
        AdjustmentLayers* groups[] = {&settings.TuningBrushes, &settings.TuningGradients,
                                      &settings.TuningRadialGradients, &settings.DetailBrushes,
                                      &settings.DetailGradients, &settings.DetailRadialGradients};
        // All masks turn or none does: one that cannot turn leaves every mask as it was.
        std::vector<std::pair<AdjustmentLayer*, CDIBPtr>> turned;
        for (AdjustmentLayers* group : groups)
            for (AdjustmentLayer& entry : group->entries) {
                if (!entry.mask.IsValid())
                    continue;
                // As the picture: flipped first, then turned.
                CDIBPtr mask = entry.mask;
                if (mirrored && !(mask = FlipDIB(mask, false, true, nullptr, nullptr, 0.0, 1.0)).IsValid())
                    return false;
                if (angle != 0 && !(mask = RotateDIB90(mask, angle, nullptr, nullptr, 0.0, 1.0)).IsValid())
                    return false;
                turned.emplace_back(&entry, mask);
            }
        for (auto& [entry, mask] : turned)
            entry->mask = mask;
        return true;
    }
    CDIBPtr VariableBlur(CDevelopProcessor&, const CDIBPtr& image, CVariableBlurParams& params) override
    {
        if (!image.IsValid())
            return CDIBPtr();
        CVariableBlur filter;
        CDIBPtr out;
        return filter.Apply(out, image, params);
    }
};

CDIBPtr DetectEdges(const CDIBPtr& source, ImagingProgress progress, void* user)
{
    CEdgeDetectParams params;
    params.progress = progress;
    params.progressUser = user;
    CEdgeDetect filter;
    CDIBPtr out;
    return filter.Apply(out, source, params);
}

/// The projective map of four point pairs (from -> to), as a 3 x 3 matrix with h[8] = 1; false for
/// points that do not fix one.
bool SolveHomography(const double fromX[4], const double fromY[4], const double toX[4], const double toY[4],
                     double h[9])
{
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double x = fromX[i], y = fromY[i], u = toX[i], v = toY[i];
        double* r = a[2 * i];
        r[0] = x, r[1] = y, r[2] = 1, r[6] = -u * x, r[7] = -u * y, r[8] = u;
        r = a[2 * i + 1];
        r[3] = x, r[4] = y, r[5] = 1, r[6] = -v * x, r[7] = -v * y, r[8] = v;
    }
    for (int c = 0; c < 8; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        if (!(std::fabs(a[pivot][c]) > 1e-12))
            return false;
        if (pivot != c)
            for (int k = 0; k < 9; ++k)
                std::swap(a[c][k], a[pivot][k]);
        for (int r = 0; r < 8; ++r) {
            if (r == c)
                continue;
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 9; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    for (int i = 0; i < 8; ++i)
        h[i] = a[i][8] / a[i][i];
    h[8] = 1.0;
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(h[i]))
            return false;
    return true;
}

bool InvertMatrix3(const double m[9], double out[9])
{
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (!(std::fabs(det) > 1e-18) || !std::isfinite(det))
        return false;
    out[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    out[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    out[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    out[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    out[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    out[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    out[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    out[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    out[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    return true;
}

/// The perspective step of a region of the source (its place rect in a picture of size): the
/// output rectangle of the warped picture, each pixel sampled bilinearly from the region through
/// the inverse of the warp the perspective filter applies. Positions off the source take the
/// output pixel's own position, as the develop renders keep them (a plain geometry view fills them
/// instead); positions off the region take the fill colour. The warp is read from the filter's own
/// point mapping, so both agree.
CDIBPtr PerspectiveRegion(const CDIBPtr& region, SIZE size, const RECT& rect, const POINT quad[4],
                          const RECT& outputRect, const CDevelopParams&, COLORREF fill, bool plainGeometry)
{
    if (!region.IsValid() || !quad || size.cx <= 1 || size.cy <= 1)
        return CDIBPtr();
    const int bits = region->GetBitCount();
    if (bits != 8 && bits != 24 && bits != 64)
        return CDIBPtr();
    const int ow = outputRect.right - outputRect.left, oh = outputRect.bottom - outputRect.top;
    if (ow <= 0 || oh <= 0)
        return CDIBPtr();
    double cx[4], cy[4];
    for (int i = 0; i < 4; ++i)
        cx[i] = quad[i].x, cy[i] = quad[i].y;
    double fromX[4] = {0.0, size.cx - 1.0, size.cx - 1.0, 0.0};
    double fromY[4] = {0.0, 0.0, size.cy - 1.0, size.cy - 1.0};
    double toX[4] = {fromX[0], fromX[1], fromX[2], fromX[3]};
    double toY[4] = {fromY[0], fromY[1], fromY[2], fromY[3]};
    PerspectiveMapPointArrays(size, cx, cy, toX, toY, 4);
    double forward[9], inverse[9];
    if (!SolveHomography(fromX, fromY, toX, toY, forward) || !InvertMatrix3(forward, inverse))
        return CDIBPtr();
    CDIBPtr out = CDIBFactory::Acquire()->GetDIB(ow, oh, bits, region->GetNumColors(), region->GetPalette());
    if (!out.IsValid())
        return out;
    const int rw = region->GetWidth(), rh = region->GetHeight();
    const int channels = bits == 8 ? 1 : 3;
    const int fillValues[3] = {GetRValue(fill), GetGValue(fill), GetBValue(fill)};
#pragma omp parallel for schedule(static)
    for (int j = 0; j < oh; ++j) {
        BYTE* to = out->GetScanLine(oh - 1 - j);
        const double Y = outputRect.top + j;
        for (int i = 0; i < ow; ++i) {
            const double X = outputRect.left + i;
            const double w = inverse[6] * X + inverse[7] * Y + inverse[8];
            double sx = (inverse[0] * X + inverse[1] * Y + inverse[2]) / w;
            double sy = (inverse[3] * X + inverse[4] * Y + inverse[5]) / w;
            if (!plainGeometry && !(sx >= 0.0 && sy >= 0.0 && sx <= size.cx - 1.0 && sy <= size.cy - 1.0))
                sx = X, sy = Y;
            sx -= rect.left;
            sy -= rect.top;
            int values[3] = {fillValues[0], fillValues[1], fillValues[2]};
            const bool inside = std::isfinite(sx) && std::isfinite(sy) && sx >= 0.0 && sy >= 0.0 &&
                                sx <= rw - 1.0 && sy <= rh - 1.0;
            if (inside) {
                const int x0 = std::min(static_cast<int>(sx), rw - 1), y0 = std::min(static_cast<int>(sy), rh - 1);
                const int x1 = std::min(x0 + 1, rw - 1), y1 = std::min(y0 + 1, rh - 1);
                const double fx = sx - x0, fy = sy - y0;
                const BYTE* r0 = region->GetScanLine(rh - 1 - y0);
                const BYTE* r1 = region->GetScanLine(rh - 1 - y1);
                for (int c = 0; c < channels; ++c) {
                    auto at = [&](const BYTE* row, int x) -> double {
                        if (bits == 64)
                            return reinterpret_cast<const std::uint16_t*>(row)[4 * x + (2 - c)];
                        return bits == 24 ? row[3 * x + c] : row[x];
                    };
                    const double top = at(r0, x0) * (1 - fx) + at(r0, x1) * fx;
                    const double bottom = at(r1, x0) * (1 - fx) + at(r1, x1) * fx;
                    values[c] = static_cast<int>(std::lround(top * (1 - fy) + bottom * fy));
                }
            } else {
                // The samples run blue first, as the pixels of both depths are read above.
                std::swap(values[0], values[2]);
                if (bits == 64)
                    for (int& v : values)
                        v *= 257;
            }
            if (bits == 8) {
                to[i] = static_cast<BYTE>(inside ? values[0] : fillValues[1]);
            } else if (bits == 24) {
                for (int c = 0; c < 3; ++c)
                    to[3 * i + c] = static_cast<BYTE>(values[c]);
            } else {
                auto* p = reinterpret_cast<std::uint16_t*>(to) + 4 * i;
                // The words hold red first.
                for (int c = 0; c < 3; ++c)
                    p[2 - c] = static_cast<std::uint16_t>(values[c]);
                p[3] = 0;
            }
        }
    }
    return out;
}

/// The clone and heal strokes rendered into a region (rect of the developed picture before its
/// crop, of developedSize), camera data in the repair working gamma as the whole-picture stage
/// blends it. Null outside a region render or on failure.
CDIBPtr CloneHealRegion(const CDIBPtr& region, const CDevelopParams& settings, SIZE developedSize, const RECT& rect)
{
    const RegionStrokeContext& c = t_regionStrokes;
    if (!c.set || !region.IsValid())
        return CDIBPtr();
    const bool gamma = c.raw && region->GetBitCount() == 64;
    const double inverse[3] = {1.0 / c.factors[0], 1.0 / c.factors[1], 1.0 / c.factors[2]};
    CDIBPtr image = gamma ? ConvertRawGamma(region, c.factors, 0.5555555555555556)
                          : CDIBFactory::Acquire()->CopyDIB(region);
    if (!image.IsValid())
        return image;
    RepairStrokeLayout layout;
    layout.layoutSize = c.layoutSize;
    layout.mapping = &settings;
    layout.orientation = c.orientation;
    layout.mirrored = c.mirrored;
    layout.developedSize = developedSize;
    layout.regionOffset = POINT{rect.left, rect.top};
    layout.progress = settings.progress;
    layout.progressUser = settings.progressUser;
    for (const std::u16string& stroke : settings.CloneHeal.strokes)
        if (ApplyDevelopRepairStroke(image, stroke, layout) < 0)
            return CDIBPtr();
    if (gamma)
        image = ConvertRawGamma(image, inverse, 1.8);
    if (image.IsValid())
        image->AddFlags(region->GetFlags());
    return image;
}

/// The tune tables' curves through the same spline as the tone-curve tables.
void SplineToneCurve(const double* x, const double* y, int nodes, int count, double* out)
{
    if (count <= 0)
        return;
    std::vector<int> table(static_cast<std::size_t>(count));
    if (nodes < 2 || !BuildCurveTable(nodes, x, y, table.data(), count)) {
        for (int i = 0; i < count; ++i)
            out[i] = i;
        return;
    }
    for (int i = 0; i < count; ++i)
        out[i] = std::clamp(table[static_cast<std::size_t>(i)], 0, count - 1);
}

void ApplyTargetQuad(SIZE size, const double targetX[4], const double targetY[4], double x[4], double y[4])
{
    PerspectiveMapPointArrays(size, targetX, targetY, x, y, 4);
}

} // namespace

DevelopStageOperations* BoundDevelopStageOperations()
{
    // Every service the corrections reach through a pointer is bound on the first call, once.
    static BoundDevelopStages* stages = [] {
        orquil::corrections::CorrectionServices services;
        services.edgeDetect = &DetectEdges;
        services.perspectiveQuad = &ComputePerspectiveQuad;
        services.perspectiveMap = &PerspectiveMapPoints;
        services.perspectiveUnmap = &PerspectiveUnmapPoints;
        services.applyTargetQuad = &ApplyTargetQuad;
        services.perspectiveRegion = &PerspectiveRegion;
        services.cloneHealRegion = &CloneHealRegion;
        orquil::corrections::InstallCorrectionServices(services);
        SetPerspectiveQuadRoutines(&AdjustPerspectiveQuad, &RotateQuad);
        SetToneCurveEvaluator(&SplineToneCurve);
        return new BoundDevelopStages;
    }();
    return stages;
}
