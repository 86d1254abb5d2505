/*
 * Converts between colour temperature, tint and RGB. A temperature becomes a black-body spectrum,
 * is summed against the observer table into a chromaticity, and then passes through the primaries
 * and white point of the current colour system to a display colour. The search runs the other way:
 * it tries temperatures and tints over the set ranges and keeps the pair whose combined colour
 * lies closest to the one given. The colour system and ranges are shared state, so set them before
 * converting or searching. Transfer tables are built independently of that state.
 */
#include "imaging/filters/adjust/CIEObserverTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Row i belongs to the wavelength 380 + 5i nm, the spacing TemperatureToChromaticity walks. Row 35
// is therefore 555 nm, where the middle column peaks at 1.0. The row count, start and spacing must
// change together with that loop.
constexpr std::array<std::array<double, 3>, 81> kStandardObserver{{
    {0.0014, 0.0000, 0.0065}, {0.0022, 0.0001, 0.0105}, {0.0042, 0.0001, 0.0201}, {0.0076, 0.0002, 0.0362},
    {0.0143, 0.0004, 0.0679}, {0.0232, 0.0006, 0.1102}, {0.0435, 0.0012, 0.2074}, {0.0776, 0.0022, 0.3713},
    {0.1344, 0.0040, 0.6456}, {0.2148, 0.0073, 1.0391}, {0.2839, 0.0116, 1.3856}, {0.3285, 0.0168, 1.6230},
    {0.3483, 0.0230, 1.7471}, {0.3481, 0.0298, 1.7826}, {0.3362, 0.0380, 1.7721}, {0.3187, 0.0480, 1.7441},
    {0.2908, 0.0600, 1.6692}, {0.2511, 0.0739, 1.5281}, {0.1954, 0.0910, 1.2876}, {0.1421, 0.1126, 1.0419},
    {0.0956, 0.1390, 0.8130}, {0.0580, 0.1693, 0.6162}, {0.0320, 0.2080, 0.4652}, {0.0147, 0.2586, 0.3533},
    {0.0049, 0.3230, 0.2720}, {0.0024, 0.4073, 0.2123}, {0.0093, 0.5030, 0.1582}, {0.0291, 0.6082, 0.1117},
    {0.0633, 0.7100, 0.0782}, {0.1096, 0.7932, 0.0573}, {0.1655, 0.8620, 0.0422}, {0.2257, 0.9149, 0.0298},
    {0.2904, 0.9540, 0.0203}, {0.3597, 0.9803, 0.0134}, {0.4334, 0.9950, 0.0087}, {0.5121, 1.0000, 0.0057},
    {0.5945, 0.9950, 0.0039}, {0.6784, 0.9786, 0.0027}, {0.7621, 0.9520, 0.0021}, {0.8425, 0.9154, 0.0018},
    {0.9163, 0.8700, 0.0017}, {0.9786, 0.8163, 0.0014}, {1.0263, 0.7570, 0.0011}, {1.0567, 0.6949, 0.0010},
    {1.0622, 0.6310, 0.0008}, {1.0456, 0.5668, 0.0006}, {1.0026, 0.5030, 0.0003}, {0.9384, 0.4412, 0.0002},
    {0.8544, 0.3810, 0.0002}, {0.7514, 0.3210, 0.0001}, {0.6424, 0.2650, 0.0000}, {0.5419, 0.2170, 0.0000},
    {0.4479, 0.1750, 0.0000}, {0.3608, 0.1382, 0.0000}, {0.2835, 0.1070, 0.0000}, {0.2187, 0.0816, 0.0000},
    {0.1649, 0.0610, 0.0000}, {0.1212, 0.0446, 0.0000}, {0.0874, 0.0320, 0.0000}, {0.0636, 0.0232, 0.0000},
    {0.0468, 0.0170, 0.0000}, {0.0329, 0.0119, 0.0000}, {0.0227, 0.0082, 0.0000}, {0.0158, 0.0057, 0.0000},
    {0.0114, 0.0041, 0.0000}, {0.0081, 0.0029, 0.0000}, {0.0058, 0.0021, 0.0000}, {0.0041, 0.0015, 0.0000},
    {0.0029, 0.0010, 0.0000}, {0.0020, 0.0007, 0.0000}, {0.0014, 0.0005, 0.0000}, {0.0010, 0.0004, 0.0000},
    {0.0007, 0.0002, 0.0000}, {0.0005, 0.0002, 0.0000}, {0.0003, 0.0001, 0.0000}, {0.0002, 0.0001, 0.0000},
    {0.0002, 0.0001, 0.0000}, {0.0001, 0.0000, 0.0000}, {0.0001, 0.0000, 0.0000}, {0.0001, 0.0000, 0.0000},
    {0.0000, 0.0000, 0.0000},
}};

// SetColorSystem picks rows by index, so their order is part of its interface. The last value
// selects a curve in GammaCorrect by exact comparison; it is not always a plain exponent.
const ColorSystem kColorSystems[9] = {
    {u"NTSC", 0.67, 0.33, 0.21, 0.71, 0.14, 0.08, 0.3101, 0.3162, 1.0},
    {u"EBU (PAL/SECAM)", 0.64, 0.33, 0.29, 0.60, 0.15, 0.06, 0.312713, 0.329016, 1.0},
    {u"SMPTE", 0.63, 0.34, 0.31, 0.595, 0.155, 0.07, 0.312713, 0.329016, 1.0},
    {u"HDTV", 0.67, 0.33, 0.21, 0.71, 0.15, 0.06, 0.312713, 0.329016, 1.0},
    {u"CIE", 0.7355, 0.2645, 0.2658, 0.7243, 0.1669, 0.0085, 0.33333333, 0.33333333, 1.0},
    {u"CIE REC 709", 0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.312713, 0.329016, 0.00304},
    {u"ADOBE RGB", 0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0.312713, 0.329016, 1.0},
    {u"CIE RGB", 0.735, 0.265, 0.274, 0.717, 0.167, 0.009, 0.33333333, 0.33333333, 1.0},
    {u"WIDE GAMUT RGB", 0.7347, 0.2653, 0.1152, 0.8264, 0.1566, 0.0177, 0.3457, 0.3585, 1.0},
};

// Chromaticity pairs x, y, indexed by the white argument of SetColorSystem.
constexpr double kWhitePoints[7][2] = {{0.348, 0.3516},      {0.3101, 0.3162},         {0.3457, 0.3585},
                                       {0.312713, 0.329016}, {0.33333333, 0.33333333}, {0.4476, 0.4074},
                                       {0.3324, 0.3474}};

// The weights add up to 1024, so the shift by 10 gives a weighted mean and white stays 255. Very
// dark colours can round down to 0, as (0, 0, 1) does with 117 >> 10; they return 1 because
// Normalised divides by the result.
int SwatchLuminance(int red, int green, int blue)
{
    const int lum = (306 * red + 601 * green + 117 * blue) >> 10;
    return lum == 0 ? 1 : lum;
}

float Normalised(int channel, int lum)
{
    const float inverse = 1.0f / static_cast<float>(lum);
    // Taking 1 away and adding it back is not neutral in float: small ratios lose low bits.
    // Simplifying it can change which candidate wins a close search.
    return (static_cast<float>(channel) * inverse - 1) + 1;
}

} // namespace

const std::array<std::array<double, 3>, 81>& CIEObserverTable::ColourMatchingTable()
{
    return kStandardObserver;
}

// Starts from the primaries of row 4 but with its own white point and transfer value.
// SetColorSystem reloads a whole row, so both of these are lost on the first call to it.
CIEObserverTable::CIEObserverTable() : m_matching(kStandardObserver), m_system(kColorSystems[4])
{
    m_system.whiteX = 0.3457;
    m_system.whiteY = 0.3585;
    m_system.transfer = 0.00304;
}

// A system outside 0 to 8 falls back to row 5. A white outside 0 to 6 keeps the row's own white
// point, and a transfer other than 1 or 2 keeps the row's own curve.
void CIEObserverTable::SetColorSystem(int system, int white, int transfer)
{
    m_system = kColorSystems[system >= 0 && system <= 8 ? system : 5];
    if (white >= 0 && white <= 6) {
        m_system.whiteX = kWhitePoints[white][0];
        m_system.whiteY = kWhitePoints[white][1];
    }
    if (transfer == 1)
        m_system.transfer = 1.0;
    else if (transfer == 2)
        m_system.transfer = 0.00304;
}

// Both ends of each range are inclusive. If a minimum exceeds its maximum, the search tries
// nothing and leaves its results unwritten.
void CIEObserverTable::SetRanges(int minimumTemperature, int maximumTemperature, int minimumTint, int maximumTint)
{
    m_minimumTemperature = minimumTemperature;
    m_maximumTemperature = maximumTemperature;
    m_minimumTint = minimumTint;
    m_maximumTint = maximumTint;
}

// Takes kelvin and returns x; each output pointer may be null. The three results are divided by
// their sum, so they add up to 1 and the brightness of the radiator drops out. A temperature of 0
// makes all the sums 0 and the results not a number, which TemperatureToColor turns into black.
double CIEObserverTable::TemperatureToChromaticity(double temperature, double* x, double* y, double* z) const
{
    double X = 0, Y = 0, Z = 0;
    std::size_t row = 0;
    // The limit of 780.1 lets the last row, at 780 nm, take part.
    for (double lambda = 380; lambda < 780.1 && row < m_matching.size(); lambda += 5, ++row) {
        const double l = lambda * 1e-9;
        // Planck's law, with the wavelength in metres.
        const double b = 3.74183e-16 * std::pow(l, -5) / (std::exp(0.014388 / (l * temperature)) - 1);
        X += b * m_matching[row][0];
        Y += b * m_matching[row][1];
        Z += b * m_matching[row][2];
    }
    const double inverse = 1 / (X + Y + Z);
    const double cx = X * inverse, cy = Y * inverse, cz = Z * inverse;
    if (x)
        *x = cx;
    if (y)
        *y = cy;
    if (z)
        *z = cz;
    return cx;
}

// Inverts the matrix of the primaries by cofactors, then scales each row by its response to the
// white point. The determinant would cancel in that scaling, so it is never computed. The white
// point itself gives three equal channels of yw, for example 0.3585. Colours outside the triangle
// of the primaries give negative channels. The white point's y must not be 0.
void CIEObserverTable::XYZToRGB(double x, double y, double z, double* red, double* green, double* blue) const
{
    const ColorSystem& s = m_system;
    const double xr = s.redX, yr = s.redY, zr = 1 - xr - yr;
    const double xg = s.greenX, yg = s.greenY, zg = 1 - xg - yg;
    const double xb = s.blueX, yb = s.blueY, zb = 1 - xb - yb;
    const double xw = s.whiteX, yw = s.whiteY, zw = 1 - xw - yw;
    const double rx = yg * zb - yb * zg, ry = xb * zg - xg * zb, rz = xg * yb - xb * yg;
    const double gx = yb * zr - yr * zb, gy = xr * zb - xb * zr, gz = xb * yr - xr * yb;
    const double bx = yr * zg - yg * zr, by = xg * zr - xr * zg, bz = xr * yg - xg * yr;
    const double rw = (rx * xw + ry * yw + rz * zw) / yw;
    const double gw = (gx * xw + gy * yw + gz * zw) / yw;
    const double bw = (bx * xw + by * yw + bz * zw) / yw;
    if (red)
        *red = (rx * x + ry * y + rz * z) * (1 / rw);
    if (green)
        *green = (gx * x + gy * y + gz * z) * (1 / gw);
    if (blue)
        *blue = (bx * x + by * y + bz * z) * (1 / bw);
}

// Changes the value in place and also returns it. The transfer value is compared exactly, so the
// special curves apply only when it was set from these same literals; other values are used as a
// gamma, with exponent 1 / t.
double CIEObserverTable::GammaCorrect(double* value) const
{
    if (!value)
        return 0;
    double& v = *value;
    const double t = m_system.transfer;
    if (t == 1.0)
        v = v >= 0.018 ? 1.099 * std::pow(v, 0.45) - 0.099
                       : v * (1.099 * std::pow(0.018, 0.45) - 0.099) * 55.55555555555556;
    else if (t == 0.00304)
        v = v > 0.00304 ? 1.055 * std::pow(v, 0.4166666666666667) - 0.055 : 12.92 * v;
    else if (t == -0.00304)
        v = v > 0.04045 ? std::pow((v + 0.055) * 0.9478672985781991, 2.4) : v * 0.07739938080495357;
    else
        v = std::pow(v, 1 / t);
    return v;
}

COLORREF CIEObserverTable::TemperatureToColor(double temperature) const
{
    double x, y, z, r, g, b;
    TemperatureToChromaticity(temperature, &x, &y, &z);
    XYZToRGB(x, y, z, &r, &g, &b);
    // A colour outside the gamut is shifted until its lowest channel is 0. This has to come before
    // the gamma step, where a power of a negative number would not be a number. The 0.0 in the
    // list leaves colours without negative channels unshifted.
    const double w = std::min({0.0, r, g, b});
    if (w < 0)
        r -= w, g -= w, b -= w;
    if (m_system.transfer != 0) {
        GammaCorrect(&r);
        GammaCorrect(&g);
        GammaCorrect(&b);
    }
    // Scaling the largest channel to 1 after the gamma step discards brightness, so only the tone
    // of the temperature remains.
    const double mx = std::max({r, g, b});
    if (mx > 0)
        r /= mx, g /= mx, b /= mx;
    // A temperature that is no number gives no channel worth keeping.
    const auto channel = [](double v) { return static_cast<DWORD>(v >= 0 && v <= 1 ? static_cast<int>(v * 255) : 0); };
    return channel(r) | channel(g) << 8 | channel(b) << 16;
}

// Between -150 and 150, p and q add up to 1 and blend two sets of weights. Tint 0 gives 0.5 for
// all three, and tint 150 gives 0.462, 0.615 and 0.2.
void CIEObserverTable::TintToWeights(double tint, double* w1, double* w2, double* w3) const
{
    const double p = std::fabs((tint + 150) * (1.0 / 300));
    const double q = std::fabs((tint - 150) * (1.0 / 300));
    if (w1)
        *w1 = 0.462 * p + 0.538 * q;
    if (w2)
        *w2 = 0.615 * p + 0.385 * q;
    if (w3)
        *w3 = 0.2 * p + 0.8 * q;
}

RGBTRIPLE ColorShiftToSwatch(int tint)
{
    // Widening before abs keeps the smallest int from overflowing, and the cap at 255 keeps the
    // bytes below from wrapping.
    const int m = std::min(std::abs(static_cast<long long>(tint)), 255LL);
    if (tint == 0)
        return RGBTRIPLE{255, 255, 255};
    // Values are in RGBTRIPLE member order, blue first. Tint -100 gives blue 255, green 155 and
    // red 205.
    if (tint < 0)
        return RGBTRIPLE{255, static_cast<BYTE>(255 - m), static_cast<BYTE>(255 - m / 2)};
    return RGBTRIPLE{static_cast<BYTE>(255 - m), 255, static_cast<BYTE>(255 - m)};
}

// Tries every pair on the grid, and the targets must be channels divided by luminance, as
// Normalised gives them. Either result pointer may be null. Results are written only when a
// candidate is accepted, so give them starting values.
void CIEObserverTable::FindTemperatureAndTint(float red, float green, float blue, int* temperature, int* tint) const
{
    float best = 100.0f;
    int step = 50;
    for (int t = m_minimumTemperature; t <= m_maximumTemperature; t += step) {
        // The step widens as the temperature rises. From 12000 on the tests are equalities, so the
        // walk must land on these values: from 2000 it goes by 50 to 2500, by 10 to 12000, then by
        // 500 to 21000. Between 7799 and 12000 the previous step carries on.
        if (t >= 2500 && t <= 7799)
            step = 10;
        else if (t == 12000)
            step = 500;
        else if (t == 21000)
            step = 1000;
        else if (t == 30000)
            step = 2000;
        else if (t == 40000)
            step = 5000;
        const COLORREF k = TemperatureToColor(t);
        const int kr = GetRValue(k), kg = GetGValue(k), kb = GetBValue(k);
        const int lum = SwatchLuminance(kr, kg, kb);
        const float cr = Normalised(kr, lum), cg = Normalised(kg, lum), cb = Normalised(kb, lum);
        // Steps of 3 start at the minimum, so tint 0 is tried only if the minimum is a multiple of
        // 3, as -150 is.
        for (int s = m_minimumTint; s <= m_maximumTint; s += 3) {
            const RGBTRIPLE swatch = ColorShiftToSwatch(s);
            const int slum = SwatchLuminance(swatch.rgbtRed, swatch.rgbtGreen, swatch.rgbtBlue);
            const float nr = Normalised(swatch.rgbtRed, slum), ng = Normalised(swatch.rgbtGreen, slum),
                        nb = Normalised(swatch.rgbtBlue, slum);
            // A candidate is the temperature colour filtered by the tint swatch, channel by
            // channel. Both are already divided by their luminance, so the error measures colour
            // and not brightness.
            const float dr = nr * cr - red, dg = ng * cg - green, db = nb * cb - blue;
            const float error = std::sqrt((dr * dr + dg * dg + db * db) * 0.33333334f);
            // A tie goes to the later candidate, so the order of the loops affects the answer.
            if (!(error > best)) {
                best = error;
                if (temperature)
                    *temperature = t;
                if (tint)
                    *tint = s;
            }
        }
    }
}

// The pixel is read as blue, green, red, and three bytes must be readable. A grey of 128 has
// luminance 128 and searches for 1, 1, 1; black searches for 0, 0, 0.
void CIEObserverTable::FindTemperatureAndTintOfPixel(const BYTE* pixel, int* temperature, int* tint) const
{
    if (!pixel)
        return;
    const int blue = pixel[0], green = pixel[1], red = pixel[2];
    int lum = (601 * green + 306 * red + 117 * blue) >> 10;
    if (lum == 0)
        lum = 1;
    FindTemperatureAndTint(Normalised(red, lum), Normalised(green, lum), Normalised(blue, lum), temperature, tint);
}

// Even types encode and the odd type after each is its inverse: 0 and 1, 2 and 3, 4 and 5. The
// table must have room for n entries, and it stays untouched for a bad count or type.
void CIEObserverTable::BuildTransferTable(int n, int type, int* table) const
{
    if (!table || n <= 0 || type < 0 || type > 5)
        return;
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i) {
        // Dividing by n keeps x below 1, and the product below is truncated. With n of 256, type 5
        // maps 128 to 55 and type 4 maps 55 back to 127, so a round trip can lose a level.
        const double x = static_cast<double>(i) / n;
        double f;
        switch (type) {
        case 0: f = x > 0.0031308 ? 1.055 * std::pow(x, 0.4166666666666667) - 0.055 : 12.92 * x; break;
        case 1: f = x > 0.04045 ? std::pow((x + 0.055) * 0.9478672985781991, 2.4) : x * 0.07739938080495357; break;
        case 2: f = std::pow(x, 1 / 1.8); break;
        case 3: f = std::pow(x, 1.8); break;
        case 4: f = std::pow(x, 1 / 2.2); break;
        default: f = std::pow(x, 2.2); break;
        }
        table[i] = static_cast<int>(n * f);
    }
}
