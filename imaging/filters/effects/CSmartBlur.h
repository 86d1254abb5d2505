#pragma once
// An edge-preserving blur: along each row a pixel is averaged with its neighbours only as far as
// their colour stays close to its own; the columns get the same pass through a quarter turn.

#include "imaging/CImageFilter.h"
#include "imaging/params/BlurParams.h"

class CSmartBlur : public CImageFilter {
public:
    CSmartBlur();
    ~CSmartBlur() override;
    /// Null for a failed allocation or turn, or a cancel. One object runs one blur at a time.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 45; }
    int GetNameResourceID() const override { return 8201; }
    int GetPass() const { return m_pass; }

private:
    friend bool SmartBlurPass(CSmartBlur& effect, const CDIBPtr& output, const CDIBPtr& source,
                              const CSmartBlurParams& params);
    int m_pass = 0;
};

/// One row pass, the quarter turn and (in the first pass) the column pass; true done.
bool SmartBlurPass(CSmartBlur& effect, const CDIBPtr& output, const CDIBPtr& source, const CSmartBlurParams& params);
