#pragma once
// The emboss filter: a grey relief of the picture lit by a distant light from a chosen direction;
// every pixel is the brightness of a surface whose height is the picture's grey level.

#include "imaging/CImageFilter.h"
#include "imaging/params/ArtisticParams.h"
#include "platform/gdi/WinGdi.h"

class CEmboss : public CImageFilter {
public:
    CEmboss();
    ~CEmboss() override;
    /// The relief as 8-bit grey, converted back to the input's format when RestoreFormat is 1; null
    /// for another block, a failed conversion or allocation, or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 13; }
    int SupportsStrips() const override { return 1; }
    int GetNameResourceID() const override { return 8150; }
    int GetStripOverlap(int, const CFilterParams&) const override { return 3; }
};

/// The light of the block: Lx, Ly, Lz (255.9 long at most) and the normal's z component 1530 / Depth,
/// a Depth below 1 counting as 1.
struct EmbossLight {
    int x = 0;
    int y = 0;
    int z = 0;
    int normalZ = 0;
};
EmbossLight GetEmbossLight(const CEmbossParams& params);

/// Writes the relief of an 8-bit grey source into an 8-bit output of its size (the palette a grey
/// ramp; the first and last rows and columns the background Lz). 1 done; 0 refused or cancelled.
int EmbossGreyRows(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
                   const BYTE* sourceBits, const CEmbossParams& params);
