#pragma once
// What the tuning stage derives from the develop settings before its per-pixel pass: the global
// tone values and switches, and the one-dimensional tables of rendered images.

#include <array>
#include <cstdint>
#include <vector>

class CDevelopParams;
struct AdvancedColorSettings;
struct DevelopRequest;
struct TunePassJob;

struct DevelopTuneValues {
    int levels = 256;
    int maximum = 255;
    /// Whether some tuning group's brushes use exposure, fill light, contrast and saturation.
    bool brushExposure = false, brushFillLight = false, brushContrast = false, brushSaturation = false;
    double exposureGain = 1.0;
    double baselineGain = 1.0;
    double fillLight = 0.0;
    double contrast = 0.0;
    double highlightRecovery = 0.0;
    double blackLevel = 0.0, whiteLevel = 1.0;
    int saturation = 0;
    int vibrance = 0;
    bool colorRaw = true;
    bool tuneOption = false;
    bool colorFlag = false;
    bool vibranceFlag = false;
    bool contrastFlag = false;
    bool whiteBalanceFlag = false;
    bool clarity = false, softFocus = false, postCropVignette = false, neighbourhood = false;
    bool crossProcess = false;
    bool lighting = false;
    bool defringe = false;
    double defringeStrength = 0.0, defringeColor = 0.0;
};

/// The values of the RAW chain, for 16-bit camera data.
DevelopTuneValues ComputeRawTuneValues(const CDevelopParams& s, const DevelopRequest& r, int finishing,
                                       int noPostCropVignette, bool edgeMask);
/// The values of rendered images of 8 or 16 bits per channel (grey or colour).
DevelopTuneValues ComputeRenderedTuneValues(const CDevelopParams& s, const DevelopRequest& r, bool sixteenBit,
                                            bool grey, int noPostCropVignette);

/// The white-balance weight of each level, fading the shift out towards white (16384 = full).
std::vector<int> BuildWhiteBalanceWeights(const DevelopTuneValues& v);
/// The exposure and highlight-recovery table of rendered images; palette (of levels entries, as
/// blue, green, red, reserved) gives 8-bit paletted data its levels through the green component.
std::vector<int> BuildRenderedExposureTable(const DevelopTuneValues& v, const std::uint8_t* palette = nullptr);
/// The levels, contrast and fill-light table of rendered images.
std::vector<int> BuildRenderedToneTable(const DevelopTuneValues& v);

/// The advanced colour block of a tune pass for the pass's saturation and vibrance (percent):
/// "AdvancedHSL.Mode", or 2 (black and white) for the black-and-white treatment; the hue-band
/// sliders (mode 1) or the classic curves (mode 0) while "AdvancedHSL.Active"; the eight
/// black-and-white bands and the tint amount (fractions) and hue (degrees) while
/// "AdvancedBlackAndWhite.Active".
AdvancedColorSettings MakeAdvancedColorSettings(const CDevelopParams& s, int saturation, int vibrance);
/// Whether a tune pass runs the advanced colour step.
bool NeedsAdvancedColour(const DevelopTuneValues& v);

/// The split-tone step's tables over maximum + 1 levels: the balance weight of the shadow colour
/// at each lightness, and the shadow and highlight colours (red, green, blue) at full saturation.
struct DevelopSplitToneTables {
    double shadowAmount = 0.0, highlightAmount = 0.0;
    std::vector<double> balance;
    std::vector<std::array<std::uint16_t, 3>> shadow, highlight;
};
/// The tables of "SplitTone" for a picture of maximum + 1 levels; false (tables empty) when the
/// group does nothing. Colours are 16-bit for maximum 65535, else 8-bit.
bool BuildSplitToneTables(const CDevelopParams& s, int maximum, DevelopSplitToneTables& out);

/// The local lists of the three tuning groups for exposure, fill light, contrast and saturation:
/// each active entry of an active group with an 8-bit mask and a non-zero amount, and the mask
/// geometry (image pixels of a full width x height picture per mask pixel; region: the part of
/// it tuned). False when a mask is not 8-bit grey or the masks do not share one size.
bool FillTuneMaskLists(const CDevelopParams& s, TunePassJob& job, int fullWidth, int fullHeight, int regionLeft,
                       int regionTop);
