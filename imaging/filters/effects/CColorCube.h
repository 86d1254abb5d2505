#pragma once
// Maps every pixel through a three-dimensional colour lookup table, red, green and blue in and
// out, with the 16-bit interpolation of the colour engine between the grid points.

#include "imaging/CImageFilter.h"

#include <lcms2_plugin.h>

#include <cstdint>
#include <vector>

/// A cube ready to interpolate: its first member is the engine's interpolation block for three
/// 16-bit inputs and outputs, taken from a colour-lookup stage the holder keeps alive.
class ColorCubeHolder {
public:
    /// points a side, then points^3 triples of red, green, blue (0..65535), red varying slowest.
    ColorCubeHolder(int points, const std::vector<std::uint16_t>& table);
    /// The identity cube of that many points a side.
    static ColorCubeHolder Identity(int points);
    ~ColorCubeHolder();
    ColorCubeHolder(const ColorCubeHolder&) = delete;
    ColorCubeHolder& operator=(const ColorCubeHolder&) = delete;
    ColorCubeHolder(ColorCubeHolder&& other) noexcept;

    /// False when the engine refused the grid (fewer than 2 or too many points a side, a short table).
    bool IsValid() const { return m_stage != nullptr; }
    const cmsInterpParams& Params() const { return m_params; }

private:
    cmsInterpParams m_params{};
    cmsStage* m_stage = nullptr;
};

class CColorCubeParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CColorCubeParams>(*this); }
    /// The caller's cube; not owned.
    const ColorCubeHolder* cube = nullptr;
};

class CColorCube : public CImageFilter {
public:
    /// Accepts 24-bit and 64-bit pictures.
    CColorCube();
    ~CColorCube() override;
    /// Null without a (valid) cube, for another depth, a failed allocation or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
};
