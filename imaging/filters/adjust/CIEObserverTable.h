#pragma once
// The colour temperature model: black-body light through the CIE 1931 standard observer into the
// RGB of a chosen colour system, tints as green or magenta swatches, and the search for the
// temperature and tint that explain a grey pixel.

#include "platform/gdi/WinGdi.h"

#include <array>
#include <cstdint>

struct ColorSystem {
    const char16_t* name = nullptr;
    double redX = 0, redY = 0, greenX = 0, greenY = 0, blueX = 0, blueY = 0, whiteX = 0, whiteY = 0;
    /// 1.0 the Rec. 709 curve, 0.00304 the sRGB encoding, -0.00304 the sRGB decoding, else 1/t.
    double transfer = 0;
};

class CIEObserverTable {
public:
    CIEObserverTable();

    /// A row of the colour system table (any index outside 0..8 takes "CIE REC 709"), then a white
    /// point 0..6 and a transfer choice 1 or 2 in place of the row's; other indices keep them.
    void SetColorSystem(int system, int white, int transfer);
    void SetRanges(int minimumTemperature, int maximumTemperature, int minimumTint, int maximumTint);
    /// The chromaticity of a black body at this temperature; returns x.
    double TemperatureToChromaticity(double temperature, double* x, double* y, double* z) const;
    void XYZToRGB(double x, double y, double z, double* red, double* green, double* blue) const;
    double GammaCorrect(double* value) const;
    /// The colour a white object takes under this light, its brightest channel 255 (0x00BBGGRR).
    COLORREF TemperatureToColor(double temperature) const;
    void TintToWeights(double tint, double* w1, double* w2, double* w3) const;
    /// The temperature and tint whose colours best explain channels divided by their luminance.
    void FindTemperatureAndTint(float red, float green, float blue, int* temperature, int* tint) const;
    /// The same for a pixel (blue, green, red).
    void FindTemperatureAndTintOfPixel(const BYTE* pixel, int* temperature, int* tint) const;
    /// n entries of trunc(n f(i / n)) for curve types 0 to 5; another type leaves the table.
    void BuildTransferTable(int n, int type, int* table) const;

    const ColorSystem& GetColorSystem() const { return m_system; }

    /// One CIE 1931 2-degree observer row per 5 nm from 380 to 780 nm: x-bar, y-bar, z-bar.
    static const std::array<std::array<double, 3>, 81>& ColourMatchingTable();

private:
    std::array<std::array<double, 3>, 81> m_matching;
    std::int32_t m_maximumTemperature = 50000;
    std::int32_t m_minimumTemperature = 1920;
    std::int32_t m_maximumTint = 150;
    std::int32_t m_minimumTint = -150;
    ColorSystem m_system;
};

/// The swatch of a tint, bytes blue, green, red: white at 0, green above, magenta-blue below.
RGBTRIPLE ColorShiftToSwatch(int tint);
