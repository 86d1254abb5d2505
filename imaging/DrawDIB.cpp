/*
 * Chooses how a pixel buffer reaches a device context by comparing the source and destination
 * sizes. Equal sizes are copied by GDI, and other sizes go to the shrinking or the enlarging
 * renderer. The CDIBPtr entry points check the buffer and unpack it for that choice, while the
 * stretching variant bypasses those renderers and leaves scaling to GDI.
 */
#include "imaging/DrawDIB.h"

#include "imaging/CDIB.h"
#include "imaging/FastScaling.h"
#include "imaging/FormatConversion.h"
#include "platform/gdi/CDC.h"

#include <cstdlib>

int RenderDIBToDC(CDC* dc, int x, int y, int width, int height, const BITMAPINFOHEADER* header, const BYTE* bits,
                  int sourceX, int sourceY, int sourceWidth, int sourceHeight, int topDown)
{
    if (!dc || !header || !bits)
        return 0;
    // The colour table is taken to start right after the header, at the length the header itself
    // states in biSize.
    const RGBQUAD* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
    if (width == sourceWidth && height == sourceHeight)
        return dc->SetDIBitsToDevice(x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                                     static_cast<UINT>(std::abs(height)), bits,
                                     reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
    // One axis may keep its size, but shrinking one while enlarging the other is refused: 100 x
    // 100 drawn as 50 x 100 is shrunk, drawn as 200 x 50 it returns 0.
    if (width < sourceWidth || height < sourceHeight) {
        if (width > sourceWidth || height > sourceHeight)
            return 0;
        return RenderShrunkDIB(dc, x, y, width, height, header, bits, palette, sourceX, sourceY, sourceWidth,
                               sourceHeight, topDown, 1, 254);
    }
    return RenderEnlargedDIB(dc, x, y, width, height, header, bits, palette, sourceX, sourceY, sourceWidth,
                             sourceHeight, topDown);
}

int DrawDIB(const CDIBPtr& dib, CDC* dc, const RECT& rect)
{
    // A null dc is not tested here because RenderDIBToDC turns it down.
    if (!dib.IsValid() || !dib->GetHeader() || !dib->GetBits())
        return 0;
    return RenderDIBToDC(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, dib->GetHeader(),
                         dib->GetBits(), 0, 0, dib->GetWidth(), dib->GetHeight(), 1);
}

int DrawDIBRegion(CDC* dc, int x, int y, int width, int height, const CDIBPtr& dib, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight, int topDown)
{
    if (!dib.IsValid() || !dib->GetHeader() || !dib->GetBits())
        return 0;
    return RenderDIBToDC(dc, x, y, width, height, dib->GetHeader(), dib->GetBits(), sourceX, sourceY,
                         sourceWidth ? sourceWidth : dib->GetWidth(), sourceHeight ? sourceHeight : dib->GetHeight(),
                         topDown);
}

int StretchDrawDIB(const CDIBPtr& dib, CDC* dc, const RECT& rect, int stretchMode)
{
    if (!dib.IsValid() || !dib->GetHeader() || !dc)
        return 0;
    // This reference keeps a converted buffer alive until GDI has read its bits.
    CDIBPtr drawn = dib;
    const int format = dib->GetPixelFormat();
    if (format == PF_RGB64)
        drawn = Convert48To24(dib, nullptr, nullptr);
    else if (format == PF_GREY16)
        drawn = ConvertGrey16To24(dib, nullptr, nullptr);
    // Tested after the conversion, so it catches a failed conversion as well as a buffer without
    // bits.
    if (!drawn || !drawn->GetBits())
        return 0;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    const CDIB& d = *drawn.Get();
    if (width == d.GetWidth() && height == d.GetHeight())
        return dc->SetDIBitsToDevice(rect.left, rect.top, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0,
                                     0, static_cast<UINT>(height), d.GetBits(), d.GetBitmapInfo(), DIB_RGB_COLORS) > 0
                   ? 1
                   : 0;
    // 0 leaves the mode already set in dc. Any other value stays set after the call, and a 1:1
    // draw never gets this far.
    if (stretchMode)
        dc->SetStretchBltMode(stretchMode);
    return dc->StretchDIBits(rect.left, rect.top, width, height, 0, 0, d.GetWidth(), d.GetHeight(), d.GetBits(),
                             d.GetBitmapInfo(), DIB_RGB_COLORS, SRCCOPY) > 0
               ? 1
               : 0;
}
