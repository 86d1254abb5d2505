#pragma once
// Ripple: pixels pushed in and out along the radius in a sine wave, the wave's slopes shaded.
// Strips share one output, each writing its own rows from the whole input.

#include "imaging/CImageFilter.h"
#include "imaging/params/GeometryParams.h"

class CRipple : public CImageFilter {
public:
    CRipple();
    /// The rippled 24-bit picture (or the block's shared target with its rows written); null for
    /// another depth, a failed allocation or a stop.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 6; }
    int SupportsStrips() const override { return 1; }
    int WritesSharedOutput() const override { return 1; }
    int GetNameResourceID() const override { return 8164; }
};

/// The worker: rows [firstRow, endRow) of the output from the whole source. 1 done; 0 refused or
/// stopped.
int RippleRows(const CDIB& output, const CDIB& source, const CRippleParams& params, int firstRow, int endRow);
