#pragma once
// Renders one picture with a develop settings text in a single call, outside develop mode: the
// RAW loader, Save As, the viewer and the batch develop worker use it.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "imaging/develop/DevelopRequest.h"

#include <array>
#include <map>
#include <utility>

class CDevelopParams;

/// Renders the masks of every local adjustment entry from its strokes at width x height.
using RenderBrushMasksCallback = int (*)(CDevelopParams* params, int width, int height);
/// Installed once at start-up by the edit tools; null until then.
void SetRenderBrushMasks(RenderBrushMasksCallback callback);
RenderBrushMasksCallback GetRenderBrushMasks();

/// Pre-rendered masks: (group kind, group family) to one mask per entry.
using DevelopBrushMasks = std::map<std::pair<int, int>, std::array<CDIBPtr, 7>>;

struct DevelopRenderArguments {
    int isRaw = 0;
    const float* whiteBalance = nullptr; ///< four multipliers, RAW only
    RAWRenderSettings rawSettings;       ///< RAW only
    const char16_t* curveText = nullptr; ///< curve-control text, RAW only
    const char16_t* settingsText = nullptr;
    double scale = 1.0;
    ImagingProgress progress = nullptr;
    void* progressData = nullptr;
    int threadOption = 1;
    int outputOption = 0; ///< non-zero: 8 bits per channel
    DevelopBrushMasks brushMasks;
    int maskState = 0;
};

/// The developed picture, empty on failure; callers keep the undeveloped picture then. A malformed settings text renders with the defaults.
CDIBPtr ApplyDevelopProcessing(CDIBPtr source, const DevelopRenderArguments& arguments);
