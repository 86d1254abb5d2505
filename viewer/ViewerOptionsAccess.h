#pragma once
// The frame's viewer option group, locked for one use; for the frame's sources only.

#include "shell/services/OptionGroupAccess.h"
#include "options/ViewerOptions.h"
#include "viewer/Viewer.h"

template <class Use> void Viewer::WithViewerOptions(Use&& use)
{
    if (COptions* options = GetFrameOptions())
        WithOptionGroup(options->GetViewerOptions(), std::forward<Use>(use));
}
