/*
 * Smooths a grey level offset by offset over a half disc: patch differences against the shifted
 * level give a mask of similar centres, the mask becomes a cover count per pixel, and those counts
 * weight the samples gathered into running sums and counts. Once the offsets are done, a last loop
 * turns the totals into means and blends each sample toward its mean. The samples are written in
 * that last loop alone, so a stop from the progress callback leaves the level as it was. The
 * bitmap overload copies pixels to wide samples, runs the same code and copies them back.
 */
#include "imaging/filters/adjust/PatchAverage.h"

#include "imaging/CDIB.h"
#include "imaging/filters/adjust/TeamSize.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

// The passes of one offset must keep their order, as each reads what the one before it filled:
// horizontal, mask, rowCover, cover, then sums and counts. A row writes just its own part of the
// output buffer, so the threads need no locks. The first four buffers are overwritten for each
// offset; sums and counts carry over.
int PatchAverageLevel(PyramidLevel& level, int top, const PatchAverageSettings& s, bool clampResult,
                      ImagingProgress progress, void* user, double start, double end)
{
    const int w = level.width, h = level.height;
    if (w <= 0 || h <= 0 || s.patchRadius < 1)
        return 0;
    const int t = s.patchRadius;
    // Squared 16-bit differences drop 8 bits so that they scale with top as the threshold does: a
    // difference of 10 at top 255 gives 100, the matching 2570 at top 65535 gives 6604900 >> 8 =
    // 25800, about 257 times as much.
    const int shift = top == 65535 ? 8 : 0;
    const bool aggregate = s.aggregate != 0 && t > 1;
    // Without aggregation a centre reaches its own pixel alone, so a larger step would leave
    // pixels without partners. The step is also a divisor below and must not be 0.
    const int step = aggregate ? std::max(1, s.centreStep) : 1;
    float table[256];
    for (int i = 0; i < 256; ++i) {
        // The gain falls with the cube of x. Uncentred, x runs from 0 at black to 1 at white, so
        // with blend 1 black gets min(1, 1.5) = 1 and white 0.6; centred, x is 1 at both ends and
        // both get 0.6.
        const float x = s.centredTable ? std::fabs(i - 127.5f) * 0.007843137718737125f : i * 0.003921568859368563f;
        table[i] = std::min(1.0f, (1.5f - 0.9f * x * x * x) * s.blend);
    }
    // The limit is for a whole patch, hence the factor (2t+1)²: strength 1, top 255 and t = 1 give
    // 8 * 255 * 9 = 18360. Strength 0 gives 0, which no sum can be below, so the level comes out
    // unchanged.
    const auto threshold =
        static_cast<std::int64_t>(s.strength * 8.0f * static_cast<float>(top) * static_cast<float>((2 * t + 1) * (2 * t + 1)) + 0.5f);
    std::vector<std::pair<int, int>> offsets;
    const int g = static_cast<int>(std::ceil(s.radius));
    for (int dy = -g; dy <= 0; ++dy)
        for (int dx = -g; dx <= g; ++dx)
            if ((dy < 0 || dx < 0) && std::sqrt(static_cast<float>(dy * dy + dx * dx)) <= s.radius)
                offsets.emplace_back(dy, dx);
    const std::size_t pixels = static_cast<std::size_t>(w) * h;
    std::vector<std::int64_t> sums(pixels, 0);
    std::vector<std::int32_t> counts(pixels, 0);
    std::vector<std::int64_t> horizontal(pixels);
    std::vector<std::uint8_t> mask(pixels);
    std::vector<std::int32_t> rowCover(pixels), cover(pixels);
    const auto I = [&](int x, int y) { return static_cast<std::int64_t>(level.At(x, y)); };
    const auto report = [&](double fraction) {
        return !progress || progress(user, static_cast<int>(100 * (start + fraction * (end - start))), 100) != 0;
    };
    const double n = static_cast<double>(std::max<std::size_t>(1, offsets.size()));
    // Each offset runs five short passes over the level.
    const int team = orquil::imaging::TeamForSamples(pixels);
    for (std::size_t o = 0; o < offsets.size(); ++o) {
        const int dy = offsets[o].first;
        const int dx = offsets[o].second;
#pragma omp parallel for schedule(static) num_threads(team)
        for (int y = 0; y < h; ++y) {
            std::vector<std::int64_t> d(static_cast<std::size_t>(w));
            // A partner outside the level is compared through the nearest edge sample, though the
            // gathering pass never adds such a partner.
            const int yy = std::clamp(y + dy, 0, h - 1);
            for (int x = 0; x < w; ++x) {
                const std::int64_t diff = I(std::clamp(x + dx, 0, w - 1), yy) - I(x, y);
                d[x] = (diff * diff) >> shift;
            }
            for (int x = 0; x < w; ++x) {
                std::int64_t sum = 0;
                for (int k = std::max(0, x - t); k <= std::min(w - 1, x + t); ++k)
                    sum += d[k];
                // At top 255 one row of a patch can add no more than 65535 to the column sum;
                // three differences of 255 would otherwise make 195075.
                horizontal[static_cast<std::size_t>(y) * w + x] = top == 255 ? std::min<std::int64_t>(sum, 65535) : sum;
            }
        }
#pragma omp parallel for schedule(static) num_threads(team)
        for (int y = 0; y < h; ++y) {
            std::vector<std::int64_t> column(static_cast<std::size_t>(w), 0);
            for (int k = std::max(0, y - t); k <= std::min(h - 1, y + t); ++k) {
                const std::int64_t* row = horizontal.data() + static_cast<std::size_t>(k) * w;
                for (int x = 0; x < w; ++x)
                    column[x] += row[x];
            }
            std::uint8_t* out = mask.data() + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x)
                out[x] = column[x] < threshold ? 1 : 0;
        }
        if (!report((o + 0.5) / n))
            return 0;
        // A similar centre pairs every pixel p of its patch square (its own pixel alone without
        // aggregation) with p + offset, adding each one's sample to the other's sum. Counted the
        // other way round, each pixel p takes cover(p) times its partner's sample, where cover(p)
        // is how many similar centres reach p, and cover(p - offset) times the sample of p - offset:
        // the same sums, gathered row by row on the team instead of scattered on one thread.
        const int reach = aggregate ? t - 1 : 0;
#pragma omp parallel for schedule(static) num_threads(team)
        for (int y = 0; y < h; ++y) {
            std::int32_t* out = rowCover.data() + static_cast<std::size_t>(y) * w;
            const std::uint8_t* similar = mask.data() + static_cast<std::size_t>(y) * w;
            // Centres lie on a grid of multiples of step in both directions; rows off the grid
            // still get zeros, since the next pass sums them too.
            const bool centreRow = y % step == 0;
            for (int x = 0; x < w; ++x) {
                std::int32_t c = 0;
                if (centreRow)
                    for (int k = std::max(0, x - reach); k <= std::min(w - 1, x + reach); ++k)
                        c += k % step == 0 && similar[k] ? 1 : 0;
                out[x] = c;
            }
        }
#pragma omp parallel for schedule(static) num_threads(team)
        for (int y = 0; y < h; ++y) {
            std::int32_t* out = cover.data() + static_cast<std::size_t>(y) * w;
            std::fill_n(out, w, 0);
            for (int k = std::max(0, y - reach); k <= std::min(h - 1, y + reach); ++k) {
                const std::int32_t* row = rowCover.data() + static_cast<std::size_t>(k) * w;
                for (int x = 0; x < w; ++x)
                    out[x] += row[x];
            }
        }
#pragma omp parallel for schedule(static) num_threads(team)
        for (int y = 0; y < h; ++y) {
            const bool partnerRow = y + dy >= 0 && y + dy < h;
            const bool sourceRow = y - dy >= 0 && y - dy < h;
            for (int x = 0; x < w; ++x) {
                const std::size_t p = static_cast<std::size_t>(y) * w + x;
                // The pair is reached from both ends: here p is the centre side and takes its
                // partner, below p is the partner and takes the source. Both use the cover of the
                // centre side, so the weights agree.
                if (partnerRow && x + dx >= 0 && x + dx < w && cover[p] != 0) {
                    const std::size_t partner = static_cast<std::size_t>(y + dy) * w + (x + dx);
                    sums[p] += static_cast<std::int64_t>(cover[p]) * level.samples[partner];
                    counts[p] += cover[p];
                }
                if (sourceRow && x - dx >= 0 && x - dx < w) {
                    const std::size_t source = static_cast<std::size_t>(y - dy) * w + (x - dx);
                    if (cover[source] != 0) {
                        sums[p] += static_cast<std::int64_t>(cover[source]) * level.samples[source];
                        counts[p] += cover[source];
                    }
                }
            }
        }
        if (!report((o + 1.0) / n))
            return 0;
    }
#pragma omp parallel for schedule(static) num_threads(team)
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const std::int64_t v = level.samples[i];
            const std::int64_t count = counts[i] + 1;
            // The added half is count / 2 rounded down, so the mean rounds to nearest: one partner
            // of 101 beside v = 100 gives (201 + 1) / 2 = 101. The pixel itself weighs 1 however
            // often its partners were counted.
            const std::int64_t m = (sums[i] + v + counts[i] / 2 + (counts[i] % 2)) / count;
            // The gain is looked up by the mean, not by the old sample, and 16-bit means use their
            // high byte.
            const int index = static_cast<int>(std::clamp<std::int64_t>(top == 65535 ? m >> 8 : m, 0, 255));
            const float gain = s.useTable ? table[index] : s.blend;
            // The cast cuts toward zero after 0.5 is added: at gain 0.5 a mean 10 above v moves it
            // by 5, one 10 below by -4. A gain of exactly 1 takes the mean without going through
            // float.
            std::int64_t r = gain != 1.0f ? v + static_cast<std::int64_t>(std::trunc(static_cast<float>(m - v) * gain + 0.5f)) : m;
            // Past a blend of 1 the result can overshoot below 0 as well as above the top.
            if (clampResult)
                r = std::clamp<std::int64_t>(r, 0, top);
            level.samples[i] = static_cast<std::int32_t>(r);
        }
    return 1;
}

// A return of 0 covers an invalid picture, another bit depth, an empty size, a patch radius below
// 1 and a stop; in each case the pixels are not written.
int PatchAverageLevel(const CDIBPtr& dib, float strength, float blend, float radius, int patchRadius, int aggregate,
                      int centreStep, int useTable, int centredTable, ImagingProgress progress, void* user,
                      double start, double end)
{
    if (!dib.IsValid() || (dib->GetBitCount() != 8 && dib->GetBitCount() != 16))
        return 0;
    const int bits = dib->GetBitCount();
    PyramidLevel level;
    level.width = dib->GetWidth();
    level.height = dib->GetHeight();
    level.samples.resize(static_cast<std::size_t>(level.width) * level.height);
    for (int y = 0; y < level.height; ++y)
        for (int x = 0; x < level.width; ++x)
            level.At(x, y) = bits == 8 ? dib->GetScanLine(y)[x] : reinterpret_cast<const WORD*>(dib->GetScanLine(y))[x];
    const PatchAverageSettings s{strength, blend, radius, patchRadius, aggregate, centreStep, useTable, centredTable};
    // Clamping is on here because the results are narrowed back to BYTE or WORD, where a value
    // outside 0 .. top would wrap.
    if (!PatchAverageLevel(level, bits == 16 ? 65535 : 255, s, true, progress, user, start, end))
        return 0;
    for (int y = 0; y < level.height; ++y)
        for (int x = 0; x < level.width; ++x) {
            if (bits == 8)
                dib->GetScanLine(y)[x] = static_cast<BYTE>(level.At(x, y));
            else
                reinterpret_cast<WORD*>(dib->GetScanLine(y))[x] = static_cast<WORD>(level.At(x, y));
        }
    return 1;
}
