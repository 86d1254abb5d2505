#pragma once
// Renders one picture with a develop settings text in a single call, outside develop mode, the
// way Develop mode's Done renders it: the image document's develop road (thumbnails, previews,
// the viewers, Save As, export, batch, print and the album) and its fallback use it.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "imaging/develop/DevelopRequest.h"

#include <array>
#include <map>
#include <string_view>
#include <utility>

class CDevelopParams;
struct DevelopCurveGroup;

/// Renders the masks of every local adjustment entry from its strokes at width x height.
using RenderBrushMasksCallback = int (*)(CDevelopParams* params, int width, int height);
/// Installed once at start-up by the edit tools; null until then.
void SetRenderBrushMasks(RenderBrushMasksCallback callback);
RenderBrushMasksCallback GetRenderBrushMasks();

/// Pre-rendered masks: (group kind, group family) to one mask per entry.
using DevelopBrushMasks = std::map<std::pair<int, int>, std::array<CDIBPtr, 7>>;

/// The caller's own last touch to the read settings of a source of that size (the develop side
/// places an automatic crop and the user's output defaults there, as its page does).
using PrepareDevelopSettings = void (*)(CDevelopParams& settings, SIZE sourceSize);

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
    /// Runs after the masks, before the RAW output profile is settled; may be null.
    PrepareDevelopSettings prepare = nullptr;
    /// The caller gives the source up (it was made for this render alone): a RAW mosaic is
    /// demosaiced in place instead of in a copy, which keeps one picture fewer in memory.
    bool consumeSource = false;
};

/// The developed picture, empty on failure; callers keep the undeveloped picture then. A malformed
/// settings text renders with the defaults. A RAW source that is still the camera's mosaic is
/// demosaiced by the chain; one already demosaiced (a reduced linear copy) develops as it is.
CDIBPtr ApplyDevelopProcessing(CDIBPtr source, const DevelopRenderArguments& arguments);

/// A RAW develop source that is still the camera's mosaic (not marked demosaiced).
bool NeedsDemosaic(const CDIBPtr& source);

/// The request of a final render of source at full size: the one Develop mode's Done runs.
DevelopRequest MakeFinalDevelopRequest(const DevelopRequest& base, const CDIBPtr& source, bool demosaicInput,
                                       bool lowQuality);

/// A RAW decoder's curve text into the request's camera curves and into curves (left inactive):
/// true when it read. A text that does not read leaves no half-read curve in the request.
bool ReadCameraCurveText(std::u16string_view text, DevelopRequest& request, DevelopCurveGroup& curves);
