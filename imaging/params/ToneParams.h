#pragma once
// Parameter blocks of the tone and colour filters: values only, each with its defaults.

#include "imaging/CImageFilter.h"
#include "imaging/params/SameSettings.h"

#include <array>
#include <cstdint>

class CThresholdParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CThresholdParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.Threshold); }
    std::int32_t Threshold = 128;
};

class CSolarizeParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CSolarizeParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.Threshold, s.InvertAbove); }
    std::int32_t Threshold = 180;
    std::int32_t InvertAbove = 1;
};

class CPosterizeParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CPosterizeParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.Levels); }
    std::int32_t Levels = 5;
};

class CRGBParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CRGBParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.Red, s.Green, s.Blue); }
    std::int32_t Red = 0, Green = 0, Blue = 0;
};

class CHSLParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CHSLParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.Hue, s.Saturation, s.Lightness); }
    std::int32_t Hue = 0, Saturation = 0, Lightness = 0;
};

class CSaturationParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CSaturationParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.Saturation); }
    std::int32_t Saturation = 0;
};

class CColorizeParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CColorizeParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.Hue, s.Saturation); }
    std::int32_t Hue = 8;
    std::int32_t Saturation = 24;
};

/// Weights in percent of the red, green and blue inputs.
class CChannelMixerParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CChannelMixerParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.Red, s.Green, s.Blue, s.Constant); }
    std::int32_t Red = 30, Green = 59, Blue = 11;
    std::int32_t Constant = 0;
};

class CSplitToningParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CSplitToningParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.ShadowsHue, s.ShadowsSaturation, s.HighlightsHue, s.HighlightsSaturation, s.Balance);
    }
    std::int32_t ShadowsHue = 0, ShadowsSaturation = 0, HighlightsHue = 0, HighlightsSaturation = 0;
    std::int32_t Balance = 50;
};

class HistogramSet;

class CAutoColorParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CAutoColorParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.lowClipPercent, s.highClipPercent, s.histograms, s.showClipping);
    }
    double lowClipPercent = 0.1;  ///< share of pixels allowed below each channel's black point
    double highClipPercent = 0.1; ///< and above its white point
    /// The picture's red, green and blue histograms, the caller's.
    const HistogramSet* histograms = nullptr;
    std::int32_t showClipping = 0;
};

/// Tone tables with one output level per input level (256, or 65536 for 16-bit channels), the
/// caller's: the master table, then one per channel, each with its entry count. A missing table is
/// the identity; one shorter than the picture's levels refuses the run.
class CCurvesParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CCurvesParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.Master, s.Red, s.Green, s.Blue, s.ClippingWarning, s.MasterLength, s.RedLength,
                        s.GreenLength, s.BlueLength);
    }
    const std::int32_t* Master = nullptr;
    const std::int32_t* Red = nullptr;
    const std::int32_t* Green = nullptr;
    const std::int32_t* Blue = nullptr;
    std::int32_t ClippingWarning = 0;
    std::int32_t MasterLength = 0;
    std::int32_t RedLength = 0;
    std::int32_t GreenLength = 0;
    std::int32_t BlueLength = 0;
};

class CCurveVisualizerParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CCurveVisualizerParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.curve); }
    /// A 256-entry tone table, the caller's.
    const std::int32_t* curve = nullptr;
};

class CVibranceParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CVibranceParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.amount, s.unread, s.saturationTable, s.hueTable, s.lightnessTable, s.unreadAfterTables,
                        s.protection, s.useCachedHSL);
    }
    std::int32_t amount = 0; ///< set by whoever fills the block
    std::array<std::int32_t, 3> unread{};
    /// Per hue bin, 256 entries each, the caller's; the filter reads all three.
    const std::int32_t* saturationTable = nullptr;
    const std::int32_t* hueTable = nullptr;
    const std::int32_t* lightnessTable = nullptr;
    std::int32_t unreadAfterTables = 0;
    /// Skin width, red width, skin strength, red strength of the two protection bumps.
    std::array<std::int32_t, 4> protection{50, 50, 85, 85};
    std::int32_t useCachedHSL = 0;
};

/// The image difference page's block: a multiplier and the channels taken.
class CDifferenceFilterParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CDifferenceFilterParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.factor, s.red, s.green, s.blue); }
    std::int32_t factor = 1;
    std::int32_t red = 1, green = 1, blue = 1;
};
