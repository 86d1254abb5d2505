#pragma once
// Parameter blocks of the convolution and blur filters that hold more than numbers: a kernel the
// block points at, a depth map, an embedded block.

#include "imaging/CImageFilter.h"
#include "imaging/params/SameSettings.h"

#include <array>
#include <cstdint>

/// A square kernel: Kernel points at the values to use, normally the block's own.
class CConvolveParams : public CFilterParams {
public:
    CConvolveParams() = default;
    /// A copy that pointed at its source's own values points at its own, so it may outlive the source.
    CConvolveParams(const CConvolveParams& other) : CFilterParams(other) { CopySettings(other); }
    CConvolveParams& operator=(const CConvolveParams& other)
    {
        CFilterParams::operator=(other);
        CopySettings(other);
        return *this;
    }
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CConvolveParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.defaultWeights, s.weights, s.matrixSize, s.divisor, s.offset, s.copyBorder);
    }

    /// The block's own 3 x 3 weights, row by row.
    std::array<std::int32_t, 9> defaultWeights{0, -1, 0, -1, 4, -1, 0, -1, 0};
    /// matrixSize x matrixSize weights, row by row: the block's own or the caller's.
    const std::int32_t* weights = defaultWeights.data();
    std::int32_t matrixSize = 3; ///< odd
    std::int32_t divisor = 1;
    std::int32_t offset = 0;     ///< added after the division
    std::int32_t copyBorder = 0; ///< non-zero: the input's border band is copied into the result

private:
    void CopySettings(const CConvolveParams& other)
    {
        defaultWeights = other.defaultWeights;
        weights = other.weights == other.defaultWeights.data() ? defaultWeights.data() : other.weights;
        matrixSize = other.matrixSize;
        divisor = other.divisor;
        offset = other.offset;
        copyBorder = other.copyBorder;
    }
};

class CLensBlurParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CLensBlurParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.bokehType, s.strength, s.bokehBrightness, s.bokehFrequency, s.depthMask, s.quality);
    }
    std::int32_t bokehType = 8;       ///< aperture 0..20; 0..8 the polygons of 3 to 11 sides
    double strength = 0.2;            ///< kernel side as a share of a tenth of the diagonal
    std::int32_t bokehBrightness = 5; ///< highlight gain in tenths, 1..10 times
    std::int32_t bokehFrequency = 20; ///< highlight threshold in percent
    CDIBPtr depthMask;                ///< 8-bit grey of the input's size, or null for one kernel
    std::int32_t quality = 1;         ///< 0 fast, 1 normal, 2 best
};

class CTiltShiftParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CTiltShiftParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tuple_cat(std::tie(s.blurType, s.blurStrength, s.saturationStrength, s.startGradient,
                                       s.stopGradient, s.restartGradient, s.restartBlur),
                              CLensBlurParams::Members(s.lensBlur));
    }
    std::int32_t blurType = 0;           ///< 0 variable blur, 1 lens blur
    std::int32_t blurStrength = 50;      ///< largest variable-blur radius, pixels of the full picture
    std::int32_t saturationStrength = 20;
    /// Points as x, y fractions of the width and height, y in storage rows (0 the bottom row): the
    /// outer and inner edges of the first ramp, then the inner and outer edges of the second.
    std::array<double, 2> startGradient{0.5, 0.1};
    std::array<double, 2> stopGradient{0.5, 0.4};
    std::array<double, 2> restartGradient{0.5, 0.6};
    std::array<double, 2> restartBlur{0.5, 0.9};
    CLensBlurParams lensBlur;
};

class COilPaintParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<COilPaintParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.Radius, s.Levels, s.Smoothness); }
    std::int32_t Radius = 2; ///< rows of context a strip needs
    std::int32_t Levels = 20;
    std::int32_t Smoothness = 2;
};

/// A weights pointer at a block's own weights counts as those weights, one held elsewhere by address.
inline bool SameSettings(const CConvolveParams& a, const CConvolveParams& b)
{
    const bool ownA = a.weights == a.defaultWeights.data(), ownB = b.weights == b.defaultWeights.data();
    if (ownA != ownB || (!ownA && a.weights != b.weights))
        return false;
    return std::tie(a.defaultWeights, a.matrixSize, a.divisor, a.offset, a.copyBorder) ==
           std::tie(b.defaultWeights, b.matrixSize, b.divisor, b.offset, b.copyBorder);
}
