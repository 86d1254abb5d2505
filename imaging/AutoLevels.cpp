/*
 * Stretches a picture's tones automatically in two steps: a finder fills the black and white
 * points of a levels record, then ApplyLevels or ApplyLevelsRGB builds the new picture from it.
 * Grey pictures use one record and colour pictures one per channel. The finder either works from
 * the picture itself or from a histogram the caller already has. A finder that fails ends the run
 * with an empty pointer before any picture is made.
 */
#include "imaging/ToneOperations.h"

#include "imaging/CDIB.h"

namespace {

// Every automatic record starts at the full range, gamma 1 and no other adjustment.
LevelsSettings StartRecord(const CDIBPtr& source)
{
    LevelsSettings record;
    // A 64-bit pixel has 16 bits per channel, so its white point starts at 65535.
    record.white = source->GetBitCount() == 64 ? 65535 : 255;
    return record;
}

// Shared by both histogram entry points for 8-bit pictures; they have already checked that the
// source is valid and has that depth.
CDIBPtr GreyFromHistogram(const CDIBPtr& source, double lowClip, double highClip, const Histogram& histogram,
                          ImagingProgress progress, void* user, int mode)
{
    LevelsSettings record = StartRecord(source);
    if (!FindLevelsFromHistogram(source, &record.black, &record.white, histogram, lowClip, highClip, progress, user))
        return {};
    return ApplyLevels(source, record, progress, user, mode);
}

} // namespace

CDIBPtr AutoLevels(const CDIBPtr& source, double lowClip, double highClip, ImagingProgress progress, void* user)
{
    if (!source.IsValid())
        return {};
    const int bits = source->GetBitCount();
    if (bits == 8)
        return AutoLevelsGrey(source, lowClip, highClip, progress, user);
    // 64-bit pictures are refused here, while AutoLevelsFromHistogram accepts them.
    if (bits != 24)
        return {};
    // Declarators are initialised from left to right, so green and blue can copy red: all three
    // start equal.
    LevelsSettings red = StartRecord(source), green = red, blue = red;
    if (!FindLevelsRGB(source, &red.black, &red.white, &green.black, &green.white, &blue.black, &blue.white, lowClip,
                       highClip, progress, user))
        return {};
    return ApplyLevelsRGB(source, red, green, blue, progress, user, 0);
}

CDIBPtr AutoLevelsFromHistogram(const CDIBPtr& source, double lowClip, double highClip, const Histogram& histogram,
                                ImagingProgress progress, void* user, int mode)
{
    if (!source.IsValid())
        return {};
    const int bits = source->GetBitCount();
    if (bits == 8)
        return GreyFromHistogram(source, lowClip, highClip, histogram, progress, user, mode);
    if (bits != 24 && bits != 64)
        return {};
    LevelsSettings red = StartRecord(source), green = red, blue = red;
    // Each channel gets its own pair of points, so the stretch can differ between channels and
    // shift the colour balance.
    if (!FindLevelsRGBFromHistogram(source->GetHeader(), &red.black, &red.white, &green.black, &green.white,
                                    &blue.black, &blue.white, histogram, lowClip, highClip, progress, user))
        return {};
    return ApplyLevelsRGB(source, red, green, blue, progress, user, mode);
}

CDIBPtr AutoLevelsGrey(const CDIBPtr& source, double lowClip, double highClip, ImagingProgress progress, void* user)
{
    // Checked here as well because callers can reach this function without going through
    // AutoLevels.
    if (!source.IsValid() || source->GetBitCount() != 8)
        return {};
    LevelsSettings record = StartRecord(source);
    if (!FindLevels(source, &record.black, &record.white, lowClip, highClip, progress, user))
        return {};
    return ApplyLevels(source, record, progress, user, 0);
}

CDIBPtr AutoLevelsGreyFromHistogram(const CDIBPtr& source, double lowClip, double highClip, const Histogram& histogram,
                                    ImagingProgress progress, void* user, int mode)
{
    if (!source.IsValid() || source->GetBitCount() != 8)
        return {};
    return GreyFromHistogram(source, lowClip, highClip, histogram, progress, user, mode);
}
