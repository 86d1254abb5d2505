/*
 * Runs a 24-bit or 64-bit filter kernel from a source buffer into a newly allocated one, for
 * softening and sharpening alike. The two entry points differ only in the pair of kernels they
 * give FilterDIB. Null comes back for an unsupported format, a failed conversion or allocation, or
 * a kernel that returns 0.
 */
#include "imaging/ToneOperations.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/SoftenSharpenKernels.h"

namespace {

using Kernel = int (*)(const BITMAPINFOHEADER*, const BYTE*, BYTE*, int, ImagingProgress, void*);

CDIBPtr FilterDIB(const CDIBPtr& source, int amount, ImagingProgress progress, void* user, Kernel kernel24,
                  Kernel kernel64)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !source.IsValid())
        return {};
    const int format = source->GetPixelFormat();
    if (format != PF_RGB24 && format != PF_RGB64 && format != PF_GREY16)
        return {};
    // 16-bit grey runs through 16 bits a channel and comes back grey.
    const CDIBPtr input = CopyDIBForProcessing(
        format == PF_GREY16 ? ConvertDIBPixelFormat(source, PF_RGB64, progress, user, nullptr, 0) : source);
    if (!input)
        return {};
    const CDIB& in = *input.Get();
    CDIBPtr result =
        factory->GetDIB(in.GetWidth(), in.GetHeight(), in.GetBitCount(), in.GetNumColors(), in.GetPalette());
    // The kernel gets a single pointer for the whole output, so the rows must lie in one block.
    if (!result || !result->IsContiguous())
        return {};
    // Chosen by the input's depth, not the source's: 16-bit grey is already 64 bits here and takes
    // kernel64.
    const Kernel kernel = in.GetBitCount() == 24 ? kernel24 : kernel64;
    if (!kernel(in.GetHeader(), in.GetBits(), result->GetBits(), amount, progress, user))
        return {};
    if (format == PF_GREY16)
        return ConvertDIBPixelFormat(result, PF_GREY16, progress, user, nullptr, 0);
    return result;
}

} // namespace

CDIBPtr SoftenDIB(const CDIBPtr& source, int amount, ImagingProgress progress, void* user)
{
    return FilterDIB(source, amount, progress, user, SoftenBits24, SoftenBits64);
}

CDIBPtr SharpenDIB(const CDIBPtr& source, int amount, ImagingProgress progress, void* user)
{
    return FilterDIB(source, amount, progress, user, SharpenBits24, SharpenBits64);
}
