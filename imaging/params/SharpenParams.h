#pragma once
// Parameter blocks of the sharpening filters: unsharp mask and clarity.

#include "imaging/CDIBPtr.h"
#include "imaging/CImageFilter.h"
#include "imaging/params/SameSettings.h"

#include <cstdint>

class CDevelopParams;

class CUnsharpMaskParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CUnsharpMaskParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.Amount, s.Radius, s.Threshold, s.Detail, s.spare, s.DirectKernel, s.ShowMask, s.MaskAmount,
                        s.MaskSource, s.MaskCropFlag, s.MaskSourceSize, s.MaskTargetSize, s.MaskCropRect,
                        s.DevelopSettings, s.DevelopOverlay);
    }
    std::int32_t Amount = 200; ///< percent
    float Radius = 4.0f;       ///< pixels
    std::int32_t Threshold = 0;
    std::int32_t Detail = 50;
    std::int32_t spare = 0;
    std::int32_t DirectKernel = 0;
    std::int32_t ShowMask = 0;
    std::int32_t MaskAmount = 0; ///< percent; 0 makes no edge mask
    CDIBPtr MaskSource;          ///< null: the input
    std::int32_t MaskCropFlag = 0;
    SIZE MaskSourceSize{0, 0};
    SIZE MaskTargetSize{0, 0};
    RECT MaskCropRect{0, 0, 0, 0};
    /// Not owned: the image's local adjustments.
    const CDevelopParams* DevelopSettings = nullptr;
    std::int32_t DevelopOverlay = 0;
};

class CClarityFilterParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CClarityFilterParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.amount, s.radius); }
    double amount = 0.0;
    std::int32_t radius = 50; ///< of the Gaussian blur, pixels
};
