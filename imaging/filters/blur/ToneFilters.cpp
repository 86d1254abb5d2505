/*
 * Implements five tone filters that compute each output pixel from the input pixel at the same
 * place. A filter's Run passes its row worker to RunTone, which checks the parameter block,
 * provides the output picture and discards it when the worker reports failure or a cancel. Most of
 * the work is moved into tables built once per run, from the parameters alone, before the rows are
 * visited. The threshold and split-tone workers share their rows among threads on large pictures
 * and cancel through an atomic flag, while the others go row by row.
 */
#include "imaging/filters/blur/ToneFilters.h"

#include "imaging/FastScaling.h"
#include "imaging/HslConversion.h"
#include "imaging/ImagingMath.h"
#include "imaging/filters/blur/FilterOutput.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <type_traits>
#include <omp.h>
#include <vector>

using namespace orquil::imaging;

namespace {

// Registers a factory, not an instance: each call of it makes a new filter with its own state.
template <class Filter> void RegisterToneStrip(int type)
{
    RegisterStripFilter(type, [] { return std::unique_ptr<CImageFilter>(std::make_unique<Filter>()); });
}

// Null pictures count as a mismatch, so the workers can use both pointers once this has returned
// true.
bool SameShape(const CDIBPtr& output, const CDIBPtr& input)
{
    return output && input && output->GetWidth() == input->GetWidth() && output->GetHeight() == input->GetHeight() &&
           output->GetBitCount() == input->GetBitCount();
}

// A callback that returns 0 asks for a cancel; without a callback the run goes on.
bool RowDone(const CFilterParams& params, int row, int height)
{
    return !params.progress || params.progress(params.progressUser, row, height) != 0;
}

// The common frame: the worker on a new buffer of the input's shape, null when either fails.
template <class Params, class Worker>
CDIBPtr RunTone(CDIBPtr& current, CDIBPtr& output, const CDIBPtr& input, CFilterParams& params, bool withPalette,
                Worker worker)
{
    CurrentInputScope scope(current, input);
    // Cleared before anything can fail, so every early return hands back null and not an earlier
    // result.
    output = CDIBPtr();
    auto* block = dynamic_cast<Params*>(&params);
    if (!input || !block)
        return output;
    // Threshold writes every byte: a large output need not be cleared first.
    if constexpr (std::is_same_v<Params, CThresholdParams>)
        output = NewUnclearedOutputLike(input);
    // A posterize strip writes its rows into the run's one buffer: nothing to stitch afterwards.
    if constexpr (std::is_same_v<Params, CPosterizeParams>) {
        if (block->outputDIB) {
            output = SharedOrNewOutput(input, *block);
            if (!output)
                return output;
        }
    }
    // Reached with an output already set by the threshold or shared posterize branch, or with
    // none; a failed uncleared allocation thus gets a second try here.
    if (!output)
        output = NewOutputLike(input, withPalette);
    // A cancelled run gives null, not a partly filled picture. Rows already written into a shared
    // posterize buffer stay there.
    if (output && !worker(output, input, *block))
        output = CDIBPtr();
    return output;
}

// Per-pixel rules this cheap pay for a thread team only on pictures of a million pixels or more.
bool IsLargePicture(int width, int height)
{
    // The product is taken in 64 bits; 1024 x 1024 is the smallest square that counts as large.
    return static_cast<long long>(width) * height >= (1LL << 20);
}

// In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
int RoundToInt(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

CSolarize::CSolarize()
{
    // The flag is shared by all instances, so the type is registered on the first construction
    // only, even when several threads construct filters at once.
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterToneStrip<CSolarize>(11); });
}
CSolarize::~CSolarize() = default;

CThreshold::CThreshold()
{
    // Has to agree with ThresholdRows, which refuses any other format.
    m_acceptedFormats = {PF_RGB24, PF_GREY8};
}
CThreshold::~CThreshold() = default;

CPosterize::CPosterize()
{
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterToneStrip<CPosterize>(33); });
}
CPosterize::~CPosterize() = default;

CRGB::CRGB()
{
    m_acceptedFormats = {PF_RGB24, PF_RGB64};
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterToneStrip<CRGB>(39); });
}
CRGB::~CRGB() = default;

CSplitTone::CSplitTone()
{
    m_acceptedFormats = {PF_RGB64, PF_RGB24};
}
CSplitTone::~CSplitTone() = default;

int SolarizeRows(const CDIBPtr& output, const CDIBPtr& input, const CSolarizeParams& params)
{
    if (!SameShape(output, input) || input->GetBitCount() != 24)
        return 0;
    const int threshold = Clamp(params.Threshold, 0, 255);
    const int width = input->GetWidth(), height = input->GetHeight();
    for (int y = 0; y < height; ++y) {
        const BYTE* in = input->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        for (int x = 0; x < 3 * width; x += 3) {
            const int average = (in[x] + in[x + 1] + in[x + 2]) / 3;
            // Both comparisons are strict, so an average equal to the threshold is left alone.
            // With InvertAbove and threshold 128, the samples 200, 100, 120 average 140 and become
            // 55, 155, 135.
            const bool invert = params.InvertAbove ? average > threshold : average < threshold;
            for (int c = 0; c < 3; ++c)
                out[x + c] = invert ? static_cast<BYTE>(255 - in[x + c]) : in[x + c];
        }
        if (!RowDone(params, y, height))
            return 0;
    }
    return 1;
}

int ThresholdRows(const CDIBPtr& output, const CDIBPtr& input, const CThresholdParams& params)
{
    if (!SameShape(output, input))
        return 0;
    const int format = input->GetPixelFormat();
    if (format != PF_RGB24 && format != PF_GREY8)
        return 0;
    // The run reports its share of a longer job in percent: from 0.5 to 1.0, start is 50 and span
    // 50, so half the rows done reports 75.
    const int start = static_cast<int>(params.progressStart * 100);
    const int span = static_cast<int>(params.progressEnd * 100) - start;
    const int width = input->GetWidth(), height = input->GetHeight();
    // Not clamped: a negative threshold turns everything white, and 255 or more turns everything
    // black.
    const int threshold = params.Threshold;
    std::atomic<int> go{1};
    std::atomic<int> finished{0};
    // Rows in small batches to whoever is free: on a busy machine a thread that starts late would
    // hold up a fixed share.
#pragma omp parallel for schedule(dynamic, 16) if (IsLargePicture(width, height))
    for (int y = 0; y < height; ++y) {
        // An OpenMP loop cannot be left early, so after a cancel the remaining rows are passed
        // over without work.
        if (!go.load(std::memory_order_relaxed))
            continue;
        const BYTE* in = input->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        if (format == PF_RGB24) {
            for (int x = 0; x < 3 * width; x += 3) {
                const BYTE v = (in[x] + in[x + 1] + in[x + 2]) / 3 > threshold ? 255 : 0;
                out[x] = out[x + 1] = out[x + 2] = v;
            }
        } else {
            for (int x = 0; x < width; ++x)
                out[x] = in[x] > threshold ? 255 : 0;
        }
        // The counter only feeds the progress figure and orders no other data, so relaxed access
        // is enough. Only thread 0 reports, which keeps the callback from being entered by several
        // threads of the team at once.
        const int done = finished.fetch_add(1, std::memory_order_relaxed) + 1;
        // Finished rows of the whole picture: a share per thread would divide by zero on pictures
        // with fewer rows than threads.
        if (omp_get_thread_num() == 0 && y % 10 == 0 && params.progress &&
            params.progress(params.progressUser, start + RoundToInt(span * static_cast<double>(done) / height), 100) ==
                0)
            go.store(0, std::memory_order_relaxed);
    }
    return go.load() ? 1 : 0;
}

// The counter k sets the length of each flat run, and a new value is computed only where it passes
// step. For 4 levels step is 64 and scale about 85.33: entries 0 to 64 are 0, entry 65 becomes 86,
// entry 131 becomes 174, and entry 197 would be 262 and is clamped to 255.
void BuildPosterizeTable(int levels, BYTE table[256])
{
    // At least two levels are needed, because the scale divides by n - 1.
    const int n = Clamp(levels, 2, 255);
    const float step = 256.0f / n, scale = 256.0f / (n - 1);
    float k = 0.0f;
    for (int j = 0; j < 256; ++j) {
        int v;
        if (k > step) {
            v = static_cast<int>(j / step * scale);
            k = 0.0f;
        } else {
            v = j == 0 ? 0 : table[j - 1];
            k += 1.0f;
        }
        table[j] = static_cast<BYTE>(Clamp(v, 0, 255));
    }
}

namespace {

// A posterize table climbs in a few steps: a sample is the table's first value plus the rise of
// every step at or below it, sixteen samples at a time. Tables of many steps keep the look-up.
struct PosterizeSteps {
    static constexpr int kMaxSteps = 16;
    int count = -1; // -1: too many steps
    __m128i base{};
    __m128i at[kMaxSteps]{};   // the step's first sample, moved into signed range
    __m128i rise[kMaxSteps]{};

    // Gives the same result as the table look-up. With the 4-level table a sample of 140 is past
    // the steps at 65 and 131, so it gets 0 + 86 + 88 = 174. The sum never passes the table's last
    // value, so the bytes do not overflow.
    __m128i Map(__m128i samples) const
    {
        // SSE2 compares bytes only as signed values; flipping the top bit maps 0..255 onto
        // -128..127 in the same order. The step positions are stored with the same flip.
        const __m128i signedSamples = _mm_xor_si128(samples, _mm_set1_epi8(static_cast<char>(0x80)));
        __m128i v = base;
        for (int i = 0; i < count; ++i)
            v = _mm_add_epi8(v, _mm_andnot_si128(_mm_cmpgt_epi8(at[i], signedSamples), rise[i]));
        return v;
    }
};

PosterizeSteps FindPosterizeSteps(const BYTE table[256])
{
    PosterizeSteps steps;
    int count = 0;
    for (int j = 1; j < 256; ++j) {
        if (table[j] == table[j - 1])
            continue;
        // Falling tables would need signed rises; the table never falls, but look-up is the rule.
        if (table[j] < table[j - 1] || count == PosterizeSteps::kMaxSteps)
            return steps;
        steps.at[count] = _mm_set1_epi8(static_cast<char>(j ^ 0x80));
        // A rise above 127 is kept as a bit pattern, such as 255 for two levels. The byte
        // additions wrap modulo 256, so the result is still right.
        steps.rise[count] = _mm_set1_epi8(static_cast<char>(table[j] - table[j - 1]));
        ++count;
    }
    steps.base = _mm_set1_epi8(static_cast<char>(table[0]));
    // Set last: an early return leaves count at -1, which tells PosterizeRows to use the table for
    // the whole row.
    steps.count = count;
    return steps;
}

} // namespace

int PosterizeRows(const CDIBPtr& output, const CDIBPtr& input, const CPosterizeParams& params)
{
    if (!SameShape(output, input) || input->GetBitCount() != 24)
        return 0;
    BYTE table[256];
    BuildPosterizeTable(params.Levels, table);
    const PosterizeSteps steps = FindPosterizeSteps(table);
    const int width = input->GetWidth(), height = input->GetHeight();
    const int samples = 3 * width;
    // A strip covers only its own rows of the shared output; progress is still given against the
    // full height.
    const RowRange rows = RowsToWrite(params, height);
    for (int y = rows.first; y < rows.end; ++y) {
        const BYTE* in = input->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        // All channels use one table, so blocks may cut across pixels. A width of 10 has 30
        // samples: 16 go through Map and the last 14 through the table.
        const int vectorEnd = steps.count >= 0 ? samples & ~15 : 0;
        for (int x = 0; x < vectorEnd; x += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                             steps.Map(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x))));
        for (int x = vectorEnd; x < samples; ++x)
            out[x] = table[in[x]];
        if (!RowDone(params, y, height))
            return 0;
    }
    return 1;
}

int AdjustRGBRows(const CDIBPtr& output, const CDIBPtr& input, const CRGBParams& params)
{
    if (!SameShape(output, input))
        return 0;
    const int bits = input->GetBitCount();
    if (bits != 24 && bits != 64)
        return 0;
    // Listed blue first, the byte order of 24-bit pixels. A setting of 50 gives the factor 1.5, so
    // 100 becomes 150 and 200 is cut off at 255; -100 gives 0.
    const float factors[3] = {1.0f + params.Blue * 0.01f, 1.0f + params.Green * 0.01f, 1.0f + params.Red * 0.01f};
    const auto scaled = [](float v, float top) {
        // Only NaN differs from itself; it is caught here because converting it to int is
        // undefined.
        if (!(v == v))
            return 0;
        // Clamping comes before the rounding half is added, so the largest value is top + 0.5,
        // which truncates to top.
        return static_cast<int>(Clamp(v, 0.0f, top) + 0.5f);
    };
    BYTE tables[3][256];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            tables[c][i] = static_cast<BYTE>(scaled(i * factors[c], 255.0f));
    const int width = input->GetWidth(), height = input->GetHeight();
    for (int y = 0; y < height; ++y) {
        // Asked before the row is processed, so a cancel leaves this row unwritten.
        if (params.progress && params.progress(params.progressUser, y + 1, height) == 0)
            return 0;
        const BYTE* in = input->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        if (bits == 24) {
            for (int x = 0; x < 3 * width; x += 3)
                for (int c = 0; c < 3; ++c)
                    out[x + c] = tables[c][in[x + c]];
        } else {
            for (int x = 0; x < 8 * width; x += 8) {
                // Words red, green, blue, fourth.
                for (int c = 0; c < 3; ++c)
                    StoreWord(out + x + 2 * c, static_cast<unsigned>(scaled(LoadWord(in + x + 2 * c) * factors[2 - c],
                                                                            65535.0f)));
                // The fourth word is copied unchanged, since a new output would not otherwise
                // contain it.
                out[x + 6] = in[x + 6];
                out[x + 7] = in[x + 7];
            }
        }
    }
    return 1;
}

// Fills the share of the shadow tint for each lightness 0..top; the highlight tint gets the rest.
// The share is flat at 1 up to centre and then falls off as a Gaussian. Balance -50 puts centre at
// 1, so shadows tint everything; balance 50 gives the same curve mirrored, so highlights do.
void BuildSplitToneWeights(int balance, int top, float* weights)
{
    const float b = static_cast<float>(balance + 50);
    const float centre = std::fabs(b - 50.0f) * 0.02f * 0.75f + 0.25f;
    constexpr float kWidth = 0.216f;
    for (int i = 0; i <= top; ++i) {
        const float t = static_cast<float>(i) / top;
        const float d = t - centre;
        weights[i] = t < centre ? 1.0f : std::exp(-(d * d) / (2.0f * kWidth * kWidth));
    }
    if (b >= 50.0f) {
        // The point mirror: highlights take the flat side.
        for (int i = 0, j = top; i < j; ++i, --j) {
            // Both ends are read before either is written, since each new value depends on the
            // other's old one.
            const float low = weights[i], high = weights[j];
            weights[i] = 1.0f - high;
            weights[j] = 1.0f - low;
        }
        // With an even top the middle entry is its own partner and the loop above skips it: for
        // top 4 that is index 2.
        if (top % 2 == 0)
            weights[top / 2] = 1.0f - weights[top / 2];
    }
}

int SplitToneRows(const CDIBPtr& output, const CDIBPtr& input, const CSplitToningParams& params)
{
    if (!SameShape(output, input))
        return 0;
    const int bits = input->GetBitCount();
    if (bits != 24 && bits != 64)
        return 0;
    const bool wide = bits == 64;
    const int top = wide ? 65535 : 255;
    // The factor 0.75 caps the tint: at saturation 100 a quarter of the original channel remains.
    const float s = params.ShadowsSaturation * 0.01f * 0.75f;
    const float h = params.HighlightsSaturation * 0.01f * 0.75f;
    std::vector<float> weights;
    std::vector<float> shadow, highlight; // red, green, blue per tone
    // The 64-bit case needs 65536 tones in each table, so running out of memory is reported as a
    // failed run instead of an exception.
    try {
        weights.resize(top + 1);
        shadow.resize(3 * static_cast<std::size_t>(top + 1));
        highlight.resize(3 * static_cast<std::size_t>(top + 1));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    BuildSplitToneWeights(params.Balance, top, weights.data());
    // The factor is 1/360, so a hue setting of 180 is passed on as 0.5.
    const float shadowHue = params.ShadowsHue * 0.0027777778f, highlightHue = params.HighlightsHue * 0.0027777778f;
    // The fully saturated tint of every lightness is worked out in advance, so the pixel loop
    // needs no colour conversion. The threads then only read these tables.
    for (int i = 0; i <= top; ++i) {
        const float l = static_cast<float>(i) / top;
        float* sc = &shadow[3 * static_cast<std::size_t>(i)];
        float* hc = &highlight[3 * static_cast<std::size_t>(i)];
        if (wide) {
            WORD r, g, b;
            HSLToRGB16(shadowHue, 1.0f, l, &r, &g, &b);
            sc[0] = r, sc[1] = g, sc[2] = b;
            HSLToRGB16(highlightHue, 1.0f, l, &r, &g, &b);
            hc[0] = r, hc[1] = g, hc[2] = b;
        } else {
            BYTE r, g, b;
            HSLToRGB(shadowHue, 1.0f, l, &r, &g, &b);
            sc[0] = r, sc[1] = g, sc[2] = b;
            HSLToRGB(highlightHue, 1.0f, l, &r, &g, &b);
            hc[0] = r, hc[1] = g, hc[2] = b;
        }
    }
    const int width = input->GetWidth(), height = input->GetHeight();
    std::atomic<int> go{1};
    std::atomic<int> finished{0};
#pragma omp parallel for schedule(static) if (IsLargePicture(width, height))
    for (int y = 0; y < height; ++y) {
        if (!go.load(std::memory_order_relaxed))
            continue;
        const BYTE* in = input->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            float rgb[3];
            if (wide) {
                for (int c = 0; c < 3; ++c)
                    rgb[c] = LoadWord(in + 8 * x + 2 * c);
            } else {
                // 24-bit pixels store blue first; they are turned round to match the red-first
                // tables, and the write below turns them back with 2 - c.
                rgb[0] = in[3 * x + 2], rgb[1] = in[3 * x + 1], rgb[2] = in[3 * x];
            }
            const float mx = std::max({rgb[0], rgb[1], rgb[2]}), mn = std::min({rgb[0], rgb[1], rgb[2]});
            // The mean of the largest and smallest channel, scaled to 0..1: the wide factor is
            // about 1 / (2 * 65535). Channels 200, 100 and 50 give 250 / 510, which selects entry
            // 125.
            const float lightness = wide ? (mx + mn) * 7.629511e-6f : (mx + mn) / 510.0f;
            const int i = Clamp(static_cast<int>(std::nearbyint(lightness * top)), 0, top);
            const float wt = weights[i];
            for (int c = 0; c < 3; ++c) {
                // With s = 0.75, a table value of 200 and a channel of 40 the tint is 150 + 10 =
                // 160. If the highlight tint is 40 and wt is 0.5, the pixel gets 100.
                const float shadowTint = shadow[3 * static_cast<std::size_t>(i) + c] * s + rgb[c] * (1.0f - s);
                const float highlightTint = highlight[3 * static_cast<std::size_t>(i) + c] * h + rgb[c] * (1.0f - h);
                const int v = Clamp(static_cast<int>(std::nearbyint(highlightTint * (1.0f - wt) + shadowTint * wt)), 0, top);
                if (wide)
                    StoreWord(out + 8 * x + 2 * c, static_cast<unsigned>(v));
                else
                    out[3 * x + 2 - c] = static_cast<BYTE>(v);
            }
        }
        const int done = finished.fetch_add(1, std::memory_order_relaxed) + 1;
        // A cancel takes effect at the next row each thread starts; rows in progress are finished.
        if (omp_get_thread_num() == 0 && params.progress && params.progress(params.progressUser, done, height) == 0)
            go.store(0, std::memory_order_relaxed);
    }
    return go.load() ? 1 : 0;
}

CDIBPtr CSolarize::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return RunTone<CSolarizeParams>(m_currentSource, output, input, params, true, SolarizeRows);
}

CDIBPtr CThreshold::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return RunTone<CThresholdParams>(m_currentSource, output, input, params, false, ThresholdRows);
}

CDIBPtr CPosterize::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return RunTone<CPosterizeParams>(m_currentSource, output, input, params, true, PosterizeRows);
}

CDIBPtr CRGB::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return RunTone<CRGBParams>(m_currentSource, output, input, params, true, AdjustRGBRows);
}

CDIBPtr CSplitTone::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    auto* block = dynamic_cast<CSplitToningParams*>(&params);
    // With both saturations at 0 each tint equals the channel itself, so the input is handed back
    // without a new picture. This path makes no progress call and does not look at the pixel
    // format.
    if (input && block && block->ShadowsSaturation == 0 && block->HighlightsSaturation == 0) {
        output = input;
        return output;
    }
    return RunTone<CSplitToningParams>(m_currentSource, output, input, params, true, SplitToneRows);
}
