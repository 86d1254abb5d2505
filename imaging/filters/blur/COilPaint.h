#pragma once
// Oil paint: every pixel takes the average colour of the most frequent brightness class of its
// square neighbourhood, with an optional push of its dominant channel.

#include "imaging/CImageFilter.h"
#include "imaging/params/ConvolutionParams.h"

class COilPaint : public CImageFilter {
public:
    COilPaint();
    ~COilPaint() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 17; }
    int SupportsStrips() const override { return 1; }
    int GetStripOverlap(int height, const CFilterParams& params) const override;
    int GetNameResourceID() const override { return 8156; }
};

/// The brightness classes and shift for a levels setting: 2, 4, 8, ... 256 classes.
void OilPaintClasses(int levels, int* classes, int* shift);
/// The colour push of the dominant channel, clamped to 0..255.
void OilPaintBoost(BYTE* bgr, int boost);
/// 1 done; 0 for a compressed or non-24-bit input, a brightness map that cannot be had or a cancel.
int OilPaintRows(const CDIBPtr& output, const CDIBPtr& input, const COilPaintParams& params);
