#pragma once
// The filter that finishes the develop tune step: clarity (global and from the tuning brushes,
// gradients and radial gradients), soft focus and the post-crop vignette; on colour buffers also
// the colour matrix between two transfer curves, the clipping display and the selected local
// adjustment's mask.

#include "imaging/CImageFilter.h"
#include "imaging/params/DevelopFilterParams.h"

#include <vector>

class CDevelopTuningPartIII : public CImageFilter {
public:
    CDevelopTuningPartIII();
    ~CDevelopTuningPartIII() override;
    CDevelopTuningPartIII(const CDevelopTuningPartIII&) = delete;
    CDevelopTuningPartIII& operator=(const CDevelopTuningPartIII&) = delete;

    /// The processed buffer (the input itself with the in-place flag), or null on failure or cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 52; }

private:
    bool Work(const CDIBPtr& input, const CDIBPtr& output, const CDevelopTuningPartIIIParams& params);

    double m_progressStart = 0.0, m_tenPercent = 0.1, m_seventyPercent = 0.7, m_progressEnd = 1.0;
    std::vector<double> m_clarityCurve;
    std::vector<double> m_claritySine;
    std::vector<int> m_decode;
    std::vector<int> m_encode;
};
