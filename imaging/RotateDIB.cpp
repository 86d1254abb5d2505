/*
 * Allocates a target buffer for a turn or a mirror and hands the pixel work to RotateDIBBits or
 * FlipDIBBits. Both entry points return the new buffer only when the kernel reports success, so a
 * cancelled run drops its partly written target and yields null.
 */
#include "imaging/RotateDIB.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/RotateFlipKernels.h"

namespace {

CDIBPtr AllocateLike(const CDIB& source, int width, int height)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    const bool grey16 = source.GetPixelFormat() == PF_GREY16;
    CDIBPtr out = factory->GetDIB(width, height, source.GetBitCount(), source.GetNumColors(), source.GetPalette(),
                                  nullptr, grey16);
    if (out)
        out->AddFlags(source.GetFlags());
    return out;
}

} // namespace

CDIBPtr RotateDIB90(const CDIBPtr& source, int angle, ImagingProgress progress, void* user, double rangeStart,
                    double rangeEnd)
{
    if (!source.IsValid())
        return {};
    // An angle that is not a right angle leaves target null: 45 stays 45, matches neither branch
    // below and ends at the null return.
    angle = NormaliseRightAngle(angle);
    CDIBPtr target;
    // The kernel refuses a target of the wrong geometry: a 600 x 400 source needs 400 x 600 for 90
    // or 270.
    if (angle == 0 || angle == 180)
        target = AllocateLike(*source.Get(), source->GetWidth(), source->GetHeight());
    else if (angle == 90 || angle == 270)
        target = AllocateLike(*source.Get(), source->GetHeight(), source->GetWidth());
    if (!target)
        return {};
    return RotateDIBBits(source, target, angle, progress, user, rangeStart, rangeEnd) ? target : CDIBPtr();
}

CDIBPtr FlipDIB(const CDIBPtr& source, bool mirrorLeftRight, bool flipTopBottom, ImagingProgress progress, void* user,
                double rangeStart, double rangeEnd)
{
    if (!source.IsValid())
        return {};
    CDIBPtr target = AllocateLike(*source.Get(), source->GetWidth(), source->GetHeight());
    if (!target)
        return {};
    return FlipDIBBits(source, target, mirrorLeftRight, flipTopBottom, progress, user, rangeStart, rangeEnd)
               ? target
               : CDIBPtr();
}
