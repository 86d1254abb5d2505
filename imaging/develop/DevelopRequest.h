#pragma once
// What the develop pipeline is asked to render: the request its processor takes, and the
// processor's place in the filter base. The pipeline itself registers its processor class.

#include "imaging/CImageFilter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

/// RAW render parameters of a decoded RAW file; the working colour profile is what the develop
/// call reads of them.
struct CRAWRenderParams {
    std::u16string colorProfileName;
    bool operator==(const CRAWRenderParams&) const = default;
};

/// Camera, colour and lens data of a RAW file, with its render parameters.
struct RAWRenderInfo {
    CRAWRenderParams renderParams;
    bool operator==(const RAWRenderInfo&) const = default;
};

/// One tone-curve channel of a request: count nodes of x and y in 0 .. 1.
struct DevelopRequestCurve {
    std::int32_t count = 2;
    std::array<double, 256> x{0.0, 1.0};
    std::array<double, 256> y{0.0, 1.0};
    bool operator==(const DevelopRequestCurve&) const = default;
};

struct DevelopRequest {
    std::int32_t mode = 0; ///< 0 renders in full
    double zoom = 1.0;
    std::int32_t outputOption = 0;
    std::int32_t isRaw = 0;
    std::array<double, 4> whiteBalance{1.0, 1.0, 1.0, 1.0};
    RAWRenderInfo rawInfo;
    std::int32_t rawInfoSet = 0;
    std::int32_t rawParamsSet = 0;
    /// RGB, red, green, blue.
    std::array<DevelopRequestCurve, 4> toneCurves{};
    std::int32_t curvesValid = 0;
};

/// The develop pipeline's filter: it renders a source with the develop parameter block it is
/// run with, as the request it was given asks.
class CDevelopProcessor : public CImageFilter {
public:
    ~CDevelopProcessor() override = default;
    /// Drops what the new request makes stale and keeps a copy of it.
    virtual void SetRequest(const DevelopRequest& request) = 0;
};

using DevelopProcessorMaker = std::unique_ptr<CDevelopProcessor> (*)();
/// The pipeline installs its processor; without one, developing gives no image.
void SetDevelopProcessorMaker(DevelopProcessorMaker maker);
DevelopProcessorMaker GetDevelopProcessorMaker();
