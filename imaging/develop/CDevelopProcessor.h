#pragma once
// Develops one image as one request asks: drops the stage caches its new request and settings
// make stale, then runs the chain of the request's mode. One thread uses a processor at a time;
// it takes no locks.

#include "imaging/CDevelopParams.h"
#include "imaging/HistogramSet.h"
#include "imaging/develop/DevelopRequest.h"
#include "imaging/develop/DevelopStageOperations.h"
#include "imaging/filters/adjust/CLocalContrastEnhancement.h"
#include "imaging/filters/adjust/CUnsharpMask.h"
#include "imaging/params/BlurParams.h"
#include "imaging/params/NoiseParams.h"
#include "imaging/params/SharpenParams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/// A clone and heal cache that starts on image, holding no strokes yet.
std::shared_ptr<DevelopCloneHealCache> MakeCloneHealCache(CDIBPtr image);

/// The crop rectangle of the settings on a width x height picture, top-down, right and bottom
/// exclusive; the edges stop at the picture's.
RECT DevelopCropRect(SIZE size, const CDevelopParams& params);

/// The steps of the detail stage and their parameter blocks.
struct DevelopDetailPlan {
    bool noise = false;
    CPyramidNLMDenoiseParams noiseParams;
    bool blur = false;
    CVariableBlurParams blurParams;
    bool sharpen = false;
    /// Detail masks take part, so the sharpener never works in place.
    bool sharpenWithMasks = false;
    CUnsharpMaskParams sharpenParams;
};

/// What the local-contrast maps were built from: the picture's fingerprint and, for linear camera
/// data (toned neutrally before the maps are made), the request values that toning reads. Maps
/// made from an equal key are reused; nothing in the maps depends on the tone settings.
struct DevelopLightingKey {
    std::uint64_t fingerprint = 0;
    bool linearCamera = false;
    RAWRenderSettings raw;
    std::array<double, 4> channelMultipliers{};
    std::int64_t useCameraCurves = 0;
    std::array<DevelopRequestCurve, 4> cameraCurves{};
    double zoom = 1.0;
    bool operator==(const DevelopLightingKey&) const = default;
};

/// What the last RAW tune pass used to turn camera values into output values, for the colour
/// readout of single samples: camera to output (3 x 4), the multipliers, the output encoding and
/// the camera's per-channel curves (65536 entries each, empty when none).
struct DevelopRawColourState {
    std::array<std::array<double, 4>, 3> cameraToOutput{};
    std::array<double, 4> multipliers{1.0, 1.0, 1.0, 1.0};
    std::vector<std::uint16_t> tone;
    std::array<std::vector<std::uint16_t>, 3> curves;
};

/// The six stage caches, in member order.
enum class DevelopCache : int {
    Geometry,
    GeometryLD,
    Detail,
    DetailPreview,
    Repair,
    EdgeMask,
};
inline constexpr int kDevelopCacheCount = 6;

class CDevelopProcessor : public CDevelopProcessorBase {
public:
    /// Bytes of each light-curve buffer.
    static constexpr std::size_t kLightCurveBytes = 262144;

    CDevelopProcessor();
    ~CDevelopProcessor() override;
    CDevelopProcessor(const CDevelopProcessor&) = delete;
    CDevelopProcessor& operator=(const CDevelopProcessor&) = delete;

    void SetRequest(const DevelopRequest& request) override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    using CDevelopProcessorBase::GetOutputSize;
    /// The size that a run in the request's mode makes of a size x picture under these settings,
    /// worked out without running a chain; in geometry mode (3) the quarter turns with the
    /// camera's orientation, perspective or straightening, and the crop.
    SIZE GetOutputSize(SIZE size, const CDevelopParams& settings) const;
    void ClearCachedDIB() override;

    void CopyRequestTo(DevelopRequest& target) const { target = request; }
    const DevelopRequest& GetRequest() const { return request; }
    /// Empties every cache and the remembered state.
    void ResetCaches();
    /// Drops the stage caches, the sharpening and local-contrast data and the clone and heal
    /// patches that the new settings and working image make stale.
    void InvalidateStaleCaches(const CDevelopParams& settings, const CDIBPtr& working);

    /// 3 while a run is under way, 1 when a chain gave an image, 2 when nothing needed rendering.
    std::int32_t GetStatus() const { return status; }
    const CDevelopParams& GetLastSettings() const { return lastSettings; }
    CDIBPtr& Cache(DevelopCache which) { return caches[static_cast<std::size_t>(which)]; }
    const CDIBPtr& Cache(DevelopCache which) const { return caches[static_cast<std::size_t>(which)]; }
    bool IsLightCurveValid() const { return lightCurveValid; }
    void SetLightCurveValid(bool valid) { lightCurveValid = valid; }
    /// Where the tone stage keeps its light curves.
    std::uint8_t* GetLightCurveBuffer(int which) { return lightCurves[which & 1].data(); }
    /// The picture's light statistics (the white and black local-level histograms, 256 x 256
    /// counts each) as the last lighting preparation measured them. They outlast the drop of the
    /// local-contrast data at the end of a full render, so the lighting controls can read them
    /// after it; a new picture size or a cache reset forgets them. False and nulls without any.
    bool GetLightStatistics(const std::uint32_t** white, const std::uint32_t** black) const;
    void SetLightStatisticsValid(bool valid) { lightStatisticsValid = valid; }
    CLocalContrastEnhancement& GetLocalContrast() { return localContrast; }
    /// The key of the local-contrast maps held, or null while none are; dropping the maps drops it.
    const DevelopLightingKey* GetLightingKey() const { return lightingKey ? &*lightingKey : nullptr; }
    /// Records the key of maps just built (and counts the build).
    void SetLightingKey(const DevelopLightingKey& key)
    {
        lightingKey = key;
        ++lightingBuilds;
    }
    /// Forgets the key, before maps are rebuilt (a failed build leaves none).
    void DropLightingKey() { lightingKey.reset(); }
    /// The display colour (blue, green, red bytes) of one sample of four raw channel values, as the
    /// last tune pass would develop it, with the request's multipliers or (switch clear) the pass's.
    /// 0 when a colour picture has had no tune pass yet.
    int GetRawPixelColor(const std::uint16_t raw[4], BYTE out[3], int useRequestMultipliers) const;
    void SetRawColourState(std::shared_ptr<const DevelopRawColourState> state) { rawColour = std::move(state); }
    /// How often the local-contrast maps were built since construction.
    int GetLightingMapBuilds() const { return lightingBuilds; }
    CUnsharpMask& GetSharpener() { return sharpener; }
    const std::shared_ptr<DevelopCloneHealCache>& GetCloneHealCache() const { return cloneHealCache; }
    void SetCloneHealCache(std::shared_ptr<DevelopCloneHealCache> cache) { cloneHealCache = std::move(cache); }
    HistogramSet& GetHistograms(int which) { return histograms[which & 1]; }
    /// Both light-curve buffers when they hold valid data; null pointers and false otherwise.
    bool GetLightCurveBuffers(const std::uint8_t** first, const std::uint8_t** second) const;
    /// The local-contrast member's minimum and maximum images, when it holds both.
    bool GetLocalContrastImages(CDIBPtr& minimum, CDIBPtr& maximum) const;
    /// Empties both histogram sets and their two figures.
    void ResetHistograms();
    double GetHistogramFigure(int which) const { return histogramFigures[which & 1]; }

    /// How often each member cache was dropped since construction: sharpening, local contrast,
    /// clone and heal patches. The develop page's readouts and the tests read them.
    struct DropCounts {
        int sharpening = 0;
        int localContrast = 0;
        int cloneHeal = 0;
    };
    const DropCounts& GetDropCounts() const { return drops; }

    /// The stages this processor runs; the installed ones unless set here.
    void SetStageOperations(DevelopStageOperations* operations) { stages = operations; }

    /// One rectangle of the developed full-resolution picture, 8 bits per channel, for the detail
    /// tab's magnifier; the image before its detail stage stays cached for that rectangle.
    CDIBPtr RenderDetailPreview(CDIBPtr& output, const RECT& preview, const CDevelopParams& settings);

    CDIBPtr RunFullChain(CDIBPtr& output, const CDIBPtr& input, const CDevelopParams& settings);
    CDIBPtr RunTuneChain(CDIBPtr& output, const CDIBPtr& input, const CDevelopParams& settings);
    CDIBPtr RunDetailChain(CDIBPtr& output, const CDIBPtr& input, const CDevelopParams& settings);
    CDIBPtr RunGeometryChain(CDIBPtr& output, const CDIBPtr& input, const CDevelopParams& settings);
    CDIBPtr RunRepairChain(CDIBPtr& output, const CDIBPtr& input, const CDevelopParams& settings);
    /// The repair render's stage: the strokes replayed at view resolution, then lighting and tone;
    /// source is replaced by the repaired image.
    CDIBPtr RepairAndTune(CDIBPtr& result, CDIBPtr& source, CDevelopParams& params, const RECT& region,
                          int passFlagA, int passFlagB);
    /// The geometry stage. With inPlace the caller's source handle follows every step (and is null
    /// after a failed one); otherwise the result never shares a buffer with the source. repairMode
    /// 1 repairs with a patch cache of the stage's own; 0 does not repair.
    /// The tuning stage of RAW data (64 bits per pixel) over the region; null for another format, a
    /// region outside the picture, no memory or a cancel. The tone-curve tables it builds stay for
    /// later runs with the same curves, also after a cancel.
    CDIBPtr TuneRaw(CDIBPtr& result, const CDIBPtr& source, RECT& region, CDevelopParams& params,
                    const DevelopTonePass& pass, int useFullSize = 0, int fullWidth = 0, int fullHeight = 0);
    /// The tuning stage for every caller: RAW requests go on to TuneRaw; rendered images of 8 or 16
    /// bits per channel (grey or colour) keep their format.
    CDIBPtr Tune(CDIBPtr& result, const CDIBPtr& source, RECT& region, CDevelopParams& params,
                 const DevelopTonePass& pass, int useFullSize = 0, int fullWidth = 0, int fullHeight = 0);
    /// The tone-curve tables of the last tuning run, or null.
    const std::uint16_t* GetToneCurveTables() const
    {
        return toneCurveTables.empty() ? nullptr : toneCurveTables.data();
    }

    /// The detail stage over an image showing viewRect of the full picture; the source itself when
    /// nothing is to be done, null when a step fails or is cancelled.
    CDIBPtr ApplyDetail(CDIBPtr& result, const CDIBPtr& source, const RECT& viewRect, CDevelopParams& params,
                        int useZoom, int inPlace, int useMasks, int sizeKnown, SIZE fullSize);
    /// Which detail steps run, with which parameter blocks.
    DevelopDetailPlan PlanDetail(const CDIBPtr& source, const RECT& viewRect, const CDevelopParams& params,
                                 int useZoom, int inPlace, int useMasks, int sizeKnown, SIZE fullSize) const;

    /// Replays the settings' clone and heal strokes onto the patch cache's image, applying only
    /// those not yet recorded at their position; a stroke that has nothing to do keeps its slot
    /// marked as not applied, so it is tried again and the strokes after it are not repeated.
    CDIBPtr ApplyCloneHeal(CDIBPtr& result, CDevelopParams& params, std::shared_ptr<DevelopCloneHealCache> holder,
                           SIZE size, const CDevelopParams* cropOverride = nullptr);

    CDIBPtr ApplyGeometry(CDIBPtr& result, CDIBPtr& source, CDevelopParams& params, int inPlace, int skipVignette,
                          int skipChromaticAberration, int ignoreSourceOrientation, int repairMode, int maskMode);

private:
    DevelopStageOperations* Stages() const;
    void DropCache(DevelopCache which) { Cache(which) = CDIBPtr(); }
    void DropSharpeningCache();
    void ResetLocalContrast();
    void ClearCloneHealPatches();
    /// Turns a 16-bit-per-channel image into 8 bits per channel, keeping the flag word; null on
    /// failure.
    static CDIBPtr ConvertTo8Bit(const CDIBPtr& image);
    /// The tone passes of a tab chain over the rectangle: two for RAW data (with the edge mask
    /// between them when defringing), one otherwise.
    CDIBPtr TabTonePasses(const CDIBPtr& image, RECT rect, CDevelopParams& settings, const CDevelopParams& caller,
                          bool twoRawPasses, int noPostCropVignette, int useFullSize, SIZE fullSize,
                          int passFlagA = 0, int passFlagB = 0);
    /// The lighting preparation on a copy of the image.
    bool PrepareLightingOnCopy(const CDIBPtr& image, CDevelopParams& settings);

    DevelopRequest request;
    CDevelopParams lastSettings;
    SIZE lastInputSize{};
    SIZE lastViewSourceSize{};
    SIZE lastLightingSize{};
    std::int32_t lastDemosaiced = 0;
    std::int32_t status = 0;
    RECT detailPreviewRect{};
    std::array<CDIBPtr, kDevelopCacheCount> caches;
    std::shared_ptr<DevelopCloneHealCache> cloneHealCache;
    CLocalContrastEnhancement localContrast;
    std::array<std::vector<std::uint8_t>, 2> lightCurves;
    bool lightCurveValid = false;
    bool lightStatisticsValid = false;
    std::optional<DevelopLightingKey> lightingKey;
    std::shared_ptr<const DevelopRawColourState> rawColour;
    int lightingBuilds = 0;
    CDevelopParams lightCurveSettings;
    CUnsharpMask sharpener;
    std::array<HistogramSet, 2> histograms;
    std::array<double, 2> histogramFigures{};
    DropCounts drops;
    /// The tone stage's tables and what they were built for.
    std::vector<std::uint16_t> toneCurveTables;
    DevelopCurveGroup toneCurveGroup;
    int toneCurveLevels = 0;
    bool toneCurveMasterOnly = false;
    bool PrepareToneCurves(const CDevelopParams& params, int levels, bool masterOnly);
    /// The histograms of a tune pass: the working counts into the first set (with storeWorking),
    /// the small image or the output counts into the second, and its clipping figures.
    void StoreTuneHistograms(const DevelopTunePixels& block, const CDIBPtr& smallImage, bool storeWorking);
    DevelopStageOperations* stages = nullptr;
};
