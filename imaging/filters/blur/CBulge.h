#pragma once
// Bulge and pinch: a circular area magnified or shrunk by remapping positions along the radius.

#include "imaging/CImageFilter.h"
#include "imaging/params/GeometryParams.h"

class CBulge : public CImageFilter {
public:
    CBulge();
    ~CBulge() override;
    /// Null for another depth, a failed allocation or a cancel; strength 0 or radius 0 copies.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 20; }
    int SupportsStrips() const override { return 1; }
    int WritesSharedOutput() const override { return 1; }
    int GetNameResourceID() const override { return 8138; }
};

/// Writes the rows [firstRow, endRow) of the output; 1 done, 0 refused or cancelled.
int BulgeRows(const CDIBPtr& output, const CDIBPtr& input, const CBulgeParams& params, int firstRow, int endRow);
