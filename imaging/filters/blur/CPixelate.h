#pragma once
// Pixelate: the picture as a grid of flat cells, each the mean colour of the pixels it covers.

#include "imaging/CImageFilter.h"
#include "imaging/params/ArtisticParams.h"

class CPixelate : public CImageFilter {
public:
    CPixelate();
    /// A new 24-bit picture; null for another depth, a failed allocation or a stop.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8184; }
};

/// The cell size in pixels for a picture: per cent of a tenth of its diagonal, at least 1.
SIZE GetPixelateCellSize(int width, int height, const CPixelateParams& params);
/// The worker over two 24-bit pictures of one size. 1 done; 0 refused or stopped.
int PixelateBits(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
                 const BYTE* sourceBits, const CPixelateParams& params);
