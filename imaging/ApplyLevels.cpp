/*
 * Wraps the in-place levels routines so that the result lands in a newly allocated picture. Both
 * entry points check the depth first, let NewLike allocate a picture of the source's size and
 * depth, and hand both to the routine that does the work. An empty pointer means a refused depth,
 * a failed allocation or a run that did not finish.
 */
#include "imaging/ToneOperations.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <algorithm>

namespace {

// The source is dereferenced untested, so callers must have checked it.
CDIBPtr NewLike(const CDIBPtr& source)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    const CDIB& s = *source.Get();
    // Levels turn an 8-bit picture's indices into grey levels 0..255: the result needs the whole
    // ramp, whatever the source's table held.
    if (s.GetBitCount() == 8)
        return factory->GetDIB(s.GetWidth(), s.GetHeight(), 8, 256, nullptr);
    return factory->GetDIB(s.GetWidth(), s.GetHeight(), s.GetBitCount(), std::min(s.GetNumColors(), 256),
                           s.GetPalette());
}

} // namespace

CDIBPtr ApplyLevels(const CDIBPtr& source, const LevelsSettings& levels, ImagingProgress progress, void* user, int mode)
{
    if (!source.IsValid())
        return {};
    const int bits = source->GetBitCount();
    if (bits != 8 && bits != 24 && bits != 64)
        return {};
    CDIBPtr result = NewLike(source);
    if (!result || !ApplyLevelsToDIB(source, result, levels, progress, user, mode))
        return {};
    return result;
}

CDIBPtr ApplyLevelsRGB(const CDIBPtr& source, const LevelsSettings& red, const LevelsSettings& green,
                       const LevelsSettings& blue, ImagingProgress progress, void* user, int mode)
{
    if (!source.IsValid())
        return {};
    const int bits = source->GetBitCount();
    // An 8-bit picture has one value per pixel, so three channel records cannot apply to it.
    if (bits != 24 && bits != 64)
        return {};
    CDIBPtr result = NewLike(source);
    if (!result || !ApplyLevelsRGBToDIB(source, result, red, green, blue, progress, user, mode))
        return {};
    return result;
}
