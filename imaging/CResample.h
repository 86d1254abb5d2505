#pragma once
// The quality scaler: separable kernels (methods 0-6) or the sharp two-pass resampler (method 7).

#include "imaging/CImageFilter.h"

class CResample : public CImageFilter {
public:
    CResample();
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 7; }
    SIZE GetOutputSize(const CDIBPtr& input, const CFilterParams& params) const override;
    int GetNameResourceID() const override { return 8162; }
    int GetMaxThreads() const override { return m_threadCap == 1 ? 1 : 2; }
};

/// Output depth of kernel resampling: 64 for 64-bit, 16 (grey) for 16-bit grey, 8 for grey
/// palettes, else 24.
int ResampleOutputBits(const CDIB& source);
