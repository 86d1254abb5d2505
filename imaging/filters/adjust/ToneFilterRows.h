#pragma once
// What the tone, colour and selection filters share: an output made like the input, and the
// parallel row loop whose thread 0 reports progress and whose stop every thread sees.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CImageFilter.h"
#include "imaging/filters/adjust/TeamSize.h"

#include <omp.h>

#include <atomic>
#include <cstddef>

namespace orquil::imaging::tone {

/// A new buffer of the input's size, depth, palette and 16-bit grey flag; null when it cannot be had.
inline CDIBPtr AllocateLike(const CDIB& input)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return CDIBPtr();
    const BITMAPINFOHEADER* header = input.GetHeader();
    const bool grey16 = header && header->biCompression == 1000;
    return factory->GetDIB(input.GetWidth(), input.GetHeight(), input.GetBitCount(), input.GetNumColors(),
                           input.GetPalette(), nullptr, grey16, 0);
}

/// Runs row(y) for every row on OpenMP threads with a static schedule. Thread 0 reports
/// (user, y, height) after rows that are a multiple of every; a zero answer stops all threads at
/// their next row. 1 when every row ran, 0 after a stop. Given the picture's pixel count, the rows
/// wake only the threads that pay for themselves (`TeamForSamples`), else the whole team.
template <class RowFunction>
int RunParallelRows(int height, const CFilterParams& params, RowFunction&& row, int every = 1, std::size_t pixels = 0)
{
    std::atomic<int> goOn{1};
    const int team = pixels ? TeamForSamples(pixels) : omp_get_max_threads();
#pragma omp parallel for schedule(static) num_threads(team)
    for (int y = 0; y < height; ++y) {
        if (!goOn.load(std::memory_order_relaxed))
            continue;
        row(y);
        if (params.progress && omp_get_thread_num() == 0 && y % every == 0 &&
            params.progress(params.progressUser, y, height) == 0)
            goOn.store(0, std::memory_order_relaxed);
    }
    return goOn.load();
}

/// Clipping warning shared by the tone tools: a channel pushed to max from below shows pure red,
/// otherwise one pushed to 0 from above shows pure green. Channels in the order red, green, blue.
inline bool ClipWarningColour(const int in[3], const int out[3], int max, int colour[3])
{
    for (int c = 0; c < 3; ++c)
        if (out[c] == max && in[c] != max) {
            colour[0] = max, colour[1] = 0, colour[2] = 0;
            return true;
        }
    for (int c = 0; c < 3; ++c)
        if (out[c] == 0 && in[c] != 0) {
            colour[0] = 0, colour[1] = max, colour[2] = 0;
            return true;
        }
    return false;
}

} // namespace orquil::imaging::tone
