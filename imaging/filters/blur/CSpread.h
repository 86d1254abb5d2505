#pragma once
// Spread: every pixel taken from a source pixel a small random distance away, never from outside
// the picture. The same seed gives the same picture whatever the thread count.

#include "imaging/CImageFilter.h"
#include "imaging/params/GeometryParams.h"

class CSpread : public CImageFilter {
public:
    CSpread();
    /// A new 24-bit picture; null for another depth, a failed allocation or a stop.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8134; }
};

/// The worker over two 24-bit pictures of one size. 1 done; 0 refused or stopped.
int SpreadBits(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
               const BYTE* sourceBits, const CSpreadParams& params);
