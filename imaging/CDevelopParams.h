#pragma once
// The develop settings of one image, grouped as the develop page groups them. Each field is
// named after the key under which the settings text carries it; fields without a key are kept,
// copied and compared but never written to the text.

#include "imaging/CDIBPtr.h"
#include "imaging/CImageFilter.h"
#include "imaging/params/NoiseParams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// Which develop groups a copy, a paste, a preset or a settings text carries. The eight exposure
/// flags (Treatment to Vibrance and Clarity) make the exposure group together.
struct DevelopGroupMask {
    std::int32_t Treatment = 0;
    std::int32_t Exposure = 0;
    std::int32_t HighlightRecovery = 0;
    std::int32_t Contrast = 0;
    std::int32_t FillLight = 0;
    std::int32_t Saturation = 0;
    std::int32_t Vibrance = 0;
    std::int32_t WhiteBalance = 0;
    std::int32_t ColorProfile = 0;
    std::int32_t ToneCurves = 0;
    std::int32_t BrightnessContrastCurves = 0;
    std::int32_t Lighting = 0;
    std::int32_t Sharpening = 0;
    std::int32_t NoiseReduction = 0;
    std::int32_t ChromaticAberration = 0;
    std::int32_t LensDistortion = 0;
    std::int32_t Rotation = 0;
    std::int32_t Perspective = 0;
    std::int32_t Vignette = 0;
    std::int32_t Crop = 0;
    std::int32_t AdvancedHSL = 0;
    std::int32_t AdvancedBlackAndWhite = 0;
    std::int32_t SplitTone = 0;
    std::int32_t RedEye = 0;
    std::int32_t Clarity = 0;
    std::int32_t TuningBrushes = 0;
    std::int32_t TuningGradients = 0;
    std::int32_t TuningRadialGradients = 0;
    std::int32_t DetailBrushes = 0;
    std::int32_t DetailGradients = 0;
    std::int32_t DetailRadialGradients = 0;
    std::int32_t PostCropVignette = 0;
    std::int32_t SoftFocus = 0;
    std::int32_t Style = 0;
    std::int32_t CloneHeal = 0;

    /// Bits 5, 6 and 13 are never used.
    static constexpr std::uint64_t kUsedBits = ((1ull << 38) - 1) & ~((1ull << 5) | (1ull << 6) | (1ull << 13));

    void SetAll() { SetAllTo(1); }
    void SetAllTo(std::int32_t value);
    std::uint64_t ToBits() const;
    void FromBits(std::uint64_t bits);
    void Intersect(const DevelopGroupMask& other) { FromBits(ToBits() & other.ToBits()); }
    void Unite(const DevelopGroupMask& other) { FromBits(ToBits() | other.ToBits()); }
    void Invert() { FromBits(~ToBits()); }
    void ClearRedEye() { RedEye = 0; }
    void SelectGeometry() { LensDistortion = Rotation = Perspective = Crop = 1; }
    bool AnyExposure() const
    {
        return Treatment || Exposure || HighlightRecovery || Contrast || FillLight || Saturation || Vibrance || Clarity;
    }
    bool Empty() const { return ToBits() == 0; }
    bool operator==(const DevelopGroupMask& other) const { return ToBits() == other.ToBits(); }
};

/// The groups' flags with their packed bits, in declaration order; what the copy dialog lists.
struct DevelopGroupFlag {
    std::int32_t DevelopGroupMask::*flag;
    int bit;
    const char16_t* name;
};
extern const std::array<DevelopGroupFlag, 35> kDevelopGroupFlags;

/// One channel of a curve group.
struct DevelopChannelCurve {
    std::int32_t NodeCount = 0;
    std::array<double, 256> NodesX{};
    std::array<double, 256> NodesY{};
    std::int32_t BlackPoint = 0;
    double Gamma = 1.0;
    std::int32_t WhitePoint = 255;
};

/// ToneCurves and BrightnessContrastCurves.
struct DevelopCurveGroup {
    std::int32_t Active = 0;
    std::int32_t Version = 7;
    std::int32_t UseLegacyCameraCurve = 0;
    DevelopChannelCurve RGB, R, G, B;
};

/// One entry of a local adjustment group.
struct AdjustmentLayer {
    double Exposure = 0.0;
    double FillLight = 0.0;
    std::int32_t Contrast = 0;
    std::int32_t Saturation = 0;
    std::int32_t Clarity = 0;
    std::int32_t Sharpness = 0;
    std::int32_t seventhAdjustment = 0;
    std::int32_t Feathering = 30;
    std::int32_t maskValid = 0;
    std::int32_t spare = 0;
    CDIBPtr mask;
    /// What the mask was painted from (StrokesKey of the strokes then); 0 when not known.
    std::uint64_t maskStrokesKey = 0;
    std::int32_t Enabled = 0;
    std::int32_t Active = 0;
    std::vector<std::u16string> strokes;

    /// Whether the settings differ: exposure or fill light by 1e-5 or more, or any of the integer
    /// adjustments; feathering, the flags, the mask and the strokes are not compared.
    bool Differs(const AdjustmentLayer& other) const;
};

/// A brush or gradient group: exactly seven entries.
struct AdjustmentLayers {
    static constexpr std::size_t kEntries = 7;
    std::vector<AdjustmentLayer> entries = std::vector<AdjustmentLayer>(kEntries);
    std::int32_t Active = 0;
    std::int32_t Version = 7;
    std::int32_t overlayColor = 0x000000FF;
    /// Live painting on the develop page (TuningBrushes only; never in the text, never compared):
    /// while a stroke is being painted, the rectangle of the tuned picture under its dabs, which
    /// the tuning stage then renders alone; whether a stroke is live; the entry painted, -1 for none.
    RECT repaintRect{};
    std::int32_t livePainting = 0;
    std::array<std::int32_t, 4> unkeyed{};
    std::int32_t paintedEntry = -1;
    std::int32_t groupKind = 2;
    std::int32_t groupFamily = 2;
    std::int32_t unkeyedLast = 3;
    /// Set by whoever gives the entries their mask images (rendered or handed in); not in the text.
    std::int32_t maskState = 0;

    /// Whether the group changes the picture: it is active, an active and enabled entry has a mask,
    /// and some active entry with a mask adjusts something or that entry's mask is flagged valid.
    bool HasEffect() const;
    /// Whether an active layer with a mask meets the kind: 0 any adjustment, 1 exposure, 2 fill light,
    /// 3 contrast, 4 saturation, 5 clarity, 6 sharpness, 7 sharpening, 8 softening, 9 the seventh
    /// adjustment; false for an inactive group or another kind.
    bool HasEffectOfKind(int kind) const;
    /// The first entry that is active, enabled, flagged valid and has a mask; -1 for none or an
    /// inactive group.
    int FindFlaggedLayer() const;
    /// Sets layer i's mask, its nine settings from exposure through the valid flag, and its flags;
    /// ignored past the last layer.
    void SetLayer(std::size_t i, const CDIBPtr& mask, const AdjustmentLayer& settings, std::int32_t enabled,
                  std::int32_t active);
    /// Whether both render the same: flags, version, overlay colour, and per layer the active flag,
    /// the settings (Differs) and the strokes.
    bool IsEqual(const AdjustmentLayers& other) const;
    /// Whether live painting names a rectangle to re-tune.
    bool HasRepaintRect() const
    {
        return repaintRect.right > repaintRect.left && repaintRect.bottom > repaintRect.top;
    }
    /// Live painting over: the whole picture renders again.
    void EndLivePainting()
    {
        repaintRect = RECT{};
        livePainting = 0;
        paintedEntry = -1;
    }
    /// Appends a stroke to entry i; ignored past the last entry.
    void AddStroke(std::size_t i, std::u16string stroke);
    /// Stroke j of entry i; empty when either does not exist.
    std::u16string GetStroke(std::size_t i, std::size_t j) const;
};


class CDevelopParams : public CFilterParams {
public:
    explicit CDevelopParams(int applyRawDefaults = 0);
    CDevelopParams(const CDevelopParams&) = default;
    CDevelopParams& operator=(const CDevelopParams&) = default;
    std::unique_ptr<CFilterParams> Clone() const override;

    /// Every group to its defaults; the RAW kind also sharpens.
    void Reset(int applyRawDefaults);
    /// Whether both blocks render the same: every group, doubles within 1e-5 relative (or 1e-37),
    /// fields that no render reads left out.
    bool IsSameDevelop(const CDevelopParams& other) const;
    /// The same without the six local adjustment groups.
    bool IsSameDevelopIgnoringLocal(const CDevelopParams& other) const;

    /// Where the settings were made: 0 Mac, 1 Windows; this program runs on neither, and its
    /// settings text says so with an empty "Platform".
    static constexpr std::int32_t kPlatformMac = 0;
    static constexpr std::int32_t kPlatformWindows = 1;
    static constexpr std::int32_t kPlatformOther = 2;
    std::int32_t Platform = kPlatformOther;

    struct {
        std::int32_t Active = 0, Version = 7, Treatment = 0;
        double Exposure = 0.0, HighlightRecovery = 0.0, FillLight = 0.0;
        std::int32_t Contrast = 0, unkeyedFirst = 0, unkeyedSecond = 255, Saturation = 0, Vibrance = 0;
        double ClarityStrength = 0.0;
        std::int32_t unkeyedThird = 50;
    } Exposure;

    struct {
        std::int32_t Active = 0, Version = 7, AsShot = 1, Temperature = 4990, Tint = 0, Strength = 100;
    } WhiteBalance;

    struct {
        std::int32_t Active = 0, Version = 7, Mode = -1;
        std::array<std::int32_t, 256> SaturationCurve{}, HueCurve{}, BrightnessCurve{};
        std::array<std::int32_t, 8> SaturationSliders{}, BrightnessSliders{}, HueSliders{};
        std::int32_t NumSaturationNodes = 2, iNumBrightnessNodes = 2, iNumHueNodes = 2;
        std::array<double, 256> SaturationNodesX{}, SaturationNodesY{}, BrightnessNodesX{}, BrightnessNodesY{},
            HueNodesX{}, HueNodesY{};
        std::int32_t VerticalSaturation = 0, VerticalBrightness = 0, VerticalHue = 0;
    } AdvancedHSL;

    struct {
        std::int32_t Active = 0, Version = 7;
        std::array<std::int32_t, 8> BrightnessBandValues{};
        std::int32_t TintAmount = 0, TintHue = 0;
    } AdvancedBlackAndWhite;

    struct {
        std::int32_t Active = 0, Version = 7;
        /// At most 259 characters.
        std::u16string ProfileName;
    } ColorProfile;

    DevelopCurveGroup ToneCurves;
    DevelopCurveGroup BrightnessContrastCurves;

    struct {
        std::int32_t Active = 0, Version = 7, Mode = -1;
        std::int32_t curvesValid = 1;
        std::array<double, 256> BrighteningCurve{}, DarkeningCurve{};
        std::int32_t legacyResponse = 0;
        double SimpleShadows = 0.0, SimpleMidtones = 0.0, SimpleHighlights = 0.0;
        double ToneEQBrightening = 0.0, ToneEQDarkening = 0.0;
        std::int32_t ToneEQNumEQPoints = 0;
        std::array<double, 16> ToneEQBrighteningEQPoints{}, ToneEQDarkeningEQPoints{};
        std::int32_t ToneEQIsAutoBrightenCurve = 1, ToneEQIsAutoDarkenCurve = 1;
        double AdvancedBrighteningComp = 0.0, AdvancedDarkeningComp = 0.0;
        double AdvancedBrighteningAmp = 1.0, AdvancedDarkeningAmp = 1.0;
        std::int32_t AdvancedIsAutoBrightenCurve = 1, AdvancedIsAutoDarkenCurve = 1;
    } Lighting;

    struct {
        std::int32_t Active = 0, Version = 7, Amount = 0, Radius = 2, Threshold = 0, MaskAmount = 0, Detail = 50;
    } Sharpening;

    struct {
        std::int32_t Active = 0, Version = 7;
        double Luma = 0.0, LumaStrength = 1.0, Color = 0.0;
        /// The pyramid denoiser's own settings, carried along: those of a default block.
        double pyramidFourth = CPyramidNoiseRemovalParams().Settings[3];
        std::array<PyramidLevelRecord, 4> pyramidFirstLevels = CPyramidNoiseRemovalParams().FirstLevels;
        std::array<PyramidLevelRecord, 4> pyramidSecondLevels = CPyramidNoiseRemovalParams().SecondLevels;
    } NoiseReduction;

    struct {
        std::int32_t bActive = 0, Version = 7, nRedCyan = 0, nBlueYellow = 0, nDefringeStrength = 0,
                     nDefringeRadius = 1, nDefringeColor = 50;
        std::array<std::int32_t, 9> unkeyed{};
    } ChromaticAberration;

    struct {
        std::int32_t bActive = 0, Version = 7, nCorrection = 0, bLegacyScaleCalculation = 0;
    } LensDistortion;

    struct {
        std::int32_t Active = 0, Version = 7, Rotate90 = 0;
        double StraightenAngle = 0.0;
    } Rotation;

    struct {
        std::int32_t Active = 0, Version = 7, Vertical = 0, Horizontal = 0, TrapezoidH = 0, TrapezoidV = 0;
    } Perspective;

    struct {
        std::int32_t Active = 0, Version = 7, Radius = 50, Strength = 0;
    } Vignette;

    struct {
        std::int32_t Active = 0, Version = 7;
        double Strength = 0.0, Radius = 0.5, Feathering = 0.5, Roundness = 0.0;
    } PostCropVignette;

    struct {
        std::int32_t Active = 0, Version = 7;
        double Strength = 0.0, Brightness = 0.0, Contrast = 0.0, TonalWidth = 0.5;
    } SoftFocus;

    struct {
        std::int32_t Active = 0;
        /// Carried as "CrossProcess.Version".
        std::int32_t Version = 7;
        double CrossProcessStrength = 0.0;
    } Style;

    struct {
        std::int32_t Active = 0, Version = 7, Automatic = 1;
        double Left = 0.0, Top = 0.0, Right = 1.0, Bottom = 1.0;
        std::int32_t ProportionConstrained = 1, ProportionConstrainedOriginal = 1, ProportionOrientation = 2,
                     ProportionNum = 0, ProportionDen = 0;
    } Crop;

    struct {
        std::vector<std::pair<double, double>> positions;
        std::vector<double> sizes;
        std::vector<double> darkening;
        std::int32_t Active = 0, Version = 7;
    } RedEye;

    struct {
        std::int32_t Active = 0, Version = 7;
        std::vector<std::u16string> strokes;
        CDIBPtr mask;
        /// The stroke being painted (not in the text): its mask over the whole image, its
        /// destination rectangle in view-source pixels, and its clone source and destination points
        /// in mask pixels. No mask while no stroke is painted.
        CDIBPtr strokeMask;
        RECT strokeRect{};
        POINT strokeSourcePoint{};
        POINT strokeTargetPoint{};
        std::array<std::int32_t, 4> unkeyedInts{};
        std::array<std::int64_t, 2> unkeyedWide{};
    } CloneHeal;

    struct {
        std::int32_t ShadowsHue = 0, ShadowsSaturation = 0, HighlightsHue = 0, HighlightsSaturation = 0, Balance = 0;
        std::int32_t Version = 7, Active = 0;
    } SplitTone;

    AdjustmentLayers TuningBrushes, TuningGradients, TuningRadialGradients, DetailBrushes, DetailGradients,
        DetailRadialGradients;
};

/// The Crop group to its defaults, keeping ProportionNum.
template <class CropGroup> void ResetCropGroup(CropGroup& crop)
{
    const std::int32_t num = crop.ProportionNum;
    crop = {};
    crop.ProportionNum = num;
}
