#pragma once
// Negative: every colour component becomes its complement. 1- and 4-bit pictures invert their
// palette; 8-bit pictures invert their indices (a colour negative for grey pictures and masks).

#include "imaging/CImageFilter.h"

class CNegativeParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CNegativeParams>(*this); }
    template <class Self> static auto Members(Self&) { return std::tie(); }
};

class CNegative : public CImageFilter {
public:
    CNegative();
    /// A new picture of the input's format; null for a compressed or 16-bit input, another depth,
    /// a failed allocation or a stop. The input is never changed.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8179; }
};

/// The worker over two pictures of one size and depth. 1 done; 0 refused or stopped.
int InvertDIB(const CDIBPtr& input, const CDIBPtr& output, ImagingProgress progress, void* user);
