#pragma once
// Cuts a 24-bit image to the centred disc of radius min(width, height) / 2.1: pixels outside it take
// one colour, the one-pixel rim is blended so the disc's edge looks smooth on that colour.

#include "imaging/CImageFilter.h"

class CAntialiasAroundCircleParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override
    {
        return std::make_unique<CAntialiasAroundCircleParams>(*this);
    }
    COLORREF backgroundColor = 0; ///< what lies outside the disc
};

class CAntialiasAroundCircle : public CImageFilter {
public:
    /// Accepts 24-bit input only.
    CAntialiasAroundCircle();
    ~CAntialiasAroundCircle() override;

    /// A new buffer of the input's size; null for another depth, a block of another class or an
    /// allocation that fails.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
};

/// The disc's radius for an image size.
double AntialiasCircleRadius(int width, int height);
