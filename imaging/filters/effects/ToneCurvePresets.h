#pragma once
// Tone curves built from a few slider values (contrast, highlights, midtones, shadows, five free
// points), and the visualiser that shows as grey where in a picture a curve changes levels most.

#include "imaging/CImageFilter.h"
#include "imaging/params/ToneParams.h"

#include <cstdint>

// Each writes 256 output levels, one per input level; true.
bool BuildContrastCurve(int* table, int a);
bool BuildHighlightCurve(int* table, int a, int range);
bool BuildMidtoneCurve(int* table, int a);
bool BuildShadowCurve(int* table, int a, int range);
/// The points lie one level above the values given; every entry is clamped to 0..255.
bool BuildFivePointCurve(int* table, int s0, int s1, int s2, int s3, int s4);

class CCurveVisualizer : public CImageFilter {
public:
    /// Reads 24-bit pictures; the result is grey whatever the input.
    CCurveVisualizer();
    ~CCurveVisualizer() override;
    /// An 8-bit grey picture of the input's size; null without a curve, for another depth, a failed
    /// allocation or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 46; }
    int GetNameResourceID() const override { return 8202; }
};
