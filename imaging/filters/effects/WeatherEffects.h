#pragma once
// Random weather over the picture: rain streaks drawn into a mask and blended over a softened
// picture, and round water drops that shade and refract the picture inside them.

#include "imaging/CImageFilter.h"
#include "imaging/params/EffectsParams.h"
#include "imaging/params/GeometryParams.h"

/// Draws from the calling thread's classic generator without reseeding it: every run rains anew.
class CRain : public CImageFilter {
public:
    CRain();
    ~CRain() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8185; }
};

/// Reseeds the calling thread's classic generator with the block's seed at every run.
class CWaterDrops : public CImageFilter {
public:
    CWaterDrops();
    ~CWaterDrops() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8192; }
};

bool RainRows(CRain& effect, const CDIBPtr& output, const CDIBPtr& input, const CRainParams& params);
bool WaterDropsRows(CWaterDrops& effect, const CDIBPtr& output, const CDIBPtr& input,
                    const CWaterDropsParams& params);

CDIBPtr ApplyWithDefaults(CRain& filter, CDIBPtr& output, const CDIBPtr& input);
CDIBPtr ApplyWithDefaults(CWaterDrops& filter, CDIBPtr& output, const CDIBPtr& input);
