#pragma once
// Tone and detail operations: each gives a new, adjusted copy of a buffer (soften and sharpen by an
// amount, levels with explicit or automatic points, gamma range, colour-cast removal, clipping
// marks, overlay and the two red-eye wrappers). The source is never changed; null on failure.

#include "imaging/CDIBPtr.h"
#include "imaging/Histogram.h"
#include "imaging/Levels.h"
#include "imaging/OverlayBits.h"
#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

/// Progress of the row-wise operations: (user, row, height, width); zero cancels.
using RowProgress = int (*)(void* user, int row, int height, int width);

/// Amount 0..100. 24-bit, 64-bit and 16-bit grey sources (the last come back 16-bit grey).
CDIBPtr SoftenDIB(const CDIBPtr& source, int amount, ImagingProgress progress, void* user);
CDIBPtr SharpenDIB(const CDIBPtr& source, int amount, ImagingProgress progress, void* user);
/// As SoftenDIB and SharpenDIB for 24-bit sources, into a new DIB section (null on failure).
HBITMAP SoftenDIBToBitmap(const CDIBPtr& source, int amount, ImagingProgress progress, void* user);
HBITMAP SharpenDIBToBitmap(const CDIBPtr& source, int amount, ImagingProgress progress, void* user);

/// 8, 24 or 64-bit sources, one record for all channels; mode goes to the levels worker.
CDIBPtr ApplyLevels(const CDIBPtr& source, const LevelsSettings& levels, ImagingProgress progress, void* user,
                    int mode);
/// 24 or 64-bit sources, one record per channel.
CDIBPtr ApplyLevelsRGB(const CDIBPtr& source, const LevelsSettings& red, const LevelsSettings& green,
                       const LevelsSettings& blue, ImagingProgress progress, void* user, int mode);
/// Black and white points from the image's own histogram with clip percentages: 8 and 24-bit sources.
CDIBPtr AutoLevels(const CDIBPtr& source, double lowClip, double highClip, ImagingProgress progress, void* user);
/// The same from a histogram the caller has: 8, 24 and 64-bit sources.
CDIBPtr AutoLevelsFromHistogram(const CDIBPtr& source, double lowClip, double highClip, const Histogram& histogram,
                                ImagingProgress progress, void* user, int mode);
/// The 8-bit-only forms, one record.
CDIBPtr AutoLevelsGrey(const CDIBPtr& source, double lowClip, double highClip, ImagingProgress progress, void* user);
CDIBPtr AutoLevelsGreyFromHistogram(const CDIBPtr& source, double lowClip, double highClip, const Histogram& histogram,
                                    ImagingProgress progress, void* user, int mode);

/// Both converted to 8-bit grey when the base is grey, else to 24 bits, then blended by the overlay kernel.
CDIBPtr OverlayDIB(const CDIBPtr& base, const CDIBPtr& overlay, OverlaySettings settings, ImagingProgress progress,
                   void* user);
/// A copy of the source with the rectangle (memory rows) corrected by the component corrector.
CDIBPtr RemoveRedEyeInRect(const CDIBPtr& source, const RECT& rect, int strength, int type, COLORREF color,
                           ImagingProgress progress, void* user);
/// The source with the pupil in the rectangle (y from the top) recoloured by the chroma remover.
CDIBPtr RemoveRedEyeAuto(const CDIBPtr& source, int sensitivity, const RECT& rect, int mode, COLORREF color,
                         ImagingProgress progress, void* user);
/// 24-bit: v becomes low + (high - low) x 255 / 256 x (v / 255)^(1 / gamma), rounded and clamped.
/// notify is told of each row; its answer is not asked.
CDIBPtr ApplyGammaRange(const CDIBPtr& source, double gamma, int high, int low, RowProgress notify, void* user);
/// 24 or 64-bit: at strength 100 the reference colour becomes grey.
CDIBPtr NeutralizeColorCast(const CDIBPtr& source, int strength, COLORREF referenceColor, ImagingProgress progress,
                            void* user);
/// 24-bit images of one size: the second, with pixels newly clipped to white or black marked.
CDIBPtr MarkClippedPixels(const CDIBPtr& first, const CDIBPtr& second, COLORREF whiteColor, COLORREF blackColor,
                          RowProgress progress, void* user);
