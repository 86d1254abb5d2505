#include "imaging/ToneOperations.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"

CDIBPtr OverlayDIB(const CDIBPtr& base, const CDIBPtr& overlay, OverlaySettings settings, ImagingProgress progress,
                   void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !base.IsValid() || !overlay.IsValid())
        return {};
    const int format = base->IsGreyscale() ? PF_GREY8 : PF_RGB24;
    const CDIBPtr b = CopyDIBForProcessing(ConvertDIBPixelFormat(base, format, nullptr, nullptr, nullptr, 0));
    const CDIBPtr o = CopyDIBForProcessing(ConvertDIBPixelFormat(overlay, format, nullptr, nullptr, nullptr, 0));
    if (!b || !o)
        return {};
    CDIBPtr result = format == PF_GREY8 ? factory->GetGreyDIB(b->GetWidth(), b->GetHeight())
                                        : factory->GetDIB(b->GetWidth(), b->GetHeight(), 24);
    if (!result || !result->IsContiguous() ||
        !OverlayBits(result->GetHeader(), result->GetBits(), b->GetHeader(), b->GetBits(), o->GetHeader(), o->GetBits(),
                     &settings, progress, user))
        return {};
    return result;
}
