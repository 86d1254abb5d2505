#pragma once
// Shear: rows slide sideways (or columns up and down) in proportion to their distance from a
// line that stays in place. Runs on shared-output strips.

#include "imaging/CImageFilter.h"
#include "imaging/params/GeometryParams.h"

class CShear : public CImageFilter {
public:
    CShear();
    ~CShear() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 24; }
    int SupportsStrips() const override { return 1; }
    int WritesSharedOutput() const override { return 1; }
    int GetNameResourceID() const override { return 8166; }
};

/// Writes the block's strip rows (all rows without a shared buffer); 1 done, 0 refused or cancelled.
int ShearRows(const CDIBPtr& output, const CDIBPtr& input, const CShearParams& params);
