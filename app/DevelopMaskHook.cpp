#include "app/DevelopMaskHook.h"

#include "edit/develop/DevelopMaskPainter.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/ApplyDevelopProcessing.h"
#include "platform/base/DebugOutput.h"

namespace {

int RenderBrushMasks(CDevelopParams* settings, int width, int height)
{
    if (!settings || width < 1 || height < 1)
        return 0;
    // An entry whose strokes do not replay keeps no mask: the picture develops without it.
    if (RenderAllDevelopMasks(*settings, width, height) != 0) {
        OutputDebugStringW(u"RenderBrushMasks: a selective adjustment's strokes did not replay\n");
        return 0;
    }
    return 1;
}

} // namespace

DevelopPreparationHook GetDevelopPreparationHook()
{
    return GetRenderBrushMasks();
}

void InstallDevelopPreparationHook()
{
    SetRenderBrushMasks(&RenderBrushMasks);
}
