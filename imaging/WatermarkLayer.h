#pragma once
// A watermark picture made ready to blend at its placement's size: the edit view's layer, the
// watermark page's render and the batch's image overlay all take it from here.

#include "imaging/CDIBPtr.h"
#include "platform/gdi/WinGdi.h"

/// The picture at the size as 24-bit colour with its mask as 8-bit grey (255 opaque): the
/// picture's own alpha when asked for and present, else opaque but where the picture as loaded has
/// the cut colour when asked for. The mask is cut before scaling and scaled with the picture: cut
/// after, the pixels that scaling blends from the key colour would stay opaque as a fringe. Fast
/// scales a placement of 1000 pixels or more coarsely, as while a drag runs. False when the picture
/// is missing, the size is not usable or a buffer could not be had.
bool PrepareWatermarkLayer(const CDIBPtr& picture, const CDIBPtr& alpha, bool useAlpha, bool cutColour,
                           COLORREF colour, SIZE size, bool fast, CDIBPtr& layer, CDIBPtr& mask);
