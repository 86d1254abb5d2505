/*
 * Finds the rectangle of a red eye from one point inside or near it. The neighbourhood of the
 * point is cropped out and slightly blurred, so that single noisy pixels count for less. A first
 * search moves from the point to the reddest pixel, and a second one grows a window around that
 * pixel for as long as enough of it is red. The searches work in crop coordinates with rows
 * counted from the bottom, so the point is flipped on the way in and the rectangle on the way out.
 */
#include "imaging/RedEye.h"

#include "core/DebugPrint.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

using Rgb8 = RedEyeRgb;

Rgb8 ReadPixel8(const CDIB& dib, int x, int row)
{
    return ReadRedEyePixel(dib, dib.GetBitCount(), x, row, true);
}

double Redness(const Rgb8& p)
{
    return RednessMetric(p.red, p.green, p.blue);
}

// A handle over the caller's header and pixels. When the pixels belong to a live buffer that buffer
// comes back; memory the factory did not know is shown, never adopted, so the caller keeps it.
CDIBPtr WrapCallerPixels(const BITMAPINFOHEADER& header, BYTE* bits)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    BYTE* headerBlock = new (std::nothrow) BYTE[sizeof(BITMAPINFOHEADER)];
    if (!headerBlock)
        return {};
    std::memcpy(headerBlock, &header, sizeof header);
    // Only the fixed header was copied, so a larger size or a colour count from the caller would
    // describe bytes that this block does not hold.
    reinterpret_cast<BITMAPINFOHEADER*>(headerBlock)->biSize = sizeof(BITMAPINFOHEADER);
    reinterpret_cast<BITMAPINFOHEADER*>(headerBlock)->biClrUsed = 0;
    // The count before, the lookup and the count after must happen under one lock; otherwise a
    // buffer registered by another thread could be taken for the one made here.
    std::lock_guard lock(factory->Lock());
    const std::size_t before = factory->GetRegisteredCount();
    CDIBPtr dib = factory->GetDIBFromHeaderAndBits(headerBlock, bits);
    // A higher count means that the lookup registered a new buffer, and equal pointers mean that
    // it sits on the caller's memory. Only then is ownership dropped; a buffer that was already
    // registered keeps its own.
    if (dib && factory->GetRegisteredCount() > before && dib->GetBits() == bits)
        dib->ReleaseOwnership();
    return dib;
}

} // namespace

BOOL IP_RedeyeRectFromPoint(const BITMAPINFOHEADER* header, BYTE* bits, POINT point, RECT* result,
                            ImagingProgress progress, void* user)
{
    // Only uncompressed 24-bit and 64-bit images with a positive height pass, since the row flips
    // below assume bottom-up storage. The result is written on success alone.
    if (!header || !bits || !result || (header->biBitCount != 24 && header->biBitCount != 64) ||
        (header->biCompression != BI_RGB && header->biCompression != BI_RGB16) || header->biWidth <= 0 ||
        header->biHeight <= 0)
        return FALSE;
    const int width = header->biWidth, height = header->biHeight;
    // The search reach is a tenth of the shorter side, rounded: 640 x 480 gives 48. A shorter side
    // of 44 gives 4, below the first window size of 5, so stage 1 never runs and the call returns
    // FALSE.
    const int g = static_cast<int>(std::min(width, height) * 0.1 + 0.5);
    const int cropLeft = std::max(0, static_cast<int>(point.x) - g);
    const int cropTop = std::max(0, static_cast<int>(point.y) - g);
    const int cropRight = std::min(static_cast<int>(point.x) + g, width - 1);
    const int cropBottom = std::min(static_cast<int>(point.y) + g, height - 1);

    CDIBPtr image = WrapCallerPixels(*header, bits);
    if (!image)
        return FALSE;
    CCrop crop;
    CCropParams cropParams;
    cropParams.rect = RECT{cropLeft, cropTop, cropRight, cropBottom};
    cropParams.progress = progress;
    cropParams.progressUser = user;
    CDIBPtr cropped;
    crop.Apply(cropped, image, cropParams);
    // Each handle is dropped as soon as the next image exists, so that no more than two stages are
    // held at once.
    image = CDIBPtr();
    if (!cropped)
        return FALSE;
    CGaussianBlur blur;
    CGaussianBlurParams blurParams;
    blurParams.Radius = 1.0f;
    blurParams.IntegerKernel = 1;
    CDIBPtr blurred;
    blur.Apply(blurred, cropped, blurParams);
    cropped = CDIBPtr();
    if (!blurred)
        return FALSE;
    const CDIB& b = *blurred.Get();
    const int cropWidth = b.GetWidth(), cropHeight = b.GetHeight();

    const int cx = point.x - cropLeft;
    // Turns the top-down point into a bottom-up crop row: with cropTop 100, cropHeight 96 and
    // point.y 148 the row is 47.
    const int cy = cropTop + cropHeight - point.y - 1;
    // A point on the image's last column or row lies just outside the crop; its reading is clamped.
    const Rgb8 start = ReadPixel8(b, std::clamp(cx, 0, cropWidth - 1), std::clamp(cy, 0, cropHeight - 1));
    DebugPrintf(u"IP_RedeyeRectFromPoint: ----- Starting Search ----- \n");
    DebugPrintf(u"IP_RedeyeRectFromPoint: Searching from point [%d,%d] = %5lf\n", cx, cy, Redness(start));

    // Stage 1: grow a window around the point until the reddest pixel stops moving.
    double best = 0.0;
    int bx = cx, by = cy;
    // Set again inside a window by a new maximum, or by a red candidate while the best score is
    // still at most 0.1. A window that does neither ends the search.
    bool more = true;
    for (int a = 5; more && a <= g;) {
        more = false;
        const int x0 = std::max(0, cx - a), x1 = std::min(cx + a + 1, cropWidth - 1);
        const int y0 = std::max(0, cy - a), y1 = std::min(cy + a + 1, cropHeight - 1);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (!IsInsideEllipseBox(x - x0, y - y0, x1 - x0, y1 - y0))
                    continue;
                const Rgb8 p = ReadPixel8(b, x, y);
                if (!IsRedCandidate(p.red, p.green, p.blue))
                    continue;
                const double m = Redness(p);
                // The comparison is strict, so pixels already seen in a smaller window, or equal
                // to the best, neither move the maximum nor prolong the search.
                if (m > best) {
                    best = m;
                    bx = x;
                    by = y;
                    more = true;
                } else if (best <= 0.1) {
                    more = true;
                }
            }
        }
        // The added 1 guarantees growth where ten percent truncates to nothing: 5 becomes 6, then
        // 7, and later 10 becomes 12.
        a = static_cast<int>(1.1 * a) + 1;
        DebugPrintf(u"IP_RedeyeRectFromPoint Stage 1 : [%3d , %3d - %3d , %3d (%3d x %3d) : MaxRedMetric=%5lf\n", x0,
                    y0, x1, y1, x1 - x0, y1 - y0, best);
    }
    if (best < 0.1)
        return FALSE;
    DebugPrintf(u"IP_RedeyeRectFromPoint: Max red point [%d,%d] = %5lf\n", bx, by, best);

    // Stage 2: grow a window around the reddest pixel while red pixels keep filling it.
    const double threshold = std::min(0.5 * best, 0.1);
    int r = 5;
    int previous = 0;
    // Ends at the latest when the window is clipped to the whole crop, because the red count then
    // repeats.
    for (;;) {
        const int x0 = std::max(0, bx - r), x1 = std::min(bx + 1 + r, cropWidth - 1);
        const int y0 = std::max(0, by - r), y1 = std::min(by + r, cropHeight - 1);
        int total = 0, red = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (!IsInsideEllipseBox(x - x0, y - y0, x1 - x0, y1 - y0))
                    continue;
                ++total;
                const Rgb8 p = ReadPixel8(b, x, y);
                // The threshold lies between 0.05 and 0.1, as the best score is at least 0.1 here:
                // 0.16 gives 0.08 and 0.5 gives 0.1.
                if (IsRedCandidate(p.red, p.green, p.blue) && Redness(p) > threshold)
                    ++red;
            }
        }
        // Grown before the exit test, so the returned half-size is one step larger than the last
        // window measured; stopping at the first window returns 6.
        r = static_cast<int>(1.1 * r) + 1;
        const double ratio = total > 0 ? static_cast<double>(red) / total : 0.0;
        DebugPrintf(u"IP_RedeyeRectFromPoint Stage 2 : [%3d , %3d - %3d , %3d (%3d x %3d) : RedPixelCount=%3d "
                    u"TotPixelCount=%3d, Ratio=%5lf\n",
                    x0, y0, x1, y1, x1 - x0, y1 - y0, red, total, ratio);
        // With previous starting at 0, a first window without red pixels stops at once.
        if (red == previous || ratio < 0.2)
            break;
        previous = red;
    }
    // Undoes the crop offset and the row flip. The rectangle is not clipped to the image, so left
    // or top can be negative for an eye near the border.
    result->left = bx + cropLeft - r;
    result->right = bx + cropLeft + r;
    result->top = cropTop + cropHeight - by - 1 - r;
    result->bottom = cropTop + cropHeight - by - 1 + r;
    return TRUE;
}
