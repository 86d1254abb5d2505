#pragma once
// Zoom blur: a moving box average of the colours met along rays from the border to a centre.

#include "imaging/CImageFilter.h"
#include "imaging/params/BlurParams.h"

class CZoomBlur : public CImageFilter {
public:
    CZoomBlur();
    ~CZoomBlur() override;
    /// A new blurred buffer (a copy of the input where no ray reaches); null for input that is not
    /// 24-bit, no memory or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
};

/// The worker: 1 done, 0 refused or cancelled.
int ZoomBlurRows(const CDIBPtr& output, const CDIBPtr& input, const CZoomBlurParams& params);
