#pragma once
// What the box scalers and the zoomed drawing share: a source read through its memory rows, the
// pixel fetch of every depth, the quarter-pixel sample and the box shrink of a source rectangle.

#include "imaging/CDIB.h"
#include "imaging/ImagingMath.h"
#include "platform/gdi/WinGdi.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
        out[c] = (w00 * tl[c] + w10 * tr[c] + w01 * bl[c] + w11 * br[c] + 8) >> 4;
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
    const int half = (1 << shift) >> 1;
    for (int c = 0; c < 3; ++c)
        out[c] = (sum[c] + half) >> shift;
}

// The block class of a run: 3 for 8 x 8, 2 for 4 x 4, 1 for 2 x 2, 0 for a single-pixel sample.
inline int BlockClass(int run)
{
    return run >= 8 ? 3 : (run >= 4 ? 2 : (run >= 2 ? 1 : 0));
}

// A row's class also keeps its blocks above the source's last row.
inline int RowBlockClass(int run, int row, int height)
{
    if (run >= 8 && row < height - 7)
        return 3;
    if (run >= 4 && row < height - 3)
        return 2;
    if (run >= 2 && row < height - 1)
        return 1;
    return 0;
}

// An output column of the 24-bit shrink: where it goes, the block's first source column, and the
// single-pixel sample's two columns and horizontal quarter.
struct ShrinkColumn {
    int out, x, x0, x1, qx;
};

// The Size x Size averages of a group of columns on one output row, from the sums of the block's
// rows (sums starts at the rectangle's left column).
template <int Size>
inline void ShrinkColumns24(const std::uint16_t* sums, int left, const ShrinkColumn* first, const ShrinkColumn* last,
                            BYTE* out)
{
    constexpr int shift = Size == 8 ? 6 : (Size == 4 ? 4 : 2);
    constexpr int half = 1 << (shift - 1);
    for (const ShrinkColumn* col = first; col != last; ++col) {
        const std::uint16_t* p = sums + 3 * static_cast<std::size_t>(col->x - left);
        int b = 0, g = 0, r = 0;
        for (int dx = 0; dx < Size; ++dx, p += 3) {
            b += p[0];
            g += p[1];
            r += p[2];
        }
        BYTE* pixel = out + 3 * static_cast<std::size_t>(col->out);
        pixel[0] = static_cast<BYTE>((b + half) >> shift);
        pixel[1] = static_cast<BYTE>((g + half) >> shift);
        pixel[2] = static_cast<BYTE>((r + half) >> shift);
    }
}

// The single-pixel samples of a group of columns on one output row. QuarterSample24's weights
// (4 - qx)(4 - qy), qx (4 - qy), (4 - qx) qy and qx qy are taken rows first: blend holds
// (4 - qy) x upper + qy x lower from the rectangle's left column on, the same sums regrouped.
inline void SampleColumns24(const std::uint16_t* blend, int left, const ShrinkColumn* first, const ShrinkColumn* last,
                            BYTE* out)
{
    for (const ShrinkColumn* col = first; col != last; ++col) {
        const int wl = 4 - col->qx, wr = col->qx;
        const std::uint16_t* a = blend + 3 * static_cast<std::size_t>(col->x0 - left);
        const std::uint16_t* b = blend + 3 * static_cast<std::size_t>(col->x1 - left);
        BYTE* pixel = out + 3 * static_cast<std::size_t>(col->out);
        pixel[0] = static_cast<BYTE>((wl * a[0] + wr * b[0] + 8) >> 4);
        pixel[1] = static_cast<BYTE>((wl * a[1] + wr * b[1] + 8) >> 4);
        pixel[2] = static_cast<BYTE>((wl * a[2] + wr * b[2] + 8) >> 4);
    }
}

// One output pixel of a row whose blocks are at most 2 x 2, in column order: two taps into the
// row's work buffer (blue, green, red each) and their weights; the value is (wa x A + wb x B + 8) >> 4,
// rounded to nearest.
// A single-pixel sample reads the sample rows' blend at x0 and x1 with 4 - qx and qx; a 2 x 2 block
// reads the two rows' sum at x and x + 1 with 4 and 4, which is the block's sum over 4.
struct PairTap {
    std::uint32_t a, b;
    std::int16_t wa, wb;
};

inline void DrawTaps24(const std::uint16_t* work, const PairTap* taps, int count, BYTE* out)
{
    int c = 0;
#if defined(__SSE2__)
    // Four bytes a store, the fourth overwritten by the next pixel; the last pixel is left to the
    // plain loop so no store reaches past the row.
    for (; c + 1 < count; ++c) {
        const PairTap& t = taps[c];
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(work + t.a));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(work + t.b));
        const __m128i v = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, _mm_set1_epi16(t.wa)), _mm_mullo_epi16(b, _mm_set1_epi16(t.wb))),
                          _mm_set1_epi16(8)),
            4);
        const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
        std::memcpy(out + 3 * static_cast<std::size_t>(c), &packed, 4);
    }
#endif
    for (; c < count; ++c) {
        const PairTap& t = taps[c];
        BYTE* pixel = out + 3 * static_cast<std::size_t>(c);
        for (int k = 0; k < 3; ++k)
            pixel[k] = static_cast<BYTE>((t.wa * work[t.a + k] + t.wb * work[t.b + k] + 8) >> 4);
    }
}

// The 24-bit shrink. A pixel's block is the smaller of its column's and its row's class, so the
// columns are grouped by class once and every row runs each group through one block size: the
// column runs alternate irregularly, and choosing the block per pixel cost more than averaging it.
// Each row first sums its block rows (and blends its two sample rows) across the rectangle, in
// vector steps, and the columns then add only along the row.
inline void ShrinkBox24(const SourceImage& s, int left, int rectWidth, int rectHeight, int keepOrientation, int top,
                        int outWidth, int outHeight, const std::vector<BYTE*>& outRows)
{
    const std::vector<int> columnRuns = BuildRunTable(rectWidth, outWidth);
    const std::vector<int> rowRuns = BuildRunTable(rectHeight, outHeight);
    const double sx = static_cast<double>(rectWidth) / std::max(outWidth, 1);
    const double sy = static_cast<double>(rectHeight) / std::max(outHeight, 1);
    // The columns by block class.
    std::vector<ShrinkColumn> groups[4];
    for (int c = 0, start = 0; c < outWidth; ++c) {
        const double xpos = std::min(left + c * sx, s.width - 1.0);
        const int x0 = static_cast<int>(xpos);
        const int run = columnRuns[static_cast<std::size_t>(c)];
        groups[BlockClass(run)].push_back(
            ShrinkColumn{c, left + start, x0, x0 >= s.width - 1 ? x0 : x0 + 1, static_cast<int>(4 * (xpos - x0))});
        start += run;
    }
    int widestClass = 0;
    for (int g = 1; g < 4; ++g)
        if (!groups[g].empty())
            widestClass = g;
    // The bytes every row reads: the rectangle's columns and the samples' right neighbour.
    const std::size_t span = 3 * static_cast<std::size_t>(std::min(s.width, left + rectWidth + 1) - left);
    const std::size_t first = 3 * static_cast<std::size_t>(left);
    // Rows cut to single samples and 2 x 2 blocks (every row of a shrink by less than four) run in
    // column order from two taps each: one table for rows of samples only, one for rows with blocks.
    // The work buffer holds the samples' blend, then the two rows' sum.
    std::vector<PairTap> sampleTaps(static_cast<std::size_t>(outWidth)), blockTaps(sampleTaps.size());
    for (int g = 0; g < 4; ++g)
        for (const ShrinkColumn& col : groups[g]) {
            const auto at = [&](int x, std::size_t base) {
                return static_cast<std::uint32_t>(base + 3 * static_cast<std::size_t>(x - left));
            };
            const PairTap sample{at(col.x0, 0), at(col.x1, 0), static_cast<std::int16_t>(4 - col.qx),
                                 static_cast<std::int16_t>(col.qx)};
            sampleTaps[static_cast<std::size_t>(col.out)] = sample;
            blockTaps[static_cast<std::size_t>(col.out)] = g == 0 ? sample : PairTap{at(col.x, span), at(col.x + 1, span), 4, 4};
        }
#pragma omp parallel
    {
        // Spare words behind: a tap reads four words for its three.
        std::vector<std::uint16_t> work(2 * span + 8, 0);
        std::uint16_t* const blendRow = work.data();
        std::uint16_t* const sumRow = work.data() + span;
#pragma omp for schedule(static)
        for (int r = 0; r < outHeight; ++r) {
            const double ypos = keepOrientation ? top + r * sy : (s.height - 1) - r * sy;
            const int row = orquil::imaging::Clamp(static_cast<int>(ypos), 0, s.height - 1);
            const int qy = ypos >= 0 ? static_cast<int>(4 * (ypos - static_cast<int>(ypos))) : 0;
            const int rowClass = RowBlockClass(rowRuns[static_cast<std::size_t>(r)], row, s.height);
            BYTE* const out = outRows[static_cast<std::size_t>(r)];
            const BYTE* const upper = s.rows[static_cast<std::size_t>(row)] + first;
            const BYTE* const lower = s.rows[static_cast<std::size_t>(row >= s.height - 1 ? row : row + 1)] + first;
            if (!groups[0].empty() || rowClass == 0) {
                const int wu = 4 - qy;
#pragma omp simd
                for (std::size_t i = 0; i < span; ++i)
                    blendRow[i] = static_cast<std::uint16_t>(wu * upper[i] + qy * lower[i]);
            }
            const int widest = std::min(widestClass, rowClass);
            if (widest <= 1 && rowClass <= 1) {
                if (widest == 1) {
#pragma omp simd
                    for (std::size_t i = 0; i < span; ++i)
                        sumRow[i] = static_cast<std::uint16_t>(upper[i] + lower[i]);
                }
                DrawTaps24(work.data(), rowClass == 0 ? sampleTaps.data() : blockTaps.data(), outWidth, out);
                continue;
            }
            // The block sizes grow on one sum: the 2 x 2 groups first, then 4 x 4, then 8 x 8.
            int summed = 0;
            for (int size = 1; size <= widest; ++size) {
                const int rowsFrom = summed, rowsTo = 1 << size;
                for (int dy = rowsFrom; dy < rowsTo; ++dy) {
                    const BYTE* const line = s.rows[static_cast<std::size_t>(row + dy)] + first;
                    if (dy == 0) {
#pragma omp simd
                        for (std::size_t i = 0; i < span; ++i)
                            sumRow[i] = line[i];
                    } else {
#pragma omp simd
                        for (std::size_t i = 0; i < span; ++i)
                            sumRow[i] = static_cast<std::uint16_t>(sumRow[i] + line[i]);
                    }
                }
                summed = rowsTo;
                for (int g = size; g < 4; ++g) {
                    // Groups whose own class is this size, or larger but cut to it by the row.
                    if (std::min(g, rowClass) != size)
                        continue;
                    const ShrinkColumn* const begin = groups[g].data();
                    const ShrinkColumn* const end = begin + groups[g].size();
                    switch (size) {
                    case 3: ShrinkColumns24<8>(sumRow, left, begin, end, out); break;
                    case 2: ShrinkColumns24<4>(sumRow, left, begin, end, out); break;
                    default: ShrinkColumns24<2>(sumRow, left, begin, end, out); break;
                    }
                }
            }
            for (int g = 0; g < 4; ++g)
                if (std::min(g, rowClass) == 0)
                    SampleColumns24(blendRow, left, groups[g].data(), groups[g].data() + groups[g].size(), out);
        }
    }
}

// Shrinks the rectangle (left, memory row top, width, height) of the source into W x H output rows.
inline bool ShrinkBox(const SourceImage& s, BoxMode mode, int left, int top, int rectWidth, int rectHeight,
                      int keepOrientation, int outWidth, int outHeight, const std::vector<BYTE*>& outRows)
{
    if (mode == BoxMode::Colour24 && s.bits == 24) {
        ShrinkBox24(s, left, rectWidth, rectHeight, keepOrientation, top, outWidth, outHeight, outRows);
        return true;
    }
    const std::vector<int> columnRuns = BuildRunTable(rectWidth, outWidth);
    const std::vector<int> rowRuns = BuildRunTable(rectHeight, outHeight);
    const double sy = static_cast<double>(rectHeight) / std::max(outHeight, 1);
    std::vector<int> columnStart(static_cast<std::size_t>(outWidth) + 1, 0);
    for (int c = 0; c < outWidth; ++c)
        columnStart[static_cast<std::size_t>(c) + 1] = columnStart[static_cast<std::size_t>(c)] + columnRuns[c];
    const int outBytes = mode == BoxMode::Grey8 ? 1 : 3;
#pragma omp parallel for schedule(static)
    for (int r = 0; r < outHeight; ++r) {
        const double ypos = keepOrientation ? top + r * sy : (s.height - 1) - r * sy;
        const int row = orquil::imaging::Clamp(static_cast<int>(ypos), 0, s.height - 1);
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
            BoxPixel(s, mode, x, row, block, v);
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
