#pragma once
// The edge image of a picture: a Laplacian of each colour channel with only its positive side kept,
// through a convolution with the eight-neighbour kernel. The defringe edge mask starts from it.

#include "imaging/CImageFilter.h"

class CEdgeDetectParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CEdgeDetectParams>(*this); }
};

class CEdgeDetect : public CImageFilter {
public:
    CEdgeDetect() = default;
    ~CEdgeDetect() override = default;
    /// A new 24-bit edge image of the input's size (its outer pixel frame 0), or null for no memory,
    /// a picture narrower or lower than 3 pixels, or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 0; }
    int GetNameResourceID() const override { return 8196; }
};
