#pragma once
// The edge picture of an image: a convolution with 1 1 1 / 1 -8 1 / 1 1 1, so flat areas go black
// and every change of level lights up on both of its sides.

#include "imaging/CImageFilter.h"

class CEdgeDetectParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CEdgeDetectParams>(*this); }
};

class CEdgeDetect : public CImageFilter {
public:
    CEdgeDetect();
    ~CEdgeDetect() override;
    /// The 24-bit edge picture of the input (other depths are converted by Apply first); null on a
    /// picture smaller than 3 x 3, a failed allocation or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
};
