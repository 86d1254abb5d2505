// Develop parameter defaults and the group mask's packed form.

#include "imaging/CDevelopParams.h"

#include "imaging/RawDefaults.h"

const std::array<DevelopGroupFlag, 35> kDevelopGroupFlags = {{
    {&DevelopGroupMask::Treatment, 0, u"Treatment"},
    {&DevelopGroupMask::Exposure, 1, u"Exposure"},
    {&DevelopGroupMask::HighlightRecovery, 2, u"Highlight recovery"},
    {&DevelopGroupMask::Contrast, 3, u"Contrast"},
    {&DevelopGroupMask::FillLight, 4, u"Fill light"},
    {&DevelopGroupMask::Saturation, 7, u"Saturation"},
    {&DevelopGroupMask::Vibrance, 8, u"Vibrance"},
    {&DevelopGroupMask::WhiteBalance, 9, u"White balance"},
    {&DevelopGroupMask::ColorProfile, 10, u"Colour profile"},
    {&DevelopGroupMask::ToneCurves, 11, u"Tone curves"},
    {&DevelopGroupMask::BrightnessContrastCurves, 12, u"Brightness and contrast curves"},
    {&DevelopGroupMask::Lighting, 14, u"Lighting"},
    {&DevelopGroupMask::Sharpening, 15, u"Sharpening"},
    {&DevelopGroupMask::NoiseReduction, 16, u"Noise reduction"},
    {&DevelopGroupMask::ChromaticAberration, 17, u"Chromatic aberration"},
    {&DevelopGroupMask::LensDistortion, 18, u"Lens distortion"},
    {&DevelopGroupMask::Rotation, 19, u"Rotation"},
    {&DevelopGroupMask::Perspective, 20, u"Perspective"},
    {&DevelopGroupMask::Vignette, 24, u"Vignette"},
    {&DevelopGroupMask::Crop, 21, u"Crop"},
    {&DevelopGroupMask::AdvancedHSL, 22, u"Hue, saturation and lightness"},
    {&DevelopGroupMask::AdvancedBlackAndWhite, 23, u"Black and white"},
    {&DevelopGroupMask::SplitTone, 25, u"Split tone"},
    {&DevelopGroupMask::RedEye, 26, u"Red eye"},
    {&DevelopGroupMask::Clarity, 27, u"Clarity"},
    {&DevelopGroupMask::TuningBrushes, 28, u"Tuning brushes"},
    {&DevelopGroupMask::TuningGradients, 29, u"Tuning gradients"},
    {&DevelopGroupMask::TuningRadialGradients, 30, u"Tuning radial gradients"},
    {&DevelopGroupMask::DetailBrushes, 31, u"Detail brushes"},
    {&DevelopGroupMask::DetailGradients, 32, u"Detail gradients"},
    {&DevelopGroupMask::DetailRadialGradients, 33, u"Detail radial gradients"},
    {&DevelopGroupMask::PostCropVignette, 34, u"Post-crop vignette"},
    {&DevelopGroupMask::SoftFocus, 35, u"Soft focus"},
    {&DevelopGroupMask::Style, 36, u"Style"},
    {&DevelopGroupMask::CloneHeal, 37, u"Clone and heal"},
}};

void DevelopGroupMask::SetAllTo(std::int32_t value)
{
    for (const DevelopGroupFlag& f : kDevelopGroupFlags)
        this->*f.flag = value;
}

std::uint64_t DevelopGroupMask::ToBits() const
{
    std::uint64_t bits = 0;
    for (const DevelopGroupFlag& f : kDevelopGroupFlags)
        if (this->*f.flag != 0)
            bits |= 1ull << f.bit;
    return bits;
}

void DevelopGroupMask::FromBits(std::uint64_t bits)
{
    for (const DevelopGroupFlag& f : kDevelopGroupFlags)
        this->*f.flag = (bits >> f.bit) & 1 ? 1 : 0;
}

CDevelopParams::CDevelopParams(int applyRawDefaults)
{
    Reset(applyRawDefaults);
    const auto kind = [](AdjustmentLayers& group, std::int32_t k, std::int32_t family) {
        group.groupKind = k;
        group.groupFamily = family;
        group.unkeyedLast = 3;
    };
    kind(TuningBrushes, 2, 2);
    kind(TuningGradients, 3, 2);
    kind(TuningRadialGradients, 4, 2);
    kind(DetailBrushes, 2, 3);
    kind(DetailGradients, 3, 3);
    kind(DetailRadialGradients, 4, 3);
}

std::unique_ptr<CFilterParams> CDevelopParams::Clone() const
{
    auto copy = std::make_unique<CDevelopParams>(0);
    *copy = *this;
    return copy;
}

namespace {

void ResetCurveGroup(DevelopCurveGroup& group, bool twoNodes)
{
    group = {};
    for (DevelopChannelCurve* channel : {&group.RGB, &group.R, &group.G, &group.B}) {
        if (twoNodes) {
            channel->NodeCount = 2;
            channel->NodesX[1] = 1.0;
            channel->NodesY[1] = 1.0;
        }
    }
}

void ResetLayers(AdjustmentLayers& group)
{
    group.Active = 0;
    group.Version = 7;
    group.overlayColor = 0x000000FF;
    group.EndLivePainting();
    group.unkeyed.fill(0);
    group.maskState = 0;
    group.entries.resize(AdjustmentLayers::kEntries);
    for (AdjustmentLayer& entry : group.entries) {
        entry.mask = CDIBPtr();
        entry.Enabled = 0;
        entry.Active = 0;
        entry.strokes.clear();
    }
}

} // namespace

void CDevelopParams::Reset(int applyRawDefaults)
{
    Platform = kPlatformOther;
    Exposure = {};
    WhiteBalance = {};
    AdvancedHSL = {};
    for (auto* nodes : {&AdvancedHSL.SaturationNodesX, &AdvancedHSL.BrightnessNodesX, &AdvancedHSL.HueNodesX})
        (*nodes)[1] = 1.0;
    for (auto* nodes : {&AdvancedHSL.SaturationNodesY, &AdvancedHSL.BrightnessNodesY, &AdvancedHSL.HueNodesY}) {
        (*nodes)[0] = 0.5;
        (*nodes)[1] = 0.5;
    }
    AdvancedBlackAndWhite = {};
    ColorProfile = {};
    ResetCurveGroup(ToneCurves, true);
    ResetCurveGroup(BrightnessContrastCurves, false);
    Lighting = {};
    Lighting.BrighteningCurve.fill(1.0);
    Lighting.DarkeningCurve.fill(1.0);
    Sharpening = {};
    NoiseReduction = {};
    ChromaticAberration = {};
    LensDistortion = {};
    Rotation = {};
    Perspective = {};
    Vignette = {};
    PostCropVignette = {};
    SoftFocus = {};
    Style = {};
    Crop = {};
    RedEye = {};
    {
        // The clone-and-heal mask stays: the develop pipeline's caches own what it shows.
        CDIBPtr mask = CloneHeal.mask;
        CloneHeal = {};
        CloneHeal.mask = mask;
    }
    SplitTone = {};
    for (AdjustmentLayers* group : {&TuningBrushes, &TuningGradients, &TuningRadialGradients, &DetailBrushes,
                                    &DetailGradients, &DetailRadialGradients})
        ResetLayers(*group);
    if (applyRawDefaults) {
        Sharpening.Active = 1;
        Sharpening.Amount = 75;
        DevelopGroupMask all;
        all.SetAll();
        LoadGenericRawDefaults(all, *this);
    }
}
