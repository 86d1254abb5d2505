#include "platform/gdi/CDC.h"

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <cstring>

namespace {

int PaletteEntries(const BITMAPINFOHEADER& h)
{
    if (h.biClrUsed != 0)
        return h.biClrUsed > 256 ? 256 : static_cast<int>(h.biClrUsed);
    return h.biBitCount <= 8 ? 1 << h.biBitCount : 0;
}

QRgb FromQuad(const RGBQUAD& q)
{
    return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

void DecodeRow(const BITMAPINFOHEADER& h, const RGBQUAD* palette, int paletteSize, const BYTE* row, int width,
               QRgb* out)
{
    auto entry = [&](int index) { return index < paletteSize ? FromQuad(palette[index]) : qRgb(0, 0, 0); };
    switch (h.biBitCount) {
    case 1:
        for (int x = 0; x < width; ++x)
            out[x] = entry((row[x >> 3] >> (7 - (x & 7))) & 1);
        break;
    case 4:
        for (int x = 0; x < width; ++x)
            out[x] = entry((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
        break;
    case 8:
        for (int x = 0; x < width; ++x)
            out[x] = entry(row[x]);
        break;
    case 16:
        for (int x = 0; x < width; ++x) {
            const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            if (h.biCompression == BI_GREY16) {
                const int g = v >> 8;
                out[x] = qRgb(g, g, g);
            } else {
                out[x] = qRgb((v >> 7) & 0xF8, (v >> 2) & 0xF8, (v & 31) << 3);
            }
        }
        break;
    case 24:
        for (int x = 0; x < width; ++x)
            out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        break;
    case 32:
        for (int x = 0; x < width; ++x)
            out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        break;
    case 64:
        // Four little-endian words red, green, blue, fourth: the high byte of each.
        for (int x = 0; x < width; ++x)
            out[x] = qRgb(row[8 * x + 1], row[8 * x + 3], row[8 * x + 5]);
        break;
    default: break;
    }
}

bool Readable(const BITMAPINFOHEADER& h)
{
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
    case 32: return h.biCompression == BI_RGB;
    case 16: return h.biCompression == BI_RGB || h.biCompression == BI_GREY16;
    case 64: return h.biCompression == BI_RGB16 || h.biCompression == BI_RGB;
    default: return false;
    }
}

// Source rectangle of a DIB in top-row-first image coordinates.
QRect SourceRect(const BITMAPINFOHEADER& h, int xSrc, int ySrc, int width, int height)
{
    const int imageHeight = std::abs(h.biHeight);
    if (h.biHeight < 0)
        return QRect(xSrc, ySrc, width, height);
    return QRect(xSrc, imageHeight - ySrc - height, width, height);
}

template <typename Draw> bool Paint(QImage* image, QPainter* painter, Draw&& draw)
{
    if (painter) {
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        draw(*painter);
        painter->restore();
        return true;
    }
    if (!image || image->isNull())
        return false;
    QPainter p(image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    draw(p);
    return true;
}

} // namespace

QImage DibToQImage(const BITMAPINFO* info, const void* bits)
{
    if (!info || !bits)
        return {};
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || !Readable(h) || h.biWidth == 0 || h.biHeight == 0)
        return {};
    const int width = std::abs(h.biWidth);
    const int height = std::abs(h.biHeight);
    QImage out(width, height, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const std::size_t stride = DibStride(width, h.biBitCount);
    const auto* base = static_cast<const BYTE*>(bits);
    const int paletteSize = PaletteEntries(h);
    const auto* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
    for (int y = 0; y < height; ++y) {
        const int memoryRow = h.biHeight > 0 ? height - 1 - y : y;
        DecodeRow(h, palette, paletteSize, base + static_cast<std::size_t>(memoryRow) * stride, width,
                  reinterpret_cast<QRgb*>(out.scanLine(y)));
    }
    return out;
}

CDC::CDC(QImage* target) : m_image(target) {}

CDC::CDC(QPainter* painter) : m_painter(painter) {}

int CDC::SetStretchBltMode(int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    const int previous = m_stretchMode;
    m_stretchMode = mode;
    return previous;
}

int CDC::SetDIBitsToDevice(int x, int y, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan, UINT lines,
                           const void* bits, const BITMAPINFO* info, UINT usage)
{
    if (usage != DIB_RGB_COLORS || startScan != 0 || width == 0 || height == 0)
        return 0;
    const QImage source = DibToQImage(info, bits);
    if (source.isNull())
        return 0;
    const QRect from = SourceRect(info->bmiHeader, xSrc, ySrc, static_cast<int>(width), static_cast<int>(height))
                           .intersected(source.rect());
    if (from.isEmpty())
        return 0;
    const QPoint to(x + (from.x() - xSrc), y);
    if (!Paint(m_image, m_painter, [&](QPainter& p) { p.drawImage(to, source, from); }))
        return 0;
    const UINT drawn = static_cast<UINT>(from.height());
    return static_cast<int>(lines < drawn ? lines : drawn);
}

int CDC::StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                       int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    if (usage != DIB_RGB_COLORS || rop != SRCCOPY || destWidth == 0 || destHeight == 0 || srcWidth <= 0 ||
        srcHeight <= 0)
        return 0;
    const QImage source = DibToQImage(info, bits);
    if (source.isNull())
        return 0;
    const QRect from = SourceRect(info->bmiHeader, xSrc, ySrc, srcWidth, srcHeight);
    if (!source.rect().contains(from))
        return 0;
    const QRect to(xDest, yDest, destWidth, destHeight);
    const bool smooth = m_stretchMode == HALFTONE;
    if (!Paint(m_image, m_painter, [&](QPainter& p) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            p.drawImage(to, source, from);
        }))
        return 0;
    return srcHeight;
}
