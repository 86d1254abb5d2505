#pragma once
// Pixel work of mirroring and quarter turns for 1, 4, 8, 16, 24 and 64 bits per pixel, and the
// matching rotation of point lists and sizes.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

/// Mirror reverses each row, upsideDown the row order; the target has the source's geometry.
/// Progress (user, percent, 100) runs from progressFrom to progressTo; zero cancels (false).
bool FlipDIBBits(CDIBPtr source, CDIBPtr target, bool mirror, bool upsideDown, ImagingProgress progress, void* user,
                 double progressFrom, double progressTo);
/// Turns by 0, 90 (clockwise on screen), 180 or 270 degrees into a target allocated with width and
/// height swapped for 90 and 270; other angles after normalisation, or other depths, give false.
bool RotateDIBBits(CDIBPtr source, CDIBPtr target, int angle, ImagingProgress progress, void* user, double progressFrom,
                   double progressTo);
/// The same rotation on raw bits with DWORD-aligned rows, on the calling thread; 1 or 0.
int RotateBits(const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits, const BITMAPINFOHEADER* targetHeader,
               BYTE* targetBits, int angle, ImagingProgress progress, void* user, double progressFrom,
               double progressTo);
/// Rotates count (x, y) points in place within an image of the given size, as RotateDIBBits turns pixels.
void RotatePoints(SIZE size, int angle, POINT* points, int count);
/// The size with width and height swapped for 90 and 270.
SIZE RotateSize(SIZE size, int angle);
/// (angle + 360) mod 360 with the remainder taking the dividend's sign: -90 gives 270, -450 stays -90.
inline int NormaliseRightAngle(int angle)
{
    return (angle + 360) % 360;
}
