#include "imaging/MaskOperations.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/GeometryHelpers.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/WinGdi.h"

#include <cmath>
#include <cstring>

namespace {

// Draws the turned ellipse into a new 8-bit grey DIB section of that size, black on white (white
// on black when inverted); null on failure. The drawing has no shades, so it is drawn grey
// straight away rather than in colour and turned grey after.
HBITMAP DrawEllipse(SIZE size, POINT a, POINT b, double width, bool inverted)
{
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD greys[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = size.cx;
    info.header.biHeight = size.cy;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 256;
    for (int i = 0; i < 256; ++i)
        info.greys[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    void* bits = nullptr;
    HBITMAP section =
        CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits)
        return nullptr;
    // The section starts black: a white ground is filled straight into it, row padding left clear.
    if (!inverted) {
        const std::size_t stride = DibStride(size.cx, 8);
        // Also the first touch of the section's pages: shared among the cores on large masks.
#pragma omp parallel for schedule(dynamic, 16) if (static_cast<long long>(size.cx) * size.cy >= (1 << 18))
        for (int row = 0; row < size.cy; ++row)
            std::memset(static_cast<BYTE*>(bits) + stride * static_cast<std::size_t>(row), 0xFF,
                        static_cast<std::size_t>(size.cx));
    }
    const int height = size.cy;
    const POINT c{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2};
    const double t = Distance(a, b);
    const int left = c.x - static_cast<int>((width + 1) * 0.5);
    const int right = left + static_cast<int>(width + 0.5);
    const int top = c.y - static_cast<int>((t + 1) * 0.5);
    const int bottom = top + static_cast<int>(t + 0.5);
    // Turned about the centre, which lands on device row height - c.y (buffer row c.y from the bottom).
    const double theta =
        -std::atan2(static_cast<double>(a.y - c.y), static_cast<double>(a.x - c.x)) - 1.5707963249999999;
    const double cosine = std::cos(theta), sine = std::sin(theta);
    XFORM transform;
    transform.eM11 = static_cast<float>(cosine);
    transform.eM12 = static_cast<float>(sine);
    transform.eM21 = static_cast<float>(-sine);
    transform.eM22 = static_cast<float>(cosine);
    transform.eDx = static_cast<float>(c.x - c.x * cosine + c.y * sine);
    transform.eDy = static_cast<float>((height - c.y) - c.y * cosine - c.x * sine);

    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(section);
    const bool ok =
        dc.GetImage() != nullptr && dc.SetGraphicsMode(GM_ADVANCED) != 0 && dc.SetWorldTransform(&transform) &&
        dc.SelectStockObject(inverted ? WHITE_BRUSH : BLACK_BRUSH) != nullptr && dc.Ellipse(left, top, right, bottom);
    if (!ok) {
        DeleteObject(section);
        return nullptr;
    }
    return section;
}

} // namespace

CDIBPtr CreateEllipseMask(SIZE size, POINT pointA, POINT pointB, double width, int inverted, int feather,
                          ImagingProgress progress, void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || size.cx <= 0 || size.cy <= 0 || !std::isfinite(width))
        return {};
    if (pointA.x == 0)
        pointA.x = 1;
    if (pointB.x == size.cx)
        pointB.x = size.cx - 2;
    if (std::fabs(width - size.cy) < 0.01)
        width = size.cy - 3;

    HBITMAP section = DrawEllipse(size, pointA, pointB, width, inverted != 0);
    if (!section)
        return {};
    CDIBPtr drawn = factory->GetDIBFromBitmap(section);
    if (!drawn) {
        DeleteObject(section);
        return {};
    }
    const CDIBPtr grey = ConvertDIBPixelFormat(drawn, PF_GREY8, nullptr, nullptr, nullptr, 0);
    drawn = CDIBPtr();
    if (!grey)
        return {};

    const double t = Distance(pointA, pointB);
    const double f = feather >= 2 ? feather : 1;
    CGaussianBlur blur;
    CGaussianBlurParams params;
    params.Radius = static_cast<float>((t + width) / 2 * f * 0.01 * 0.5);
    params.progress = progress;
    params.progressUser = user;
    CDIBPtr blurred;
    blur.Apply(blurred, grey, params);
    return blurred;
}
