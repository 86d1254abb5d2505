/*
 * Copies a rectangle of a 64-bit image into another buffer, with the rows shared among threads
 * that watch one cancel flag. The arguments are checked before the first row is touched, so a
 * refused call writes nothing.
 */
#include "imaging/develop/tune/CopyRawRegionRows.h"

#include "imaging/CDIB.h"

#include <omp.h>

#include <cmath>
#include <cstring>

bool CopyRawRegionRows(const CDIBPtr& source, const CDIBPtr& destination, const RECT& region, std::atomic<int>& cancel,
                       ImagingProgress progress, void* user, double rangeStart)
{
    if (!source.IsValid() || !destination.IsValid() || source->GetBitCount() != 64 || destination->GetBitCount() != 64)
        return false;
    const int H = source->GetHeight(), w = region.right - region.left, h = region.bottom - region.top;
    if (region.left < 0 || region.top < 0 || w <= 0 || h <= 0 || region.right > source->GetWidth() ||
        region.bottom > H || destination->GetWidth() < w || destination->GetHeight() < h)
        return false;
    const int percent = static_cast<int>(std::lround(rangeStart * 100));
#pragma omp parallel for schedule(static)
    for (int i = 0; i < h; ++i) {
        // An OpenMP loop cannot be left early, so after a cancel the remaining iterations run
        // through empty.
        if (cancel.load(std::memory_order_relaxed))
            continue;
        // Image row top + (h - 1 - i) from the top is memory row H + i - bottom.
        const BYTE* from = source->GetScanLine(H + i - region.bottom) + static_cast<std::size_t>(region.left) * 8;
        std::memcpy(destination->GetScanLine(i), from, static_cast<std::size_t>(w) * 8);
        if (omp_get_thread_num() == 0 && i % 100 == 0 && progress && progress(user, percent, 100) == 0)
            cancel.store(1);
    }
    // A cancelled copy also returns true, so the caller must read the cancel flag to tell a
    // partial destination from a full one.
    return true;
}
