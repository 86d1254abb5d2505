#pragma once
// The blinds effect: parallel slats at an angle over the picture; inside each slat the picture
// fades linearly toward the slat colour.

#include "imaging/CImageFilter.h"
#include "imaging/params/EffectsParams.h"
#include "platform/gdi/WinGdi.h"

class CBlinds : public CImageFilter {
public:
    CBlinds();
    ~CBlinds() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8173; }
};

/// The slat's line count L: SlatWidth per mille of the diagonal, at least 1.
int GetBlindsSlatLines(int width, int height, const CBlindsParams& params);

/// Writes the 24-bit source seen through the blinds into the output of its size. 1 done; 0
/// refused, out of memory or cancelled.
int BlindsRows(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
               const BYTE* sourceBits, const CBlindsParams& params);
