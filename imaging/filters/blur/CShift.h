#pragma once
// The shift effect: bands of parallel lines at an angle, each band slid along its lines by a
// random amount, like a shuffled stack of paper strips.

#include "imaging/CImageFilter.h"
#include "imaging/params/GeometryParams.h"
#include "platform/gdi/WinGdi.h"

class CShift : public CImageFilter {
public:
    CShift();
    ~CShift() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8188; }
};

/// The shift range A (1 to 32767) and the band B (lines a band, at least 1).
struct ShiftGeometry {
    int range = 1;
    int band = 1;
};
ShiftGeometry GetShiftGeometry(int width, int height, const CShiftParams& params);

/// Writes the shifted 24-bit source into the output of its size, drawing from the calling thread's
/// generator seeded with RandomSeed. 1 done; 0 refused, out of memory or cancelled.
int ShiftRows(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
              const BYTE* sourceBits, const CShiftParams& params);
