/*
 * Turns hue, saturation and lightness back into channel values. Both public functions run the same
 * template and differ only in full-scale value and output type.
 */
#include "imaging/HslConversion.h"

namespace {

// m1 and m2 are the lowest and highest channel levels, and t is the part of the way between them
// within the current sixth of the hue circle. Hue 0.5, saturation 1 and lightness 0.5 give m2 = 1,
// m1 = 0, k = 3 and t = 0, so the 8-bit result is 0, 255, 255.
template <typename T> void FromHSL(float hue, float saturation, float lightness, float full, T* red, T* green, T* blue)
{
    auto out = [full](float v) { return static_cast<T>(static_cast<int>(v * full + 0.5f)); };
    if (saturation == 0.0f || hue == -1.0f) {
        *red = *green = *blue = out(lightness);
        return;
    }
    const float m2 =
        lightness > 0.5f ? saturation + lightness - saturation * lightness : (saturation + 1.0f) * lightness;
    const float m1 = 2.0f * lightness - m2;
    const float h = hue * 6.0f;
    const int k = static_cast<int>(h);
    const float t = (h - static_cast<float>(k)) * (m2 - m1);
    float r = m2;
    float g = m1 + t;
    float b = m1;
    switch (k) {
    case 1:
        r = m2 - t;
        g = m2;
        b = m1;
        break;
    case 2:
        r = m1;
        g = m2;
        b = m1 + t;
        break;
    case 3:
        r = m1;
        g = m2 - t;
        b = m2;
        break;
    case 4:
        r = m1 + t;
        g = m1;
        b = m2;
        break;
    case 5:
        r = m2;
        g = m1;
        b = m2 - t;
        break;
    // Serves the first sixth and also hue 1.0, where k is 6 and t is 0, so both ends of the circle
    // give the same colour.
    default: break;
    }
    *red = out(r);
    *green = out(g);
    *blue = out(b);
}

} // namespace

void HSLToRGB(float hue, float saturation, float lightness, BYTE* red, BYTE* green, BYTE* blue)
{
    FromHSL(hue, saturation, lightness, 255.0f, red, green, blue);
}

void HSLToRGB16(float hue, float saturation, float lightness, WORD* red, WORD* green, WORD* blue)
{
    FromHSL(hue, saturation, lightness, 65535.0f, red, green, blue);
}
