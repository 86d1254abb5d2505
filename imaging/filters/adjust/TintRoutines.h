#pragma once
// Two small routines other parts call: the half-and-half tint of a picture with one colour, and the
// linear interpolation of the spline curves' linear segments.

#include "core/Interpolation.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

/// Mixes every pixel half and half with the colour (red in the low byte), in place: 24-bit pixels
/// per channel, 8-bit indexes with the colour's blue half (the palette unchanged); other depths
/// and pictures held in row blocks stay as they are.
void BlendDIBWithColor50(const CDIBPtr& dib, COLORREF color);
