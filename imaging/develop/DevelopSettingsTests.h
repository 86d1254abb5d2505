#pragma once
// Whether a develop stage has work, and whether the settings a stage cache was built with still
// hold: cheap reads of a develop block (and of the request where RAW data or a forcing switch
// matters), and comparisons of whole groups.

struct DevelopRequest;
class CDevelopParams;

bool IsLightingActive(const CDevelopParams& s);
bool IsHighlightRecoveryActive(const CDevelopParams& s);
bool IsGeometryActive(const CDevelopParams& s, const DevelopRequest& r);
bool IsShapeActive(const CDevelopParams& s, const DevelopRequest& r);
bool IsGeometryActiveExceptCA(const CDevelopParams& s, const DevelopRequest& r);
bool NeedsDetailStage(const CDevelopParams& s, const DevelopRequest& r);
bool NeedsToneStage(const CDevelopParams& s, const DevelopRequest& r);
bool IsRotate90Set(const CDevelopParams& s);
bool IsStraightenActive(const CDevelopParams& s);
bool IsVignetteCorrectionActive(const CDevelopParams& s);
bool IsChromaticAberrationActive(const CDevelopParams& s);
bool IsFringeShiftActive(const CDevelopParams& s);
bool IsDefringeActive(const CDevelopParams& s);
bool IsPerspectiveActive(const CDevelopParams& s);
bool IsLensDistortionActive(const CDevelopParams& s);
bool IsCropActive(const CDevelopParams& s);
bool NeedsEdgeSharpening(const CDevelopParams& s, const DevelopRequest& r);
bool NeedsSharpening(const CDevelopParams& s, const DevelopRequest& r);
bool IsNoiseReductionActive(const CDevelopParams& s, const DevelopRequest& r);
bool IsVibranceActive(const CDevelopParams& s);
bool NeedsColorStage(const CDevelopParams& s);
bool IsSplitToneActive(const CDevelopParams& s);
bool AreToneCurvesActive(const CDevelopParams& s);
bool IsRedEyeActive(const CDevelopParams& s);
bool HasCloneHealStrokes(const CDevelopParams& s);
bool IsPostCropVignetteActive(const CDevelopParams& s);
bool IsClarityActive(const CDevelopParams& s);
bool IsSoftFocusActive(const CDevelopParams& s);
bool IsCrossProcessActive(const CDevelopParams& s);
/// Whether an enabled and active mask of the three detail groups exists.
bool HasActiveDetailMask(const CDevelopParams& s);
/// Whether one of the three tuning groups is on with an active entry that has its mask.
bool TuningMasksPresent(const CDevelopParams& s);

bool ToneGroupsEqual(const CDevelopParams& a, const CDevelopParams& b);
bool DetailGroupsEqual(const CDevelopParams& a, const CDevelopParams& b);
bool GeometryGroupsEqual(const CDevelopParams& a, const CDevelopParams& b);
bool ShapeGroupsEqual(const CDevelopParams& a, const CDevelopParams& b);
bool RedEyeGroupEqual(const CDevelopParams& a, const CDevelopParams& b);
bool CloneHealGroupEqual(const CDevelopParams& a, const CDevelopParams& b);
bool DefringeEqual(const CDevelopParams& a, const CDevelopParams& b);
/// The NoiseReduction group alone, and the Sharpening group alone.
bool NoiseReductionEqual(const CDevelopParams& a, const CDevelopParams& b);
bool SharpeningEqual(const CDevelopParams& a, const CDevelopParams& b);
bool VignetteEqual(const CDevelopParams& a, const CDevelopParams& b);
bool LensDistortionEqual(const CDevelopParams& a, const CDevelopParams& b);
bool WhiteBalanceEqual(const CDevelopParams& a, const CDevelopParams& b);
bool BrightnessContrastCurvesEqual(const CDevelopParams& a, const CDevelopParams& b);
