/*
 * Computes blend-mode results for single pixels, in one set of functions for 8-bit channels and
 * one for 16-bit channels. Result8 and Result16 work out what a mode gives at full strength into a
 * separate array, and the public functions then mix that into the base by the opacity. Dissolve
 * skips this path and takes either the whole layer pixel or nothing, by a random draw, so
 * SeedDissolveRow has to run before a row's pixels for a repeatable pattern.
 */
#include "imaging/BlendModes.h"

#include "imaging/ClassicRandom.h"
#include "imaging/FastScaling.h"
#include "imaging/HslConversion.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// These factors are 1 / 255 and 1 / 65535 and bring channel values to the range 0..1.
constexpr double kByteUnit = 0.00392156862745098;
constexpr double kWordUnit = 0.000015259021896696422;

// Stays within 0..255: base 100 and layer 200 give 300 - 78 = 222, and two full values give 510 -
// 255 = 255.
int Screen8(int b, int l)
{
    return l + b - l * b / 255;
}

// The decider picks the darkening or the lightening half. Overlay passes the base value and hard
// light the layer value. Base 100 and layer 200 give 2 * 78 = 156 for overlay, but 2 * 222 - 255 =
// 189 for hard light.
int Overlay8(int decider, int b, int l)
{
    return decider < 128 ? 2 * (l * b / 256) : 2 * Screen8(b, l) - 255;
}

// Unsigned operands let 65535 * 65535 fit in 32 bits; an int product would overflow.
int Screen16(std::uint32_t b, std::uint32_t l)
{
    return static_cast<int>(l + b - l * b / 65535u);
}

int Overlay16(std::uint32_t decider, std::uint32_t b, std::uint32_t l)
{
    return decider < 32768 ? static_cast<int>(2 * (l * b / 65536u)) : 2 * Screen16(b, l) - 65535;
}

// Modes 11 to 14: hue, saturation and lightness recombined from the two pixels.
template <typename T, typename ToHsl, typename FromHsl>
void ColorMode(const T* base, const T* layer, int mode, int red, int green, int blue, int* result, ToHsl toHsl,
               FromHsl fromHsl)
{
    // The index arguments say where red, green and blue sit: 2, 1, 0 for bytes and 0, 1, 2 for
    // words.
    float bh, bs, bl, lh, ls, ll;
    toHsl(base[red], base[green], base[blue], &bh, &bs, &bl);
    toHsl(layer[red], layer[green], layer[blue], &lh, &ls, &ll);
    float h = bh, s = bs, l = bl;
    switch (mode) {
    case BlendHue: h = lh; break;
    case BlendSaturation: s = ls; break;
    case BlendColor:
        h = lh;
        s = ls;
        break;
    // Luminosity: the layer's lightness on the base's hue and saturation.
    default:
        h = bh;
        s = bs;
        l = ll;
        break;
    }
    T r, g, b;
    fromHsl(h, s, l, &r, &g, &b);
    result[red] = r;
    result[green] = g;
    result[blue] = b;
}

// The mode's result for the three channels; false for an unknown mode.
bool Result8(const BYTE* base, const BYTE* layer, int mode, const int* modeParam, int* r)
{
    // The base pixel's mean steers dodge, burn and soft light in all three channels. It stays
    // valid through the loop because results go to r and the base is not written here.
    const int avg = (base[0] + base[1] + base[2]) / 3;
    if (mode >= BlendHue && mode <= BlendLuminosity) {
        ColorMode(base, layer, mode, 2, 1, 0, r, RGBToHSL, HSLToRGB);
        return true;
    }
    for (int c = 0; c < 3; ++c) {
        const int b = base[c];
        const int l = layer[c];
        switch (mode) {
        case BlendNormal: r[c] = l; break;
        case BlendScreen: r[c] = Screen8(b, l); break;
        case BlendMultiply: r[c] = l * b / 256; break;
        // Base 100, layer 128 and mean 90 give 100 + 90 = 190; larger sums stop at 255.
        case BlendDodge: r[c] = std::min(255, b + l * avg / 128); break;
        case BlendBurn: r[c] = std::max(0, b - (255 - l) * (255 - avg) / 256); break;
        case BlendOverlay: r[c] = Overlay8(b, b, l); break;
        case BlendDifference: r[c] = std::abs(b - l); break;
        case BlendDarken: r[c] = std::min(b, l); break;
        case BlendLighten: r[c] = std::max(b, l); break;
        case BlendHardLight: r[c] = Overlay8(l, b, l); break;
        case BlendSoftLight: {
            // x is a darkened base and y a lightened one. The layer value weighs them: layer 0
            // gives x, layer 255 gives y.
            const int x = std::max(0, b - (255 - l) * (255 - avg) / 1024);
            const int y = std::min(255, (b + l * avg / 128) / 2);
            const double ln = l * kByteUnit;
            r[c] = static_cast<int>((1.0 - ln) * x + ln * y);
            break;
        }
        case BlendOverlayScreen: {
            // Without a mix amount the layer's value is used, as in normal mode.
            if (!modeParam) {
                r[c] = l;
                break;
            }
            const int s = Screen8(b, l);
            const int o = Overlay8(b, b, l);
            // 0 gives overlay and 255 or more gives screen. With 128, screen 222 and overlay 156
            // the result is 156 + (128 * 66 >> 8) = 189.
            r[c] = *modeParam >= 255 ? s : o + ((*modeParam * (s - o)) >> 8);
            break;
        }
        // On false the callers return with the base pixel untouched.
        default: return false;
        }
    }
    return true;
}

bool Result16(const WORD* base, const WORD* layer, int mode, int* r)
{
    const std::uint32_t avg = (static_cast<std::uint32_t>(base[0]) + base[1] + base[2]) / 3;
    const double mean = (base[0] * kWordUnit + base[1] * kWordUnit + base[2] * kWordUnit) * 0.3333333333333333;
    if (mode >= BlendHue && mode <= BlendLuminosity) {
        ColorMode(base, layer, mode, 0, 1, 2, r, RGBToHSL16, HSLToRGB16);
        return true;
    }
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t b = base[c];
        const std::uint32_t l = layer[c];
        const double bn = b * kWordUnit;
        const double ln = l * kWordUnit;
        switch (mode) {
        case BlendNormal: r[c] = static_cast<int>(l); break;
        case BlendScreen: r[c] = Screen16(b, l); break;
        case BlendMultiply: r[c] = static_cast<int>(l * b / 65536u); break;
        case BlendDodge: r[c] = static_cast<int>(std::min<std::uint32_t>(65535u, b + l * avg / 32768u)); break;
        // Works on fractions of 1, so the floor is 0.0 and the cast back to an integer drops the
        // remainder.
        case BlendBurn: r[c] = static_cast<int>(std::max(0.0, bn - (1.0 - ln) * (1.0 - mean)) * 65535.0); break;
        case BlendOverlay: r[c] = Overlay16(b, b, l); break;
        // Converted to int first, since an unsigned difference would wrap when the layer is
        // brighter.
        case BlendDifference: r[c] = std::abs(static_cast<int>(b) - static_cast<int>(l)); break;
        case BlendDarken: r[c] = static_cast<int>(std::min(b, l)); break;
        case BlendLighten: r[c] = static_cast<int>(std::max(b, l)); break;
        case BlendHardLight: r[c] = Overlay16(l, b, l); break;
        case BlendSoftLight: {
            const double x = std::max(0.0, bn - (1.0 - ln) * (1.0 - mean) * 0.25);
            const double y = std::min(1.0, (bn + 2.0 * mean * ln) * 0.5);
            // Both halves are cut to whole numbers before they are weighted, so changing the order
            // of the casts can change results.
            r[c] = static_cast<int>(static_cast<double>(static_cast<int>(x * 65535.0)) * (1.0 - ln) +
                                    static_cast<double>(static_cast<int>(y * 65535.0)) * ln);
            break;
        }
        default: return false;
        }
    }
    return true;
}

} // namespace

void SeedDissolveRow(int mode, int row)
{
    if (mode == BlendDissolve)
        orquil::imaging::SeedRandom(orquil::imaging::RowSeed(1, row));
}

void BlendPixelNormal(BYTE* base, const BYTE* layer, int opacity)
{
    if (opacity > 254) {
        base[0] = layer[0];
        base[1] = layer[1];
        base[2] = layer[2];
        return;
    }
    // The shift rounds down for negative differences too: at opacity 1, base 200 moves to 199 for
    // layer 199 but stays 200 for layer 201.
    for (int c = 0; c < 3; ++c)
        base[c] = static_cast<BYTE>(base[c] + ((opacity * (layer[c] - base[c])) >> 8));
}

void BlendPixelNormal16(WORD* base, const WORD* layer, int opacity)
{
    if (opacity > 65534) {
        for (int c = 0; c < 4; ++c)
            base[c] = layer[c];
        return;
    }
    // The fourth word is mixed at no opacity; it changes only in the full copy above.
    for (int c = 0; c < 3; ++c)
        base[c] = static_cast<WORD>(base[c] + ((static_cast<std::int64_t>(opacity) * (layer[c] - base[c])) >> 16));
}

void BlendPixelByMode(BYTE* base, const BYTE* layer, int opacity, int mode, const int* modeParam)
{
    if (mode == BlendDissolve) {
        // Opacity 128 gives a threshold of 50, so draws below 50 take the layer's pixel. Opacity
        // 255 gives 100, which any remainder of 100 stays below.
        const int n = orquil::imaging::Random() % 100;
        if (n < 100 * opacity / 255) {
            base[0] = layer[0];
            base[1] = layer[1];
            base[2] = layer[2];
        }
        return;
    }
    int r[3];
    if (!Result8(base, layer, mode, modeParam, r))
        return;
    for (int c = 0; c < 3; ++c)
        base[c] = static_cast<BYTE>(opacity >= 255 ? r[c] : base[c] + ((opacity * (r[c] - base[c])) >> 8));
}

void BlendPixelByMode16(WORD* base, const WORD* layer, int opacity, int mode)
{
    if (mode == BlendDissolve) {
        const int n = orquil::imaging::Random() % 100;
        if (n < static_cast<int>(100LL * opacity / 65535))
            for (int c = 0; c < 4; ++c)
                base[c] = layer[c];
        return;
    }
    int r[3];
    if (!Result16(base, layer, mode, r))
        return;
    if (opacity >= 65535) {
        // At full amount the fourth word is the top pixel's in the normal mode only.
        for (int c = 0; c < 3; ++c)
            base[c] = static_cast<WORD>(r[c]);
        if (mode == BlendNormal)
            base[3] = layer[3];
        return;
    }
    // Widened to 64 bits because a word difference times a word opacity can exceed int. The fourth
    // word stays the base's.
    for (int c = 0; c < 3; ++c)
        base[c] = static_cast<WORD>(base[c] + ((static_cast<std::int64_t>(r[c] - base[c]) * opacity) >> 16));
}

void BlendPixel64ByMode(WORD* base, const WORD* layer, int opacity, int mode)
{
    // Dissolve needs no extra step afterwards: a hit in BlendPixelByMode16 already copies all four
    // words.
    BlendPixelByMode16(base, layer, opacity, mode);
    // The parallel routines take the whole top pixel at full amount, its fourth word included.
    if (opacity >= 65535 && mode >= BlendNormal && mode < BlendDissolve)
        base[3] = layer[3];
}
