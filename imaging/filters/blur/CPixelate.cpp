/*
 * Replaces each cell of a grid with the truncated mean of the source pixels in it. Run checks the
 * parameters and the input and allocates a picture like it, then hands raw headers and bits to
 * PixelateBits, which gets its grid step from GetPixelateCellSize. Both pictures are addressed as
 * one block of rows in memory order, so they must share their row direction. The result reaches
 * the caller only after the worker has returned 1; until then output stays null.
 */
#include "imaging/filters/blur/CPixelate.h"

#include "imaging/filters/adjust/ToneFilterRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

CPixelate::CPixelate()
{
    m_acceptedFormats = {40};
}

// A 3000 x 4000 picture has a diagonal of 5000, so d is 500 and a CellWidth of 10 gives 50 pixels.
// With 300 x 400 and 1 per cent the product 0.5 truncates to 0 and is raised to 1; a zero side
// would keep the loops in PixelateBits from advancing.
SIZE GetPixelateCellSize(int width, int height, const CPixelateParams& params)
{
    const double d = std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height) * 0.1;
    const auto side = [&](int percent) {
        return std::max(1, static_cast<int>(std::clamp(percent, 1, 100) * 0.01 * d));
    };
    const int cw = side(params.CellWidth);
    return SIZE{cw, params.SquareCells ? cw : side(params.CellHeight)};
}

int PixelateBits(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
                 const BYTE* sourceBits, const CPixelateParams& params)
{
    if (!outputHeader || !outputBits || !sourceHeader || !sourceBits || sourceHeader->biBitCount != 24 ||
        outputHeader->biBitCount != 24)
        return 0;
    const int width = std::abs(sourceHeader->biWidth), height = std::abs(sourceHeader->biHeight);
    if (std::abs(outputHeader->biWidth) != width || std::abs(outputHeader->biHeight) != height)
        return 0;
    const std::size_t stride = DibStride(width, 24);
    const SIZE cell = GetPixelateCellSize(width, height, params);
    for (int y0 = 0; y0 < height; y0 += cell.cy) {
        // Cells at the far edges are cut to the picture: with width 130 and cell width 50 the last
        // column covers 100 to 129. The mean divides by the clipped area, which is at least one
        // pixel.
        const int y1 = std::min(height, y0 + cell.cy);
        for (int x0 = 0; x0 < width; x0 += cell.cx) {
            const int x1 = std::min(width, x0 + cell.cx);
            std::uint64_t sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += sourceBits[y * stride + 3 * static_cast<std::size_t>(x) + c];
            const std::uint64_t count = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            const BYTE mean[3] = {static_cast<BYTE>(sum[0] / count), static_cast<BYTE>(sum[1] / count),
                                  static_cast<BYTE>(sum[2] / count)};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    std::copy_n(mean, 3, outputBits + y * stride + 3 * static_cast<std::size_t>(x));
        }
        if (params.progress && params.progress(params.progressUser, y0, height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CPixelate::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CPixelateParams*>(&base);
    // PixelateBits steps from row to row by a computed stride, so pictures whose rows are not one
    // block are turned away here and again after the allocation.
    if (!params || !input.IsValid() || !input->IsContiguous())
        return output;
    m_currentSource = input;
    CDIBPtr result = orquil::imaging::tone::AllocateLike(*input.Get());
    if (result && result->IsContiguous() &&
        PixelateBits(result->GetHeader(), result->GetBits(), input->GetHeader(), input->GetBits(), *params))
        output = result;
    m_currentSource = CDIBPtr();
    return output;
}
