#include "imaging/filters/adjust/CCurves.h"

#include "imaging/CDIB.h"

#include "imaging/filters/adjust/ToneFilterRows.h"
#include "imaging/filters/blur/FilterOutput.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>

using orquil::imaging::tone::ClipWarningColour;

namespace {

// 24-bit and 16-bit-a-channel RGB; the framework converts anything else to one of them.
constexpr int kCurveFormats[] = {40, 48};
constexpr int kBandRows = 20;
// A table look-up a sample leaves the pass to memory and to the first touch of the output's pages:
// past eight threads the extra ones wait on both (and on each other's page faults), not on work.
constexpr int kMostThreads = 8;

// Rows go out in bands of 20 to whichever thread is free: a thread the machine holds up then holds
// back one band, not a fixed share of the picture. The run reports 0 first, then the calling
// thread reports the rows done so far, in whole bands; a zero answer stops every thread at its next
// band. 1 when every row ran.
template <class RowFunction>
int RunCurveBands(int height, const CFilterParams& params, RowFunction&& row, std::size_t pixels)
{
    if (params.progress && params.progress(params.progressUser, 0, height) == 0)
        return 0;
    std::atomic<int> goOn{1};
    std::atomic<int> done{0};
    int reported = 0; // the calling thread's alone
    const int bands = (height + kBandRows - 1) / kBandRows;
    const int team = std::min(orquil::imaging::TeamForSamples(pixels), kMostThreads);
#pragma omp parallel for schedule(dynamic) num_threads(team)
    for (int band = 0; band < bands; ++band) {
        if (!goOn.load(std::memory_order_relaxed))
            continue;
        const int first = band * kBandRows;
        const int end = std::min(height, first + kBandRows);
        for (int y = first; y < end; ++y)
            row(y);
        const int rows = done.fetch_add(end - first, std::memory_order_relaxed) + (end - first);
        if (params.progress && omp_get_thread_num() == 0) {
            const int mark = rows / kBandRows * kBandRows;
            if (mark > reported) {
                reported = mark;
                if (params.progress(params.progressUser, mark, height) == 0)
                    goOn.store(0, std::memory_order_relaxed);
            }
        }
    }
    return goOn.load();
}

bool UsableCurve(const std::int32_t* table, int length, int levels)
{
    return !table || length >= levels;
}

int CurveEntry(const std::int32_t* table, int i)
{
    return table ? table[i] : i;
}

template <typename Sample>
int ApplyCurveRows(const CDIB& input, CDIB& output, const CCurvesParams& params, const std::vector<int>* tables,
                   int max, int channels)
{
    const int width = input.GetWidth();
    // 24-bit pixels are blue, green, red; 64-bit ones red, green, blue and a fourth word.
    const int r = channels == 3 ? 2 : 0, b = channels == 3 ? 0 : 2;
    // Tables of the pixels' own sample type: the 8-bit ones stay in the first-level cache.
    std::vector<Sample> narrow[3];
    for (int c = 0; c < 3; ++c)
        narrow[c].assign(tables[c].begin(), tables[c].end());
    const Sample* red = narrow[0].data();
    const Sample* green = narrow[1].data();
    const Sample* blue = narrow[2].data();
    const bool warn = params.ClippingWarning != 0;
    return RunCurveBands(
        input.GetHeight(), params,
        [&](int y) {
            const auto* in = reinterpret_cast<const Sample*>(input.GetScanLine(y));
            auto* out = reinterpret_cast<Sample*>(output.GetScanLine(y));
            if (!warn) {
                for (int x = 0; x < width; ++x, in += channels, out += channels) {
                    out[r] = red[in[r]];
                    out[1] = green[in[1]];
                    out[b] = blue[in[b]];
                    if (channels == 4)
                        out[3] = in[3];
                }
                return;
            }
            for (int x = 0; x < width; ++x, in += channels, out += channels) {
                const int before[3] = {in[r], in[1], in[b]};
                const int after[3] = {red[before[0]], green[before[1]], blue[before[2]]};
                int shown[3] = {after[0], after[1], after[2]};
                ClipWarningColour(before, after, max, shown);
                out[r] = static_cast<Sample>(shown[0]);
                out[1] = static_cast<Sample>(shown[1]);
                out[b] = static_cast<Sample>(shown[2]);
                if (channels == 4)
                    out[3] = in[3];
            }
        },
        static_cast<std::size_t>(width) * static_cast<std::size_t>(input.GetHeight()));
}

} // namespace

CCurves::CCurves()
{
    m_acceptedFormats.assign(std::begin(kCurveFormats), std::end(kCurveFormats));
}

int CurveTableLength(const CDIB& image)
{
    return image.GetBitCount() == 64 || ChooseTargetPixelFormat(image.GetPixelFormat(), kCurveFormats) == 48 ? 65536
                                                                                                             : 256;
}

bool CombineCurveTables(const CCurvesParams& p, int levels, std::vector<int>& red, std::vector<int>& green,
                        std::vector<int>& blue)
{
    if (!UsableCurve(p.Master, p.MasterLength, levels) || !UsableCurve(p.Red, p.RedLength, levels) ||
        !UsableCurve(p.Green, p.GreenLength, levels) || !UsableCurve(p.Blue, p.BlueLength, levels))
        return false;
    const int max = levels - 1;
    red.resize(static_cast<std::size_t>(levels));
    green.resize(static_cast<std::size_t>(levels));
    blue.resize(static_cast<std::size_t>(levels));
    for (int i = 0; i < levels; ++i) {
        // Wide arithmetic: a caller's table may hold any 32-bit value.
        const long long d = static_cast<long long>(CurveEntry(p.Master, i)) - i;
        const auto fold = [&](const std::int32_t* table) {
            return static_cast<int>(std::clamp<long long>(d + CurveEntry(table, i), 0, max));
        };
        red[static_cast<std::size_t>(i)] = fold(p.Red);
        green[static_cast<std::size_t>(i)] = fold(p.Green);
        blue[static_cast<std::size_t>(i)] = fold(p.Blue);
    }
    return true;
}

CDIBPtr CCurves::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CCurvesParams*>(&base);
    if (!params || !input.IsValid())
        return output;
    const int bits = input->GetBitCount();
    if (bits != 24 && bits != 64)
        return output;
    const int levels = bits == 64 ? 65536 : 256;
    std::vector<int> tables[3];
    try {
        if (!CombineCurveTables(*params, levels, tables[0], tables[1], tables[2]))
            return output;
    } catch (const std::bad_alloc&) {
        return output;
    }
    // Every sample of every pixel is written below: a large output need not be cleared first.
    CDIBPtr result = orquil::imaging::NewUnclearedOutputLike(input, true);
    if (!result)
        result = orquil::imaging::tone::AllocateLike(*input.Get());
    if (!result)
        return output;
    const int done = bits == 64 ? ApplyCurveRows<WORD>(*input.Get(), *result.Get(), *params, tables, 65535, 4)
                                : ApplyCurveRows<BYTE>(*input.Get(), *result.Get(), *params, tables, 255, 3);
    if (done)
        output = result;
    return output;
}
