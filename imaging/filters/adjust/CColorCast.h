#pragma once
// Colour cast: every channel divided by the cast colour's channel relative to that colour's
// brightness, so the cast colour turns grey. The filter, the page helpers and the imaging core's
// neutralisation share one gain kernel.

#include "imaging/CImageFilter.h"
#include "platform/gdi/WinGdi.h"

#include <cstdint>

class CColorCastParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CColorCastParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.Strength, s.Color.rgbBlue, s.Color.rgbGreen, s.Color.rgbRed);
    }
    std::int32_t Strength = 0; ///< percent
    RGBQUAD Color{};           ///< blue, green, red and a zero byte
};

class CColorCast : public CImageFilter {
public:
    CColorCast();
    /// A new 24 or 64-bit picture; null for another depth, a failed allocation or a stop.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
};

/// Gains of red, green and blue: (channel / lum - 1) x strength / 100 + 1, lum the colour's
/// (306 R + 601 G + 117 B) >> 10 (1 when 0).
void ComputeCastGains(int red, int green, int blue, int strength, double gains[3]);
/// value / gain truncated into 0..max; a value that is not a number gives 0.
int CastCorrectedLevel(double value, int max);
/// The gains in single precision, for drawing.
void CastColorGains(const RGBQUAD& colour, int strength, float* redGain, float* greenGain, float* blueGain);
/// The colour the cast colour turns into at this strength.
RGBQUAD* CorrectedCastColor(RGBQUAD* out, int strength, const RGBQUAD& colour);

using CastRowProgress = int (*)(void* user, int row, int height, BYTE* outputBits);
/// The correction on raw pixel memory of a 24-bit (padded rows) or 64-bit (rows without gaps)
/// picture. 1 done; 0 for another depth, missing memory or a stop.
int ApplyColorCastToBits(const BITMAPINFOHEADER* header, const BYTE* input, BYTE* output, int strength,
                         const RGBQUAD& colour, CastRowProgress progress, void* user);
