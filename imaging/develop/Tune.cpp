// The tuning stage's entries: the values and tables derived from the settings, the tone-curve
// tables kept between runs, and the per-pixel pass over the region.

#include "imaging/develop/CDevelopProcessor.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/DevelopSettingsTests.h"
#include "imaging/develop/ToneCurveTables.h"
#include "imaging/develop/TuneValues.h"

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

CDIBPtr OutputFor(const CDevelopParams& params, const CDIBPtr& source, const RECT& region)
{
    if (params.outputDIB.IsValid())
        return params.outputDIB;
    return CDIBFactory::Acquire()->GetDIB(region.right - region.left, region.bottom - region.top,
                                          source->GetBitCount(), source->GetNumColors(), source->GetPalette());
}

} // namespace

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
    const int width = useFullSize ? fullWidth : source->GetWidth();
    const int height = useFullSize ? fullHeight : source->GetHeight();
    if (!RegionFits(region, width, height) || !RegionFits(region, source->GetWidth(), source->GetHeight()))
        return result;
    CDIBPtr output = OutputFor(params, source, region);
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
    block.values = &values;
    block.toneCurves = AreToneCurvesActive(params) ? toneCurveTables.data() : nullptr;
    block.pass = pass;
    block.settings = &params;
    if (!ops->TuneRawPixels(*this, block))
        return result;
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
    if (!ops->TuneRenderedPixels(*this, block))
        return result;
    output->AddFlags(source->GetFlags());
    result = output;
    return result;
}
