#pragma once
// Wind streaks: strong edges seed streaks at random, and each seed trails off along lines laid at
// the wind angle, blending a streak colour over the picture that fades with the distance.

#include "imaging/CImageFilter.h"
#include "imaging/params/ArtisticParams.h"

/// Reseeds the calling thread's classic generator at every run: a seed gives the same streaks.
class CWind : public CImageFilter {
public:
    CWind();
    ~CWind() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8194; }
};

/// True done; false for a missing or non-24-bit buffer, an edge picture or array that cannot be
/// had, or a cancel. Progress (user, line offset, height) after each line; the offset may be negative.
bool WindRows(CWind& effect, const CDIBPtr& output, const CDIBPtr& input, const CWindParams& params);

CDIBPtr ApplyWithDefaults(CWind& filter, CDIBPtr& output, const CDIBPtr& input);
