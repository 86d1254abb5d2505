#pragma once
// Swirl: the picture twisted about a centre, most near it and fading to nothing at a radius.
// Strips share one output, each writing its own rows from the whole input.

#include "imaging/CImageFilter.h"
#include "imaging/params/GeometryParams.h"

class CSwirl : public CImageFilter {
public:
    CSwirl();
    /// The swirled 24-bit picture (or the block's shared target with its rows written); null for
    /// another depth, a failed allocation or a stop.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 19; }
    int SupportsStrips() const override { return 1; }
    int WritesSharedOutput() const override { return 1; }
    int GetNameResourceID() const override { return 8169; }
};

/// The worker: rows [firstRow, endRow) of the output from the whole source. 1 done; 0 refused or
/// stopped.
int SwirlRows(const CDIB& output, const CDIB& source, const CSwirlParams& params, int firstRow, int endRow);
