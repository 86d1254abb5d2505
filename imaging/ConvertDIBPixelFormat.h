#pragma once
// The one entry for getting a buffer in a given pixel format.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

/// The source in the target format (37, 40, 48, 65, 68, 72, 80, 129, 132, 136), or the source handle
/// itself when it already is in that format (for 8 bits or fewer only when no palette is given). With
/// a palette, palette targets are mapped into it; without, an 8-bit colour target gets a median-cut
/// palette of colorCount colours (0: 256). Null on failure or cancel.
CDIBPtr ConvertDIBPixelFormat(const CDIBPtr& source, int targetFormat, ImagingProgress progress, void* user,
                              const RGBQUAD* palette, int colorCount);
/// The source when it is 24-bit or 16 bits per channel; 16-bit grey becomes 64-bit, anything else 24-bit.
CDIBPtr ConvertDIBTo24Or48(const CDIBPtr& source, ImagingProgress progress, void* user);
/// An 8-bit grey image (format 72) whose palette is not the identity ramp, as a new image with the
/// ramp whose indices are the grey levels; any other image is handed back as it is. Filters read a
/// grey index as its level, so a reversed or shuffled grey palette must be resolved first. Null
/// when the new image cannot be had.
CDIBPtr RemapGreyToIdentityRamp(const CDIBPtr& source);
