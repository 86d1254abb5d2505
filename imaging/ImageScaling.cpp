/*
 * Makes scaled copies of pixel buffers by kernel resampling, area averaging or picking nearest
 * rows. ResizeDIB checks its arguments and chooses among the three, while the Resample functions
 * go straight to a resampler. Target buffers allocated here come from the shared factory, and a
 * step that fails here gives up the whole copy: the caller gets an empty pointer, or a code from
 * ResampleDIBWithFilter.
 */
#include "imaging/ImageScaling.h"

#include "imaging/CAreaScaler.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CResample.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/FastScaling.h"
#include "imaging/FillCopy.h"
#include "imaging/ImagingMath.h"
#include "imaging/ResampleTwoPass.h"
#include "imaging/ResampleWithKernel.h"
#include "imaging/filters/adjust/RowConverters.h"

#include <algorithm>

namespace {

CDIBPtr RunResample(const CDIBPtr& source, SIZE targetSize, int filterId, int fastPathFlag, ImagingProgress progress,
                    void* user)
{
    // Scaled copies of palette pictures are shown and saved as true colour (or grey): widen them here
    // rather than have the filter quantise its result back into a palette.
    CDIBPtr widened = source;
    // The format can only be asked of a valid picture; an invalid source goes on to the filter
    // unchanged.
    if (source.IsValid()) {
        switch (source->GetPixelFormat()) {
        case PF_GREY1: case PF_GREY4: widened = ConvertDIBPixelFormat(source, PF_GREY8, progress, user, nullptr, 0); break;
        case PF_PALETTE1: case PF_PALETTE4: case PF_PALETTE8: case PF_RGB555: case PF_RGB32:
            widened = ConvertDIBPixelFormat(source, PF_RGB24, progress, user, nullptr, 0);
            break;
        default: break;
        }
        if (!widened)
            return {};
    }
    CResample filter;
    CResampleParams params;
    params.targetSize = targetSize;
    params.filterId = filterId;
    params.fastPathFlag = fastPathFlag;
    params.progress = progress;
    params.progressUser = user;
    CDIBPtr output;
    return filter.Apply(output, widened, params);
}

CDIBPtr RowSample(const CDIBPtr& source, SIZE target, ImagingProgress progress, void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    const CDIB& src = *source.Get();
    CDIBPtr out = factory->GetDIB(target.cx, target.cy, src.GetBitCount(), src.GetNumColors(), src.GetPalette(),
                                  nullptr, src.GetPixelFormat() == PF_GREY16, 0);
    if (!out)
        return {};
    for (int r = 0; r < target.cy; ++r) {
        // MulDiv rounds to nearest, so 5 source rows reduced to 4 read rows 0, 1, 3 and 4. The
        // minimum keeps a rounded-up index on the last row.
        const int sourceRow = std::min(MulDiv(r, src.GetHeight(), target.cy), src.GetHeight() - 1);
        if (!ScaleRowNearest(src.GetScanLine(sourceRow), src.GetWidth(), out->GetScanLine(r), target.cx,
                             src.GetBitCount()))
            return {};
        // A zero answer abandons the copy; the rows written so far are dropped with the buffer.
        if (progress && progress(user, r, target.cy) == 0)
            return {};
    }
    return out;
}

CDIBPtr AreaAverage(const CDIBPtr& source, SIZE target, bool sharpen, ImagingProgress progress, void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    const CDIB& src = *source.Get();
    // Only a source of at most 8 bits with a grey palette keeps a single channel. Anything else is
    // averaged into 24 bits, since averages of palette colours need not be in the palette. The
    // scaler gets the same flag, so its output rows fit the buffer allocated here.
    const bool grey = src.GetBitCount() <= 8 && IsGreyPalette(src.GetHeader());
    CDIBPtr out = grey ? factory->GetGreyDIB(target.cx, target.cy) : factory->GetDIB(target.cx, target.cy, 24);
    if (!out)
        return {};
    CAreaScaler scaler;
    if (!scaler.Init(src.GetSize(), target, src.GetBitCount(), grey, src.GetPalette(), sharpen, src.GetNumColors()))
        return {};
    const auto sourceRow = [&src](int y) -> const BYTE* { return src.GetScanLine(y); };
    const auto targetRow = [&out](int t) { return out->GetScanLine(t); };
    if (!scaler.ScaleImage(sourceRow, targetRow, progress, user))
        return {};
    return out;
}

} // namespace

CDIBPtr ResizeDIB(const CDIBPtr& source, SIZE targetSize, int mode, ImagingProgress progress, void* user, int filterId,
                  int fastPathFlag)
{
    if (!source.IsValid() || targetSize.cx <= 0 || targetSize.cy <= 0 || !CDIBFactory::Acquire())
        return {};
    // This override comes before the switch, so enlarging one side is enough: 100 x 100 to 200 x
    // 50 is resampled in both directions. It also means that an unknown mode gives an empty result
    // only when neither side grows.
    if (targetSize.cx > source->GetWidth() || targetSize.cy > source->GetHeight())
        mode = RESIZE_RESAMPLE;
    switch (mode) {
    case RESIZE_RESAMPLE: return RunResample(source, targetSize, filterId, fastPathFlag, progress, user);
    case RESIZE_ROW_SAMPLING: return RowSample(source, targetSize, progress, user);
    case RESIZE_AREA_AVERAGE:
    case RESIZE_AREA_AVERAGE_SHARPEN: {
        const CDIBPtr flat = CopyDIBForProcessing(source);
        if (!flat)
            return {};
        return AreaAverage(flat, targetSize, mode == RESIZE_AREA_AVERAGE_SHARPEN, progress, user);
    }
    default: return {};
    }
}

CDIBPtr ResampleDIB(const CDIBPtr& source, SIZE targetSize, int filterId)
{
    return RunResample(source, targetSize, filterId, 1, nullptr, nullptr);
}

// The scaling is done by CreateScaledDIB; its failure becomes an empty pointer, so a partly set
// result does not reach the caller.
CDIBPtr ResampleDIBToSize(const CDIBPtr& source, SIZE targetSize, int always24)
{
    CDIBPtr result;
    if (!CreateScaledDIB(source, result, targetSize, always24))
        return {};
    return result;
}

CDIBPtr ResampleDIBOntoCanvas(const CDIBPtr& source, SIZE canvasSize, const RECT& rect, COLORREF background,
                              int filterId, ImagingProgress progress, void* user)
{
    // The corners are inclusive, hence the added one: left 10 and right 19 span 10 columns.
    const SIZE size{rect.right - rect.left + 1, rect.bottom - rect.top + 1};
    const CDIBPtr resampled = RunResample(source, size, filterId, 1, progress, user);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!resampled || !factory)
        return {};
    // Equal components mean that the background can be stored in a single grey channel, so a grey
    // picture need not be widened to colour.
    const bool greyBackground =
        GetRValue(background) == GetGValue(background) && GetGValue(background) == GetBValue(background);
    CDIBPtr canvas;
    CDIBPtr layer = resampled;
    // The canvas takes its depth from the resampled layer, not from the source, because
    // RunResample may have widened it. Grey layers on a coloured background get a canvas of 24 or
    // 64 bits.
    switch (resampled->GetBitCount()) {
    case 8:
        canvas = greyBackground ? factory->GetGreyDIB(canvasSize.cx, canvasSize.cy)
                                : factory->GetDIB(canvasSize.cx, canvasSize.cy, 24);
        break;
    case 16:
        canvas = greyBackground ? factory->GetDIB(canvasSize.cx, canvasSize.cy, 16, 0, nullptr, nullptr, true, 0)
                                : factory->GetDIB(canvasSize.cx, canvasSize.cy, 64);
        break;
    case 24:
    case 64: canvas = factory->GetDIB(canvasSize.cx, canvasSize.cy, resampled->GetBitCount()); break;
    default: return {};
    }
    if (!canvas || !FillDIB(canvas, background, 0))
        return {};
    if (canvas->GetBitCount() != layer->GetBitCount()) {
        // A grey layer on a colour background: widen the layer to the canvas depth first
        // (8-bit grey to 24 bits, 16-bit grey to 16 bits per channel).
        layer = ConvertDIBPixelFormat(layer, canvas->GetBitCount() == 64 ? 48 : 40, nullptr, nullptr, nullptr, 0);
        if (!layer || layer->GetBitCount() != canvas->GetBitCount())
            return {};
    }
    BlitDIB(canvas, layer, rect);
    return canvas;
}

int ResampleDIBWithFilter(const CDIBPtr& source, CDIBPtr& result, SIZE targetSize, int filterId,
                          ImagingProgress progress, void* user)
{
    // Cleared first, so each failure below leaves the result empty. For the same reason result
    // must not be the very object passed as source.
    result = CDIBPtr();
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!source.IsValid() || !factory || targetSize.cx <= 0 || targetSize.cy <= 0)
        return 2;
    const CDIBPtr flat = CopyDIBForProcessing(source);
    if (!flat)
        return 1;
    const CDIB& src = *flat.Get();
    const int outBits = ResampleOutputBits(src);
    // This filter number has its own two-pass routine, used here for 24-bit pictures only; other
    // depths are reported as unsupported.
    if (filterId == 7) {
        if (src.GetBitCount() != 24)
            return 2;
        CDIBPtr target = factory->GetDIB(targetSize.cx, targetSize.cy, 24);
        if (!target)
            return 1;
        bool cancelled = false;
        // Passes progress on and remembers a zero answer. The flag is never reset during the run,
        // so a cancel in the middle counts even if a later call answers nonzero.
        struct Watch {
            ImagingProgress progress;
            void* user;
            bool* cancelled;
            static int Call(void* self, int done, int total)
            {
                auto* w = static_cast<Watch*>(self);
                const int answer = w->progress(w->user, done, total);
                *w->cancelled = *w->cancelled || answer == 0;
                return answer;
            }
        } watch{progress, user, &cancelled};
        // Without a progress function the resampler gets null instead of the wrapper, because
        // Watch::Call calls through its pointer unconditionally.
        const int ok = ResampleTwoPass(src.GetHeader(), src.GetBits(), target->GetHeader(), target->GetBits(), 0.5, 0,
                                       progress ? &Watch::Call : nullptr, &watch);
        if (ok != 1 || cancelled)
            return 2;
        result = target;
        return 0;
    }
    // Widening the first factor makes the product 64-bit, so it can be compared with the 31-bit
    // limit before allocating. At 24 bits, 30000 x 30000 pixels need 2,700,000,000 bytes and give
    // 1.
    const long long bytes = static_cast<long long>(outBits / 8) * targetSize.cx * targetSize.cy;
    if (bytes > 2147483647LL)
        return 1;
    CDIBPtr target =
        outBits == 8 ? factory->GetGreyDIB(targetSize.cx, targetSize.cy)
                     : factory->GetDIB(targetSize.cx, targetSize.cy, outBits, 0, nullptr, nullptr, outBits == 16, 0);
    if (!target)
        return 1;
    if (ResampleWithKernel(src.GetBitmapInfo(), src.GetBits(), target->GetBitmapInfo(), target->GetBits(), filterId,
                           progress, user) != 1)
        return 2;
    // The result is set only after the kernel has succeeded, so a partly filled target is never
    // handed out.
    result = target;
    return 0;
}
