#pragma once
// The display gamma as a filter over whole pictures: grey and palette pictures get their colour
// table corrected, 5-5-5 and 24-bit pictures every pixel. Run it through CImageFilter::Apply.

#include "imaging/CImageFilter.h"

class CGammaParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CGammaParams>(*this); }

    double gamma = 1.0;
    /// The colour table of the picture filtered and its entry count. Only read: the corrected
    /// table goes to the output, so a cached picture is never corrected twice.
    const RGBQUAD* palette = nullptr;
    int paletteCount = 0;
};

class CGamma : public CImageFilter {
public:
    /// 1-, 4- and 8-bit grey and palette pictures, 5-5-5 and 24-bit RGB.
    CGamma();
    ~CGamma() override;
    /// A corrected copy of the input's size, depth and pixel indices; null for another depth,
    /// missing pixels, another block or a failed allocation.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 0; }
    int GetNameResourceID() const override { return 8134; }
};
