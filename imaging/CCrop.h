#pragma once
// The one rectangle cutter: cuts a rectangle out of a pixel buffer without changing any pixel value.
// Run it through CImageFilter::Apply with a CCropParams.

#include "imaging/CImageFilter.h"

class CDIB;

class CCropParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CCropParams>(*this); }
    /// Pixels of the input counted from the top-left corner; right and bottom exclusive.
    RECT rect{0, 0, 0, 0};
};

class CCrop : public CImageFilter {
public:
    /// Accepts every format but 32-bit, which Apply converts first.
    CCrop();
    ~CCrop() override;
    /// The rectangle in a new buffer of the input's depth, palette and grey coding, or written into
    /// the buffer already in output when that has the rectangle's size and the input's depth. Null
    /// for a rectangle outside the input or empty, another block, an output that does not fit, a
    /// failed allocation or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 55; }
    int GetNameResourceID() const override { return 8206; }
};

/// Copies the rectangle's rows of the input into the output (of the rectangle's size and the input's
/// bit count), reporting progress within the block's range. 1 done; 0 for a rectangle outside the
/// input or empty, an output that does not fit, or a cancel.
int CropRows(const CDIB& input, CDIB& output, const RECT& rect, const CFilterParams& params);
