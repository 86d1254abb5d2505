#pragma once
// Saturation: each channel moved away from (or towards) the pixel's luminance; -100 gives grey.

#include "imaging/CImageFilter.h"
#include "imaging/params/ToneParams.h"

class CSaturation : public CImageFilter {
public:
    CSaturation();
    /// A new 24 or 64-bit picture; null for another depth, a failed allocation or a stop.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 29; }
    int SupportsStrips() const override { return 1; }
    int GetNameResourceID() const override { return 8165; }
};

/// The worker over two images of one size, 24 or 64 bits. 1 done; 0 refused or stopped.
int SaturateBits(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* inputHeader,
                 const BYTE* inputBits, const CSaturationParams& params);
