#pragma once
// What the box scalers and the zoomed drawing share: a source read through its memory rows, the
// pixel fetch of every depth, the quarter-pixel sample and the box shrink of a source rectangle.

#include "imaging/CDIB.h"
#include "imaging/ImagingMath.h"
#include "platform/gdi/WinGdi.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

std::vector<int> BuildRunTable(int sourceLength, int destinationLength);

namespace orquil::scaling {

// A source image read through its memory rows (row 0 = bottom).
struct SourceImage {
    int width = 0;
    int height = 0;
    int bits = 0;
    bool grey16 = false;
    const RGBQUAD* palette = nullptr;
    int colors = 0;
    std::vector<const BYTE*> rows;
};

inline SourceImage FromDIB(const CDIB& dib)
{
    SourceImage s;
    s.width = dib.GetWidth();
    s.height = dib.GetHeight();
    s.bits = dib.GetBitCount();
    s.grey16 = dib.GetPixelFormat() == PF_GREY16;
    s.palette = dib.GetPalette();
    s.colors = dib.GetNumColors();
    for (int y = 0; y < s.height; ++y)
        s.rows.push_back(dib.GetScanLine(y));
    return s;
}

inline SourceImage FromHeader(const BITMAPINFOHEADER* header, const BYTE* bits, const RGBQUAD* palette, int colors)
{
    SourceImage s;
    s.width = std::abs(header->biWidth);
    s.height = std::abs(header->biHeight);
    s.bits = header->biBitCount;
    s.grey16 = header->biCompression == BI_GREY16;
    s.palette = palette;
    s.colors = palette ? colors : 0;
    const std::size_t stride = DibStride(s.width, s.bits);
    for (int y = 0; y < s.height; ++y)
        s.rows.push_back(bits + static_cast<std::size_t>(y) * stride);
    return s;
}

// Blue, green, red of pixel (x, memory row y).
inline void FetchBGR(const SourceImage& s, int x, int y, int* out)
{
    const BYTE* row = s.rows[static_cast<std::size_t>(y)];
    auto entry = [&](int i) {
        if (i < s.colors && s.palette) {
            out[0] = s.palette[i].rgbBlue;
            out[1] = s.palette[i].rgbGreen;
            out[2] = s.palette[i].rgbRed;
        } else {
            out[0] = out[1] = out[2] = 0;
        }
    };
    switch (s.bits) {
    case 1: entry((row[x >> 3] >> (7 - (x & 7))) & 1); break;
    case 4: entry((x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4)); break;
    case 8: entry(row[x]); break;
    case 15:
    case 16: {
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        if (s.grey16) {
            // One 16-bit grey value: its high byte, not 5-5-5 fields.
            out[0] = out[1] = out[2] = static_cast<int>(v >> 8);
        } else {
            out[0] = static_cast<int>((v & 31) << 3);
            out[1] = static_cast<int>((v >> 2) & 0xF8);
            out[2] = static_cast<int>((v >> 7) & 0xF8);
        }
        break;
    }
    case 24:
        out[0] = row[3 * x];
        out[1] = row[3 * x + 1];
        out[2] = row[3 * x + 2];
        break;
    case 32:
        out[0] = row[4 * x];
        out[1] = row[4 * x + 1];
        out[2] = row[4 * x + 2];
        break;
    case 64:
        out[0] = row[8 * x + 5];
        out[1] = row[8 * x + 3];
        out[2] = row[8 * x + 1];
        break;
    default: out[0] = out[1] = out[2] = 0; break;
    }
}

// One bilinear sample of a 24-bit image in quarter-pixel steps with the positions already split: x0 and its right
// neighbour x1, the quarters.
inline void QuarterSample24(const BYTE* top, const BYTE* below, int x0, int x1, int qx, int qy, int* out)
{
    const int w00 = (4 - qx) * (4 - qy), w10 = qx * (4 - qy), w01 = (4 - qx) * qy, w11 = qx * qy;
    const BYTE* tl = top + 3 * x0;
    const BYTE* tr = top + 3 * x1;
    const BYTE* bl = below + 3 * x0;
    const BYTE* br = below + 3 * x1;
    for (int c = 0; c < 3; ++c)
        out[c] = (w00 * tl[c] + w10 * tr[c] + w01 * bl[c] + w11 * br[c]) >> 4;
}

enum class BoxMode { Colour24, Grey8, Rgb64 };

// The box average of one output pixel; channels as blue, green, red (grey: one value).
inline void BoxPixel(const SourceImage& s, BoxMode mode, int x, int row, int block, int* out)
{
    int sum[3] = {0, 0, 0};
    for (int dy = 0; dy < block; ++dy) {
        for (int dx = 0; dx < block; ++dx) {
            const int px = std::min(x + dx, s.width - 1);
            int v[3];
            if (mode == BoxMode::Grey8) {
                const BYTE index = s.rows[static_cast<std::size_t>(row + dy)][px];
                v[0] = index < s.colors && s.palette ? s.palette[index].rgbRed : 0;
                v[1] = v[2] = 0;
            } else {
                FetchBGR(s, px, row + dy, v);
            }
            sum[0] += v[0];
            sum[1] += v[1];
            sum[2] += v[2];
        }
    }
    const int shift = block == 8 ? 6 : (block == 4 ? 4 : (block == 2 ? 2 : 0));
    for (int c = 0; c < 3; ++c)
        out[c] = sum[c] >> shift;
}

// The block average of a 24-bit source, the block size fixed so each sum is written out in full.
// The block lies inside the source: its columns within the pixel's run, its rows checked by the caller.
template <int Block> inline void Box24(const SourceImage& s, int x, int row, int* out)
{
    int b = 0, g = 0, r = 0;
    for (int dy = 0; dy < Block; ++dy) {
        const BYTE* p = s.rows[static_cast<std::size_t>(row + dy)] + 3 * static_cast<std::size_t>(x);
        for (int dx = 0; dx < Block; ++dx, p += 3) {
            b += p[0];
            g += p[1];
            r += p[2];
        }
    }
    constexpr int shift = Block == 8 ? 6 : (Block == 4 ? 4 : 2);
    out[0] = b >> shift;
    out[1] = g >> shift;
    out[2] = r >> shift;
}

// Shrinks the rectangle (left, memory row top, width, height) of the source into W x H output rows.
inline bool ShrinkBox(const SourceImage& s, BoxMode mode, int left, int top, int rectWidth, int rectHeight,
                      int keepOrientation, int outWidth, int outHeight, const std::vector<BYTE*>& outRows)
{
    const std::vector<int> columnRuns = BuildRunTable(rectWidth, outWidth);
    const std::vector<int> rowRuns = BuildRunTable(rectHeight, outHeight);
    const double sx = static_cast<double>(rectWidth) / std::max(outWidth, 1);
    const double sy = static_cast<double>(rectHeight) / std::max(outHeight, 1);
    std::vector<int> columnStart(static_cast<std::size_t>(outWidth) + 1, 0);
    for (int c = 0; c < outWidth; ++c)
        columnStart[static_cast<std::size_t>(c) + 1] = columnStart[static_cast<std::size_t>(c)] + columnRuns[c];
    const int outBytes = mode == BoxMode::Grey8 ? 1 : 3;
    const bool colour24 = mode == BoxMode::Colour24 && s.bits == 24;
    // The single-pixel samples' columns, the same on every row.
    std::vector<int> sampleX0, sampleX1, sampleQx;
    if (colour24) {
        sampleX0.resize(static_cast<std::size_t>(outWidth));
        sampleX1.resize(static_cast<std::size_t>(outWidth));
        sampleQx.resize(static_cast<std::size_t>(outWidth));
        for (int c = 0; c < outWidth; ++c) {
            const double xpos = std::min(left + c * sx, s.width - 1.0);
            const int x0 = static_cast<int>(xpos);
            sampleX0[static_cast<std::size_t>(c)] = x0;
            sampleX1[static_cast<std::size_t>(c)] = x0 >= s.width - 1 ? x0 : x0 + 1;
            sampleQx[static_cast<std::size_t>(c)] = static_cast<int>(4 * (xpos - x0));
        }
    }
#pragma omp parallel for schedule(static)
    for (int r = 0; r < outHeight; ++r) {
        const double ypos = keepOrientation ? top + r * sy : (s.height - 1) - r * sy;
        const int row = orquil::imaging::Clamp(static_cast<int>(ypos), 0, s.height - 1);
        const int qy = ypos >= 0 ? static_cast<int>(4 * (ypos - static_cast<int>(ypos))) : 0;
        const BYTE* sampleTop = s.rows[static_cast<std::size_t>(row)];
        const BYTE* sampleBelow = s.rows[static_cast<std::size_t>(row >= s.height - 1 ? row : row + 1)];
        BYTE* out = outRows[static_cast<std::size_t>(r)];
        for (int c = 0; c < outWidth; ++c) {
            const int x = left + columnStart[static_cast<std::size_t>(c)];
            const int m = std::min(columnRuns[static_cast<std::size_t>(c)], rowRuns[static_cast<std::size_t>(r)]);
            int block = 1;
            if (m >= 8 && row < s.height - 7)
                block = 8;
            else if (m >= 4 && row < s.height - 3)
                block = 4;
            else if ((m >= 2 || (s.bits == 1 && mode == BoxMode::Colour24)) && row < s.height - 1)
                block = 2;
            int v[3];
            if (block > 1 && colour24) {
                if (block == 8)
                    Box24<8>(s, x, row, v);
                else if (block == 4)
                    Box24<4>(s, x, row, v);
                else
                    Box24<2>(s, x, row, v);
            } else if (block > 1)
                BoxPixel(s, mode, x, row, block, v);
            else if (colour24)
                QuarterSample24(sampleTop, sampleBelow, sampleX0[static_cast<std::size_t>(c)],
                                sampleX1[static_cast<std::size_t>(c)], sampleQx[static_cast<std::size_t>(c)], qy, v);
            else
                BoxPixel(s, mode, x, row, 1, v);
            if (outBytes == 1) {
                out[c] = static_cast<BYTE>(v[0]);
            } else {
                out[3 * c] = static_cast<BYTE>(v[0]);
                out[3 * c + 1] = static_cast<BYTE>(v[1]);
                out[3 * c + 2] = static_cast<BYTE>(v[2]);
            }
        }
    }
    return true;
}

} // namespace orquil::scaling
