#pragma once
// Brightens (or darkens) the corners of a picture to undo lens vignetting: a Gaussian profile,
// largest in the corners, rendered once into a half-height mask, picks for each pixel one of 256
// tone curves (8-bit and non-linear 16-bit data) or a plain gain (linear 16-bit RAW data). Run it
// through CImageFilter::Apply with a CVignetteCorrectionParams.

#include "imaging/CImageFilter.h"
#include "imaging/params/DevelopFilterParams.h"

#include <cstdint>
#include <vector>

class CVignetteCorrection : public CImageFilter {
public:
    /// Accepts 24-bit and 64-bit input.
    CVignetteCorrection();
    ~CVignetteCorrection() override;

    /// The corrected picture (the input itself in place); null for another depth, a region that
    /// does not fit, a failed allocation or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;

    /// Makes the cached mask the one of this half radius, size and amplitude; 0 when it cannot be had.
    int UpdateMask(int halfRadius, SIZE size, int amplitude, int linear);
    /// The 256 curves of one sign (rows by mask value, 257 columns); 0 when they cannot be had.
    int BuildCurveTables(int wide, int whiteLevel, int strength, std::vector<WORD>& positive,
                         std::vector<WORD>& negative) const;
    int ApplyVignette(const CDIBPtr& destination, const CDIBPtr& source, const CVignetteCorrectionParams& params);
    const CDIBPtr& GetMask() const { return m_mask; }

private:
    CDIBPtr m_mask;
    int m_keyHalfRadius = 0;
    int m_keyAmplitude = 0;
    SIZE m_keySize{0, 0};
    int m_keyLinear = -1;
};

/// The soft gain curve with base 500 and power 3: about g x near 0, x itself for g = 1.
double VignetteSoftGainCurve(double x, double g);
