/*
 * Supplies the pixel tests of the red-eye code: a pixel is read as red, green and blue, filtered
 * by a cheap colour test and scored for redness, while the ellipse tests decide which pixels of a
 * window count.
 */
#include "imaging/RedEye.h"

#include "imaging/CDIB.h"
#include "imaging/ImagingMath.h"

RedEyeRgb ReadRedEyePixel(const CDIB& image, int bitCount, int x, int row, bool eightBit)
{
    const BYTE* line = image.GetScanLine(row);
    if (bitCount == 64) {
        // 64-bit pixels store red first, 24-bit ones blue first; bytes 1, 3 and 5 are the high
        // halves of the little-endian words.
        const BYTE* p = line + 8 * static_cast<std::size_t>(x);
        if (eightBit)
            return {p[1], p[3], p[5]};
        using orquil::imaging::LoadWord;
        return {LoadWord(p), LoadWord(p + 2), LoadWord(p + 4)};
    }
    const BYTE* p = line + 3 * static_cast<std::size_t>(x);
    return {p[2], p[1], p[0]};
}

double RednessMetric(double red, double green, double blue)
{
    // Grey gives 0.1 - 0.1 = 0 and pure red 1 - 0.1 = 0.9, which the factor below stretches to 1.
    // A pixel that passed IsRedCandidate cannot make the divisor zero.
    double m = 0.1 * red / (0.8 * green + 0.1 * red + 0.1 * blue) - 0.1;
    if (m < 0.0)
        m = 0.0;
    return m * 1.1111111111111112;
}

bool IsRedCandidate(int red, int green, int blue)
{
    return green < red && blue < red && red > 60;
}

bool IsInsideEllipse(double dx, double dy, double rx, double ry)
{
    return dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0;
}

bool IsInsideEllipseBox(int column, int row, int width, int height)
{
    const double hw = width / 2.0, hh = height / 2.0;
    const double dy = row + 0.5 - hh, dx = column + 0.5 - hw;
    return dy * dy / (hh * hh) + dx * dx / (hw * hw) <= 1.0;
}

int CompareScoresDescending(const void* first, const void* second)
{
    const double a = *static_cast<const double*>(first), b = *static_cast<const double*>(second);
    return a > b ? -1 : (a == b ? 0 : 1);
}
