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
        return std::tie(s.Values, s.Kernel, s.KernelSize, s.Divisor, s.Bias, s.Grey);
    }

    std::array<std::int32_t, 9> Values{0, -1, 0, -1, 4, -1, 0, -1, 0};
    const std::int32_t* Kernel = Values.data();
    std::int32_t KernelSize = 3;
    std::int32_t Divisor = 1;
    std::int32_t Bias = 0;
    std::int32_t Grey = 0;

private:
    void CopySettings(const CConvolveParams& other)
    {
        Values = other.Values;
        Kernel = other.Kernel == other.Values.data() ? Values.data() : other.Kernel;
        KernelSize = other.KernelSize;
        Divisor = other.Divisor;
        Bias = other.Bias;
        Grey = other.Grey;
    }
};

class CLensBlurParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CLensBlurParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.Radius, s.Brightness, s.Blades, s.Rotation, s.DepthMap, s.UseDepthMap);
    }
    std::int32_t Radius = 8;
    double Brightness = 0.2;
    std::int32_t Blades = 5;
    std::int32_t Rotation = 20;
    CDIBPtr DepthMap;
    std::int32_t UseDepthMap = 1;
};

class CTiltShiftParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CTiltShiftParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tuple_cat(std::tie(s.Mode, s.Saturation, s.Contrast, s.Band), CLensBlurParams::Members(s.LensBlur));
    }
    std::int32_t Mode = 0;
    std::int32_t Saturation = 50;
    std::int32_t Contrast = 20;
    /// Centre, then the inner and outer edges of the focus band, as x, y pairs of picture fractions.
    std::array<double, 8> Band{0.5, 0.1, 0.5, 0.4, 0.5, 0.6, 0.5, 0.9};
    CLensBlurParams LensBlur;
};

class COilPaintParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<COilPaintParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.Radius, s.Levels, s.Smoothness); }
    std::int32_t Radius = 2; ///< rows of context a strip needs
    std::int32_t Levels = 20;
    std::int32_t Smoothness = 2;
};

/// A kernel pointer at a block's own values counts as those values, one held elsewhere by address.
inline bool SameSettings(const CConvolveParams& a, const CConvolveParams& b)
{
    const bool ownA = a.Kernel == a.Values.data(), ownB = b.Kernel == b.Values.data();
    if (ownA != ownB || (!ownA && a.Kernel != b.Kernel))
        return false;
    return std::tie(a.Values, a.KernelSize, a.Divisor, a.Bias, a.Grey) ==
           std::tie(b.Values, b.KernelSize, b.Divisor, b.Bias, b.Grey);
}
