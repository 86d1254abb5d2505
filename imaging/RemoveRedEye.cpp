/*
 * Two ways of removing red eyes, both leaving the source alone and returning a new image, or null
 * when an allocation or the correction fails. The manual one corrects a given rectangle on a full
 * copy; the automatic one lets the corrector fill a new buffer of the same layout.
 */
#include "imaging/ToneOperations.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/RedEye.h"

CDIBPtr RemoveRedEyeInRect(const CDIBPtr& source, const RECT& rect, int strength, int type, COLORREF color,
                           ImagingProgress progress, void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !source.IsValid())
        return {};
    // The corrector writes only the rectangle: the rest of the result is the source's.
    CDIBPtr result = factory->CopyDIB(source);
    if (!result || !CorrectRedEyeByComponents(source, result, rect, strength, type, color, progress, user))
        return {};
    return result;
}

CDIBPtr RemoveRedEyeAuto(const CDIBPtr& source, int sensitivity, const RECT& rect, int mode, COLORREF color,
                         ImagingProgress progress, void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !source.IsValid())
        return {};
    const CDIBPtr input = CopyDIBForProcessing(source);
    if (!input)
        return {};
    const CDIB& s = *input.Get();
    // Size, depth and palette follow the working copy rather than the source, so that both buffers
    // passed to the corrector match.
    CDIBPtr result = factory->GetDIB(s.GetWidth(), s.GetHeight(), s.GetBitCount(), s.GetNumColors(), s.GetPalette());
    // The corrector gets only a header and one pixel pointer, so the rows must lie in one block.
    if (!result || !result->IsContiguous() ||
        !CorrectRedEyeByChroma(s.GetHeader(), s.GetBits(), result->GetHeader(), result->GetBits(), sensitivity, rect,
                               mode, color, progress, user))
        return {};
    return result;
}
