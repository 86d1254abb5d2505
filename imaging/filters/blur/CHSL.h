#pragma once
// Hue, saturation and lightness shift of a 24 or 64-bit picture, through the filter's per-pixel
// HSL table of its input. Runs on separate-output strips (each strip builds its own table).

#include "imaging/CImageFilter.h"
#include "imaging/params/ToneParams.h"

class CHSL : public CImageFilter {
public:
    CHSL();
    ~CHSL() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 1; }
    int SupportsStrips() const override { return 1; }
    int GetNameResourceID() const override { return 8153; }
};

/// The worker: 1 done; 0 when the HSL table cannot be had, the depths differ or on a cancel.
int ApplyHSLShift(CHSL& filter, const CDIBPtr& input, const CDIBPtr& output, const CHSLParams& params);
