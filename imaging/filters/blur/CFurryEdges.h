#pragma once
// The furry edges effect: short random hairs grow out of the picture's edges, each a jittered
// strand whose colour runs from a root colour to a tip colour.

#include "imaging/CImageFilter.h"
#include "imaging/params/ArtisticParams.h"
#include "platform/gdi/WinGdi.h"

class CFurryEdges : public CImageFilter {
public:
    CFurryEdges();
    ~CFurryEdges() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8175; }
};

/// The strand length n and the hair test threshold D (a pixel whose draw is at most D grows none).
struct FurryEdgesGeometry {
    int strandLength = 1;
    int hairThreshold = 0;
};
FurryEdgesGeometry GetFurryEdgesGeometry(int width, int height, const CFurryEdgesParams& params);

/// Grows the hairs of a 24-bit source into the output of its size over an 8-bit edge map of the
/// same size, drawing from the calling thread's generator seeded with RandomSeed. 1 done; 0
/// refused, out of memory or cancelled.
int FurryEdgesRows(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
                   const BYTE* sourceBits, const CDIB& edgeMap, const CFurryEdgesParams& params);
