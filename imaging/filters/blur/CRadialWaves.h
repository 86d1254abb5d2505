#pragma once
// Radial waves: the picture rippled around a centre, the radius modulated with the angle and the
// pixels shaded with the wave. Runs on shared-output strips.

#include "imaging/CImageFilter.h"
#include "imaging/params/GeometryParams.h"

class CRadialWaves : public CImageFilter {
public:
    CRadialWaves();
    ~CRadialWaves() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 23; }
    int SupportsStrips() const override { return 1; }
    int WritesSharedOutput() const override { return 1; }
    int GetNameResourceID() const override { return 8161; }
};

/// Writes the block's strip rows (all rows without a shared buffer); 1 done, 0 refused or cancelled.
int RadialWavesRows(const CDIBPtr& output, const CDIBPtr& input, const CRadialWavesParams& params);
