#pragma once
// Vibrance: per-hue saturation, hue and lightness tables and a global amount that lifts weak
// colours more than strong ones, sparing skin and red hues. 24 or 64-bit; rows on the thread team.

#include "imaging/CImageFilter.h"
#include "imaging/filters/blur/CHueProtectionTables.h"
#include "imaging/params/ToneParams.h"

class CVibrance : public CImageFilter {
public:
    CVibrance();
    ~CVibrance() override;
    /// A new buffer; null for another depth, missing tables, no memory or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;

    /// Kept between runs, rebuilt when the protection settings change.
    CHueProtectionTables protectionTables;
};

/// The worker: true done; false refused or cancelled.
bool VibranceRows(CVibrance& filter, const CDIBPtr& output, const CDIBPtr& input, const CVibranceParams& params);
