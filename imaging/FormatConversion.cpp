/*
 * Converts pictures to 24-bit colour or 8-bit grey, always into a new buffer of the same size.
 * Each converter checks the source format, gets its buffer from NewBuffer and fills it row by row,
 * returning null when a step fails. Two of them share ForEachRow, which may spread rows over
 * threads; the other two loop on the calling thread. Samples of 16 bits are cut to their high
 * byte, without rounding.
 */
#include "imaging/FormatConversion.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/adjust/RowConverters.h"

#include <omp.h>

#include <atomic>

namespace {

CDIBPtr NewBuffer(const CDIB& source, int bits)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    return bits == 8 ? factory->GetGreyDIB(source.GetWidth(), source.GetHeight())
                     : factory->GetDIB(source.GetWidth(), source.GetHeight(), bits);
}

// Below this many pixels a conversion costs less than waking the thread team: on a busy machine
// the team's start and end took milliseconds for a picture converted in microseconds.
constexpr long long kParallelPixels = 1 << 18;

// Rows in parallel (for a large picture); only thread 0 reports, and a cancel skips the remaining rows.
template <typename RowFn> bool ForEachRow(int width, int height, ImagingProgress progress, void* user, RowFn&& row)
{
    std::atomic<bool> cancelled{false};
    std::atomic<int> done{0};
    // The cast keeps the product from overflowing int. A 512 x 512 picture has exactly 262144
    // pixels and runs in parallel; 500 x 500 does not.
    const bool parallel = static_cast<long long>(width) * height >= kParallelPixels;
#pragma omp parallel for schedule(static) if (parallel)
    for (int y = 0; y < height; ++y) {
        // An OpenMP loop cannot be left with break, so after a cancel the remaining rows are
        // passed over one by one.
        if (cancelled.load(std::memory_order_relaxed))
            continue;
        row(y);
        // The count covers rows finished by all threads, so the values thread 0 reports can jump
        // and need not end at height.
        const int finished = ++done;
        if (progress && omp_get_thread_num() == 0 && progress(user, finished, height) == 0)
            cancelled = true;
    }
    return !cancelled.load();
}

} // namespace

CDIBPtr ConvertToRGB24(const CDIBPtr& source)
{
    if (!source.IsValid())
        return {};
    const CDIB& src = *source.Get();
    const int bits = src.GetBitCount();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64)
        return {};
    CDIBPtr out = NewBuffer(src, 24);
    if (!out)
        return {};
    const int width = src.GetWidth();
    const bool grey16 = src.GetPixelFormat() == PF_GREY16;
    // With no callback nothing can cancel, so the return value is not needed.
    ForEachRow(width, src.GetHeight(), nullptr, nullptr, [&](int row) {
        const BYTE* in = src.GetScanLine(row);
        BYTE* o = out->GetScanLine(row);
        if (bits == 32) {
            CopyRow32To24(in, o, width);
            return;
        }
        // GetPixel counts y from the top, scan lines from the bottom: with height 100, row 0 is y
        // 99.
        const int y = src.GetHeight() - 1 - row;
        for (int x = 0; x < width; ++x) {
            if (grey16) {
                o[3 * x] = o[3 * x + 1] = o[3 * x + 2] = in[2 * x + 1];
            } else {
                src.GetPixel(o + 3 * x, x, y);
            }
        }
    });
    out->AddFlags(src.GetFlags());
    return out;
}

CDIBPtr ConvertToGrey8(const CDIBPtr& source)
{
    // Depths of 1 and 4 bits are accepted too, as long as the picture is greyscale.
    if (!source.IsValid() || source->GetBitCount() > 8 || !source->IsGreyscale())
        return {};
    const CDIB& src = *source.Get();
    CDIBPtr out = NewBuffer(src, 8);
    if (!out)
        return {};
    const int width = src.GetWidth();
    for (int row = 0; row < src.GetHeight(); ++row) {
        BYTE* o = out->GetScanLine(row);
        const int y = src.GetHeight() - 1 - row;
        for (int x = 0; x < width; ++x) {
            BYTE bgr[3];
            src.GetPixel(bgr, x, y);
            // The source passed the greyscale test, so one channel can stand for all three.
            o[x] = bgr[1];
        }
    }
    out->AddFlags(src.GetFlags());
    return out;
}

CDIBPtr Convert48To24(const CDIBPtr& source, ImagingProgress progress, void* user)
{
    if (!source.IsValid() || source->GetPixelFormat() != PF_RGB64)
        return {};
    const CDIB& src = *source.Get();
    CDIBPtr out = NewBuffer(src, 24);
    if (!out)
        return {};
    const int width = src.GetWidth();
    const bool ok = ForEachRow(width, src.GetHeight(), progress, user, [&](int row) {
        const BYTE* in = src.GetScanLine(row);
        BYTE* o = out->GetScanLine(row);
        for (int x = 0; x < width; ++x) {
            // The words are little-endian in red, green, blue order, so their high bytes sit at 1,
            // 3 and 5 and are written in reverse for blue, green, red. The fourth word is dropped.
            o[3 * x] = in[8 * x + 5];
            o[3 * x + 1] = in[8 * x + 3];
            o[3 * x + 2] = in[8 * x + 1];
        }
    });
    // After a cancel some rows were never written, so the buffer is discarded.
    return ok ? out : CDIBPtr();
}

CDIBPtr ConvertGrey16To24(const CDIBPtr& source, ImagingProgress progress, void* user)
{
    if (!source.IsValid() || source->GetPixelFormat() != PF_GREY16)
        return {};
    const CDIB& src = *source.Get();
    CDIBPtr out = NewBuffer(src, 24);
    if (!out)
        return {};
    const int width = src.GetWidth();
    for (int row = 0; row < src.GetHeight(); ++row) {
        const BYTE* in = src.GetScanLine(row);
        BYTE* o = out->GetScanLine(row);
        // The high byte becomes the grey of all three channels: 0x80FF gives 0x80.
        for (int x = 0; x < width; ++x)
            o[3 * x] = o[3 * x + 1] = o[3 * x + 2] = in[2 * x + 1];
        // A zero answer discards the picture even when it comes after the last row.
        if (progress && progress(user, row + 1, src.GetHeight()) == 0)
            return {};
    }
    return out;
}
