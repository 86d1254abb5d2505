#pragma once
// Dauber: the picture repainted with random dabs, short strands each painted with the mean source
// colour under it. Runs on one thread and always whole, so one seed gives one picture.

#include "imaging/CImageFilter.h"
#include "imaging/params/ArtisticParams.h"

class CDauber : public CImageFilter {
public:
    CDauber();
    /// A new 24-bit picture; null for another depth, a failed allocation or a stop.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 5; }
    int GetNameResourceID() const override { return 8146; }
};

/// The dab length for a picture: per mille of half its diagonal, at least 2.
int DauberStrokeLength(int width, int height, int strokeLength);
/// Where a strand's walk starts in the 2 x length bit table: the draw / step, kept low enough
/// that the walk's length reads stay inside the table.
int DauberWalkStart(int draw, int step, int length);
/// The worker over two 24-bit pictures of one size. 1 done; 0 refused, out of memory or stopped.
int DauberBits(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
               const BYTE* sourceBits, const CDauberParams& params);
