/*
 * StainedGlassRows works in two passes: in the first, seeds claim pixels and add up their colours,
 * and in the second the pixels are painted from the finished sums. Two arrays with one entry per
 * pixel, indexed y * width + x, link the passes: owner names the claiming seed and border marks
 * the lead. The output is untouched until growth has ended, because no mean is final earlier, so a
 * cancel leaves its bits unwritten.
 */
#include "imaging/filters/blur/CStainedGlass.h"
#include "imaging/filters/blur/RowsIntoNewPicture.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ClassicRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

using orquil::imaging::Random;
using orquil::imaging::SeedRandom;

CStainedGlass::CStainedGlass() = default;
CStainedGlass::~CStainedGlass() = default;

StainedGlassGeometry GetStainedGlassGeometry(int width, int height, const CStainedGlassParams& params)
{
    const double f = params.CellSize * 0.001;
    // The limits are applied before the cast, so an extreme CellSize cannot overflow the int.
    const auto side = [&](int length) { return std::max(3, static_cast<int>(std::clamp(length * f, -1.0, 1e9))); };
    StainedGlassGeometry g;
    g.cellWidth = side(width);
    g.cellHeight = side(height);
    // For 100 x 80 pixels and a CellSize of 105 the cells are 10 x 8 and there are 10 * (80 / 8 +
    // 1) = 110 seeds. A cell wider than the picture gives 0 seeds, and StainedGlassRows then
    // paints it all black.
    g.seeds = std::int64_t{width / g.cellWidth} * (height / g.cellHeight + 1);
    return g;
}

namespace {

struct Seed {
    int x = 0;
    int y = 0;
    std::int64_t count = 0;
    std::int64_t red = 0;
    std::int64_t green = 0;
    std::int64_t blue = 0;
    bool done = false;
};

constexpr int kNoOwner = -1;

} // namespace

int StainedGlassRows(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
                     const BYTE* sourceBits, const CStainedGlassParams& params)
{
    if (!outputHeader || !outputBits || !sourceHeader || !sourceBits || sourceHeader->biBitCount != 24 ||
        outputHeader->biBitCount != 24)
        return 0;
    const int width = std::abs(sourceHeader->biWidth);
    const int height = std::abs(sourceHeader->biHeight);
    if (std::abs(outputHeader->biWidth) != width || std::abs(outputHeader->biHeight) != height)
        return 0;
    const StainedGlassGeometry g = GetStainedGlassGeometry(width, height, params);
    const int cw = g.cellWidth, ch = g.cellHeight;
    const std::int64_t pixels = std::int64_t{width} * height;
    const double diagonal = std::sqrt(double(width) * width + double(height) * height);
    const std::size_t stride = DibStride(width, 24);

    std::vector<Seed> seeds;
    std::vector<int> owner;
    std::vector<BYTE> border;
    try {
        seeds.resize(static_cast<std::size_t>(g.seeds));
        owner.assign(static_cast<std::size_t>(pixels), kNoOwner);
        border.assign(static_cast<std::size_t>(pixels), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::length_error&) {
        return 0;
    }
    SeedRandom(static_cast<unsigned>(params.RandomSeed));
    // Cells wider than 32767 pixels would divide by zero.
    const int stepX = std::max(1, 32767 / cw), stepY = std::max(1, 32767 / ch);
    int gx = 0, gy = 0;
    for (Seed& seed : seeds) {
        // With cw = 10, stepX is 3276, and a draw of 32767 moves the seed 10 pixels on, to the
        // next grid column. The cap is width, not width - 1, so a seed may sit just outside the
        // picture; the bounds test in the growth loop allows for that. Drawing y before x would
        // change the picture a given RandomSeed produces.
        seed.x = std::min(width, gx + Random() / stepX);
        seed.y = std::min(height, gy + Random() / stepY);
        gx += cw;
        if (gx > width) {
            gx = 0;
            gy += ch;
            if (gy > height)
                gy = 0;
        }
    }

    std::int64_t claimed = 0;
    const double fullTurn = 6.2831854820251465;
    for (double r = 1.0; r <= diagonal && claimed < pixels; r += 1.0) {
        // The step spans an arc of at most 0.4 pixel, so consecutive samples on a ring stay less
        // than a pixel apart at any radius. At r = 10 it is about 0.04, some 157 samples.
        const double step = std::atan2(0.4, r);
        bool anyActive = false;
        // Seeds take turns ring by ring, and within a ring the lower index claims a contested
        // pixel first.
        for (std::size_t s = 0; s < seeds.size(); ++s) {
            Seed& seed = seeds[s];
            if (seed.done)
                continue;
            anyActive = true;
            std::int64_t gained = 0;
            for (double theta = 0.0; theta <= fullTurn; theta += step) {
                // The cast truncates towards zero, so nearly every angle of the first ring yields
                // the seed's own pixel. That is how the centre gets claimed although r starts at
                // 1.
                const std::int64_t x = seed.x + static_cast<std::int64_t>(std::cos(theta) * r);
                const std::int64_t y = seed.y + static_cast<std::int64_t>(std::sin(theta) * r);
                if (x < 0 || x >= width || y < 0 || y >= height)
                    continue;
                const std::int64_t t = y * width + x;
                if (owner[t] != kNoOwner)
                    continue;
                owner[t] = static_cast<int>(s);
                // Neighbours in linear order: the left neighbour of a row's first pixel is the last
                // of the row before, as the lead lines have always been drawn.
                for (const std::int64_t d : {std::int64_t{-1}, std::int64_t{1}, std::int64_t{width},
                                             -std::int64_t{width}, -std::int64_t{width} - 1, -std::int64_t{width} + 1,
                                             std::int64_t{width} - 1, std::int64_t{width} + 1}) {
                    const std::int64_t n = t + d;
                    // Only the pixel being claimed is marked, not the neighbour that was there
                    // first, so the lead lies on the later cell's side. A marked pixel still
                    // counts towards its cell's mean.
                    if (n >= 0 && n < pixels && owner[n] != kNoOwner && owner[n] != static_cast<int>(s)) {
                        border[t] = 1;
                        break;
                    }
                }
                const BYTE* in = sourceBits + static_cast<std::size_t>(y) * stride + x * 3;
                seed.blue += in[0];
                seed.green += in[1];
                seed.red += in[2];
                ++seed.count;
                ++gained;
                ++claimed;
            }
            if (params.progress &&
                params.progress(params.progressUser, static_cast<int>(std::min<std::int64_t>(claimed, INT32_MAX)),
                                static_cast<int>(std::min<std::int64_t>(pixels, INT32_MAX))) == 0)
                return 0;
            // A ring that gains nothing retires the seed for good, whether its pixels were all
            // taken or lay outside the picture.
            if (gained == 0)
                seed.done = true;
        }
        if (!anyActive)
            break;
    }

    for (int y = 0; y < height; ++y) {
        BYTE* out = outputBits + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, out += 3) {
            const std::int64_t t = std::int64_t{y} * width + x;
            const int o = owner[t];
            // A pixel no cell reached is black, like the lead.
            if (o == kNoOwner || border[t]) {
                out[0] = out[1] = out[2] = 0;
                continue;
            }
            const Seed& seed = seeds[o];
            // An owner is set together with ++count, so the divisor is at least 1 here.
            out[0] = static_cast<BYTE>(seed.blue / seed.count);
            out[1] = static_cast<BYTE>(seed.green / seed.count);
            out[2] = static_cast<BYTE>(seed.red / seed.count);
        }
    }
    return 1;
}

CDIBPtr CStainedGlass::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    return RunRowsIntoNewPicture<CStainedGlassParams>(output, input, base, m_currentSource, StainedGlassRows);
}
