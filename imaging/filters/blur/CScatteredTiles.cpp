/*
 * Covers the output with grout colour, then copies the source onto it tile by tile, each shifted
 * by one random offset used for both axes. GetScatteredTilesGeometry turns the parameters into
 * pixel sizes from the diagonal, and ScatterTileRows does the painting for Run. Tiles are drawn in
 * memory order, so a later tile covers an earlier one where they overlap, and uncovered places
 * keep the grout.
 */
#include "imaging/filters/blur/CScatteredTiles.h"
#include "imaging/filters/blur/RowsIntoNewPicture.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ClassicRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

using orquil::imaging::Random;
using orquil::imaging::SeedRandom;

CScatteredTiles::CScatteredTiles()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterStripFilter(34, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CScatteredTiles>()); });
    });
}

CScatteredTiles::~CScatteredTiles() = default;

ScatteredTilesGeometry GetScatteredTilesGeometry(int width, int height, const CScatteredTilesParams& params)
{
    const double d = std::sqrt(double(height) * height + double(width) * width);
    // The floor of 1 matters twice: a zero tile side would stop the tile loops from advancing, and
    // a zero range would be a divisor. For a diagonal of 5000, Scatter 100 gives a range of 150
    // and TileWidth 100 gives 50 pixels.
    const auto measure = [](double value) { return std::max(1, static_cast<int>(std::min(value, 1e9))); };
    ScatteredTilesGeometry g;
    g.range = measure(std::clamp(params.Scatter, 1, 1000) * 0.001 * (d * 0.3));
    g.tileWidth = measure(std::clamp(params.TileWidth, 1, 1000) * 0.001 * (d * 0.1));
    g.tileHeight =
        params.SquareTiles ? g.tileWidth : measure(std::clamp(params.TileHeight, 1, 1000) * 0.001 * (d * 0.1));
    return g;
}

int ScatterTileRows(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
                    const BYTE* sourceBits, const CScatteredTilesParams& params)
{
    if (!outputHeader || !outputBits || !sourceHeader || !sourceBits || sourceHeader->biBitCount != 24 ||
        outputHeader->biBitCount != 24)
        return 0;
    const int width = std::abs(sourceHeader->biWidth);
    const int height = std::abs(sourceHeader->biHeight);
    if (std::abs(outputHeader->biWidth) != width || std::abs(outputHeader->biHeight) != height)
        return 0;
    // Seeding on each call makes the same seed and size repeat the same layout. Seeds below 1 or
    // above 999 act like the nearest limit.
    SeedRandom(static_cast<unsigned>(std::clamp(params.RandomSeed, 1, 999)));
    const ScatteredTilesGeometry g = GetScatteredTilesGeometry(width, height, params);
    const int tw = g.tileWidth, th = g.tileHeight, s = g.range;
    // A range past 32767 (a picture some 100,000 pixels across) would divide by zero.
    const int step = std::max(1, 32767 / s);
    const std::size_t stride = DibStride(width, 24);
    const BYTE grout[3] = {GetBValue(params.GroutColor), GetGValue(params.GroutColor), GetRValue(params.GroutColor)};

    for (int y = 0; y < height; ++y) {
        BYTE* out = outputBits + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, out += 3)
            std::copy_n(grout, 3, out);
    }
    for (std::int64_t y0 = 0; y0 < height; y0 += th) {
        for (std::int64_t x0 = 0; x0 < width; x0 += tw) {
            // With s = 150 the step is 218, so a draw of 0 gives -75 and a draw of 32767 gives 150
            // - 75 = 75. Exactly one number is drawn per tile, even for one that ends up outside;
            // skipping a draw would change every tile after it.
            const int e = Random() / step - s / 2;
            for (int i = 0; i < th && y0 + i < height; ++i) {
                const std::int64_t ty = y0 + i + e;
                if (ty < 0)
                    continue;
                // Target rows only increase with i, so the rest of the tile is outside too,
                // whereas a row above the start may still be followed by visible ones. The column
                // loop works the same way.
                if (ty >= height)
                    break;
                const BYTE* in = sourceBits + static_cast<std::size_t>(y0 + i) * stride;
                BYTE* out = outputBits + static_cast<std::size_t>(ty) * stride;
                // The border replaces the tile's own outer pixels rather than adding to its size,
                // so tiles one or two pixels wide or high are all grout. A tile cut short by the
                // picture's edge never reaches its last row or column and has no border on that
                // side.
                const bool innerRow = i > 0 && i < th - 1;
                for (int k = 0; k < tw && x0 + k < width; ++k) {
                    const std::int64_t tx = x0 + k + e;
                    if (tx < 0)
                        continue;
                    if (tx >= width)
                        break;
                    const BYTE* from = innerRow && k > 0 && k < tw - 1 ? in + (x0 + k) * 3 : grout;
                    std::copy_n(from, 3, out + tx * 3);
                }
            }
        }
        if (params.progress && params.progress(params.progressUser, static_cast<int>(y0), height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CScatteredTiles::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    return RunRowsIntoNewPicture<CScatteredTilesParams>(output, input, base, m_currentSource, ScatterTileRows);
}
