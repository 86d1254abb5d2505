#pragma once
// The inpainting entry of the effects: it paints nothing and always answers null, so no rendered
// picture is shown for it.

#include "imaging/CImageFilter.h"
#include "imaging/params/RepairParams.h"

class CInpaint : public CImageFilter {
public:
    CInpaint();
    ~CInpaint() override;
    /// Always null; the input is not changed.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
};

CDIBPtr ApplyWithDefaults(CInpaint& filter, CDIBPtr& output, const CDIBPtr& input);
