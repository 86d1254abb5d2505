#pragma once
// Spin blur: a moving box average of the colours met along circles around a centre.

#include "imaging/CImageFilter.h"
#include "imaging/params/BlurParams.h"

class CRadialBlur : public CImageFilter {
public:
    CRadialBlur();
    ~CRadialBlur() override;
    /// A new blurred buffer; null for input that is not 24-bit, no memory or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8160; }
};

/// The worker; output pixels no circle reaches are not written. 1 done, 0 refused or cancelled.
int RadialBlurRows(const CDIBPtr& output, const CDIBPtr& input, const CRadialBlurParams& params);
