#pragma once
// Conversions between pixel formats that scaling and drawing need.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"

/// Any readable depth (1, 4, 8, 16, 24, 32, 64 bits) to 24-bit colour; null on failure.
CDIBPtr ConvertToRGB24(const CDIBPtr& source);
/// A grey palette image (1, 4 or 8 bits) to 8-bit grey with the identity palette; null otherwise.
CDIBPtr ConvertToGrey8(const CDIBPtr& source);
/// 64-bit (format 48) to 24-bit: the high bytes of the blue, green and red words.
CDIBPtr Convert48To24(const CDIBPtr& source, ImagingProgress progress, void* user);
/// 16-bit grey (format 80) to 24-bit: all three channels the high byte of the grey value.
CDIBPtr ConvertGrey16To24(const CDIBPtr& source, ImagingProgress progress, void* user);
