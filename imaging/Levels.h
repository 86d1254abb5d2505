#pragma once
// Levels by lookup table (black and white points, contrast, brightness, exposure, gamma, fill
// light) and the automatic black and white points from histograms.

#include "imaging/CDIBPtr.h"
#include "imaging/Histogram.h"
#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

#include <cstdint>

/// One set of levels values. Callers start from black 0, white 255 (65535 for 64-bit images),
/// gamma 1 and the rest 0.
struct LevelsSettings {
    std::int32_t black = 0;
    std::int32_t white = 255;
    std::int32_t contrast = 0;   ///< -50 .. 50
    std::int32_t brightness = 0; ///< percent of the full range
    double exposure = 0.0;       ///< stops
    double gamma = 1.0;
    double fillLight = 0.0; ///< -1 .. 1
};

/// Maps an 8, 24 or 64-bit input into an output of the same size and depth. With clipping warnings,
/// pixels pushed to the maximum show pure red, those pushed to 0 pure green. 1 done; 0 for another
/// depth, mismatched images, black >= white or a cancel.
int ApplyLevelsToDIB(const CDIBPtr& input, const CDIBPtr& output, const LevelsSettings& settings,
                     ImagingProgress progress, void* user, int clipWarning);
/// Black, white and gamma per channel for 24 and 64-bit images.
int ApplyChannelLevelsToDIB(const CDIBPtr& input, const CDIBPtr& output, const LevelsSettings& red,
                            const LevelsSettings& green, const LevelsSettings& blue, ImagingProgress progress,
                            void* user, int clipWarning);

/// Black: one above the first level, from the bottom, where the running count exceeds darkCount;
/// white: one below the first level, from the top, where it exceeds lightCount.
void FindHistogramClipPoints(const std::int32_t* red, const std::int32_t* green, const std::int32_t* blue, int levels,
                             std::int64_t darkCount, std::int64_t lightCount, int* redBlack, int* redWhite,
                             int* greenBlack, int* greenWhite, int* blueBlack, int* blueWhite);
/// From the luminance bins of a histogram the caller counted (65536 levels for 64-bit images).
int FindLevelsClipPoints(const CDIBPtr& image, int* black, int* white, const Histogram& histogram, double darkPercent,
                         double lightPercent, ImagingProgress progress, void* user);
/// From the red, green and blue bins of a histogram the caller counted.
int FindChannelClipPoints(const BITMAPINFOHEADER* header, int* redBlack, int* redWhite, int* greenBlack,
                          int* greenWhite, int* blueBlack, int* blueWhite, const Histogram& histogram,
                          double darkPercent, double lightPercent, ImagingProgress progress, void* user);
/// Counts an 8 or 24-bit image's grey histogram, then as FindLevelsClipPoints.
int ComputeLevelsClipPoints(const CDIBPtr& image, int* black, int* white, double darkPercent, double lightPercent,
                            ImagingProgress progress, void* user);
/// Counts an 8 or 24-bit image's red, green and blue histograms, then clips each channel.
int ComputeChannelClipPoints(const CDIBPtr& image, int* redBlack, int* redWhite, int* greenBlack, int* greenWhite,
                             int* blueBlack, int* blueWhite, double darkPercent, double lightPercent,
                             ImagingProgress progress, void* user);

/// The exposure in stops that brings the given upper percentile of the picture's levels to white.
/// 1 computed (status 0); 0 for a failed copy or count, a stop, or a picture with no level above
/// the percentile or only level 0 there (no finite exposure).
int ComputeAutoExposure(const CDIBPtr& image, double* stops, std::int32_t* status, double clipPercent,
                        ImagingProgress progress, void* user);
/// The mean colours of the darkest and brightest channel-sum bins that leave the given shares of
/// pixels below and above them (8, 24 or 64 bits a pixel). 1 found; 0 for another depth or when no
/// bin qualifies (outputs untouched).
int FindShadowHighlightColors(const BITMAPINFOHEADER* header, const BYTE* bits, int* darkRed, int* lightRed,
                              int* darkGreen, int* lightGreen, int* darkBlue, int* lightBlue, double darkPercent,
                              double lightPercent);
/// Treats base^(x^power) - 1 as linear light, multiplies it by multiplier^power and maps back;
/// multiplier 1 gives x.
double ExposureCurveGeneral(double x, double multiplier, double base, double power);
/// The exposure curve of the tone tools and the develop pipeline: base 500, power 3.
double ExposureCurve(double x, double multiplier);

// The names under which the imaging operations call the same services.
inline int ApplyLevelsRGBToDIB(const CDIBPtr& input, const CDIBPtr& output, const LevelsSettings& red,
                               const LevelsSettings& green, const LevelsSettings& blue, ImagingProgress progress,
                               void* user, int mode)
{
    return ApplyChannelLevelsToDIB(input, output, red, green, blue, progress, user, mode);
}
inline int FindLevels(const CDIBPtr& image, int* black, int* white, double lowClip, double highClip,
                      ImagingProgress progress, void* user)
{
    return ComputeLevelsClipPoints(image, black, white, lowClip, highClip, progress, user);
}
inline int FindLevelsRGB(const CDIBPtr& image, int* redBlack, int* redWhite, int* greenBlack, int* greenWhite,
                         int* blueBlack, int* blueWhite, double lowClip, double highClip, ImagingProgress progress,
                         void* user)
{
    return ComputeChannelClipPoints(image, redBlack, redWhite, greenBlack, greenWhite, blueBlack, blueWhite, lowClip,
                                    highClip, progress, user);
}
inline int FindLevelsFromHistogram(const CDIBPtr& image, int* black, int* white, const Histogram& histogram,
                                   double lowClip, double highClip, ImagingProgress progress, void* user)
{
    return FindLevelsClipPoints(image, black, white, histogram, lowClip, highClip, progress, user);
}
inline int FindLevelsRGBFromHistogram(const BITMAPINFOHEADER* header, int* redBlack, int* redWhite, int* greenBlack,
                                      int* greenWhite, int* blueBlack, int* blueWhite, const Histogram& histogram,
                                      double lowClip, double highClip, ImagingProgress progress, void* user)
{
    return FindChannelClipPoints(header, redBlack, redWhite, greenBlack, greenWhite, blueBlack, blueWhite, histogram,
                                 lowClip, highClip, progress, user);
}
