#pragma once
// Whole-buffer conversions between the 8-bit and the 16-bit-per-channel formats.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"

/// 24-bit to 64-bit: each channel v becomes v * 256 in the words red, green, blue; the fourth word 0.
CDIBPtr Convert24To48(const CDIBPtr& source, ImagingProgress progress, void* user);
/// 24-bit to 16-bit grey: trunc(((0.59 G + 0.11 B) + 0.3 R) / 255 * 65535).
CDIBPtr Convert24ToGrey16(const CDIBPtr& source, ImagingProgress progress, void* user);
/// 16-bit grey to 64-bit: words (v, v, v, 65535).
CDIBPtr ConvertGrey16To48(const CDIBPtr& source, ImagingProgress progress, void* user);
/// 64-bit to 16-bit grey: trunc(0.59 G + 0.3 R + 0.11 B) of the words.
CDIBPtr Convert48ToGrey16(const CDIBPtr& source, ImagingProgress progress, void* user);
/// 8-bit (index taken as the grey level) to 16-bit grey: index * 256.
CDIBPtr ConvertGrey8ToGrey16(const CDIBPtr& source, ImagingProgress progress, void* user);
/// 16-bit grey to 8-bit grey with the identity palette: the high byte.
CDIBPtr ConvertGrey16ToGrey8(const CDIBPtr& source, ImagingProgress progress, void* user);
/// Replaces a 16-bit-per-channel picture (formats 48 and 80) by its 8-bit form (24-bit colour or
/// 8-bit grey) with the old flag word; any other picture is left as it is. 0 for a null picture, a
/// failed conversion or a stop, and then the picture is left untouched.
int ReduceTo8BitsPerChannel(CDIBPtr& dib, ImagingProgress progress, void* user);
