/*
 * Makes the black layers and masks that shapes are drawn on, copies them into bottom-up pixel
 * buffers, and converts coordinates and pen widths to and from stored fractions. The QImage side
 * counts rows from the top and the pixel buffer from the bottom, so code that crosses between them
 * uses row height - 1 - y. A layer or mask buffer that cannot be allocated comes back null.
 */
#include "edit/drawing/DIBSurface.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/ConvertDIBPixelFormat.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace drawing {

namespace {

// Far beyond any picture the program opens; keeps a bad record from asking for gigabytes.
constexpr long long kMaxSurfacePixels = 400LL * 1000 * 1000;

CDIBFactoryRef Factory()
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire();
}

QImage NewImage(int width, int height, QImage::Format format)
{
    // The product is taken in 64 bits: 70000 by 70000 is 4.9 billion, which would overflow an int
    // before the limit could reject it.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxSurfacePixels)
        return {};
    QImage image(width, height, format);
    // A new QImage starts with undefined pixels, while a mask needs 0 wherever nothing is drawn.
    if (!image.isNull())
        image.fill(0);
    return image;
}

} // namespace

QPen RoundPen(int width, COLORREF colour)
{
    // Qt treats width 0 as a cosmetic pen that ignores scaling, so widths below 1 become 1.
    return QPen(ToQColor(colour), width < 1 ? 1 : width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPen StylePen(int style, int width, COLORREF colour)
{
    // Starts from the round solid pen, so bits that match no case keep its settings. Style 0x2101,
    // for example, gives dashes, square caps and mitred joins.
    QPen pen = RoundPen(width, colour);
    switch (style & 0xF) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    case 5: pen.setStyle(Qt::NoPen); break;
    default: break;
    }
    switch (style & 0xF00) {
    case 0x100: pen.setCapStyle(Qt::SquareCap); break;
    case 0x200: pen.setCapStyle(Qt::FlatCap); break;
    default: break;
    }
    switch (style & 0xF000) {
    case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
    case 0x2000: pen.setJoinStyle(Qt::MiterJoin); break;
    default: break;
    }
    return pen;
}

void PreparePainter(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

QImage NewLayer(int width, int height)
{
    return NewImage(width, height, QImage::Format_BGR888);
}

QImage NewMask(int width, int height)
{
    return NewImage(width, height, QImage::Format_Grayscale8);
}

CDIBPtr LayerToDIB(const QImage& layer)
{
    if (layer.isNull())
        return {};
    const QImage source = layer.format() == QImage::Format_BGR888 ? layer : layer.convertToFormat(QImage::Format_BGR888);
    CDIBPtr dib;
    try {
        dib = Factory()->GetDIB(source.width(), source.height(), 24);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!dib.IsValid())
        return {};
    const int h = source.height();
    // Counts pixel bytes only, because the padding at a row's end may differ between the two
    // buffers.
    const std::size_t bytes = static_cast<std::size_t>(source.width()) * 3;
    for (int y = 0; y < h; ++y)
        std::memcpy(dib->GetScanLine(h - 1 - y), source.constScanLine(y), bytes);
    return dib;
}

CDIBPtr MaskToDIB(const QImage& mask)
{
    if (mask.isNull())
        return {};
    const QImage source =
        mask.format() == QImage::Format_Grayscale8 ? mask : mask.convertToFormat(QImage::Format_Grayscale8);
    CDIBPtr dib;
    try {
        dib = Factory()->GetGreyDIB(source.width(), source.height());
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!dib.IsValid())
        return {};
    const int h = source.height();
    for (int y = 0; y < h; ++y)
        std::memcpy(dib->GetScanLine(h - 1 - y), source.constScanLine(y), static_cast<std::size_t>(source.width()));
    return dib;
}

CDIBPtr SoftMaskToDIB(const QImage& mask, int feather)
{
    CDIBPtr sharp = MaskToDIB(mask);
    if (feather <= 0 || !sharp.IsValid())
        return sharp;
    CGaussianBlur blur;
    CGaussianBlurParams params;
    params.Radius = static_cast<float>(feather);
    CDIBPtr out;
    return blur.Apply(out, sharp, params);
}

void XorMaskInto(const CDIBPtr& image, const QImage& mask, int x, int y)
{
    if (!image.IsValid() || image->GetBitCount() != 24 || mask.isNull() || mask.format() != QImage::Format_Grayscale8)
        return;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    for (int my = 0; my < mask.height(); ++my) {
        const int iy = y + my;
        if (iy < 0 || iy >= height)
            continue;
        const uchar* m = mask.constScanLine(my);
        BYTE* row = image->GetScanLine(height - 1 - iy);
        for (int mx = 0; mx < mask.width(); ++mx) {
            const int ix = x + mx;
            if (m[mx] == 0 || ix < 0 || ix >= width)
                continue;
            BYTE* p = row + 3 * ix;
            // Any mask value but 0 flips all the bits: 0x30 becomes 0xCF, and a second pass with
            // the same mask and position brings 0x30 back.
            p[0] ^= 0xFF;
            p[1] ^= 0xFF;
            p[2] ^= 0xFF;
        }
    }
}

CDIBPtr Copy24(const CDIBPtr& image)
{
    if (!image.IsValid())
        return {};
    try {
        if (image->GetPixelFormat() == PF_RGB24)
            return Factory()->CopyDIB(image);
        return ConvertDIBPixelFormat(image, PF_RGB24, nullptr, nullptr, nullptr, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

CDIBPtr CopyAtBrushDepth(const CDIBPtr& image)
{
    if (!image.IsValid() || image->GetBitCount() != 64)
        return Copy24(image);
    try {
        return Factory()->CopyDIB(image);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

int MaskValue(const CDIBPtr& mask, int x, int y)
{
    if (!mask.IsValid() || mask->GetBitCount() != 8 || !mask->Contains(x, y))
        return 0;
    return mask->GetScanLine(mask->GetHeight() - 1 - y)[x];
}

bool RestoreCoordinate(float fraction, int side, int& out, float low, float high)
{
    // NaN would slip through both range comparisons, so it needs its own test. On failure out
    // stays untouched.
    if (!std::isfinite(fraction) || fraction < low || fraction > high)
        return false;
    // Adding 0.5 before the cast rounds a positive position to the nearest pixel: 0.3337 of 1000
    // is 333.7 and becomes 334.
    out = static_cast<int>(side * static_cast<double>(fraction) + 0.5);
    return true;
}

int RestoreWidth(float fraction, int width, int height)
{
    if (!std::isfinite(fraction) || fraction <= 0.0f)
        return 0;
    const double limit = 2.0 * std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
    const double pixels = static_cast<double>(width) * height * fraction;
    // The cap comes before the cast, so a huge fraction does not overflow the int at picture
    // sizes. In a 1000 by 800 picture a stored 0.000005 gives 4 pixels, and no width exceeds 2561.
    return static_cast<int>(std::min(limit, std::floor(pixels + 0.5)));
}

bool MeetsPicture(const RECT& rect, SIZE size)
{
    // Right and bottom are exclusive, so a rectangle that ends at 0 misses the picture. The last
    // two tests reject a reversed one, such as left 50 and right 10, that the first four would let
    // through.
    return rect.right > 0 && rect.bottom > 0 && rect.left < size.cx && rect.top < size.cy && rect.right > rect.left &&
           rect.bottom > rect.top;
}

float Fraction(int value, int side)
{
    // Inverse of RestoreCoordinate: pixel 250 of 1000 is stored as 0.25. A side of 0 gives 0
    // instead of a division by zero.
    return side > 0 ? static_cast<float>(static_cast<double>(value) / side) : 0.0f;
}

float WidthFraction(int width, int imageWidth, int imageHeight)
{
    // RestoreWidth multiplies by the same area to get the width back. Taken in double, the product
    // cannot overflow an int.
    const double area = static_cast<double>(imageWidth) * imageHeight;
    return area > 0 ? static_cast<float>(width / area) : 0.0f;
}

} // namespace drawing
