#pragma once
// Softens the edge of an 8-bit selection mask, blurring only the part that holds the selection
// plus a margin of the radius and pasting it into an otherwise black mask.

#include "imaging/CImageFilter.h"

class CMaskBlurParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CMaskBlurParams>(*this); }
    int radius = 0; ///< pixels; the caller always sets it
};

class CMaskBlur : public CImageFilter {
public:
    /// Accepts 8-bit grey masks.
    CMaskBlur();
    ~CMaskBlur() override;
    /// A mask of the input's size; all 0 for an empty mask; null when a step fails.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
};

/// The bounding box (from the top-left, right and bottom exclusive) of the non-zero pixels of an
/// 8-bit mask; empty when there is none.
RECT FindMaskBounds(const CDIBPtr& mask);
