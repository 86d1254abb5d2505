#pragma once
// The general smoothing filter: a Gaussian approximated by a tent kernel applied separably, down the
// columns and then along the rows. Run it through CImageFilter::Apply with a CGaussianBlurParams.

#include "imaging/CImageFilter.h"

class CGaussianBlur : public CImageFilter {
public:
    /// Accepts 24-bit, 64-bit, 8-bit grey and 16-bit grey input.
    CGaussianBlur();
    ~CGaussianBlur() override;

    /// A new buffer of the input's size, depth and palette holding the blurred image; null for a
    /// negative radius, a block that is not a CGaussianBlurParams, another depth, an allocation that
    /// fails or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 10; }
    int GetNameResourceID() const override { return 8152; }
};
