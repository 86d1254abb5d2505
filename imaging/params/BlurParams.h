#pragma once
// Parameter blocks of the directional, radial, edge-preserving and variable blurs.

#include "imaging/CDIBPtr.h"
#include "imaging/CImageFilter.h"
#include "imaging/params/SameSettings.h"

#include <cstdint>

class CDevelopParams;

class CLinearBlurParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CLinearBlurParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.angle, s.length); }
    std::int32_t angle = 0;
    std::int32_t length = 50; ///< pixels averaged
};

class CRadialBlurParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CRadialBlurParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.centerX, s.centerY, s.angle, s.direction); }
    std::int32_t centerX = 500; ///< thousandths of the width
    std::int32_t centerY = 500; ///< thousandths of the height
    std::int32_t angle = 45;    ///< blur arc in degrees
    std::int32_t direction = 1; ///< non-zero: the window leads the sample
};

class CZoomBlurParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CZoomBlurParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.centerX, s.centerY, s.length, s.direction); }
    std::int32_t centerX = 500;
    std::int32_t centerY = 500;
    std::int32_t length = 500;
    std::int32_t direction = 1; ///< non-zero: the window reaches back towards the border
};

class CSmartBlurParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CSmartBlurParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.radius, s.threshold); }
    std::int32_t radius = 80;
    std::int32_t threshold = 40;
};

/// A blur whose strength follows an 8-bit mask, or the develop detail adjustments when a develop
/// block is named.
class CVariableBlurParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CVariableBlurParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.Strength, s.Mask, s.Passes, s.DevelopParams, s.OverlayEnabled, s.AreaRect, s.FullImageSize);
    }
    float Strength = 50.0f;
    CDIBPtr Mask;
    std::int32_t Passes = 2;
    /// Not owned; develop mode when set.
    const CDevelopParams* DevelopParams = nullptr;
    std::int32_t OverlayEnabled = 0;
    RECT AreaRect{0, 0, 0, 0}; ///< the part of the full image the input shows
    SIZE FullImageSize{0, 0};
};
