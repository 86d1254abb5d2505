#pragma once
// The develop settings a developed shot is tested with (exposure +1, a 4000 K white balance, a
// crop and a straightening of 3 degrees), and how far two developed pictures are apart.
// Header-only: its users link imaging.

#include "imaging/CDIB.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"

#include <cstdlib>
#include <string>

namespace orquil::test {

/// The settings text, with a RAW picture's defaults for the rest when raw.
inline std::u16string DevelopedShotSettings(bool raw)
{
    CDevelopParams settings(raw ? 1 : 0);
    settings.Exposure.Active = 1;
    settings.Exposure.Exposure = 1.0;
    settings.WhiteBalance.Active = 1;
    settings.WhiteBalance.AsShot = 0;
    settings.WhiteBalance.Temperature = 4000;
    settings.WhiteBalance.Tint = 0;
    settings.Rotation.Active = 1;
    settings.Rotation.StraightenAngle = 3.0;
    settings.Crop.Active = 1;
    settings.Crop.Automatic = 0;
    settings.Crop.Left = 0.12;
    settings.Crop.Top = 0.1;
    settings.Crop.Right = 0.9;
    settings.Crop.Bottom = 0.86;
    DevelopGroupMask all;
    all.SetAll();
    std::u16string text;
    WriteDevelopSettings(settings, all, text);
    return text;
}

/// Mean absolute difference of two 24-bit pictures of one size, over all channels.
inline double MeanByteDifference(const CDIBPtr& a, const CDIBPtr& b)
{
    double sum = 0;
    for (int y = 0; y < a->GetHeight(); ++y) {
        const BYTE* p = a->GetScanLine(y);
        const BYTE* q = b->GetScanLine(y);
        for (int i = 0; i < 3 * a->GetWidth(); ++i)
            sum += std::abs(static_cast<int>(p[i]) - static_cast<int>(q[i]));
    }
    return sum / (3.0 * a->GetWidth() * a->GetHeight());
}

} // namespace orquil::test
