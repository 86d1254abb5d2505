#pragma once
// What the develop pipeline is asked to render: the request its processor takes, and the
// processor's place in the filter base. The pipeline itself registers its processor class.

#include "imaging/CDIBPtr.h"
#include "imaging/CImageFilter.h"
#include "imaging/develop/RAWRenderSettings.h"
#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CDevelopParams;

/// The repair tab's clone and heal patches, shared between a processor, its request and the
/// repair stage. The patch cache itself belongs to the correction filters; the develop chain
/// reaches it through this interface.
class DevelopCloneHealCache {
public:
    virtual ~DevelopCloneHealCache() = default;
    /// Drops every patch.
    virtual void Clear() = 0;
    /// Takes new settings and drops the patches they no longer use.
    virtual void Update(const CDevelopParams& settings) = 0;
    /// The image with the recorded strokes applied.
    virtual CDIBPtr GetImage() const = 0;
    virtual void SetImage(CDIBPtr image) = 0;
    /// The text recorded in slot i; empty past the end.
    virtual std::u16string GetStroke(std::size_t i) const = 0;
    /// Records slot i (appending when i is the count), and the slot count.
    virtual void SetStroke(std::size_t i, std::u16string text) = 0;
    virtual std::size_t GetStrokeCount() const = 0;
};

/// One camera curve of a request: count nodes of x and y in 0 .. 1.
struct DevelopRequestCurve {
    std::int32_t count = 2;
    std::array<double, 256> x{0.0, 1.0};
    std::array<double, 256> y{0.0, 1.0};
    bool operator==(const DevelopRequestCurve&) const = default;
};

struct DevelopRequest {
    /// 0 full render, 1 tune, 2 detail, 3 geometry, 4 repair.
    std::int32_t mode = 0;
    /// Non-zero for a final render; 0 for an interactive tab preview.
    std::int32_t final = 0;
    /// Render quality 0, 1 or 2; also the geometry stage's interpolation code.
    std::int32_t detailPass = 2;
    CDIBPtr fullSource;
    /// The image the full chain prepares its lighting data on; its size is a cache key.
    CDIBPtr lightingSource;
    /// The view-resolution source the tune and repair chains start from.
    CDIBPtr viewSource;
    std::int32_t tuneOption = 0;
    std::int32_t forceSharpening = 0;
    std::int32_t forceNoiseReduction1 = 0;
    std::int32_t forceNoiseReduction2 = 0;
    std::int32_t pageRender = 0;
    /// Visible rectangle in view-source pixels; empty means the whole image.
    RECT viewRect{};
    double viewScale = 1.0;
    double zoom = 1.0;
    std::int32_t wantHistograms = 0;
    std::int32_t lightingRefresh = 0;
    /// Fill colour of the areas rotation and perspective uncover.
    std::int32_t geometryViewOption = 0;
    /// Every chain turns a 16-bit-per-channel result into 8 bits per channel.
    std::int32_t convertTo8Bit = 0;
    std::int32_t geometryViewFlag = 0;
    std::int32_t isRaw = 0;
    RAWRenderSettings rawSettings;
    std::array<double, 4> channelMultipliers{};
    /// The input holds mosaic data still to be demosaiced.
    std::int32_t demosaicInput = 0;
    std::int32_t demosaicOption = 0;
    std::int32_t histogramOption = 0;
    std::int32_t suppressRedEye = 0;
    std::shared_ptr<DevelopCloneHealCache> cloneHealCache;
    std::int64_t useCameraCurves = 0;
    /// Master, red, green and blue.
    std::array<DevelopRequestCurve, 4> cameraCurves{};

    /// Drops the three sources and the clone and heal patches (the holder stays).
    void ReleaseSources();
    /// Widens a window of a width x height source for demosaicing RAW data (by 3 pixels where the
    /// source allows, then to whole mosaic pattern pairs) and gives the requested window's place in
    /// the widened one.
    void GetDemosaicWindow(SIZE imageSize, RECT& window, RECT& inner) const;
};

/// The develop pipeline's filter: it renders a source with the develop parameter block it is
/// run with, as the request it was given asks.
class CDevelopProcessorBase : public CImageFilter {
public:
    ~CDevelopProcessorBase() override = default;
    /// Drops what the new request makes stale and keeps a copy of it.
    virtual void SetRequest(const DevelopRequest& request) = 0;
};

using DevelopProcessorMaker = std::unique_ptr<CDevelopProcessorBase> (*)();
/// The pipeline installs its processor; without one, developing gives no image.
void SetDevelopProcessorMaker(DevelopProcessorMaker maker);
DevelopProcessorMaker GetDevelopProcessorMaker();
