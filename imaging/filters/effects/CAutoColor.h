#pragma once
// Automatic colour: each of red, green and blue stretched between black and white points found by
// clipping a little of its histogram, with the luminance pulled back toward the input's; and the
// white-point estimate and channel gains the colour tools use.

#include "imaging/CImageFilter.h"
#include "imaging/params/ToneParams.h"

class HistogramSet;

class CAutoColor : public CImageFilter {
public:
    /// Accepts 24-bit and 64-bit pictures.
    CAutoColor();
    ~CAutoColor() override;
    /// Null without a complete histogram set, for a channel whose black point is not below its white
    /// point (a flat picture), a failed allocation or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 38; }
    int GetNameResourceID() const override { return 8137; }
};

/// Black and white points of red, green and blue (in that order in the arrays) from the caller's
/// histograms; false unless the picture has 8, 24 or 64 bits and the set holds every array.
bool FindAutoLevels(const BITMAPINFOHEADER* header, const HistogramSet& histograms, double lowPercent,
                    double highPercent, ImagingProgress progress, void* user, int black[3], int white[3]);

/// Mean colour of bright, nearly grey pixels over its luminance: red, green and blue ratios.
/// False only for a picture that is not 24 or 64-bit.
bool EstimateWhitePoint(const CDIBPtr& picture, float* red, float* green, float* blue);
/// Divides each channel of the input by its ratio into the output (same size and depth).
bool ApplyWhitePoint(const CDIBPtr& input, const CDIBPtr& output, ImagingProgress progress, void* user);
/// Multipliers bringing every channel mean to the largest (the fourth only when asked); true.
bool ComputeChannelGains(const CDIBPtr& picture, double gains[4], bool includeFourth);
