// The tuning stage's entries: the values and tables derived from the settings, the tone-curve
// tables kept between runs, and the per-pixel pass over the region.

#include "imaging/develop/CDevelopProcessor.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/DevelopSettingsTests.h"
#include "imaging/develop/ToneCurveTables.h"
#include "imaging/develop/TuneValues.h"
#include "imaging/develop/tune/CDevelopTuningPartIII.h"
#include "imaging/develop/tune/DevelopRenderTables.h"
#include "imaging/params/DevelopFilterParams.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr DWORD kFlagDefringed = 8;

bool RegionFits(const RECT& r, int width, int height)
{
    return r.left >= 0 && r.top >= 0 && r.right > r.left && r.bottom > r.top && r.right <= width &&
           r.bottom <= height;
}

bool SameToneCurves(const DevelopCurveGroup& built, const CDevelopParams& params)
{
    CDevelopParams mixed = params;
    mixed.ToneCurves = built;
    return mixed.IsSameDevelopIgnoringLocal(params);
}

/// While a brush stroke is painted live, its rectangle is tuned in place of the region, so only
/// the dabs' area is rendered again; only when the tuning groups have a mask to paint with.
bool TakeLiveRegion(const CDevelopParams& params, RECT& region)
{
    if (!params.TuningBrushes.HasRepaintRect() || !TuningMasksPresent(params))
        return false;
    region = params.TuningBrushes.repaintRect;
    return true;
}

/// A continuation pass after a live region: its source is the earlier pass's output of that very
/// rectangle, placed on the full picture by the size the chain hands on.
bool SourceIsLiveRegion(bool live, const DevelopTonePass& pass, const CDIBPtr& source, const RECT& region,
                        int useFullSize)
{
    return live && pass.continuation && useFullSize && source->GetWidth() == region.right - region.left &&
           source->GetHeight() == region.bottom - region.top;
}

CDIBPtr OutputFor(const CDevelopParams& params, const CDIBPtr& source, const RECT& region)
{
    if (params.outputDIB.IsValid())
        return params.outputDIB;
    return CDIBFactory::Acquire()->GetDIB(region.right - region.left, region.bottom - region.top,
                                          source->GetBitCount(), source->GetNumColors(), source->GetPalette());
}

/// A render that leaves red-eye alone while tuning masks are painted gathers no histograms either.
bool NoHistogram(const DevelopTonePass& pass, const DevelopRequest& request, const CDevelopParams& params)
{
    return pass.noHistogram || (request.suppressRedEye && TuningMasksPresent(params));
}

/// Every k-th pixel of every k-th row is counted for the histograms of a picture of that size.
int HistogramStep(int width, int height)
{
    return std::max(1, static_cast<int>(std::sqrt(static_cast<double>(width) * height * 0.00001)));
}

/// The tables of the colour steps that both chains share: split tone and cross process.
struct ColourStepTables {
    DevelopSplitToneTables splitTone;
    bool split = false;
    CrossProcessCurves crossProcess;
    double crossStrength = 0.0;
};

void PrepareColourSteps(const CDevelopParams& params, const DevelopTuneValues& values, bool sixteenBit,
                        ColourStepTables& out, DevelopTunePixels& block)
{
    out.split = BuildSplitToneTables(params, values.maximum, out.splitTone);
    if (out.split)
        block.splitTone = &out.splitTone;
    if (values.crossProcess && std::isfinite(params.Style.CrossProcessStrength)) {
        out.crossProcess = BuildCrossProcessCurves(values.maximum, sixteenBit);
        out.crossStrength = std::clamp(params.Style.CrossProcessStrength, -1.0, 1.0);
        block.crossProcess = &out.crossProcess;
        block.crossProcessStrength = out.crossStrength;
    }
}

/// The neighbourhood effects (clarity, soft focus, post-crop vignette) over a tuned picture, which
/// is changed in place; false when they fail or are cancelled.
bool RunNeighbourhoodEffects(const CDIBPtr& image, const CDevelopParams& params, const DevelopTuneValues& values,
                             const DevelopTunePixels& block, const DevelopRequest& request, SIZE fullSize,
                             const RECT& region)
{
    CDevelopTuningPartIIIParams p;
    if (values.clarity)
        p.ClarityStrength = params.Exposure.ClarityStrength;
    if (values.softFocus) {
        p.SoftFocusStrength = params.SoftFocus.Strength;
        p.SoftFocusBrightness = params.SoftFocus.Brightness;
        p.SoftFocusContrast = params.SoftFocus.Contrast;
        p.SoftFocusTonalWidth = params.SoftFocus.TonalWidth;
    }
    if (values.postCropVignette) {
        p.VignetteStrength = params.PostCropVignette.Strength;
        p.VignetteRadius = params.PostCropVignette.Radius;
        p.VignetteFeathering = params.PostCropVignette.Feathering;
        p.VignetteRoundness = params.PostCropVignette.Roundness;
    }
    for (double* v : {&p.ClarityStrength, &p.SoftFocusStrength, &p.SoftFocusBrightness, &p.SoftFocusContrast,
                      &p.SoftFocusTonalWidth, &p.VignetteStrength, &p.VignetteRadius, &p.VignetteFeathering,
                      &p.VignetteRoundness})
        if (!std::isfinite(*v))
            *v = 0.0;
    p.DevelopParams = &params;
    p.progress = params.progress;
    p.progressUser = params.progressUser;
    p.progressStart = params.progressStart;
    p.progressEnd = params.progressEnd;
    const double w = image->GetWidth(), h = image->GetHeight();
    p.ClarityRadius = std::max(1, static_cast<int>(std::lround(0.02 * std::sqrt(w * w + h * h))));
    p.inPlace = 1;
    const bool sixteen = image->GetBitCount() == 64 || image->GetBitCount() == 16;
    const int maximum = sixteen ? 65535 : 255;
    p.ShowClipping = values.tuneOption ? 1 : 0;
    p.ShadowClipLevel = request.isRaw ? 255 : 0;
    p.HighlightClipLevel = request.isRaw ? maximum - 255 : maximum;
    p.ShowMaskOverlay = request.pageRender ? 1 : 0;
    if (!block.workingToOutput.IsEmpty()) {
        p.ColorMatrix = block.workingToOutput;
        p.DecodeTransfer = block.decodeTransfer;
        p.EncodeTransfer = block.encodeTransfer;
    }
    p.FullImageSize = fullSize;
    p.ViewRect = region;
    CDevelopTuningPartIII filter;
    CDIBPtr out;
    return filter.Apply(out, image, p).IsValid();
}

/// The neighbourhood effects over the tuned picture and, when there is one, its small image (the
/// histogram's picture, at 1/step of the size).
bool RunNeighbourhoodEffectsWithSmallImage(const CDIBPtr& output, const CDIBPtr& smallImage, const CDevelopParams& params,
                                           const DevelopTuneValues& values, const DevelopTunePixels& block,
                                           const DevelopRequest& request, int width, int height, const RECT& region)
{
    if (!RunNeighbourhoodEffects(output, params, values, block, request, SIZE{width, height}, region))
        return false;
    if (!smallImage.IsValid())
        return true;
    const double k = block.histogramStep;
    const RECT small{0, 0, smallImage->GetWidth(), smallImage->GetHeight()};
    return RunNeighbourhoodEffects(smallImage, params, values, block, request,
                                   SIZE{static_cast<LONG>(std::lround(width / k)), static_cast<LONG>(std::lround(height / k))},
                                   small);
}

/// The small copy the histograms after the neighbourhood effects are taken from: 64 bits a pixel
/// for camera data, else 24 (colour) or 8 (grey) bits.
CDIBPtr MakeSmallImage(int width, int height, int step, bool raw, bool grey)
{
    const int w = (width - 1) / step + 1;
    const int h = raw ? height / step + 1 : (height - 1) / step + 1;
    if (grey)
        return CDIBFactory::Acquire()->GetDIB(w, h, 8, 256, nullptr, nullptr, true);
    return CDIBFactory::Acquire()->GetDIB(w, h, raw ? 64 : 24);
}

} // namespace

void CDevelopProcessor::StoreTuneHistograms(const DevelopTunePixels& block, const CDIBPtr& smallImage,
                                            bool storeWorking)
{
    const DevelopTuneCounts& c = block.counts;
    auto channel = [](const std::array<std::uint32_t, 1024>& counts, int k, std::array<std::int32_t, 256>& out) {
        for (int i = 0; i < 256; ++i)
            out[static_cast<std::size_t>(i)] =
                static_cast<std::int32_t>(std::min<std::uint32_t>(counts[static_cast<std::size_t>(256 * k + i)],
                                                                  0x7fffffff));
    };
    auto store = [&](HistogramSet& set, const std::array<std::uint32_t, 1024>& counts) {
        std::array<std::int32_t, 256> r{}, g{}, b{}, l{};
        channel(counts, 0, r);
        channel(counts, 1, g);
        channel(counts, 2, b);
        channel(counts, 3, l);
        set.SetFromCounts(r.data(), g.data(), b.data(), l.data(), 256, c.samples / 3, 0);
        set.Select(0);
    };
    if (storeWorking)
        store(histograms[0], c.working);
    if (smallImage.IsValid()) {
        histograms[1].ComputeFromDIB(smallImage);
    } else {
        store(histograms[1], c.outputCounted ? c.output : c.working);
    }
    double top = 0.0, bottom = 0.0;
    if (histograms[1].GetClippedShares(top, bottom))
        histogramFigures = {top, bottom};
}

bool CDevelopProcessor::PrepareToneCurves(const CDevelopParams& params, int levels, bool masterOnly)
{
    if (!AreToneCurvesActive(params))
        return true;
    // The tables are kept with the curves they were built from, so both tone passes of one run and
    // every later run with the same curves share them.
    if (!SameToneCurves(toneCurveGroup, params) || toneCurveLevels != levels || toneCurveMasterOnly != masterOnly)
        toneCurveTables.clear();
    if (!toneCurveTables.empty())
        return true;
    const auto& t = params.ToneCurves;
    std::vector<std::uint16_t> tables(kToneCurveBufferBytes / sizeof(std::uint16_t));
    if (!BuildToneCurveTables(tables.data(), t.RGB.NodeCount, t.RGB.NodesX.data(), t.RGB.NodesY.data(), t.RGB.Gamma,
                              t.R.NodeCount, t.R.NodesX.data(), t.R.NodesY.data(), t.R.Gamma, t.G.NodeCount,
                              t.G.NodesX.data(), t.G.NodesY.data(), t.G.Gamma, t.B.NodeCount, t.B.NodesX.data(),
                              t.B.NodesY.data(), t.B.Gamma, levels, masterOnly ? 1 : 0))
        return false;
    toneCurveTables = std::move(tables);
    toneCurveGroup = params.ToneCurves;
    toneCurveLevels = levels;
    toneCurveMasterOnly = masterOnly;
    return true;
}

CDIBPtr CDevelopProcessor::TuneRaw(CDIBPtr& result, const CDIBPtr& source, RECT& region, CDevelopParams& params,
                                   const DevelopTonePass& pass, int useFullSize, int fullWidth, int fullHeight)
{
    result = CDIBPtr();
    DevelopStageOperations* ops = Stages();
    // Camera data without a white level or colour channels cannot be scaled: no image.
    if (!ops || !source.IsValid() || source->GetBitCount() != 64 || !request.rawSettings.IsUsable())
        return result;
    const bool live = TakeLiveRegion(params, region);
    const bool sourceIsRegion = SourceIsLiveRegion(live, pass, source, region, useFullSize);
    const int width = useFullSize ? fullWidth : source->GetWidth();
    const int height = useFullSize ? fullHeight : source->GetHeight();
    if (!RegionFits(region, width, height) ||
        (!sourceIsRegion && !RegionFits(region, source->GetWidth(), source->GetHeight())))
        return result;
    // A pass handed its own source to write over tunes it in place: the rows are read whole before
    // any is written, and a whole-picture pass writes every pixel, so the result is the same as in
    // a picture of its own, without a second full-size buffer.
    const bool inPlace = !params.outputDIB.IsValid() && pass.spareImage.IsValid() && pass.spareImage == source &&
                         !live && !sourceIsRegion && region.left == 0 && region.top == 0 &&
                         region.right == source->GetWidth() && region.bottom == source->GetHeight();
    CDIBPtr output = inPlace ? source : OutputFor(params, source, region);
    if (!output.IsValid())
        return result;

    const DevelopTuneValues values =
        ComputeRawTuneValues(params, request, pass.finishing, pass.noPostCropVignette, pass.edgeMask.IsValid());
    if (!PrepareToneCurves(params, values.levels, false))
        return result;

    DevelopTunePixels block;
    block.source = source;
    block.output = output;
    block.region = region;
    block.fullSize = SIZE{width, height};
    block.sourceIsRegion = sourceIsRegion;
    block.values = &values;
    block.toneCurves = AreToneCurvesActive(params) ? toneCurveTables.data() : nullptr;
    block.pass = pass;
    block.settings = &params;
    ColourStepTables colourSteps;
    // The camera-space pass leaves the colour steps to the pass after it.
    if (pass.finishing || !pass.cameraSteps)
        PrepareColourSteps(params, values, true, colourSteps, block);
    const bool histogram =
        request.wantHistograms && !NoHistogram(pass, request, params) && pass.finishing && !useFullSize;
    CDIBPtr smallImage;
    if (histogram) {
        block.histogramStep = HistogramStep(width, height);
        block.outputCounts = AreToneCurvesActive(params) || values.contrastFlag || request.histogramOption;
        if (values.neighbourhood) {
            smallImage = MakeSmallImage(region.right - region.left, region.bottom - region.top, block.histogramStep,
                                        true, false);
            block.smallImage = smallImage;
            block.outputCounts = false;
        }
    }
    block.effectsFollow = values.neighbourhood && pass.finishing;
    if (!ops->TuneRawPixels(*this, block))
        return result;
    if (block.effectsFollow) {
        if (!RunNeighbourhoodEffectsWithSmallImage(output, smallImage, params, values, block, request, width, height,
                                                   region) ||
            (smallImage.IsValid() && !(smallImage = ConvertTo8Bit(smallImage)).IsValid()))
            return result;
    }
    if (histogram)
        StoreTuneHistograms(block, smallImage, !(request.histogramOption && !pass.cameraSteps));
    output->AddFlags(source->GetFlags());
    if (values.defringe)
        output->AddFlags(kFlagDefringed);
    result = output;
    return result;
}

CDIBPtr CDevelopProcessor::Tune(CDIBPtr& result, const CDIBPtr& source, RECT& region, CDevelopParams& params,
                                const DevelopTonePass& pass, int useFullSize, int fullWidth, int fullHeight)
{
    if (request.isRaw)
        return TuneRaw(result, source, region, params, pass, useFullSize, fullWidth, fullHeight);
    result = CDIBPtr();
    DevelopStageOperations* ops = Stages();
    if (!ops || !source.IsValid())
        return result;
    const int bits = source->GetBitCount();
    if (bits != 8 && bits != 16 && bits != 24 && bits != 64)
        return result;
    const bool sixteenBit = bits == 16 || bits == 64;
    const bool grey = bits == 8 || bits == 16;
    TakeLiveRegion(params, region);
    const int width = useFullSize ? fullWidth : source->GetWidth();
    const int height = useFullSize ? fullHeight : source->GetHeight();
    if (!RegionFits(region, width, height) || !RegionFits(region, source->GetWidth(), source->GetHeight()))
        return result;
    // Paletted data reads its levels through the palette, one entry a level.
    if (bits == 8 && source->GetNumColors() != 256)
        return result;
    CDIBPtr output = OutputFor(params, source, region);
    if (!output.IsValid())
        return result;

    const DevelopTuneValues values =
        ComputeRenderedTuneValues(params, request, sixteenBit, grey, pass.noPostCropVignette);
    const std::vector<int> weights = BuildWhiteBalanceWeights(values);
    const std::vector<int> tone = BuildRenderedToneTable(values);
    std::vector<int> exposure;
    if (!values.brushExposure)
        exposure = BuildRenderedExposureTable(
            values, bits == 8 ? reinterpret_cast<const std::uint8_t*>(source->GetPalette()) : nullptr);
    // Grey pictures take the master curve and its gamma only.
    if (!PrepareToneCurves(params, values.levels, grey))
        return result;

    DevelopTunePixels block;
    block.source = source;
    block.output = output;
    block.region = region;
    block.fullSize = SIZE{width, height};
    block.values = &values;
    block.toneCurves = AreToneCurvesActive(params) ? toneCurveTables.data() : nullptr;
    block.exposureTable = exposure.empty() ? nullptr : exposure.data();
    block.toneTable = tone.data();
    block.whiteBalanceWeights = values.whiteBalanceFlag ? weights.data() : nullptr;
    block.pass = pass;
    block.settings = &params;
    ColourStepTables colourSteps;
    if (!grey)
        PrepareColourSteps(params, values, sixteenBit, colourSteps, block);
    const bool histogram = request.wantHistograms && !NoHistogram(pass, request, params) && !useFullSize;
    CDIBPtr smallImage;
    if (histogram) {
        block.histogramStep = HistogramStep(width, height);
        block.outputCounts = AreToneCurvesActive(params);
        if (values.neighbourhood) {
            smallImage = MakeSmallImage(region.right - region.left, region.bottom - region.top, block.histogramStep,
                                        false, grey);
            block.smallImage = smallImage;
            block.outputCounts = false;
        }
    }
    block.effectsFollow = values.neighbourhood;
    if (!ops->TuneRenderedPixels(*this, block))
        return result;
    if (values.neighbourhood &&
        !RunNeighbourhoodEffectsWithSmallImage(output, smallImage, params, values, block, request, width, height, region))
        return result;
    if (histogram)
        StoreTuneHistograms(block, smallImage, true);
    output->AddFlags(source->GetFlags());
    result = output;
    return result;
}
