#pragma once
// Despeckle: every sample of every colour channel moves a few levels toward its neighbours, along
// four directions in turn (raise and lower passes), so isolated bright or dark specks shrink into
// their background while edges between larger areas stay.

#include "imaging/CImageFilter.h"

class CDespeckleParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CDespeckleParams>(*this); }
};

class CDespeckle : public CImageFilter {
public:
    /// Accepts 8-bit grey, 24-bit and 64-bit pictures.
    CDespeckle();
    ~CDespeckle() override;

    /// The despeckled picture; null for another depth, a failed allocation or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int Despeckle8(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params);
    int Despeckle16(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params);
};
