/*
 * Runs a 24-bit soften or sharpen kernel over the buffer from CopyDIBForProcessing and writes the
 * result into a new DIB section. The caller owns the returned bitmap and frees it with
 * DeleteObject.
 */
#include "imaging/ToneOperations.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/SoftenSharpenKernels.h"

namespace {

using Kernel = int (*)(const BITMAPINFOHEADER*, const BYTE*, BYTE*, int, ImagingProgress, void*);

HBITMAP FilterToBitmap(const CDIBPtr& source, int amount, ImagingProgress progress, void* user, Kernel kernel)
{
    if (!source.IsValid() || source->GetBitCount() != 24)
        return nullptr;
    const CDIBPtr input = CopyDIBForProcessing(source);
    if (!input)
        return nullptr;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, input->GetBitmapInfo(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section)
        return nullptr;
    // The kernel answers 0 for an amount outside 0..100 as well as for a cancel, so both end as
    // null. The section owns bits; deleting it frees them too.
    if (!kernel(input->GetHeader(), input->GetBits(), static_cast<BYTE*>(bits), amount, progress, user)) {
        DeleteObject(section);
        return nullptr;
    }
    return section;
}

} // namespace

HBITMAP SoftenDIBToBitmap(const CDIBPtr& source, int amount, ImagingProgress progress, void* user)
{
    return FilterToBitmap(source, amount, progress, user, SoftenBits24);
}

HBITMAP SharpenDIBToBitmap(const CDIBPtr& source, int amount, ImagingProgress progress, void* user)
{
    return FilterToBitmap(source, amount, progress, user, SharpenBits24);
}
