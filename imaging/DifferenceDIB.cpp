/*
 * Compares two pictures of equal size and depth and writes the result into a third. The sample
 * route takes the scaled absolute difference of the stored samples; the component route, for
 * 24-bit pictures in modes 0 to 2, compares one HSL component per pixel and shows the sign by
 * colour. Both send their rows through the same parallel loop, which counts finished rows and lets
 * a progress report stop the work. A stopped run ends in false or an empty pointer, but rows
 * already written to a caller's output stay changed.
 */
#include "imaging/ImageDifference.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FastScaling.h"
#include "imaging/VectorClones.h"
#include "imaging/filters/adjust/TeamSize.h"
#include "imaging/filters/blur/FilterOutput.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// min(gain x |a - b|, top) over a run of samples. A gain at or below 0 gives 0 and one at or above
// the top sample saturates any difference, so the clamped gain keeps the products in 16 (bytes) or
// 32 bits (words).
ORQUIL_VECTOR_CLONES void ScaledDifferences(const BYTE* a, const BYTE* b, BYTE* out, int count, int gain)
{
    // With both factors at most 255 the product is at most 65025, which still fits 16 bits.
    // Samples 10 and 30 with gain 4 give 80; with gain 20 the product 400 is cut to 255.
    const auto g = static_cast<std::uint16_t>(std::clamp(gain, 0, 255));
    for (int i = 0; i < count; ++i) {
        const auto d = static_cast<std::uint16_t>(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
        const auto v = static_cast<std::uint16_t>(d * g);
        out[i] = static_cast<BYTE>(v < 255 ? v : 255);
    }
}

ORQUIL_VECTOR_CLONES void ScaledDifferences(const WORD* a, const WORD* b, WORD* out, int count, int gain)
{
    // The largest product, 65535 x 65535 = 4294836225, just fits an unsigned 32-bit value, so the
    // cap below sees the true product and not a wrapped one.
    const auto g = static_cast<std::uint32_t>(std::clamp(gain, 0, 65535));
    for (int i = 0; i < count; ++i) {
        const auto d = static_cast<std::uint32_t>(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
        const std::uint32_t v = d * g;
        out[i] = static_cast<WORD>(v < 65535 ? v : 65535);
    }
}

float Component(int mode, const BYTE* p)
{
    float hue, saturation, lightness;
    // The pixel bytes lie in the order blue, green, red, hence the reversed indexes.
    RGBToHSL(p[2], p[1], p[0], &hue, &saturation, &lightness);
    return mode == 0 ? hue : (mode == 1 ? saturation : lightness);
}

// Rows shared among the threads; the calling thread reports after each of its rows. False once
// the report asks to stop.
template <class RowFn>
bool ForEachDifferenceRow(int height, std::size_t work, DifferenceRowReport report, void* context, RowFn&& row)
{
    // Both counters are shared by the whole team. Relaxed order is enough inside the loop because
    // they guard no pixel data; the barrier at the end of the parallel loop comes before the final
    // read.
    std::atomic<int> goOn{1}, done{0};
#pragma omp parallel for schedule(static) num_threads(orquil::imaging::TeamForSamples(work))
    for (int y = 0; y < height; ++y) {
        // An OpenMP loop cannot be left early, so after a stop the remaining iterations run empty.
        // Rows that other threads have already begun are still completed.
        if (!goOn.load(std::memory_order_relaxed))
            continue;
        row(y);
        // The value fetched is the count before this row is added: a single thread with 4 rows
        // reports 0, 1, 2, 3.
        const int finished = done.fetch_add(1, std::memory_order_relaxed);
        if (report && omp_get_thread_num() == 0 && !report(context, y, finished, height))
            goOn.store(0, std::memory_order_relaxed);
    }
    return goOn.load() != 0;
}

template <class T>
bool SampleDifferences(CDIB& output, const CDIB& first, const CDIB& second, int gain, int channels,
                       const std::array<bool, 3>& keep, DifferenceRowReport report, void* context)
{
    const int width = first.GetWidth(), height = first.GetHeight();
    const int samples = channels * width;
    // Whole rows go straight to the output; a row with a channel left out or a fourth channel to
    // keep goes through a scratch row first (the output may be the first picture).
    const bool direct = channels < 4 && keep[0] && keep[1] && keep[2];
    return ForEachDifferenceRow(height, static_cast<std::size_t>(samples) * height, report, context, [&](int y) {
        const T* a = reinterpret_cast<const T*>(first.GetScanLine(y));
        const T* b = reinterpret_cast<const T*>(second.GetScanLine(y));
        T* out = reinterpret_cast<T*>(output.GetScanLine(y));
        // In place work is possible here because each output sample depends only on the two inputs
        // at the same index.
        if (direct) {
            ScaledDifferences(a, b, out, samples, gain);
            return;
        }
        // One buffer per thread and sample type, kept between rows and calls, so rows of the same
        // length do not allocate again.
        thread_local std::vector<T> scratch;
        scratch.resize(static_cast<std::size_t>(samples));
        ScaledDifferences(a, b, scratch.data(), samples, gain);
        // Only the first three samples of a pixel are stored. With four channels the fourth keeps
        // whatever the output already held.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t at = static_cast<std::size_t>(x) * channels + c;
                out[at] = keep[c] ? scratch[at] : T(0);
            }
    });
}

bool ReportDifferenceRowsDone(void* context, int, int finished, int height)
{
    // The context is the pair on DifferenceDIB's stack. It outlives its use because the parallel
    // loop ends before that function returns.
    const auto* caller = static_cast<const std::pair<ImagingProgress, void*>*>(context);
    return caller->first(caller->second, finished, height) != 0;
}

} // namespace

bool DifferenceSamples(CDIB& output, const CDIB& first, const CDIB& second, int gain, const std::array<bool, 3>& keep,
                       DifferenceRowReport report, void* context)
{
    const int bits = first.GetBitCount();
    // All sizes and depths are compared before the first write, so a mismatch returns false with
    // the output unchanged.
    if (second.GetBitCount() != bits || output.GetBitCount() != bits || second.GetWidth() != first.GetWidth() ||
        second.GetHeight() != first.GetHeight() || output.GetWidth() != first.GetWidth() ||
        output.GetHeight() != first.GetHeight())
        return false;
    switch (bits) {
    // Single-channel pictures ignore keep: passing three true flags sends them down the direct
    // route.
    case 8: return SampleDifferences<BYTE>(output, first, second, gain, 1, {true, true, true}, report, context);
    case 24: return SampleDifferences<BYTE>(output, first, second, gain, 3, keep, report, context);
    case 16: return SampleDifferences<WORD>(output, first, second, gain, 1, {true, true, true}, report, context);
    case 64: return SampleDifferences<WORD>(output, first, second, gain, 4, keep, report, context);
    default: return false;
    }
}

CDIBPtr DifferenceDIB(const CDIBPtr& first, const CDIBPtr& second, int gain, int mode, ImagingProgress progress,
                      void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !first.IsValid() || !second.IsValid())
        return {};
    const CDIB& a = *first.Get();
    const CDIB& b = *second.Get();
    const int bits = a.GetBitCount();
    if ((bits != 8 && bits != 24) || b.GetBitCount() != bits || b.GetWidth() != a.GetWidth() ||
        b.GetHeight() != a.GetHeight() || (bits == 24 && (mode < 0 || mode > 3)))
        return {};
    // Every sample of the output is written below: a large one need not be cleared first.
    CDIBPtr result = bits == 24 ? orquil::imaging::NewUnclearedOutputLike(first) : CDIBPtr();
    if (!result)
        result = factory->GetDIB(a.GetWidth(), a.GetHeight(), bits, a.GetNumColors(), a.GetPalette());
    if (!result)
        return {};
    std::pair<ImagingProgress, void*> caller{progress, user};
    DifferenceRowReport report = progress ? ReportDifferenceRowsDone : nullptr;
    // 8-bit pictures come here whatever the mode, and gain counts only on this route; the
    // component route below has a fixed scale of 255.
    if (bits == 8 || mode == 3)
        return DifferenceSamples(*result.Get(), a, b, gain, {true, true, true}, report, &caller) ? result : CDIBPtr();
    const int width = a.GetWidth();
    // The factor 16 makes the work estimate for the HSL conversion larger than the plain sample
    // count, which TeamForSamples uses to choose the number of threads.
    const bool finished = ForEachDifferenceRow(
        a.GetHeight(), static_cast<std::size_t>(width) * 3 * a.GetHeight() * 16, report, &caller, [&](int row) {
            const BYTE* p = a.GetScanLine(row);
            const BYTE* q = b.GetScanLine(row);
            BYTE* out = result->GetScanLine(row);
            for (int x = 0; x < width; ++x, p += 3, q += 3, out += 3) {
                const float c1 = Component(mode, p), c2 = Component(mode, q);
                // Hue is -1 for grey, so a difference may reach 2: the byte is capped.
                const long v = std::lround(255.0 * std::fabs(static_cast<double>(c1) - c2));
                const BYTE level = static_cast<BYTE>(v > 255 ? 255 : v);
                out[0] = 0;
                // A larger component in the first picture shows red, a larger one in the second
                // green, and equal ones black. Values 0.75 and 0.25 differ by 127.5 on the byte
                // scale, which rounds to red 128.
                out[1] = c1 > c2 ? 0 : level;
                out[2] = c1 > c2 ? level : 0;
            }
        });
    return finished ? result : CDIBPtr();
}
