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

CDIBPtr ApplyDevelopProcessing(CDIBPtr source, const DevelopRenderArguments& a)
{
    CDevelopParams params(a.isRaw ? 1 : 0);
    if (a.settingsText && *a.settingsText) {
        DevelopGroupMask groups;
        ParseDevelopSettingsGroups(a.settingsText, params, groups);
    }

    if (!a.brushMasks.empty()) {
        AdjustmentLayers* groups[] = {&params.TuningBrushes,  &params.TuningGradients, &params.TuningRadialGradients,
                                      &params.DetailBrushes,  &params.DetailGradients, &params.DetailRadialGradients};
        for (const auto& [key, masks] : a.brushMasks)
            for (AdjustmentLayers* group : groups) {
                if (group->groupKind != key.first || group->groupFamily != key.second)
                    continue;
                for (std::size_t i = 0; i < masks.size() && i < group->entries.size(); ++i)
                    if (masks[i].IsValid()) {
                        group->entries[i].mask = masks[i];
                        group->maskState = a.maskState;
                    }
            }
    } else if (const RenderBrushMasksCallback render = GetRenderBrushMasks(); render && source.IsValid()) {
        render(&params, source->GetWidth(), source->GetHeight());
    }

    DevelopRequest request;
    request.mode = 0;
    request.zoom = a.scale;
    request.convertTo8Bit = a.outputOption ? 1 : 0;
    request.isRaw = a.isRaw;
    if (a.isRaw) {
        if (a.whiteBalance)
            for (std::size_t i = 0; i < 4; ++i)
                request.channelMultipliers[i] = a.whiteBalance[i];
        request.rawSettings = a.rawSettings;
        request.demosaicInput = a.rawSettings.mosaic;
        if (a.curveText)
            ReadCurveControlText(a.curveText, &request, nullptr);
        if (!params.ColorProfile.Active) {
            params.ColorProfile.Active = 1;
            params.ColorProfile.ProfileName = request.rawSettings.renderParams.GetProfileName();
        }
    }

    const DevelopProcessorMaker maker = GetDevelopProcessorMaker();
    std::unique_ptr<CDevelopProcessorBase> processor =
        maker ? maker() : std::unique_ptr<CDevelopProcessorBase>(new CDevelopProcessor);
    CDIBPtr result;
    if (processor) {
        processor->SetRequest(request);
        params.progress = a.progress;
        params.progressUser = a.progressData;
        params.multiThread = a.threadOption;
        CDIBPtr output;
        result = processor->Apply(output, source, params);
    }
    if (!result)
        OutputDebugStringW(u"ApplyDevelopProcessing: Failed!\n");
    return result;
}
