#pragma once
// Parameter blocks of the noise reduction filters.

#include "imaging/CImageFilter.h"
#include "imaging/params/SameSettings.h"

#include <array>
#include <cstdint>

class CPyramidNLMDenoiseParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CPyramidNLMDenoiseParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.Scale, s.LumaAmount, s.LumaBlend, s.ColorAmount, s.ColorBlend, s.ShowLumaNoise,
                        s.ShowColorNoise);
    }
    float Scale = 1.0f; ///< size of the processed picture relative to the full image
    float LumaAmount = 0.0f;
    float LumaBlend = 1.0f;
    float ColorAmount = 0.0f;
    float ColorBlend = 1.0f;
    std::int32_t ShowLumaNoise = 0;
    std::int32_t ShowColorNoise = 0;
};

/// One level of the pyramid denoiser: five factors, then two integer settings.
struct PyramidLevelRecord {
    std::array<double, 5> Factors{};
    std::array<std::int32_t, 2> Options{};
    bool operator==(const PyramidLevelRecord&) const = default;
};

class CPyramidNoiseRemovalParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override
    {
        return std::make_unique<CPyramidNoiseRemovalParams>(*this);
    }
    template <class Self> static auto Members(Self& s) { return std::tie(s.Settings, s.FirstLevels, s.SecondLevels); }
    /// The develop noise group carries the fourth along with both level arrays.
    std::array<double, 4> Settings{1.0, 0.0, 0.0, 0.5};
    std::array<PyramidLevelRecord, 4> FirstLevels{{
        {{0.8, 200.0, 1.0, 0.0, 0.0}, {3, 3}},
        {{0.8, 50.0, 0.0, 0.0, 0.0}, {3, 3}},
        {{0.8, 12.0, 0.0, 0.0, 0.0}, {3, 3}},
        {{0.8, 6.0, 0.0, 0.0, 0.0}, {3, 3}},
    }};
    std::array<PyramidLevelRecord, 4> SecondLevels{{
        {{0.0, 0.0, 0.0, 0.0, 0.0}, {0, 0}},
        {{1.0, 0.0, 0.0, 0.0, 0.8}, {2, 5}},
        {{1.0, 0.0, 0.0, 0.0, 0.4}, {2, 5}},
        {{1.0, 0.0, 0.0, 0.0, 0.2}, {2, 5}},
    }};
};

class CWaveletParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CWaveletParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.levels, s.threshold); }
    std::int32_t levels = 1;    ///< decomposition levels
    std::int32_t threshold = 0; ///< tenths; 0 to 9 smooth nothing
};
