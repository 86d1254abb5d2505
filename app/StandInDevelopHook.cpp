/*
 * Puts a renderer that draws nothing and returns 1 into the develop call's hook, and reads it
 * back.
 */
#include "app/StandInDevelopHook.h"

#include "imaging/develop/ApplyDevelopProcessing.h"

namespace {

int RenderBrushMasks(CDevelopParams*, int, int)
{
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
