#pragma once
// Channel mixer: a monochrome picture from weighted red, green and blue plus a brightness offset,
// written into all three channels.

#include "imaging/CImageFilter.h"
#include "imaging/params/ToneParams.h"

class CChannelMixer : public CImageFilter {
public:
    CChannelMixer();
    /// A new 24 or 64-bit picture; null for another depth, a failed allocation or a stop.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 26; }
    int GetNameResourceID() const override { return 8139; }
};

/// One mixed level: offset + trunc(wr R + wb B + wg G + 0.5), clamped to 0..max. The brightness
/// offset is in 8-bit levels and scaled by 256 for 16-bit channels.
int MixChannels(const CChannelMixerParams& params, int red, int green, int blue, bool wide);
