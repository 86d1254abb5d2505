#pragma once
// The stained glass effect: seeds on a jittered grid grow ring by ring over the free pixels; each
// cell takes the mean colour of its pixels, and pixels that met another cell become lead lines.

#include "imaging/CImageFilter.h"
#include "imaging/params/ArtisticParams.h"
#include "platform/gdi/WinGdi.h"

class CStainedGlass : public CImageFilter {
public:
    CStainedGlass();
    ~CStainedGlass() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8189; }
};

/// Cell width and height (at least 3) and the number of seeds.
struct StainedGlassGeometry {
    int cellWidth = 3;
    int cellHeight = 3;
    std::int64_t seeds = 0;
};
StainedGlassGeometry GetStainedGlassGeometry(int width, int height, const CStainedGlassParams& params);

/// Writes the cells of a 24-bit source into the output of its size, drawing from the calling
/// thread's generator seeded with RandomSeed; pixels no cell reaches are black. 1 done; 0 refused,
/// out of memory or cancelled.
int StainedGlassRows(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
                     const BYTE* sourceBits, const CStainedGlassParams& params);
