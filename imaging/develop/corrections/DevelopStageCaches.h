#pragma once
// The develop processor's stage caches and what drops them: before every render the new settings
// and source are compared with the last ones, so that a change of one setting recomputes only the
// stages after it. Also the defringe edge-mask stage and the vignette-correction stage.

#include "imaging/CDIBPtr.h"
#include "imaging/CDevelopParams.h"

#include <functional>
#include <memory>
#include <optional>

class CVignetteCorrection;

/// Processing flags on produced pictures.
constexpr DWORD kLensCorrectedFlag = 1;
constexpr DWORD kVignetteCorrectedFlag = 2;
constexpr DWORD kAberrationCorrectedFlag = 4;
constexpr DWORD kDefringedFlag = 8;
/// The source flag whose change drops the view-resolution detail cache.
constexpr DWORD kSourceFlagBit5 = 32;

struct DevelopStageCaches {
    CDIBPtr geometry;       ///< "DevelopMode.GeometryCache"
    CDIBPtr lensDistortion; ///< "DevelopMode.GeometryLDCache"
    CDIBPtr detailViewRes;  ///< "DevelopMode.DetailCacheViewRes"
    CDIBPtr detailPreview;  ///< "DevelopMode.DetailPreview"
    CDIBPtr repair;         ///< "DevelopMode.RepairCache"
    CDIBPtr edgeMask;

    SIZE previousSourceSize{-1, -1};
    SIZE previousSecondSize{-1, -1};
    DWORD previousSourceBit5 = 0;
    /// The source the caches were made from: another picture of the same size drops them too.
    CDIBPtr previousSource;
    std::optional<CDevelopParams> storedSettings;
    int lightingAnalysisDone = 0;
    /// The local contrast engine: clear its caches; drop its pyramid.
    std::function<void()> clearLocalContrast;
    std::function<void()> dropLocalContrastPyramid;
};

/// The settings groups the caches watch; each true when the two blocks agree on them.
bool SameTuneSettings(const CDevelopParams& a, const CDevelopParams& b);
bool SameDetailSettings(const CDevelopParams& a, const CDevelopParams& b);
bool SameGeometrySettings(const CDevelopParams& a, const CDevelopParams& b);
bool SameGeometryWithoutAberration(const CDevelopParams& a, const CDevelopParams& b);
bool SameDefringeSettings(const CDevelopParams& a, const CDevelopParams& b);
bool SameRedEyeSettings(const CDevelopParams& a, const CDevelopParams& b);
bool SameCloneHealSettings(const CDevelopParams& a, const CDevelopParams& b);

/// Drops the caches the new settings and source make stale (secondSize: the size of the request's
/// second source, or the source size when it has none), then stores the new state and settings.
void InvalidateStageCaches(DevelopStageCaches& caches, const CDevelopParams& settings, const CDIBPtr& source,
                           SIZE secondSize, bool isRaw);
/// The blurred edge map of the source for defringing (the cached one when it has the source's
/// size); with store set it becomes the cache. Null on any failure.
CDIBPtr BuildEdgeMask(DevelopStageCaches& caches, CDIBPtr& out, const CDIBPtr& source, const CDevelopParams& settings,
                      double scale, bool store);
/// The vignette-corrected source (flag 2 set); region and full size when the source is a region.
/// RAW data of 16 bits a channel is corrected linearly up to the white level.
CDIBPtr RunVignetteCorrection(CVignetteCorrection& filter, CDIBPtr& out, bool inPlace, const CDIBPtr& source,
                              const CDevelopParams& settings, const RECT* region, const SIZE* fullSize, bool rawLinear,
                              int whiteLevel);
