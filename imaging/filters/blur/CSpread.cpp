/*
 * Two tables of random offsets, one per axis, are drawn first, and then each row reads a stretch
 * of both from its own random starting point. Run checks parameters and memory layout, and
 * SpreadBits draws the tables and hands the rows to RunParallelRows. The tables stay unchanged
 * once the rows start and a row writes only its own output, so rows can run in any order.
 */
#include "imaging/filters/blur/CSpread.h"

#include "imaging/ClassicRandom.h"
#include "imaging/filters/adjust/ToneFilterRows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

using orquil::imaging::Random;
using orquil::imaging::RowSeed;
using orquil::imaging::SeedRandom;

CSpread::CSpread()
{
    m_acceptedFormats = {40};
}

int SpreadBits(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
               const BYTE* sourceBits, const CSpreadParams& params)
{
    if (!outputHeader || !outputBits || !sourceHeader || !sourceBits || sourceHeader->biBitCount != 24 ||
        outputHeader->biBitCount != 24)
        return 0;
    const int width = std::abs(sourceHeader->biWidth), height = std::abs(sourceHeader->biHeight);
    if (std::abs(outputHeader->biWidth) != width || std::abs(outputHeader->biHeight) != height)
        return 0;
    const double d = std::sqrt(static_cast<double>(height) * height + static_cast<double>(width) * width);
    // The reach is a share of the diagonal. At 400 x 300 pixels d is 500, so a spread of 110 gives
    // rx = 5 + 1 = 6, hx = 3 and qx = 5461; draws of 0 and 32767 become the offsets -3 and 3. The
    // minimum of 1 keeps qx and qy from reaching zero once rx or ry passes 32767.
    const int rx = static_cast<int>(std::clamp(params.HorizontalSpread, 1, 1000) * 0.0001 * d) + 1;
    const int ry = static_cast<int>(std::clamp(params.VerticalSpread, 1, 1000) * 0.0001 * d) + 1;
    const int hx = rx / 2, hy = ry / 2;
    const int qx = std::max(1, static_cast<int>(32767.0 / rx)), qy = std::max(1, static_cast<int>(32767.0 / ry));
    const unsigned seed = static_cast<unsigned>(params.RandomSeed);
    const int n = width + height;
    std::vector<int> dx, dy;
    try {
        dx.resize(static_cast<std::size_t>(n));
        dy.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Each index and each row draws its own sequence, so no draw depends on which thread took it.
#pragma omp parallel for schedule(static)
    for (int k = 0; k < n; ++k) {
        SeedRandom(RowSeed(seed, k));
        dx[static_cast<std::size_t>(k)] = Random() / qx - hx;
        dy[static_cast<std::size_t>(k)] = Random() / qy - hy;
    }
    const std::size_t stride = DibStride(width, 24);
    return orquil::imaging::tone::RunParallelRows(
        height, params,
        [&](int i) {
            // Rows take the negative numbers and table indices the others, so the two never share
            // a RowSeed argument. With ox at most height - 1 and j at most width - 1, their sum
            // stays below the table size n.
            SeedRandom(RowSeed(seed, -1 - i));
            const int ox = static_cast<int>(Random() * 0.00003051850947599719 * (height - 1));
            const int oy = static_cast<int>(Random() * 0.00003051850947599719 * (height - 1));
            BYTE* out = outputBits + i * stride;
            for (int j = 0; j < width; ++j) {
                int sx = j + dx[static_cast<std::size_t>(ox + j)];
                int sy = i + dy[static_cast<std::size_t>(oy + j)];
                // Each axis falls back by itself: a pixel whose column lands outside keeps column
                // j but may still take another row.
                if (sx < 0 || sx >= width)
                    sx = j;
                if (sy < 0 || sy >= height)
                    sy = i;
                std::copy_n(sourceBits + sy * stride + 3 * static_cast<std::size_t>(sx), 3,
                            out + 3 * static_cast<std::size_t>(j));
            }
        },
        10);
}

CDIBPtr CSpread::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CSpreadParams*>(&base);
    if (!params || !input.IsValid() || !input->IsContiguous())
        return output;
    m_currentSource = input;
    CDIBPtr result = orquil::imaging::tone::AllocateLike(*input.Get());
    // SpreadBits finds rows by stride from one base pointer, so both pictures must be contiguous.
    if (result && result->IsContiguous() &&
        SpreadBits(result->GetHeader(), result->GetBits(), input->GetHeader(), input->GetBits(), *params))
        output = result;
    m_currentSource = CDIBPtr();
    return output;
}
