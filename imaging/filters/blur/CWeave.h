#pragma once
// The weave effect: horizontal and vertical strips of the picture pass over and under each other
// in a checkerboard order, dipping edges shaded, the gaps between them a flat colour.

#include "imaging/CImageFilter.h"
#include "imaging/params/ArtisticParams.h"
#include "platform/gdi/WinGdi.h"

class CWeave : public CImageFilter {
public:
    CWeave();
    ~CWeave() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 35; }
    int GetNameResourceID() const override { return 8193; }
};

/// The weave's measures for a picture: strip width W (at least 0), gap G (even, at least 2), the
/// period W + G and the shading zone W / 2.
struct WeaveGeometry {
    int strip = 0;
    int gap = 2;
    int period = 2;
    int shadeZone = 0;
};
WeaveGeometry GetWeaveGeometry(int width, int height, const CWeaveParams& params);

/// Adds the delta to the three bytes of a 24-bit pixel, clamped at 0 for a delta of 0 or less and
/// at 255 above.
void AddToPixel(BYTE* pixel, int delta);

/// Writes the woven 24-bit source into the output of its size. 1 done; 0 refused or cancelled.
int WeaveRows(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
              const BYTE* sourceBits, const CWeaveParams& params);
