#pragma once
// The Add Noise filter: random grey or coloured noise over a 24-bit image, with a density, an
// amplitude, an optional tint and an optional preference for pixels near a colour. The same seed
// gives the same pixels on every machine, however the filter is split into strips.

#include "imaging/CImageFilter.h"
#include "platform/gdi/WinGdi.h"

#include <cstdint>

class CAddNoiseParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CAddNoiseParams>(*this); }
    std::int32_t Intensity = 100; ///< density, used clamped to 1..1000
    std::int32_t Proximity = 200; ///< amplitude, used clamped to 1..255
    std::int32_t AdjustColor = 0; ///< non-zero: a random tint bounded by NoiseColor (colour noise only)
    std::int32_t AdjustArea = 0;  ///< non-zero: favour pixels near AreaColor
    std::int32_t Monochrome = 1;  ///< non-zero: grey noise
    COLORREF NoiseColor = 0;      ///< per-channel upper bounds of the tint
    COLORREF AreaColor = 0;       ///< reference colour of AdjustArea
    std::int32_t RandomSeed = 97; ///< used clamped to 1..999
};

class CAddNoise : public CImageFilter {
public:
    CAddNoise();
    ~CAddNoise() override;
    /// A new buffer with the noise applied; null for input that is not 24-bit, a failed allocation
    /// or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 30; }
    int SupportsStrips() const override { return 1; }
    int GetNameResourceID() const override { return 8135; }
};

/// Writes the noisy source rows into the target (same size, both 24-bit). Each memory row draws its
/// own sequence seeded from the seed and the row's place in the whole image (params.firstRow + row).
/// Progress (user, row, height) after each row. 1 done; 0 refused or cancelled.
int AddNoiseToRows(const BITMAPINFOHEADER* targetHeader, BYTE* targetBits, const BITMAPINFOHEADER* sourceHeader,
                   const BYTE* sourceBits, const CAddNoiseParams& params);
