/*
 * Finds reddish pixels inside the ellipse inscribed in a rectangle and writes a copy of the image
 * with those pixels recoloured. The passes depend on each other: the first measures a red-cyan
 * value for each pixel, the second compares it with a threshold drawn from those measurements, the
 * third tidies the selection by neighbour counts, and the last copies and recolours. The
 * destination is written in the last pass only, so a cancel before it leaves the destination
 * untouched, while one during it leaves a partly written image. Each pass reports its rows afresh,
 * so the callback sees the rectangle's rows several times.
 */
#include "imaging/RedEye.h"

#include "imaging/ImagingMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using orquil::imaging::LoadWord;
using orquil::imaging::StoreWord;

namespace {

bool Supported(const BITMAPINFOHEADER* h)
{
    // Negative heights are refused, so row 0 in memory is the bottom row throughout.
    return h && (h->biBitCount == 24 || h->biBitCount == 64) &&
           (h->biCompression == BI_RGB || h->biCompression == BI_RGB16) && h->biWidth > 0 && h->biHeight > 0;
}

struct Channels {
    int blue, green, red;
};

Channels Read(const BYTE* p, bool wide)
{
    if (wide)
        return {LoadWord(p + 4), LoadWord(p + 2), LoadWord(p)};
    return {p[0], p[1], p[2]};
}

void Write(BYTE* p, bool wide, int blue, int green, int red)
{
    // The fourth word of a 64-bit pixel is not written and keeps what the row copy put there.
    if (wide) {
        StoreWord(p, static_cast<unsigned>(red));
        StoreWord(p + 2, static_cast<unsigned>(green));
        StoreWord(p + 4, static_cast<unsigned>(blue));
    } else {
        p[0] = static_cast<BYTE>(blue);
        p[1] = static_cast<BYTE>(green);
        p[2] = static_cast<BYTE>(red);
    }
}

// Hue (0..1) of the colour argument's bytes in the order given, ties going to the first, then the second.
double HueOf(int first, int second, int third, int max, int min, double delta)
{
    // Divides by delta, so Colourise must deal with grey colours before calling.
    if (first == max)
        return second == min ? (5 + (max - third) / delta) / 6 : (1 - (max - second) / delta) / 6;
    if (second == max)
        return third == min ? (1 + (max - first) / delta) / 6 : (3 - (max - third) / delta) / 6;
    return first == min ? (3 + (max - second) / delta) / 6 : (5 - (max - first) / delta) / 6;
}

// The pixel takes the colour's hue and saturation at the colour's lightness times its own.
void Colourise(const Channels& c, COLORREF color, int M, int out[3])
{
    const double lp = (std::max({c.red, c.green, c.blue}) + std::min({c.red, c.green, c.blue})) / (2.0 * M);
    // A COLORREF holds blue in bits 16 to 23 and red in the lowest byte, so first, second and
    // third are blue, green and red, the same order as out.
    const int first = (color >> 16) & 0xFF, second = (color >> 8) & 0xFF, third = color & 0xFF;
    const int max = std::max({first, second, third}), min = std::min({first, second, third});
    const double delta = max - min;
    const double lc = (max + min) / 510.0;
    const auto channel = [M](double v) { return static_cast<int>(0.5 + M * v); };
    // A grey colour has no hue, and delta would be a zero divisor below.
    if (delta == 0) {
        out[0] = out[1] = out[2] = channel(lc * lp);
        return;
    }
    const double s = lc <= 0.5 ? delta / (max + min) : delta / (510.0 - max - min);
    const double hue = HueOf(first, second, third, max, min, delta);
    const double l = lc * lp;
    // Example at 8 bits with pure red as the colour: lc is 0.5 and s is 1. A pixel whose largest
    // and smallest channels are 200 and 100 has lp 300 / 510, so m2 is 300 / 510 and m1 is 0,
    // which gives blue 0, green 0 and red 150.
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    // A hue of a whole turn is the same as 0.
    const double turn = 6 * hue >= 6 ? 6 * hue - 6 : 6 * hue;
    const int sector = static_cast<int>(turn);
    const double u = turn - sector;
    const double rising = m1 + (m2 - m1) * u, falling = m2 - (m2 - m1) * u;
    double v[3];
    switch (sector) {
    case 0: v[0] = m2, v[1] = rising, v[2] = m1; break;
    case 1: v[0] = falling, v[1] = m2, v[2] = m1; break;
    case 2: v[0] = m1, v[1] = m2, v[2] = rising; break;
    case 3: v[0] = m1, v[1] = falling, v[2] = m2; break;
    case 4: v[0] = rising, v[1] = m1, v[2] = m2; break;
    default: v[0] = m2, v[1] = m1, v[2] = falling; break;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = std::clamp(channel(v[i]), 0, M);
}

// New blue, green and red of a selected pixel.
void Recolour(const Channels& c, int mode, COLORREF color, int M, int out[3])
{
    const int B = c.blue, G = c.green, R = c.red;
    // For a pixel of red 200, green 50 and blue 40, mode 0 gives blue 50, green 50, red 76; mode 1
    // gives 40, 40, 76; mode 2 gives 40, 60, 50; mode 3 gives 96 in all three. Any other mode uses
    // the colour argument.
    switch (mode) {
    case 0:
        out[0] = std::max(G, std::min(B + 10, M));
        out[1] = G;
        out[2] = (R + 2 * B + 2 * G) / 5;
        break;
    case 1:
        out[0] = out[1] = std::min(B, G);
        out[2] = (R + 2 * B + 2 * G) / 5;
        break;
    case 2:
        out[0] = B;
        out[1] = std::min(G + 10, M);
        out[2] = std::max(G, B);
        break;
    case 3:
        out[0] = out[1] = out[2] =
            static_cast<int>(0.5 + M * 0.8 * (std::max({R, G, B}) + std::min({R, G, B})) / (2.0 * M));
        break;
    default: Colourise(c, color, M, out); break;
    }
}

} // namespace

int CorrectRedEyeByChroma(const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits,
                          const BITMAPINFOHEADER* destinationHeader, BYTE* destinationBits, int sensitivity,
                          const RECT& rect, int mode, COLORREF color, ImagingProgress progress, void* user)
{
    if (!Supported(sourceHeader) || !sourceBits || !Supported(destinationHeader) || !destinationBits)
        return 0;
    const int width = sourceHeader->biWidth, H = sourceHeader->biHeight;
    const int bits = sourceHeader->biBitCount;
    // The destination must have the source's layout and the rectangle must lie in the image.
    if (destinationHeader->biWidth != width || destinationHeader->biHeight != H ||
        destinationHeader->biBitCount != bits || rect.left < 0 || rect.top < 0 || rect.right > width ||
        rect.bottom > H || rect.right < rect.left || rect.bottom < rect.top)
        return 0;
    const bool wide = bits == 64;
    const int M = wide ? 65535 : 255;
    const std::size_t stride = DibStride(width, bits), pixelBytes = bits / 8;
    const auto pixel = [&](const BYTE* base, int column, int row) {
        return base + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(column) * pixelBytes;
    };

    const int left = rect.left, right = rect.right;
    // The rectangle counts rows from the top and memory from the bottom: with H = 100, top 20 and
    // bottom 40 become memory rows 60 up to, but not including, 80.
    const int firstRow = H - rect.bottom, endRow = H - rect.top; // memory rows of the rectangle
    const int cx = (left + right) / 2, cy = (2 * H - rect.bottom - rect.top) / 2;
    const int a = (right - left) / 2, b = (rect.bottom - rect.top) / 2;
    const int rectWidth = right - left;
    const std::size_t cells = static_cast<std::size_t>(rectWidth) * static_cast<std::size_t>(endRow - firstRow);
    // The tables cover only the rectangle, so they must be indexed through at(), which subtracts
    // its left column and first row.
    std::vector<double> tableI(cells);
    std::vector<BYTE> inner(cells), first(cells), cleaned(cells);
    const auto at = [&](int column, int row) {
        return static_cast<std::size_t>(row - firstRow) * rectWidth + static_cast<std::size_t>(column - left);
    };
    // Half-width of the ellipse span on a memory row; 0 where the row misses the ellipse.
    const auto span = [&](int row) {
        // Guards the division by b squared for rectangles less than two pixels wide or high.
        if (a <= 0 || b <= 0)
            return 0;
        const double q = 1.0 - static_cast<double>(row - cy) * (row - cy) / (static_cast<double>(b) * b);
        return q < 0.0 ? 0 : static_cast<int>(a * std::sqrt(q));
    };

    // Statistics of the red-cyan chroma over the inner region (its first memory row left out).
    double sum = 0.0, maxI = 0.0, minI = 1.0;
    // Starting at 1 keeps the mean defined when the ellipse holds no pixel.
    long long n = 1;
    for (int r = firstRow + 1; r < endRow; ++r) {
        const int h = span(r);
        // A half-width h covers the 2h - 1 columns from cx - h + 1 to cx + h - 1, so a row with h
        // = 0 contributes nothing.
        for (int c = std::max(left, cx - h + 1); c < std::min(right, cx + h); ++c) {
            const Channels p = Read(pixel(sourceBits, c, r), wide);
            const double R = std::cbrt(static_cast<double>(p.red)), G = std::cbrt(static_cast<double>(p.green)),
                         B = std::cbrt(static_cast<double>(p.blue));
            // The weights cancel out, so a neutral grey gives about 0, while pure red at 8 bits
            // gives 0.596 times the cube root of 255, about 3.78.
            const double I = 0.596 * R - 0.275 * G - 0.321 * B;
            tableI[at(c, r)] = I;
            inner[at(c, r)] = 1;
            sum += I;
            ++n;
            if (I > maxI)
                maxI = I;
            else if (I < minI)
                minI = I;
        }
        if (progress && progress(user, r, H) == 0)
            return 0;
    }

    double k;
    if (wide) {
        const int S = 256 * sensitivity;
        k = S < 32768 ? (65535.0 - S) / 32767 : 0.75 * (65535.0 - S) / 32767 + 0.25;
    } else {
        // The factor falls as sensitivity rises: 0 gives about 2.01, 128 gives 1 and 255 gives
        // 0.25. A smaller factor lowers a positive threshold, so more pixels are selected. The
        // 64-bit branch follows the same curve on a scale 256 times larger.
        k = sensitivity < 128 ? (255.0 - sensitivity) / 127 : 0.75 * (255.0 - sensitivity) / 127 + 0.25;
    }
    const double t = ((maxI - minI) * 0.2 + sum / static_cast<double>(n)) * k;

    for (int r = firstRow; r < endRow; ++r) {
        for (int c = left; c < right; ++c)
            first[at(c, r)] = inner[at(c, r)] && tableI[at(c, r)] > t ? 1 : 0;
        if (progress && progress(user, r, H) == 0)
            return 0;
    }

    // A selected pixel stays only with at least two selected neighbours.
    const auto firstMask = [&](int c, int r) {
        // Positions outside the rectangle count as unselected, which also keeps the index within
        // the table.
        return c >= left && c < right && r >= firstRow && r < endRow ? first[at(c, r)] : 0;
    };
    // The rectangle's first memory row and left column are not visited; their cleaned value stays
    // 0, so those pixels keep their source colour.
    for (int r = firstRow + 1; r < endRow; ++r) {
        for (int c = left + 1; c < right; ++c) {
            if (r == 0 || r == H - 1 || c == width - 1) {
                cleaned[at(c, r)] = first[at(c, r)];
                continue;
            }
            int count = 0;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    count += firstMask(c + dc, r + dr);
            // The sum includes the centre, so an unselected pixel with three selected neighbours
            // is filled in as well. Reading one table and writing another keeps the result
            // independent of the scan order.
            cleaned[at(c, r)] = count >= 3 ? 1 : 0;
        }
        if (progress && progress(user, r, H) == 0)
            return 0;
    }

    for (int r = 0; r < H; ++r) {
        const BYTE* in = sourceBits + static_cast<std::size_t>(r) * stride;
        BYTE* out = destinationBits + static_cast<std::size_t>(r) * stride;
        if (r < firstRow || r >= endRow) {
            std::memcpy(out, in, stride);
            continue;
        }
        std::memcpy(out, in, stride);
        for (int c = left; c < right; ++c) {
            // Testing inner again drops pixels that the neighbour count filled in outside the
            // ellipse.
            if (!inner[at(c, r)] || !cleaned[at(c, r)])
                continue;
            const BYTE* p = pixel(sourceBits, c, r);
            int v[3];
            Recolour(Read(p, wide), mode, color, M, v);
            Write(out + static_cast<std::size_t>(c) * pixelBytes, wide, v[0], v[1], v[2]);
        }
        if (progress && progress(user, r, H) == 0)
            return 0;
    }
    return 1;
}
