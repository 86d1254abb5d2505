#pragma once
// Straightens radial lens distortion (cubic or tangent model), corrects lateral chromatic
// aberration by scaling red and blue against green, and takes coloured fringes off edges. Run it
// through CImageFilter::Apply with a CDistortionCorrectionParams.

#include "imaging/CImageFilter.h"
#include "imaging/params/DevelopFilterParams.h"

#include <array>
#include <cstdint>

class CDistortionCorrection : public CImageFilter {
public:
    /// Accepts 8-bit grey, 24-bit and 64-bit input.
    CDistortionCorrection();
    ~CDistortionCorrection() override;

    /// The corrected image (in the block's shared output when it has one); a new copy when nothing
    /// is to be corrected; null on failure or cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 22; }
    int GetNameResourceID() const override { return 8149; }

    /// Makes the cached defringe edge mask the one of this source, full size, region and blur
    /// radius; 1 when a valid mask is cached afterwards, 0 when building it failed.
    int UpdateEdgeMask(const CDIBPtr& source, SIZE fullSize, const RECT& region, float radius);
    const CDIBPtr& GetEdgeMask() const { return m_edgeMask; }
    float HueWeight(int index) const { return m_hueWeights[static_cast<std::size_t>(index)]; }

private:
    CDIBPtr m_edgeMask;
    SIZE m_maskFullSize{-1, -1};
    RECT m_maskRegion{0, 0, 0, 0};
    float m_maskRadius = 1.0f;
    // The picture the mask was made from, held so that its address cannot pass to another picture:
    // a mask is never reused for another picture of that size. The fingerprint of its pixels tells
    // the same picture changed in place.
    CDIBPtr m_maskSource;
    std::uint64_t m_maskFingerprint = 0;
    std::array<float, 256> m_hueWeights{};
};

/// The work routine: 1 when every row was written, 0 for another depth, a failed table or a cancel.
int IP_DistortionCorrection(CDistortionCorrection& filter, const CDIBPtr& destination, const CDIBPtr& source,
                            const CDistortionCorrectionParams& params);
