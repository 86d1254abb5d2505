/*
 * Brightens or darkens a picture according to the distance from its centre. Run chooses the
 * destination and calls ApplyVignette, which checks the region, gets the distance mask from
 * UpdateMask and, except in linear mode, the tone curves from BuildCurveTables. Each pixel then
 * looks up its mask value, which selects a curve or, in linear mode, gives a gain. The mask covers
 * half the height of the full picture and is mirrored for the other half; it stays cached in the
 * filter until its size, radius, amplitude or mode changes.
 */
#include "imaging/develop/corrections/CVignetteCorrection.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ClassicRandom.h"
#include "imaging/NumericHelpers.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Number of differently dithered profiles from which each mask row picks one, so that the noise
// does not line up from row to row.
constexpr int kDitherCopies = 30;
// The dither pattern is drawn from fixed seeds, so a mask is the same on every run and thread count.
constexpr unsigned kDitherSeed = 1;

using orquil::imaging::Random;
using orquil::imaging::RowSeed;
using orquil::imaging::SeedRandom;

std::vector<BYTE> DitheredCopy(const std::vector<BYTE>& bytes, const std::vector<int>& steps)
{
    std::vector<BYTE> copy = bytes;
    for (std::size_t m = 1; m < steps.size(); ++m) {
        const int sm = steps[m];
        const int h = std::abs(sm - steps[m - 1]);
        if (h > 1) {
            const int half = h / 2;
            for (int j = sm - half; j <= sm - 1; ++j) {
                const int c = sm - j;
                if (Random() > static_cast<int>(c * (1.0 / h) * 32767))
                    copy[static_cast<std::size_t>(j)] = bytes[static_cast<std::size_t>(sm)];
            }
        }
        if (m + 1 < steps.size()) {
            const int next = steps[m + 1];
            const int h2 = std::abs(sm - next);
            if (h2 > 1) {
                const int half = h2 / 2;
                for (int i = 0; i < half; ++i)
                    if (Random() < static_cast<int>(i * (1.0 / h2) * 32767))
                        copy[static_cast<std::size_t>(sm + i)] = bytes[static_cast<std::size_t>(next)];
            }
        }
    }
    return copy;
}

} // namespace

// Gain curve that acts like a factor g in the shadows and flattens towards white. With g 1 it
// returns x unchanged, and x 0 stays 0. At x 1 a g of 2 gives about 1.10, which the caller clamps,
// and a g of 0.5 about 0.87.
double VignetteSoftGainCurve(double x, double g)
{
    constexpr double base = 500.0, power = 3.0;
    // Written as a negated test so that NaN is caught as well, before the logarithm is taken.
    const double inner = 1.0 + std::pow(g, power) * (std::pow(base, std::pow(x, power)) - 1.0);
    if (!(inner > 0.0))
        return 0.0;
    return std::pow(std::log(inner) / std::log(base), 1.0 / power);
}

CVignetteCorrection::CVignetteCorrection()
{
    m_acceptedFormats = {PF_RGB24, PF_RGB64};
}

CVignetteCorrection::~CVignetteCorrection() = default;

CDIBPtr CVignetteCorrection::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    auto* block = dynamic_cast<CVignetteCorrectionParams*>(&params);
    auto factory = CDIBFactory::Acquire();
    if (!block || !input.IsValid() || !factory)
        return output = CDIBPtr();
    m_currentSource = input;
    // Working in place is possible because each output pixel depends only on the input pixel at
    // the same position.
    CDIBPtr destination = block->inPlace ? input
                                         : factory->GetDIB(input->GetWidth(), input->GetHeight(), input->GetBitCount(),
                                                           input->GetNumColors(), input->GetPalette());
    const int bits = input->GetBitCount();
    int ok = 0;
    if (destination.IsValid() && (bits == 24 || bits == 64))
        ok = ApplyVignette(destination, input, *block);
    m_currentSource = CDIBPtr();
    return output = ok ? destination : CDIBPtr();
}

// Builds the mask for the full picture, or keeps the cached one when all five keys match. It first
// computes a profile over the distance from the corner, with index 0 at the corner and the last
// one near the centre, and then spreads it over the rows. Returns 1 with a valid mask in m_mask, 0
// otherwise.
int CVignetteCorrection::UpdateMask(int halfRadius, SIZE size, int amplitude, int linear)
{
    if (m_mask.IsValid() && halfRadius == m_keyHalfRadius && size.cx == m_keySize.cx && size.cy == m_keySize.cy &&
        amplitude == m_keyAmplitude && linear == m_keyLinear)
        return 1;
    m_mask = CDIBPtr();
    auto factory = CDIBFactory::Acquire();
    if (!factory || size.cx <= 0 || size.cy <= 0)
        return 0;
    const int t = size.cx / 2, u = size.cy / 2;
    const double v = std::sqrt(double(t) * t + double(u) * u);
    const int n = std::max(1, static_cast<int>(v + 0.5));
    // A halfRadius of 50 stretches the profile over the whole half diagonal, 25 over half of it.
    // The lower limit of 1 keeps sigma above zero.
    const int width = std::clamp(static_cast<int>(halfRadius * 0.01 * 2 * n), 1, n);
    const float sigma = width * 0.25f;
    std::vector<float> profile(static_cast<std::size_t>(n));
    FillGaussianTable(0.0f, 0.0f, static_cast<float>(amplitude), sigma, profile.data(), n);

    std::vector<std::vector<BYTE>> copies;
    std::vector<WORD> words;
    if (!linear) {
        std::vector<BYTE> bytes(static_cast<std::size_t>(n));
        std::vector<int> steps;
        for (int i = 0; i < n; ++i) {
            bytes[static_cast<std::size_t>(i)] =
                static_cast<BYTE>(static_cast<int>(profile[static_cast<std::size_t>(i)] + 0.5) & 0xFF);
            if (i > 0 && bytes[static_cast<std::size_t>(i)] != bytes[static_cast<std::size_t>(i - 1)])
                steps.push_back(i);
        }
        // The copies are drawn one after another from this seed, before any parallel work, so
        // their content is reproducible.
        SeedRandom(kDitherSeed);
        try {
            for (int c = 0; c < kDitherCopies; ++c)
                copies.push_back(DitheredCopy(bytes, steps));
        } catch (const std::bad_alloc&) {
            return 0;
        }
    } else {
        words.resize(static_cast<std::size_t>(n));
        // A negative amplitude (strength 0) would wrap to a huge gain: no correction instead.
        for (int i = 0; i < n; ++i)
            words[static_cast<std::size_t>(i)] =
                static_cast<WORD>(std::clamp(static_cast<int>(profile[static_cast<std::size_t>(i)] + 0.5), 0, 65535));
    }
    // One half plus the middle row: row 0 is the outer edge and row u passes through the centre.
    const int rows = u + 1;
    CDIBPtr mask = factory->GetDIB(size.cx, rows, linear ? 16 : 8, 0, nullptr, nullptr, true);
    if (!mask.IsValid())
        return 0;
    const int maskWidth = mask->GetWidth();
    const int m = maskWidth / 2 + 1;
    const CDIB& dib = *mask.Get();
#pragma omp parallel for schedule(static)
    for (int k = 0; k < rows; ++k) {
        BYTE* row = dib.GetScanLine(k);
        const std::vector<BYTE>* copy = nullptr;
        if (!linear) {
            // Seeding by row number makes the pick independent of which thread handles the row.
            SeedRandom(RowSeed(kDitherSeed, k));
            // Subtracting 1 keeps the largest draw in range: 32767 * 30 - 1 divided by 32767 is
            // 29, the last copy.
            const int pick = std::clamp((Random() * kDitherCopies - 1) / 32767, 0, kDitherCopies - 1);
            copy = &copies[static_cast<std::size_t>(pick)];
        }
        for (int j = 0; j < m; ++j) {
            const double d = double(m - j) * (m - j);
            const double dy = double(u - k);
            // Distance from the corner, in whole pixels. The clamp is needed because the column
            // distance can exceed half the width by one, which makes the difference negative in
            // the corner.
            const int index = std::clamp(static_cast<int>(v - std::sqrt(dy * dy + d)), 0, n - 1);
            const int right = maskWidth - 1 - j;
            // Left and right are symmetric, so one distance serves two columns. In an even width
            // the two middle columns are written twice, and the later, smaller distance stands.
            for (int column : {j, right}) {
                if (column < 0 || column >= maskWidth)
                    continue;
                if (linear)
                    reinterpret_cast<WORD*>(row)[column] = words[static_cast<std::size_t>(index)];
                else
                    row[column] = (*copy)[static_cast<std::size_t>(index)];
            }
        }
    }
    // The keys are stored only together with a finished mask; after a failure m_mask is empty and
    // the next call builds again.
    m_mask = mask;
    m_keyHalfRadius = halfRadius;
    m_keySize = size;
    m_keyAmplitude = amplitude;
    m_keyLinear = linear;
    return 1;
}

// Fills one table of 256 curves, one for each mask byte, and leaves the one for the other sign
// empty. With strength 0 both stay empty, so the caller must not index them. A wide table has an
// entry for every 256th input level, scaled to whiteLevel.
int CVignetteCorrection::BuildCurveTables(int wide, int whiteLevel, int strength, std::vector<WORD>& positive,
                                          std::vector<WORD>& negative) const
{
    const double scale = wide ? 256.0 : 1.0;
    const int top = wide ? std::max(whiteLevel, 1) : 255;
    const double M = top;
    positive.clear();
    negative.clear();
    if (strength == 0)
        return 1;
    std::vector<WORD>& table = strength > 0 ? positive : negative;
    try {
        table.assign(256 * 257, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
#pragma omp parallel for schedule(static)
    for (int i = 0; i < 256; ++i) {
        // Mask byte 0 gives gain 1 either way. Byte 128 gives 2 when brightening and 0.5 when
        // darkening.
        const double g = strength > 0 ? i / 256.0 * 2 + 1 : (i == 0 ? 1.0 : (256 - i) / 256.0);
        WORD* row = table.data() + static_cast<std::size_t>(i) * 257;
        for (int j = 0; j < 256; ++j) {
            const double value = std::trunc(VignetteSoftGainCurve(j * scale / M, g) * M + 0.5);
            row[j] = static_cast<WORD>(std::clamp(value, 0.0, static_cast<double>(top)));
        }
        // Repeats the last entry so that interpolation from index 255 has a right-hand neighbour.
        row[256] = row[255];
    }
    return 1;
}

int CVignetteCorrection::ApplyVignette(const CDIBPtr& destination, const CDIBPtr& source,
                                       const CVignetteCorrectionParams& params)
{
    if (!destination.IsValid() || !source.IsValid())
        return 0;
    const bool wide = source->GetBitCount() == 64;
    const bool linear = wide && params.Linear != 0;
    const int width = source->GetWidth(), height = source->GetHeight();
    SIZE maskSize{width, height};
    int colOffset = 0, rowOffset = 0;
    if (params.FullSize.cx > 0 && params.FullSize.cy > 0) {
        const RECT& r = params.Region;
        // The region must lie inside the full picture and match the bitmap's size, otherwise mask
        // and pixels would not correspond.
        if (r.left < 0 || r.right > params.FullSize.cx || r.top < 0 || r.bottom > params.FullSize.cy ||
            r.right - r.left != width || r.bottom - r.top != height)
            return 0;
        maskSize = params.FullSize;
        colOffset = r.left;
        // Rows are counted from the bottom: a full height of 1000 and a region bottom of 300 give
        // 700.
        rowOffset = params.FullSize.cy - r.bottom;
    }
    // Strength 100 gives 255, the largest mask byte, and 50 gives 127. Only the size counts here;
    // the sign later selects the curve table.
    int amplitude = -1 - static_cast<int>(std::trunc(std::abs(params.Strength) * 0.01 * -256.0));
    if (linear)
        amplitude *= 256;
    if (!UpdateMask(params.Radius / 2, maskSize, amplitude, linear ? 1 : 0))
        return 0;
    std::vector<WORD> positive, negative;
    if (!linear && !BuildCurveTables(wide, params.WhiteLevel, params.Strength, positive, negative))
        return 0;
    const std::vector<WORD>& table = params.Strength > 0 ? positive : negative;
    const bool untouched = !linear && params.Strength == 0;
    const CDIB& mask = *m_mask.Get();
    const CDIB& in = *source.Get();
    const CDIB& out = *destination.Get();
    const int halfHeight = maskSize.cy / 2;
    const int maskRows = mask.GetHeight(), maskWidth = mask.GetWidth();
    const double white = params.WhiteLevel;
    std::atomic<int> cancelled{0};
#pragma omp parallel for schedule(static) if (params.multiThread)
    for (int y = 0; y < height; ++y) {
        if (cancelled.load(std::memory_order_relaxed))
            continue;
        const BYTE* src = in.GetScanLine(y);
        BYTE* dst = out.GetScanLine(y);
        // Distance from the middle row, whose absolute value folds both halves onto the mask. At a
        // height of 1000 row 0 reads mask row 0, row 500 reads row 500 and row 999 reads row 1.
        const int c = rowOffset + y - halfHeight;
        const int maskRow = std::clamp(halfHeight - std::abs(c), 0, maskRows - 1);
        const BYTE* mrow = mask.GetScanLine(maskRow);
        for (int x = 0; x < width; ++x) {
            const int mc = std::clamp(colOffset + x, 0, maskWidth - 1);
            if (!wide) {
                const BYTE* s = src + static_cast<std::size_t>(x) * 3;
                BYTE* d = dst + static_cast<std::size_t>(x) * 3;
                if (untouched) {
                    std::copy(s, s + 3, d);
                    continue;
                }
                const WORD* curve = table.data() + static_cast<std::size_t>(mrow[mc]) * 257;
                for (int k = 0; k < 3; ++k)
                    d[k] = static_cast<BYTE>(curve[s[k]]);
                continue;
            }
            const WORD* s = reinterpret_cast<const WORD*>(src) + static_cast<std::size_t>(x) * 4;
            WORD* d = reinterpret_cast<WORD*>(dst) + static_cast<std::size_t>(x) * 4;
            if (linear) {
                // Linear masks hold words, not curve numbers: 0 leaves the pixel unchanged and
                // 28160 doubles it, up to the white level.
                const double gain = 1.0 + reinterpret_cast<const WORD*>(mrow)[mc] / 28160.0;
                for (int k = 0; k < 4; ++k)
                    d[k] = static_cast<WORD>(std::trunc(std::clamp(s[k] * gain, 0.0, white)));
            } else if (untouched) {
                std::copy(s, s + 4, d);
            } else {
                const WORD* curve = table.data() + static_cast<std::size_t>(mrow[mc]) * 257;
                for (int k = 0; k < 4; ++k) {
                    // Interpolates between two curve entries 256 levels apart: a value of 1000
                    // lies 232/256 of the way from entry 3 to entry 4. Values from 65280 upwards
                    // use entries 255 and 256.
                    const int e0 = curve[s[k] / 256], e1 = curve[s[k] / 256 + 1];
                    d[k] = static_cast<WORD>(e0 + static_cast<int>(std::nearbyint((e1 - e0) * (s[k] % 256) / 256.0)));
                }
            }
        }
        // Only the calling thread reports, on every tenth row that falls to it; y is the row
        // number, not a count of finished rows.
        if (omp_get_thread_num() == 0 && y % 10 == 0 && params.progress &&
            !params.progress(params.progressUser, y, height))
            cancelled = 1;
    }
    return cancelled.load() ? 0 : 1;
}
