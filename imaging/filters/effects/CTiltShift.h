#pragma once
// Tilt-shift: a sharp band across the picture with blur growing over two ramps beyond it, and
// optionally stronger colours first. The blur is the variable blur or the lens blur in depth mode,
// both driven by one band mask.

#include "imaging/CImageFilter.h"
#include "imaging/params/ConvolutionParams.h"

class CTiltShift : public CImageFilter {
public:
    CTiltShift();
    ~CTiltShift() override;
    /// The result; null on failure or cancel, and while the chosen blur is not installed.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 53; }
    int GetNameResourceID() const override { return 8205; }
};

/// The band mask: 255 where the blur is full, 0 in the sharp band (both ramps' maximum); null on
/// failure or cancel.
CDIBPtr BuildTiltShiftMask(const CDIBPtr& picture, const CTiltShiftParams& params);
/// Builds the mask and runs the chosen blur; null on failure.
CDIBPtr TiltShiftPass(CTiltShift& filter, CDIBPtr& output, const CDIBPtr& picture, const CTiltShiftParams& params);
CDIBPtr ApplyWithDefaults(CTiltShift& filter, CDIBPtr& output, const CDIBPtr& input);
