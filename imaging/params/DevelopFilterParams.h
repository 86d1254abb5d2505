#pragma once
// Parameter blocks of the develop pipeline's stages: demosaicing, the last tuning stage, the lens
// and distortion corrections, vignette correction and red-eye removal.

#include "imaging/CImageFilter.h"
#include "imaging/params/SameSettings.h"
#include "platform/dng/dng_matrix.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class CDevelopParams;

class CDemosaikParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CDemosaikParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.Pattern, s.LayoutFlag, s.Quality, s.RowRepeat, s.SecondRepeat, s.ColorCount, s.Multipliers,
                        s.Balance);
    }
    std::uint32_t Pattern = 0; ///< 0: no mosaic
    std::int32_t LayoutFlag = 0;
    std::int32_t Quality = 1; ///< 0 quick, 1 full with the 3 median, 2 with the 5 median
    std::int32_t RowRepeat = 1;
    std::int32_t SecondRepeat = 1;
    std::int32_t ColorCount = 3;
    std::array<double, 4> Multipliers{1.0, 1.0, 1.0, 1.0};
    std::int32_t Balance = 1;
};

/// Clarity, soft focus, clipping display, the colour matrix and the post-crop vignette.
class CDevelopTuningPartIIIParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override
    {
        return std::make_unique<CDevelopTuningPartIIIParams>(*this);
    }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.ClarityStrength, s.ClarityRadius, s.SoftFocusStrength, s.SoftFocusBrightness,
                        s.SoftFocusContrast, s.SoftFocusTonalWidth, s.ShowClipping, s.ShadowClipLevel,
                        s.HighlightClipLevel, s.ShowMaskOverlay, s.DecodeTransfer, s.EncodeTransfer, s.ColorMatrix,
                        s.VignetteStrength, s.VignetteRadius, s.VignetteFeathering, s.VignetteRoundness,
                        s.FullImageSize, s.ViewRect, s.CropRect, s.DevelopParams);
    }
    double ClarityStrength = 0.0;
    std::int32_t ClarityRadius = 50;
    double SoftFocusStrength = 0.0;
    double SoftFocusBrightness = 0.0;
    double SoftFocusContrast = 0.0;
    double SoftFocusTonalWidth = 0.5;
    std::int32_t ShowClipping = 0;
    std::int32_t ShadowClipLevel = 0;
    std::int32_t HighlightClipLevel = 255;
    std::int32_t ShowMaskOverlay = 0;
    std::int32_t DecodeTransfer = 1; ///< transfer curve before the colour matrix
    std::int32_t EncodeTransfer = 0; ///< and after it
    dng_matrix ColorMatrix;          ///< empty: no matrix step
    double VignetteStrength = 0.0;
    double VignetteRadius = 0.5;
    double VignetteFeathering = 0.5;
    double VignetteRoundness = 0.0;
    SIZE FullImageSize{0, 0};
    RECT ViewRect{0, 0, 0, 0};
    RECT CropRect{0, 0, 0, 0};
    /// Not owned: the source of the local adjustments.
    const CDevelopParams* DevelopParams = nullptr;
};

class CDistortionCorrectionParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override
    {
        return std::make_unique<CDistortionCorrectionParams>(*this);
    }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.CenterX, s.CenterY, s.Amount, s.Model, s.KeepOwnPixel, s.SmoothBorder, s.FillColor,
                        s.Interpolation, s.Scale, s.UseRegion, s.FullSize, s.Region, s.RedCyan, s.BlueYellow,
                        s.DefringeStrength, s.DefringeRadius, s.DefringeColor, s.ChannelGains, s.Gains);
    }
    std::int32_t CenterX = 500; ///< per mille of the full width
    std::int32_t CenterY = 500; ///< per mille of the full height, from the bottom row
    std::int32_t Amount = 0;    ///< 0: no geometric correction
    std::int32_t Model = 0;     ///< 0 and 1 cubic (of opposite signs), 2 tangent
    std::int32_t KeepOwnPixel = 0;
    std::int32_t SmoothBorder = 0;
    COLORREF FillColor = 0;
    std::int32_t Interpolation = 2;
    std::int32_t Scale = 100; ///< percent
    std::int32_t UseRegion = 0;
    SIZE FullSize{0, 0};
    RECT Region{0, 0, 0, 0};
    std::int32_t RedCyan = 0;
    std::int32_t BlueYellow = 0;
    std::int32_t DefringeStrength = 0;
    std::int32_t DefringeRadius = 1;
    std::int32_t DefringeColor = 50;
    std::int32_t ChannelGains = 0;
    /// Red, green and blue multipliers, read with ChannelGains; set by whoever fills the block.
    std::array<double, 3> Gains{};
};

class CDNGLensCorrectionParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CDNGLensCorrectionParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.Warp, s.Region, s.FullWidth, s.FullHeight); }
    dng_warp_params_rectilinear Warp; ///< the default bends nothing
    RECT Region{0, 0, 0, 0};          ///< the input's place in the full image
    std::int32_t FullWidth = 0;       ///< 0: the input's width
    std::int32_t FullHeight = 0;      ///< 0: the input's height
};

class CVignetteCorrectionParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CVignetteCorrectionParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.Radius, s.Strength, s.WhiteLevel, s.Linear, s.Region, s.FullSize);
    }
    std::int32_t Radius = 50; ///< width of the corrected zone, percent
    std::int32_t Strength = 0;
    std::int32_t WhiteLevel = 65535;
    std::int32_t Linear = 0;
    RECT Region{0, 0, 0, 0};
    SIZE FullSize{0, 0}; ///< region mode when both sides are above 0
};

/// One entry per eye in each list, of equal length.
class CRedEyeParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CRedEyeParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.centres, s.sizes, s.darkening); }
    /// Fractions of the source width and height, y from the top.
    std::vector<std::pair<double, double>> centres;
    /// Fractions of the source diagonal, used as the radius.
    std::vector<double> sizes;
    std::vector<double> darkening; ///< 0 to 1
};
