#pragma once
// Parameter blocks of the tone and colour filters: values only, each with its defaults.

#include "imaging/CImageFilter.h"

#include <cstdint>

class CThresholdParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CThresholdParams>(*this); }
    std::int32_t Threshold = 128;
};

class CSolarizeParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CSolarizeParams>(*this); }
    std::int32_t Threshold = 180;
    std::int32_t InvertAbove = 1;
};

class CPosterizeParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CPosterizeParams>(*this); }
    std::int32_t Levels = 5;
};

class CRGBParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CRGBParams>(*this); }
    std::int32_t Red = 0, Green = 0, Blue = 0;
};

class CHSLParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CHSLParams>(*this); }
    std::int32_t Hue = 0, Saturation = 0, Lightness = 0;
};

class CSaturationParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CSaturationParams>(*this); }
    std::int32_t Saturation = 0;
};

class CColorizeParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CColorizeParams>(*this); }
    std::int32_t Hue = 8;
    std::int32_t Saturation = 24;
};

/// Weights in percent of the red, green and blue inputs.
class CChannelMixerParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CChannelMixerParams>(*this); }
    std::int32_t Red = 30, Green = 59, Blue = 11;
    std::int32_t Constant = 0;
};

class CSplitToningParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CSplitToningParams>(*this); }
    std::int32_t ShadowsHue = 0, ShadowsSaturation = 0, HighlightsHue = 0, HighlightsSaturation = 0;
    std::int32_t Balance = 50;
};
