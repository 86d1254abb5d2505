/*
 * Chains three steps: find the clip points, apply them as levels from the picture into a copy,
 * then write the copy's rows back. The caller's pixels change in the last step, after everything
 * that can fail has succeeded.
 */
#include "imaging/AutoExposureCorrection.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/Levels.h"

#include <cstring>

int AutoExposureCorrection(const CDIBPtr& image, double darkPercent, double lightPercent, ImagingProgress progress,
                           void* user)
{
    if (!image.IsValid() || (image->GetBitCount() != 8 && image->GetBitCount() != 24))
        return 0;
    LevelsSettings settings;
    // The same progress callback is passed to this search and to the levels pass below.
    if (!ComputeLevelsClipPoints(image, &settings.black, &settings.white, darkPercent, lightPercent, progress, user))
        return 0;
    // A flat picture has nothing to stretch.
    if (settings.black >= settings.white)
        return 1;
    // Into a copy first, so that a cancel leaves the picture whole.
    auto factory = CDIBFactory::Acquire();
    if (!factory)
        return 0;
    const CDIBPtr corrected = factory->CopyDIB(image);
    if (!corrected.IsValid() || !ApplyLevelsToDIB(image, corrected, settings, progress, user, 0))
        return 0;
    // Rounded up to whole bytes, without row padding: 5 pixels of 24 bits give (120 + 7) / 8 = 15.
    const std::size_t rowBytes = (static_cast<std::size_t>(image->GetWidth()) * image->GetBitCount() + 7) / 8;
    for (int y = 0; y < image->GetHeight(); ++y)
        std::memcpy(image->GetScanLine(y), corrected->GetScanLine(y), rowBytes);
    return 1;
}
