#pragma once
// The per-channel absolute difference of two pictures of one size and depth, times a factor so
// that small differences show. Called directly with both pictures.

#include "imaging/CDIBPtr.h"
#include "imaging/params/ToneParams.h"

class CDifference {
public:
    CDifference();
    virtual ~CDifference();
    /// The difference picture (the first picture itself with inPlace); null for pictures of
    /// another size or depth, a failed allocation or a cancel.
    CDIBPtr Compute(CDIBPtr& output, const CDIBPtr& first, const CDIBPtr& second,
                    const CDifferenceFilterParams& params);

    double progressStart = 0.0;
    double progressEnd = 1.0;
};

bool DifferencePass8(CDifference& difference, const CDIBPtr& output, const CDIBPtr& first, const CDIBPtr& second,
                     const CDifferenceFilterParams& params);
bool DifferencePass16(CDifference& difference, const CDIBPtr& output, const CDIBPtr& first, const CDIBPtr& second,
                      const CDifferenceFilterParams& params);
