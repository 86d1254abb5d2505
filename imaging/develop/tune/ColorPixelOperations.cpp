// The per-pixel colour operations of the advanced colour processor, and the hue, saturation and
// lightness conversion they and the tune workers share.

#include "imaging/develop/tune/ColorPixelOperations.h"

#include "imaging/HslConversion.h"
#include "imaging/develop/tune/CAdvancedColorProcessor.h"
#include "platform/base/WinMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Hue is a fraction of a full turn. The largest and smallest channels pick one of six sectors, and
// the middle channel places the hue inside it. With 8-bit (255, 128, 0), d is 255 and q is 1530,
// so the hue is 0.1667 - 127 / 1530 = 0.084. Inputs must lie within 0 ... Full.
template <int Full>
void ToHSL(int r, int g, int b, float lightnessFactor, float* hue, float* saturation, float* lightness)
{
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const int sum = mx + mn;
    const float l = static_cast<float>(sum) * lightnessFactor;
    *lightness = l;
    // Greys leave here, which also keeps black (sum 0) and white (sum 2 x Full) away from the
    // divisions below.
    if (mx == mn) {
        *hue = -1.0f;
        *saturation = 0.0f;
        return;
    }
    const float d = static_cast<float>(mx - mn);
    const float q = 6.0f * d;
    *saturation = l > 0.5f ? d / static_cast<float>(2 * Full - sum) : d / static_cast<float>(sum);
    float h;
    if (mx == r)
        h = mn == g ? 0.8333333f + static_cast<float>(mx - b) / q : 0.16666667f - static_cast<float>(mx - g) / q;
    else if (mx == g)
        h = mn == b ? static_cast<float>(mx - r) / q + 0.16666667f : 0.5f - static_cast<float>(mx - b) / q;
    else
        h = mn == r ? static_cast<float>(mx - g) / q + 0.5f : 0.8333333f - static_cast<float>(mx - r) / q;
    *hue = h;
}

int Rint(double v)
{
    // Ties go to the even neighbour in the default rounding mode, so 2.5 becomes 2 and 3.5 becomes
    // 4.
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

namespace develop {

void RGBToHSL(int red, int green, int blue, float* hue, float* saturation, float* lightness)
{
    ToHSL<255>(red, green, blue, 0.0019607844f, hue, saturation, lightness);
}

void RGBToHSL16(int red, int green, int blue, float* hue, float* saturation, float* lightness)
{
    ToHSL<65535>(red, green, blue, 7.629511e-6f, hue, saturation, lightness);
}

} // namespace develop

// An 8-bit value enters the 16-bit table at the middle of its 256-wide step, and the shift by 8
// takes it back. 200 becomes 51327, and a table that changes nothing returns 200 again.
void CAdvancedColorProcessor::ApplyOneTable(int& red, int& green, int& blue) const
{
    if (!m_colorTable)
        return;
    const int top = sixteenBit ? 65535 : 255;
    int rgb[3] = {std::clamp(red, 0, top), std::clamp(green, 0, top), std::clamp(blue, 0, top)};
    std::uint16_t in[3], out[3];
    for (int c = 0; c < 3; ++c)
        in[c] = static_cast<std::uint16_t>(sixteenBit ? rgb[c] : rgb[c] * 256 + 127);
    m_colorTable->Evaluate(in, out);
    red = sixteenBit ? out[0] : out[0] >> 8;
    green = sixteenBit ? out[1] : out[1] >> 8;
    blue = sixteenBit ? out[2] : out[2] >> 8;
}

// A pixel with amount 0 takes the three-input table. Another amount goes through the table whose
// first input is the amount, or leaves the pixel unchanged when that table is not wanted or not
// there.
void CAdvancedColorProcessor::ApplyTwoTables(int& red, int& green, int& blue, int amount) const
{
    if (amount == 0) {
        ApplyOneTable(red, green, blue);
        return;
    }
    if (!localTableWanted || !m_localColorTable)
        return;
    const int top = sixteenBit ? 65535 : 255;
    // Amounts of -100 ... 100 become 0 ... 200, and the next scaling spreads them over the 16-bit
    // axis: 50 gives 150, then 49151.
    const int A = amount < -100 ? 0 : (amount <= 100 ? amount + 100 : 200);
    int rgb[3] = {std::clamp(red, 0, top), std::clamp(green, 0, top), std::clamp(blue, 0, top)};
    std::uint16_t in[4], out[3];
    in[0] = static_cast<std::uint16_t>(MulDiv(A, 65535, 200));
    for (int c = 0; c < 3; ++c)
        in[c + 1] = static_cast<std::uint16_t>(sixteenBit ? rgb[c] : rgb[c] * 256 + 127);
    m_localColorTable->Evaluate(in, out);
    red = sixteenBit ? out[0] : out[0] >> 8;
    green = sixteenBit ? out[1] : out[1] >> 8;
    blue = sixteenBit ? out[2] : out[2] >> 8;
}

// Looks up hue, saturation and lightness shifts by the pixel's original hue. Hue changes and
// saturation gains go through HSL, a saturation loss is a mix towards grey in RGB, and the
// lightness shift is added last.
void CAdvancedColorProcessor::ApplyHSL(int& red, int& green, int& blue, int amount) const
{
    const int top = channelMax;
    int r = std::clamp(red, 0, top), g = std::clamp(green, 0, top), b = std::clamp(blue, 0, top);
    float H, S, L;
    if (sixteenBit)
        develop::RGBToHSL16(r, g, b, &H, &S, &L);
    else
        develop::RGBToHSL(r, g, b, &H, &S, &L);
    // A grey has no hue to index the tables with, so the arguments keep their incoming values.
    if (H < 0.0f)
        return;
    const int k = std::clamp(Rint(H * 255.0f), 0, 255);
    int a = amount;
    float F = 0.0f, T = S;
    if (tablesActive || a != 0) {
        a += hueTables[1][k];
        F = static_cast<float>(hueTables[0][k]);
        // Negative amounts count in hundredths and positive ones in sixty-fourths: -100 removes
        // the saturation, 64 doubles it.
        T = S * (1.0f + (a < 0 ? static_cast<float>(a) * 0.01f : static_cast<float>(a) / 64.0f));
    }
    if (vibrance != 0.0f && vibranceWeights) {
        // Positive vibrance favours pale colours through 1 - S: with v 0.5, a saturation of 0.2
        // gains a factor 1.8 and one of 0.9 only 1.1. Negative vibrance may push T below 0, which
        // the clamps below catch.
        const float v = vibrance * vibranceWeights[k];
        if (v > 0.0f)
            T = T * ((1.0f - S) * v * 2.0f + 1.0f);
        else if (v < 0.0f)
            T = T + v * S * 1.2f;
    }
    float I, J;
    if (S > T) {
        J = S;
        I = std::clamp(T, 0.0f, 2.0f);
    } else {
        I = J = std::clamp(T, 0.0f, 1.0f);
    }
    // A pure saturation loss skips the HSL round trip and goes straight to the grey mix.
    if (F != 0.0f || S <= T) {
        // The factors amount to F / 256 of a turn, so a table value of 64 moves the hue back by a
        // quarter. The result is wrapped into 0 ... 1.
        float h2 = H - F * 0.5f * 0.0078125f;
        if (h2 < 0.0f)
            h2 += 1.0f;
        else if (h2 > 1.0f)
            h2 -= 1.0f;
        h2 = std::clamp(h2, 0.0f, 1.0f);
        if (sixteenBit) {
            WORD wr, wg, wb;
            HSLToRGB16(h2, J, L, &wr, &wg, &wb);
            r = wr, g = wg, b = wb;
        } else {
            BYTE br, bg, bb;
            HSLToRGB(h2, J, L, &br, &bg, &bb);
            r = br, g = bg, b = bb;
        }
    }
    if (S > T) {
        const float t = I / S;
        // The weights 79, 156 and 21 add up to 256, so y is the grey's share, 1 - t of the luma.
        // At t 0.5 they round to 40, 78 and 10, together 128, or half. S cannot be 0 here, as
        // greys have left already.
        const int wr = Rint((1.0f - t) * 79.0f), wg = Rint((1.0f - t) * 156.0f), wb = Rint((1.0f - t) * 21.0f);
        const int y = (wr * r + wg * g + wb * b) >> 8;
        r = std::clamp(Rint(static_cast<float>(r) * t + static_cast<float>(y)), 0, top);
        g = std::clamp(Rint(static_cast<float>(g) * t + static_cast<float>(y)), 0, top);
        b = std::clamp(Rint(static_cast<float>(b) * t + static_cast<float>(y)), 0, top);
    }
    const int Q = hueTables[2][k];
    if (Q != 0) {
        const float m = std::min(L, 1.0f - L);
        // The shift fades towards black and white: the bracket below is 0.8 at m 0.4 but about
        // -0.02 at m 0. An 8-bit Q of 10 at full saturation and m 0.4 adds 16 to each channel.
        const float P = std::pow(4.8f, (m - 0.4f) * -2.6f);
        const float q = static_cast<float>(sixteenBit ? 256 * Q : Q) * 2.0f * (1.0f - 0.2f * P) * S;
        const int add = Rint(q);
        r = std::clamp(r + add, 0, top);
        g = std::clamp(g + add, 0, top);
        b = std::clamp(b + add, 0, top);
    }
    red = r, green = g, blue = b;
}
