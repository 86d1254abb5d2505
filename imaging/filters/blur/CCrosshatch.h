#pragma once
// Crosshatch: a fixed 5 x 5 matrix run through CConvolve; strips overlap by 3 rows, which covers
// the matrix's reach of 2.

#include "imaging/CImageFilter.h"

class CCrosshatchParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CCrosshatchParams>(*this); }
    template <class Self> static auto Members(Self&) { return std::tie(); }
};

class CCrosshatch : public CImageFilter {
public:
    CCrosshatch();
    ~CCrosshatch() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 12; }
    int SupportsStrips() const override { return 1; }
    int GetNameResourceID() const override { return 8144; }
    int GetStripOverlap(int, const CFilterParams&) const override { return 3; }
};
