#pragma once
// Colorize: every pixel keeps its brightness and takes one hue and saturation (the defaults give
// sepia). The output is 24-bit whatever the input.

#include "imaging/CImageFilter.h"
#include "imaging/params/ToneParams.h"
#include "platform/gdi/WinGdi.h"

#include <array>

class CColorize : public CImageFilter {
public:
    CColorize();
    ~CColorize() override;
    /// A new 24-bit picture of the input's size; null for a refused format, a failed allocation or
    /// a stop.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 18; }
    int SupportsStrips() const override { return 1; }
    int GetNameResourceID() const override { return 8141; }

    /// The worker: an 8-bit (its bytes taken as grey levels) or 24-bit input into a 24-bit output
    /// of the same size. 1 done; 0 refused or stopped.
    static int ColorizeBits(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* inputHeader,
                            const BYTE* inputBits, const CColorizeParams& params);
    /// The 256 colours of a run, entry i for lightness i / 256: blue, green, red, unused.
    static std::array<RGBQUAD, 256> BuildColorizeTable(const CColorizeParams& params);
};
