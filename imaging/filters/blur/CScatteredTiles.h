#pragma once
// The scattered tiles effect: the picture cut into tiles with a one-pixel grout border, each tile
// moved by a random amount along the diagonal, over a grout-coloured background.

#include "imaging/CImageFilter.h"
#include "imaging/params/ArtisticParams.h"
#include "platform/gdi/WinGdi.h"

class CScatteredTiles : public CImageFilter {
public:
    CScatteredTiles();
    ~CScatteredTiles() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 34; }
    int GetNameResourceID() const override { return 8186; }
};

/// Tile width and height and the offset range S (offsets run from -S/2 to about S/2).
struct ScatteredTilesGeometry {
    int tileWidth = 1;
    int tileHeight = 1;
    int range = 1;
};
ScatteredTilesGeometry GetScatteredTilesGeometry(int width, int height, const CScatteredTilesParams& params);

/// Writes the tiles of a 24-bit source into the output of its size, drawing from the calling
/// thread's generator seeded with RandomSeed. 1 done; 0 refused or cancelled.
int ScatterTileRows(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
                    const BYTE* sourceBits, const CScatteredTilesParams& params);
