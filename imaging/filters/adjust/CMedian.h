#pragma once
// Median filter: every sample of every colour channel becomes the median of its channel over a
// small neighbourhood: the 3 x 3 square, the cross of the edge neighbours (keeps horizontal and
// vertical one-pixel lines) or the cross of the corner neighbours (keeps diagonal ones). Runs in
// strips that write into one shared output.

#include "imaging/CImageFilter.h"

#include <cstdint>

class CMedianParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CMedianParams>(*this); }
    std::int32_t Neighborhood = 0; ///< 0 the 3 x 3 square, 1 the edge cross, 2 the corner cross
};

/// The median of nine samples (reorders them).
std::uint8_t MedianOf9(std::uint8_t* samples);
std::uint16_t MedianOf9(std::uint16_t* samples);
/// The sample at (n - 1) / 2 of the n samples in ascending order (reorders them).
std::uint8_t SelectMedian(std::uint8_t* samples, int n);
std::uint16_t SelectMedian(std::uint16_t* samples, int n);

class CMedian : public CImageFilter {
public:
    /// Accepts 8-bit grey, 16-bit grey, 24-bit and 64-bit pictures.
    CMedian();
    ~CMedian() override;

    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 31; }
    int SupportsStrips() const override { return 1; }
    int WritesSharedOutput() const override { return 1; }
    int GetNameResourceID() const override { return 8155; }
    int Median8(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params);
    int Median16(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params);
};
