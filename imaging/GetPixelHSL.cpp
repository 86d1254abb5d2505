/*
 * Converts each pixel of a 24-bit or 64-bit picture to hue, saturation and lightness once and
 * keeps the table in the caller's slot. Later calls get the same table until it is freed. Rows are
 * converted in parallel, and the slot is filled only after the last one.
 */
#include "imaging/FilterCaches.h"

#include "imaging/CDIB.h"
#include "imaging/FastScaling.h"
#include "imaging/ImagingMath.h"

#include <omp.h>

#include <atomic>
#include <new>

PixelHSL* GetPixelHSL(PixelHSLTable& slot, const CDIBPtr& source, ImagingProgress progress, void* user)
{
    // A filled slot is returned without looking at source, so a changed picture needs FreePixelHSL
    // first.
    if (slot)
        return slot.get();
    if (!source.IsValid())
        return nullptr;
    const CDIB& image = *source;
    const int format = image.GetPixelFormat();
    if (format != PF_RGB24 && format != PF_RGB64)
        return nullptr;
    const int width = image.GetWidth(), height = image.GetHeight();
    PixelHSLTable table(new (std::nothrow) PixelHSL[static_cast<std::size_t>(width) * height]);
    if (!table)
        return nullptr;

    PixelHSL* entries = table.get();
    std::atomic<int> rowsDone{0};
    std::atomic<int> proceed{1};
#pragma omp parallel for schedule(static)
    for (int row = 0; row < height; ++row) {
        // An OpenMP loop cannot be left early, so a cancel skips the remaining rows one by one.
        if (!proceed.load(std::memory_order_relaxed))
            continue;
        const BYTE* pixels = image.GetScanLine(row);
        PixelHSL* out = entries + static_cast<std::size_t>(row) * width;
        if (format == PF_RGB24) {
            for (int x = 0; x < width; ++x) {
                const BYTE* p = pixels + 3 * static_cast<std::size_t>(x);
                // 24-bit pixels are stored blue first, 64-bit ones red first.
                RGBToHSL(p[2], p[1], p[0], &out[x].hue, &out[x].saturation, &out[x].lightness);
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const BYTE* p = pixels + 8 * static_cast<std::size_t>(x);
                RGBToHSL16(orquil::imaging::LoadWord(p), orquil::imaging::LoadWord(p + 2),
                           orquil::imaging::LoadWord(p + 4), &out[x].hue, &out[x].saturation, &out[x].lightness);
            }
        }
        const int done = rowsDone.fetch_add(1) + 1;
        // Only thread 0 calls back, but done counts the rows of all threads.
        if (progress && omp_get_thread_num() == 0 && progress(user, done, height) == 0)
            proceed = 0;
    }
    if (!proceed.load())
        return nullptr;
    slot = std::move(table);
    return slot.get();
}

void FreePixelHSL(PixelHSLTable& slot)
{
    slot.reset();
}
