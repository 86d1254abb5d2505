/*
 * Develops one picture in a single call: the settings text is parsed into parameters, camera data
 * and brush masks are added, and a final request goes to a freshly made processor. The order
 * matters, because the masks and the caller's prepare hook may still change the parameters before
 * the colour profile is settled and the processor runs. Two process-wide hooks, one that renders
 * masks and one that makes the processor, are held in atomics so they can be replaced while other
 * threads render. Failure is reported as an empty picture and a debug message.
 */
#include "imaging/develop/ApplyDevelopProcessing.h"

#include "imaging/CDIB.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/LegacyDevelopText.h"
#include "platform/base/DebugOutput.h"

#include <atomic>

namespace {

std::atomic<RenderBrushMasksCallback> g_renderBrushMasks{nullptr};
std::atomic<DevelopProcessorMaker> g_processorMaker{nullptr};

/// Set on a RAW picture whose mosaic has been demosaiced (or averaged into a linear copy).
constexpr DWORD kDemosaicedFlag = 32;

// Matches each map key, a pair of kind and family, against all six groups and hands the masks over
// by entry position. Keys without a matching group are ignored.
void AttachBrushMasks(CDevelopParams& params, const DevelopBrushMasks& brushMasks, int maskState)
{
    AdjustmentLayers* groups[] = {&params.TuningBrushes, &params.TuningGradients, &params.TuningRadialGradients,
                                  &params.DetailBrushes, &params.DetailGradients, &params.DetailRadialGradients};
    for (const auto& [key, masks] : brushMasks)
        for (AdjustmentLayers* group : groups) {
            if (group->groupKind != key.first || group->groupFamily != key.second)
                continue;
            // Stops at the shorter of the two lists, so surplus masks or entries are left alone.
            // An empty mask keeps its entry as it was, and a group's maskState changes only once a
            // mask really arrives.
            for (std::size_t i = 0; i < masks.size() && i < group->entries.size(); ++i)
                if (masks[i].IsValid()) {
                    group->entries[i].mask = masks[i];
                    group->maskState = maskState;
                }
        }
}

// An installed maker takes precedence, and its answer may be null, which the caller has to test.
std::unique_ptr<CDevelopProcessorBase> MakeDevelopProcessor()
{
    if (const DevelopProcessorMaker maker = GetDevelopProcessorMaker())
        return maker();
    return std::make_unique<CDevelopProcessor>();
}

} // namespace

void SetRenderBrushMasks(RenderBrushMasksCallback callback)
{
    g_renderBrushMasks.store(callback);
}

RenderBrushMasksCallback GetRenderBrushMasks()
{
    return g_renderBrushMasks.load();
}

void SetDevelopProcessorMaker(DevelopProcessorMaker maker)
{
    g_processorMaker.store(maker);
}

DevelopProcessorMaker GetDevelopProcessorMaker()
{
    return g_processorMaker.load();
}

bool NeedsDemosaic(const CDIBPtr& source)
{
    // An empty picture answers false, so no demosaic step is requested for it.
    return source.IsValid() && !(source->GetFlags() & kDemosaicedFlag);
}

DevelopRequest MakeFinalDevelopRequest(const DevelopRequest& base, const CDIBPtr& source, bool demosaicInput,
                                       bool lowQuality)
{
    DevelopRequest request = base;
    request.mode = 0;
    request.final = 1;
    request.fullSource = source;
    request.demosaicInput = demosaicInput ? 1 : 0;
    request.viewSource = source;
    request.zoom = 1.0;
    request.viewScale = 1.0;
    request.detailPass = lowQuality ? 0 : 2;
    // Up to 32 bits a pixel, the picture holds at most 8 bits for each of four channels, so it
    // stays at 8; a 48-bit or 64-bit source keeps its depth. ApplyDevelopProcessing replaces this
    // choice with its outputOption.
    if (source.IsValid())
        request.convertTo8Bit = source->GetBitCount() <= 32 ? 1 : 0;
    return request;
}

bool ReadCameraCurveText(std::u16string_view text, DevelopRequest& request, DevelopCurveGroup& curves)
{
    if (text.empty())
        return false;
    // Read into a local group first, so that curves changes only when the whole text was read.
    DevelopCurveGroup read;
    if (ReadCurveControlText(text, &request, &read)) {
        curves = read;
        return true;
    }
    // The reader writes straight into the request, so a failed read is undone here by switching
    // the camera curves off and restoring their default contents.
    request.useCameraCurves = 0;
    request.cameraCurves = DevelopRequest().cameraCurves;
    return false;
}

CDIBPtr ApplyDevelopProcessing(CDIBPtr source, const DevelopRenderArguments& a)
{
    if (!source.IsValid() || source->GetWidth() < 1 || source->GetHeight() < 1) {
        OutputDebugStringW(u"ApplyDevelopProcessing: Failed!\n");
        return CDIBPtr();
    }
    CDevelopParams params(a.isRaw ? 1 : 0);
    if (a.settingsText && *a.settingsText) {
        DevelopGroupMask groups;
        ParseDevelopSettingsGroups(a.settingsText, params, groups);
    }

    DevelopRequest base;
    if (a.isRaw) {
        base.isRaw = 1;
        if (a.whiteBalance)
            for (std::size_t i = 0; i < 4; ++i)
                base.channelMultipliers[i] = a.whiteBalance[i];
        base.rawSettings = a.rawSettings;
        // The camera's curves stand in for settings that bring none of their own, switched off as
        // Develop mode shows them.
        DevelopCurveGroup cameraCurves;
        if (a.curveText && ReadCameraCurveText(a.curveText, base, cameraCurves) &&
            !params.BrightnessContrastCurves.Active) {
            params.BrightnessContrastCurves = cameraCurves;
            params.BrightnessContrastCurves.Active = 0;
        }
    }

    // Ready-made masks win: the render hook is asked only when the map is empty, and it then draws
    // for the size of the undeveloped source.
    if (!a.brushMasks.empty())
        AttachBrushMasks(params, a.brushMasks, a.maskState);
    else if (const RenderBrushMasksCallback render = GetRenderBrushMasks())
        render(&params, source->GetWidth(), source->GetHeight());
    if (a.prepare)
        a.prepare(params, source->GetSize());
    // Runs after prepare, so a profile that the hook switches on is kept and the camera's own name
    // fills in only when none is active.
    if (a.isRaw && !params.ColorProfile.Active) {
        params.ColorProfile.Active = 1;
        params.ColorProfile.ProfileName = base.rawSettings.renderParams.GetProfileName();
    }

    const bool demosaic = a.isRaw && a.rawSettings.mosaic != 0 && NeedsDemosaic(source);
    DevelopRequest request = MakeFinalDevelopRequest(base, source, demosaic, false);
    // A scale that is zero, negative or no number fails the comparison and renders at 1.0.
    request.zoom = a.scale > 0.0 ? a.scale : 1.0;
    request.convertTo8Bit = a.outputOption ? 1 : 0;

    CDIBPtr result;
    if (std::unique_ptr<CDevelopProcessorBase> processor = MakeDevelopProcessor()) {
        processor->SetRequest(request);
        params.progress = a.progress;
        params.progressUser = a.progressData;
        params.multiThread = a.threadOption;
        // The source may be overwritten only when it is RAW and the caller has given it up.
        params.inPlace = a.isRaw && a.consumeSource ? 1 : 0;
        CDIBPtr output;
        result = processor->Apply(output, source, params);
    }
    if (!result)
        OutputDebugStringW(u"ApplyDevelopProcessing: Failed!\n");
    return result;
}
