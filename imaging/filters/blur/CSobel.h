#pragma once
// Sobel edges of a 24-bit picture: per channel the larger of the horizontal and vertical
// responses, black on the picture's outermost rows and columns. Runs on shared-output strips.

#include "imaging/CImageFilter.h"

class CSobelParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CSobelParams>(*this); }
    template <class Self> static auto Members(Self&) { return std::tie(); }
};

class CSobel : public CImageFilter {
public:
    CSobel();
    ~CSobel() override;
    /// The edge picture (the block's shared buffer in a strip run); null for input that is not
    /// 24-bit, no memory or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 2; }
    int SupportsStrips() const override { return 1; }
    int WritesSharedOutput() const override { return 1; }
    int GetNameResourceID() const override { return 8167; }
};

/// Writes the edge rows (the block's strip when it carries a shared buffer, else all rows). Progress
/// (user, row, height) after every tenth row; 1 done, 0 refused or cancelled.
int SobelRows(const CDIBPtr& output, const CDIBPtr& input, const CFilterParams& params);
