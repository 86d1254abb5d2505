#pragma once
// Value ("Perlin") noise and the grey cloud texture made from it. The texture depends only on the
// settings and the input's size, never on its pixels, and has no random seed.

#include "imaging/CImageFilter.h"
#include "imaging/params/EffectsParams.h"

#include <vector>

class CPerlinNoise {
public:
    virtual ~CPerlinNoise() = default;
    virtual int Init() = 0;
    virtual float Noise(float x, float y) const = 0;
    virtual float SmoothedNoise(int ix, int iy, int octave) const = 0;
    virtual float IntegerNoise(int ix, int iy, int octave) const = 0;
    virtual float InterpolatedNoise(float x, float y, int octave) const = 0;
};

class CPerlinNoise2D : public CPerlinNoise {
public:
    CPerlinNoise2D() = default;
    ~CPerlinNoise2D() override = default;

    /// Builds the frequencies (stopping at the first above 15, which lowers octaves), the
    /// amplitudes and one lattice per octave; 1 done, 0 out of memory (nothing kept).
    int Init() override;
    /// The octave sum at a point; octaves whose scaled point leaves the open image add nothing.
    float Noise(float x, float y) const override;
    float SmoothedNoise(int ix, int iy, int octave) const override;
    float IntegerNoise(int ix, int iy, int octave) const override;
    float InterpolatedNoise(float x, float y, int octave) const override;

    std::vector<float> amplitudes;
    std::vector<float> frequencies;
    std::vector<std::vector<float>> grids;
    int octaves = 0;
    float baseFrequency = 0.0f;
    float persistence = 0.0f;
    int border = 0;
    int gridWidth = 0, gridHeight = 0, gridSize = 0;
    int width = 0, height = 0;
};

class CClouds : public CImageFilter {
public:
    CClouds();
    ~CClouds() override;
    /// A new 24-bit grey cloud picture of the input's size; null for input that is not 24-bit,
    /// settings the lattice cannot hold, no memory or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
};

/// The renderer: 1 done, 0 refused, out of memory or cancelled.
int RenderClouds(const CDIBPtr& output, const CCloudParams& params);
