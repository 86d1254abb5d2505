#pragma once
// Applies the rectilinear lens warp a DNG carries (radial and tangential terms per colour plane
// about an optical centre) to a developed picture, and tells which source rectangle a destination
// rectangle needs. Run it through CImageFilter::Apply with a CDNGLensCorrectionParams.

#include "imaging/CImageFilter.h"
#include "imaging/params/DevelopFilterParams.h"

class CDNGLensCorrection : public CImageFilter {
public:
    /// Accepts 24-bit and 64-bit input.
    CDNGLensCorrection();
    ~CDNGLensCorrection() override;

    /// The warped picture (into the shared output when the block has one), a copy when the warp
    /// changes nothing, null on failure or cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    /// 1 when every row was written; 0 for invalid buffers, another depth or a cancel.
    int ApplyWarp(const CDIBPtr& destination, const CDIBPtr& source, const CDNGLensCorrectionParams& params);
    /// The source rectangle (top-down pixels of the full picture) the destination rectangle needs,
    /// 5 pixels wider on every side and kept inside the full picture.
    static void CalcSourceRect(const RECT& destination, RECT* source, const CDNGLensCorrectionParams& params);
};
