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

namespace {

// min(gain x |a - b|, 255) over a run of samples. A gain at or below 0 gives 0 and one at or above
// 255 saturates any difference, so the clamped gain keeps the products in 16 bits.
ORQUIL_VECTOR_CLONES void ScaledDifferences(const BYTE* a, const BYTE* b, BYTE* out, int count, int gain)
{
    const auto g = static_cast<std::uint16_t>(std::clamp(gain, 0, 255));
    for (int i = 0; i < count; ++i) {
        const auto d = static_cast<std::uint16_t>(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
        const auto v = static_cast<std::uint16_t>(d * g);
        out[i] = static_cast<BYTE>(v < 255 ? v : 255);
    }
}

float Component(int mode, const BYTE* p)
{
    float hue, saturation, lightness;
    RGBToHSL(p[2], p[1], p[0], &hue, &saturation, &lightness);
    return mode == 0 ? hue : (mode == 1 ? saturation : lightness);
}

} // namespace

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
    const int width = a.GetWidth(), height = a.GetHeight();
    const bool perSample = bits == 8 || mode == 3;
    const int samples = bits == 8 ? width : 3 * width;
    // Rows are shared among the threads; the calling thread reports how many are done.
    std::atomic<int> goOn{1}, done{0};
    const std::size_t work = static_cast<std::size_t>(samples) * height * (perSample ? 1 : 16);
#pragma omp parallel for schedule(static) num_threads(orquil::imaging::TeamForSamples(work))
    for (int row = 0; row < height; ++row) {
        if (!goOn.load(std::memory_order_relaxed))
            continue;
        const BYTE* p = a.GetScanLine(row);
        const BYTE* q = b.GetScanLine(row);
        BYTE* out = result->GetScanLine(row);
        if (perSample) {
            ScaledDifferences(p, q, out, samples, gain);
        } else {
            for (int x = 0; x < width; ++x, p += 3, q += 3, out += 3) {
                const float c1 = Component(mode, p), c2 = Component(mode, q);
                // Hue is -1 for grey, so a difference may reach 2: the byte is capped.
                const long v = std::lround(255.0 * std::fabs(static_cast<double>(c1) - c2));
                const BYTE level = static_cast<BYTE>(v > 255 ? 255 : v);
                out[0] = 0;
                out[1] = c1 > c2 ? 0 : level;
                out[2] = c1 > c2 ? level : 0;
            }
        }
        const int finished = done.fetch_add(1, std::memory_order_relaxed);
        if (progress && omp_get_thread_num() == 0 && progress(user, finished, height) == 0)
            goOn.store(0, std::memory_order_relaxed);
    }
    if (!goOn.load())
        return {};
    return result;
}
