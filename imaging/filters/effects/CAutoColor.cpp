/*
 * Corrects colour in 24-bit and 64-bit pictures by three separate routes. Run turns the clip
 * points from FindAutoLevels into one lookup table per channel, then maps rows in parallel and
 * takes back part of the brightness gained. EstimateWhitePoint measures the colour cast of bright,
 * nearly grey pixels, and ApplyWhitePoint divides it out. ComputeChannelGains only measures,
 * leaving the multiplying to its caller.
 */
#include "imaging/filters/effects/CAutoColor.h"

#include "imaging/HistogramSet.h"
#include "imaging/Levels.h"
#include "imaging/filters/effects/EffectFrame.h"

#include <atomic>
#include <cmath>
#include <omp.h>
#include <vector>

using namespace orquil::imaging;
namespace fx = orquil::imaging::effects;

namespace {

// Channel values of one pixel in red, green, blue order, whatever the depth.
struct PixelAccess {
    int bits;
    int Get(const BYTE* row, int x, int channel) const
    {
        // 24-bit pixels are stored blue, green, red, hence the 2 - channel; 64-bit ones are four
        // words that start with red.
        if (bits == 24)
            return row[3 * x + 2 - channel];
        return reinterpret_cast<const WORD*>(row)[4 * x + channel];
    }
    // The value is narrowed without a check, so callers clamp it to the depth's range first.
    void Set(BYTE* row, int x, int channel, int value) const
    {
        if (bits == 24)
            row[3 * x + 2 - channel] = static_cast<BYTE>(value);
        else
            reinterpret_cast<WORD*>(row)[4 * x + channel] = static_cast<WORD>(value);
    }
};

} // namespace

CAutoColor::CAutoColor()
{
    m_acceptedFormats = {PF_RGB24, PF_RGB64};
}

CAutoColor::~CAutoColor() = default;

bool FindAutoLevels(const BITMAPINFOHEADER* header, const HistogramSet& histograms, double lowPercent,
                    double highPercent, ImagingProgress progress, void* user, int black[3], int white[3])
{
    HistogramSet copy(histograms);
    const Histogram* record = copy.GetRecord(-1);
    // These failures return before black and white are written. Run leaves its arrays
    // uninitialised and relies on the false to stop.
    if (!header || !record || !copy.HasData())
        return false;
    return FindChannelClipPoints(header, &black[0], &white[0], &black[1], &white[1], &black[2], &white[2], *record,
                                 lowPercent, highPercent, progress, user) != 0;
}

CDIBPtr CAutoColor::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope scope(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CAutoColorParams*>(&params);
    if (!block || !input || (input->GetBitCount() != 24 && input->GetBitCount() != 64) || !block->histograms)
        return output;
    CDIBPtr result = block->outputDIB;
    // A buffer supplied by the caller is reused only if size and depth match, since the row loop
    // addresses both pictures with the input's geometry.
    if (!result || result->GetWidth() != input->GetWidth() || result->GetHeight() != input->GetHeight() ||
        result->GetBitCount() != input->GetBitCount())
        result = NewOutputLike(input);
    if (!result)
        return output;
    const int bits = input->GetBitCount();
    const int max = bits == 24 ? 255 : 65535;
    int black[3], white[3];
    if (!FindAutoLevels(input->GetHeader(), *block->histograms, block->lowClipPercent, block->highClipPercent,
                        block->progress, block->progressUser, black, white))
        return output;
    std::vector<int> tables[3];
    for (int c = 0; c < 3; ++c) {
        // Equal points would divide by zero below, and reversed ones would invert the channel.
        if (!(black[c] < white[c]))
            return output;
        tables[c].resize(static_cast<std::size_t>(max) + 1);
        for (int i = 0; i <= max; ++i) {
            // With black 20 and white 220 at 8 bits, input 70 gives 50 * 255 / 200 = 63.75 and is
            // stored as 64. Input 10 comes out negative and is clamped to 0.
            const double v = (static_cast<double>(i - black[c]) * max / (white[c] - black[c]) * (1.0 / max)) * max;
            tables[c][i] = std::clamp(fx::TruncToInt(v + 0.5), 0, max);
        }
    }
    const PixelAccess px{bits};
    const int width = input->GetWidth(), height = input->GetHeight();
    std::atomic<int> rows{0}, keepGoing{1};
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        // An OpenMP loop cannot be left with break, so after a cancel the remaining rows are
        // skipped one by one.
        if (!keepGoing.load(std::memory_order_relaxed))
            continue;
        const BYTE* in = input->GetScanLine(y);
        BYTE* out = result->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            int v[3], s[3];
            for (int c = 0; c < 3; ++c)
                v[c] = px.Get(in, x, c), s[c] = tables[c][v[c]];
            // lift is the weighted brightness the stretch added, and each channel gives back its
            // own share of it. A grey of 100 stretched to 152 has a lift of 52; red loses 15,
            // green 30 and blue 5, which gives 137, 122 and 147.
            const double lift = (0.3 * s[0] + 0.59 * s[1] + 0.11 * s[2]) - (0.3 * v[0] + 0.59 * v[1] + 0.11 * v[2]);
            const double share[3] = {0.3, 0.59, 0.11};
            int o[3];
            for (int c = 0; c < 3; ++c)
                o[c] = std::clamp(s[c] + static_cast<int>(-share[c] * lift), 0, max);
            // The clipping view counts only channels that the correction itself drove to a limit,
            // not those already there in the input. Pixels clipped high turn pure red, those
            // clipped low pure green, and high wins when both occur.
            if (block->showClipping) {
                bool high = false, low = false;
                for (int c = 0; c < 3; ++c) {
                    high |= o[c] == max && v[c] < max;
                    low |= o[c] == 0 && v[c] > 0;
                }
                if (high)
                    o[0] = max, o[1] = 0, o[2] = 0;
                else if (low)
                    o[0] = 0, o[1] = max, o[2] = 0;
            }
            for (int c = 0; c < 3; ++c)
                px.Set(out, x, c, o[c]);
        }
        // Finished rows are counted across all threads, but only thread 0 calls back, so the
        // callback is not entered by two threads at once.
        const int n = ++rows;
        if (block->progress && omp_get_thread_num() == 0 && !block->progress(block->progressUser, n, height))
            keepGoing = 0;
    }
    // output is still null here, so a cancel returns null even though result is partly filled.
    if (!keepGoing)
        return output;
    return output = result;
}

// Works in two passes: a luminance histogram picks a band of bright levels, then a weighted mean
// colour is taken over the pixels inside it. The ratios are that mean divided by its own
// luminance, so a neutral picture gives values near 1.
bool EstimateWhitePoint(const CDIBPtr& picture, float* red, float* green, float* blue)
{
    if (!picture || (picture->GetBitCount() != 24 && picture->GetBitCount() != 64) || !red || !green || !blue)
        return false;
    const int bits = picture->GetBitCount();
    const int max = bits == 24 ? 255 : 65535;
    const PixelAccess px{bits};
    const int width = picture->GetWidth(), height = picture->GetHeight();
    std::vector<std::int64_t> luminance(static_cast<std::size_t>(max) + 1, 0);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = picture->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            // The weights add up to 1024, so the shift by 10 brings the sum back to the channel's
            // range.
            const int l = (306 * px.Get(row, x, 0) + 601 * px.Get(row, x, 1) + 117 * px.Get(row, x, 2)) >> 10;
            ++luminance[static_cast<std::size_t>(std::min(l, max))];
        }
    }
    // Pixels at full luminance are left out of the count. Of 1000 pixels with 100 at the top, T is
    // 900 and band 720: lo is the level where the running sum reaches 720, hi where it reaches
    // 900.
    const std::int64_t T = static_cast<std::int64_t>(width) * height - luminance[static_cast<std::size_t>(max)];
    const std::int64_t band = static_cast<std::int64_t>(0.8 * T);
    int lo = max, hi = max;
    std::int64_t sum = 0;
    bool loFound = false;
    for (int i = 0; i <= max; ++i) {
        sum += luminance[static_cast<std::size_t>(i)];
        if (!loFound && sum >= band)
            lo = i, loFound = true;
        if (sum >= T) {
            hi = i;
            break;
        }
    }
    double sr = 0, sg = 0, sb = 0, total = 0;
    for (int y = 0; y < height; ++y) {
        const BYTE* row = picture->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            const double R = px.Get(row, x, 0), G = px.Get(row, x, 1), B = px.Get(row, x, 2);
            const double Y = 0.587 * G + 0.299 * R + 0.114 * B;
            // Both bounds are strict, so a picture of one flat level yields no samples. Pixels
            // with a channel at 0 or max are dropped too, as their true colour may have been cut
            // off.
            if (!(lo < Y && Y < hi) || R <= 0 || G <= 0 || B <= 0 || R >= max || G >= max || B >= max)
                continue;
            const double dg = (G - Y) / max, dr = (R - Y) / max, db = (B - Y) / max;
            // Weight grows with the square of brightness and falls with distance from grey. The
            // 0.02 keeps the divisor above zero for an exact grey, whose factor is 50; squared
            // deviations adding up to 0.03 reduce it to 20.
            const double w = Y * Y / (dg * dg + dr * dr + db * db + 0.02);
            sr += w * R, sg += w * G, sb += w * B, total += w;
        }
    }
    // Without a single sample these equal values remain and the three ratios come out as 1,
    // leaving colours unchanged.
    double mr = 128, mg = 128, mb = 128;
    if (total > 0)
        mr = sr / total, mg = sg / total, mb = sb / total;
    double k = 0.587 * mg + 0.299 * mr + 0.114 * mb;
    if (k == 0)
        k = 1;
    *red = static_cast<float>(mr / k);
    *green = static_cast<float>(mg / k);
    *blue = static_cast<float>(mb / k);
    return true;
}

bool ApplyWhitePoint(const CDIBPtr& input, const CDIBPtr& output, ImagingProgress progress, void* user)
{
    float ratio[3];
    // The order matters: EstimateWhitePoint rejects a null input before the size tests dereference
    // it. It also finishes reading before the first write, so output may be the input's own
    // buffer.
    if (!output || !EstimateWhitePoint(input, &ratio[0], &ratio[1], &ratio[2]) ||
        output->GetWidth() != input->GetWidth() || output->GetHeight() != input->GetHeight() ||
        output->GetBitCount() != input->GetBitCount())
        return false;
    const int bits = input->GetBitCount();
    const int max = bits == 24 ? 255 : 65535;
    const PixelAccess px{bits};
    const int width = input->GetWidth(), height = input->GetHeight();
    for (int y = 0; y < height; ++y) {
        const BYTE* in = input->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // A ratio of 1.25 takes 200 down to 160. A ratio of 0 cannot be divided by and
                // gives full scale instead.
                const float v = ratio[c] > 0 ? px.Get(in, x, c) / ratio[c] : static_cast<float>(max);
                px.Set(out, x, c, static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(max))));
            }
            if (bits == 64)
                reinterpret_cast<WORD*>(out)[4 * x + 3] = reinterpret_cast<const WORD*>(in)[4 * x + 3];
        }
        // A cancel returns false but leaves the rows written so far in output.
        if (progress && !progress(user, y, height))
            return false;
    }
    return true;
}

bool ComputeChannelGains(const CDIBPtr& picture, double gains[4], bool includeFourth)
{
    // Neutral gains are set first, so an unsupported or null picture still returns usable
    // multipliers along with true.
    for (int c = 0; c < 4; ++c)
        gains[c] = 1.0;
    if (!picture || (picture->GetBitCount() != 24 && picture->GetBitCount() != 64))
        return true;
    const bool wide = picture->GetBitCount() == 64;
    const int width = picture->GetWidth(), height = picture->GetHeight();
    double sums[4] = {0, 0, 0, 0};
    for (int y = 0; y < height; ++y) {
        const BYTE* row = picture->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Only the high byte of each word is summed, which puts both depths on the same 0 to
            // 255 scale.
            if (wide) {
                const WORD* p = reinterpret_cast<const WORD*>(row) + 4 * x;
                for (int c = 0; c < 4; ++c)
                    sums[c] += p[c] >> 8;
            } else {
                sums[0] += row[3 * x + 2], sums[1] += row[3 * x + 1], sums[2] += row[3 * x];
            }
        }
    }
    const double pixels = std::max(1.0, static_cast<double>(width) * height);
    float means[4];
    for (int c = 0; c < 4; ++c)
        means[c] = static_cast<float>(sums[c] / pixels) / 128.0f;
    float m = std::max({means[0], means[1], means[2]});
    if (includeFourth)
        m = std::max(m, means[3]);
    // Channel means of 100, 125 and 50 give gains of about 1.25, 1 and 2.5; the division by 128
    // above cancels out. A channel with mean 0 keeps gain 1, as does the fourth one of a 24-bit
    // picture, whose sum stays 0.
    for (int c = 0; c < (includeFourth ? 4 : 3); ++c)
        gains[c] = means[c] > 0 ? m / means[c] : 1.0;
    return true;
}
