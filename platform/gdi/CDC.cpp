/*
 * Carries out GDI-style drawing calls with Qt, on a caller's QPainter, a caller's QImage, or an
 * image laid over the memory of a selected DIB section. Shapes, lines and pictures go through
 * Paint, which picks the target and installs DeviceTransform, so the drawing code works in logical
 * coordinates with row 0 on top. DIB input is first decoded to a top-row-first image; plain 24-bit
 * data can instead be copied straight into the target's pixels by CopyDib24. Brush, pen, position,
 * graphics mode and stretch mode are state that later calls read. A target must come from a
 * constructor or from SelectObject before anything can be drawn.
 */
#include "platform/gdi/CDC.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTransform>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A count of zero in the header stands for the full table of the depth: 4 bits give 1 << 4 = 16
// entries, and depths above 8 bits give none. An explicit count is capped at 256, the most an
// 8-bit index can reach.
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

// One row of blue, green, red bytes as opaque 0xffRRGGBB pixels.
void WidenRowPlain(const BYTE* in, QRgb* out, int first, int count)
{
    // Starting at first lets the shuffled version hand over the tail of a row it has partly done.
    for (int x = first; x < count; ++x)
        out[x] = 0xff000000u | (static_cast<QRgb>(in[3 * x + 2]) << 16) | (static_cast<QRgb>(in[3 * x + 1]) << 8) |
                 in[3 * x];
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a step by byte shuffle; each 16-byte load reads 4 bytes past its 12, so the last
// pixels of the row are left to the plain loop.
__attribute__((target("ssse3"))) void WidenRowShuffled(const BYTE* in, QRgb* out, int count)
{
    // Index -1 makes the shuffle write a zero byte, so B G R becomes B G R 0, which is 0x00RRGGBB
    // in little-endian order; the OR with opaque then sets the alpha byte.
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    int x = 0;
    // A load at pixel x touches bytes 3x to 3x + 15, so it needs six pixels left (18 bytes), five
    // being only 15. With count 10 the steps run at x = 0 and x = 4, and pixels 8 and 9 go to the
    // plain loop.
    for (; x + 6 <= count; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_shuffle_epi8(bytes, order), opaque));
    }
    WidenRowPlain(in, out, x, count);
}
#endif

void WidenRow24(const BYTE* in, QRgb* out, int count)
{
#if defined(__x86_64__) || defined(__i386__)
    // The processor is asked once; initialising a static local is thread-safe, which matters
    // because CopyDib24 reaches this from several threads.
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles) {
        WidenRowShuffled(in, out, count);
        return;
    }
#endif
    WidenRowPlain(in, out, 0, count);
}

// Writes width opaque pixels for one stored row. The header must have passed IsReadableDibHeader:
// a depth not listed here leaves the output row unwritten.
void DecodeRow(const BITMAPINFOHEADER& h, const RGBQUAD* palette, int paletteSize, const BYTE* row, int width,
               QRgb* out)
{
    // An index beyond the colour table gives black instead of reading past the table.
    auto entry = [&](int index) { return index < paletteSize ? FromQuad(palette[index]) : qRgb(0, 0, 0); };
    switch (h.biBitCount) {
    case 1:
        // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 and shifts it right by
        // 5.
        for (int x = 0; x < width; ++x)
            out[x] = entry((row[x >> 3] >> (7 - (x & 7))) & 1);
        break;
    case 4:
        // Two pixels share a byte, the even one in the high half.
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
                // Only the high byte of the grey value survives: 0x1234 becomes 0x12 in all three
                // channels.
                const int g = v >> 8;
                out[x] = qRgb(g, g, g);
            } else {
                // Five bits per channel, red on top. Each is moved to the upper five bits of its
                // byte and the lower three stay zero, so full white 0x7FFF comes out as 248, 248,
                // 248.
                out[x] = qRgb((v >> 7) & 0xF8, (v >> 2) & 0xF8, (v & 31) << 3);
            }
        }
        break;
    case 24: WidenRow24(row, out, width); break;
    case 32:
        // The fourth byte is ignored; qRgb makes every pixel opaque.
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

// Source rectangle of a DIB in top-row-first image coordinates.
QRect SourceRect(const BITMAPINFOHEADER& h, int xSrc, int ySrc, int width, int height)
{
    const int imageHeight = std::abs(h.biHeight);
    if (h.biHeight < 0)
        return QRect(xSrc, ySrc, width, height);
    // In a bottom-up DIB ySrc counts from the bottom row. With 100 rows, ySrc 10 and height 20 the
    // part starts at row 100 - 10 - 20 = 70 from the top. The result is not clipped, so callers
    // must hold it against the image.
    return QRect(xSrc, imageHeight - ySrc - height, width, height);
}

} // namespace

// Admits just the pairs of depth and compression that DecodeRow has a case for; a new format has
// to be added in both places.
bool IsReadableDibHeader(const BITMAPINFOHEADER& h)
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

// Returns a null image for whatever it refuses, so callers test isNull. The pixels are decoded
// into memory of the image's own, and the result no longer depends on bits.
QImage DibToQImage(const BITMAPINFO* info, const void* bits)
{
    if (!info || !bits)
        return {};
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The size is tested first, since the other fields can only be relied on when the header is at
    // least this long.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || !IsReadableDibHeader(h) || h.biWidth == 0 || h.biHeight == 0)
        return {};
    const int width = std::abs(h.biWidth);
    const int height = std::abs(h.biHeight);
    QImage out(width, height, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const std::size_t stride = DibStride(width, h.biBitCount);
    const auto* base = static_cast<const BYTE*>(bits);
    const int paletteSize = PaletteEntries(h);
    // The colour table begins biSize bytes after the start, not at a fixed offset, so longer
    // header variants work too.
    const auto* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
    for (int y = 0; y < height; ++y) {
        // A positive height means the bottom row is stored first: with 4 rows, output row 0 reads
        // memory row 3.
        const int memoryRow = h.biHeight > 0 ? height - 1 - y : y;
        DecodeRow(h, palette, paletteSize, base + static_cast<std::size_t>(memoryRow) * stride, width,
                  reinterpret_cast<QRgb*>(out.scanLine(y)));
    }
    return out;
}

CDC::CDC() : m_brush(AsStockBrush(GetStockObject(WHITE_BRUSH))), m_pen(AsPen(GetStockObject(BLACK_PEN))) {}

// Only the pointer is kept, so the image must outlive the context or its replacement by a selected
// section.
CDC::CDC(QImage* target)
    : m_image(target), m_brush(AsStockBrush(GetStockObject(WHITE_BRUSH))), m_pen(AsPen(GetStockObject(BLACK_PEN)))
{
}

// Paint borrows this painter and gives it back as it was. DeviceCopy reads m_image, which is not
// set here, so such a context is a destination and not a source for BitBlt.
CDC::CDC(QPainter* painter)
    : m_painter(painter), m_brush(AsStockBrush(GetStockObject(WHITE_BRUSH))), m_pen(AsPen(GetStockObject(BLACK_PEN)))
{
}

CDC::~CDC() = default;

// Maps logical to memory coordinates. The stored world transform counts only in the advanced mode.
// The flip is y' = height - y: in a section of 100 rows the top pixel row, 0 to 1, lands on 99 to
// 100, which is memory row 99.
QTransform CDC::DeviceTransform() const
{
    QTransform transform;
    if (m_graphicsMode == GM_ADVANCED)
        transform = QTransform(m_world.eM11, m_world.eM12, m_world.eM21, m_world.eM22, m_world.eDx, m_world.eDy);
    // Device row r of a bottom-up section is memory row height - 1 - r: flip after the world transform.
    if (m_section && m_bottomUp)
        transform *= QTransform(1, 0, 0, -1, 0, m_sectionHeight);
    return transform;
}

// Runs draw on whichever target the context has, the painter taking precedence over the image.
// False means there is no usable target and draw was not called.
template <typename Draw> bool CDC::Paint(Draw&& draw) const
{
    if (m_painter) {
        m_painter->save();
        // Source mode replaces the pixels underneath instead of blending with them.
        m_painter->setCompositionMode(QPainter::CompositionMode_Source);
        // The second argument combines the transforms: ours applies first, then the one the caller
        // had already set on the painter.
        m_painter->setTransform(DeviceTransform(), true);
        draw(*m_painter);
        m_painter->restore();
        return true;
    }
    if (!m_image || m_image->isNull())
        return false;
    // This painter lives for one call only, so the image has no active painter left when its
    // pixels are next read or written directly.
    QPainter p(m_image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setTransform(DeviceTransform());
    draw(p);
    return true;
}

// Takes nothing from the argument and creates no pixels; a section still has to be selected before
// drawing.
BOOL CDC::CreateCompatibleDC(CDC*)
{
    return TRUE;
}

// Tries the object as a brush, then as a pen, then as a DIB section, and returns the previous
// object of that same kind. Null means the object was refused and the state is unchanged.
HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    if (HBRUSH brush = AsStockBrush(object)) {
        HBRUSH previous = m_brush;
        m_brush = brush;
        return previous;
    }
    if (HPEN pen = AsPen(object)) {
        HPEN previous = m_pen;
        m_pen = pen;
        return previous;
    }
    const auto section = static_cast<HBITMAP>(object);
    DIBSECTION ds;
    // Only a result of the full DIBSECTION size will do, because the row order and the pixel
    // address are taken from that structure.
    if (!section || GetObject(section, sizeof ds, &ds) != static_cast<int>(sizeof ds))
        return nullptr;
    QImage::Format format;
    switch (ds.dsBm.bmBitsPixel) {
    case 8: format = QImage::Format_Grayscale8; break;
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = QImage::Format_RGB32; break;
    default: return nullptr;
    }
    // The image lies over the section's own memory without a copy. Drawing therefore changes the
    // bitmap itself, and the bitmap must stay alive while it is selected.
    auto image = std::make_unique<QImage>(static_cast<uchar*>(ds.dsBm.bmBits), ds.dsBm.bmWidth, ds.dsBm.bmHeight,
                                          static_cast<qsizetype>(ds.dsBm.bmWidthBytes), format);
    if (image->isNull())
        return nullptr;
    // No member is changed before this point, so each refusal above keeps the earlier selection
    // working.
    HBITMAP previous = m_section;
    m_sectionImage = std::move(image);
    m_image = m_sectionImage.get();
    // Paint looks at the painter first; without this reset, drawing would bypass the newly
    // selected section.
    m_painter = nullptr;
    m_section = section;
    m_sectionHeight = ds.dsBm.bmHeight;
    m_bottomUp = ds.dsBmih.biHeight > 0;
    return previous;
}

// Returns the previous mode, or 0 for an unknown one. Going back to the compatible mode keeps the
// world transform stored but out of use.
int CDC::SetGraphicsMode(int mode)
{
    if (mode != GM_COMPATIBLE && mode != GM_ADVANCED)
        return 0;
    const int previous = m_graphicsMode;
    m_graphicsMode = mode;
    return previous;
}

// Accepted only in the advanced mode, so SetGraphicsMode has to come first.
BOOL CDC::SetWorldTransform(const XFORM* transform)
{
    if (!transform || m_graphicsMode != GM_ADVANCED)
        return FALSE;
    m_world = *transform;
    return TRUE;
}

BOOL CDC::GetWorldTransform(XFORM* transform) const
{
    if (!transform)
        return FALSE;
    *transform = m_world;
    return TRUE;
}

// The corners may come in any order. For 0 to 10 the box is 9 wide in the compatible mode and 10
// in the advanced one. A brush that yields no colour leaves the inside untouched.
BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // The compatible mode leaves out the rectangle's right and bottom edges, the advanced includes them.
    const int shrink = m_graphicsMode == GM_ADVANCED ? 0 : 1;
    const QRect box(left, top, right - left - shrink, bottom - top - shrink);
    COLORREF fill = 0;
    const bool filled = GetBrushColor(m_brush, &fill) != 0;
    const bool drawn = Paint([&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(Qt::black);
        pen.setWidth(0); // one device pixel, whatever the transform
        p.setPen(pen);
        if (filled)
            p.setBrush(QColor(GetRValue(fill), GetGValue(fill), GetBValue(fill)));
        else
            p.setBrush(Qt::NoBrush);
        p.drawEllipse(box);
    });
    return drawn ? TRUE : FALSE;
}

// Returns the previous mode, or 0 when out of range. Among the accepted modes only HALFTONE
// changes how StretchDIBits draws.
int CDC::SetStretchBltMode(int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    const int previous = m_stretchMode;
    m_stretchMode = mode;
    return previous;
}

// Copies without a painter. False means nothing was written and the caller must take the painter's
// way; true includes the case where nothing falls on the device. The part must already lie inside
// the source, in top-row-first coordinates, and the header must be plain 24-bit.
bool CDC::CopyDib24(const QRect& from, const QPoint& to, const BITMAPINFOHEADER& header, const BYTE* bits) const
{
    if (m_painter || !m_image || m_image->isNull())
        return false;
    const QImage::Format format = m_image->format();
    const bool wide = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                      format == QImage::Format_ARGB32_Premultiplied;
    if (!wide && format != QImage::Format_BGR888)
        return false;
    const QTransform transform = DeviceTransform();
    const bool flipped = m_section && m_bottomUp;
    // Only an unscaled, unshifted copy can be done by rows: the transform must be exactly the
    // section's flip, or identity without one. Any effective world transform falls back to the
    // painter.
    if (flipped ? transform != QTransform(1, 0, 0, -1, 0, m_sectionHeight) || m_sectionHeight != m_image->height()
                : !transform.isIdentity())
        return false;
    // The rectangle the painter would have drawn: the source part moved to the destination,
    // clipped to the device.
    const QRect device = QRect(to, from.size()).intersected(QRect(QPoint(0, 0), m_image->size()));
    if (device.isEmpty())
        return true;
    const int rows = std::abs(header.biHeight);
    const std::size_t stride = DibStride(header.biWidth, 24);
    // Offsets from a device pixel to its source pixel: with the part at x = 5 going to x = 20, dx
    // is -15 and device column 20 reads source column 5.
    const int dx = from.x() - to.x(), dy = from.y() - to.y();
    // The image's rows once, on this thread (a shared image detaches here, not in a helper).
    uchar* const target = m_image->bits();
    const qsizetype targetStride = m_image->bytesPerLine();
    const auto copyRows = [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const int sourceRow = y + dy; // top-row-first
            const BYTE* in = bits +
                             static_cast<std::size_t>(header.biHeight > 0 ? rows - 1 - sourceRow : sourceRow) * stride +
                             3 * static_cast<std::size_t>(device.left() + dx);
            // The flip is done here by choosing the memory row, since no painter applies the
            // transform: in a section of 100 rows, device row 0 is written to memory row 99.
            uchar* out = target + static_cast<qsizetype>(flipped ? m_sectionHeight - 1 - y : y) * targetStride;
            if (wide)
                WidenRow24(in, reinterpret_cast<QRgb*>(out) + device.left(), device.width());
            else
                std::memcpy(out + 3 * static_cast<std::size_t>(device.left()), in,
                            3 * static_cast<std::size_t>(device.width()));
        }
    };
    // A frame-sized copy is shared with idle pool threads; a band no thread is free for right away
    // is copied here, so nothing waits on a queue.
    QThreadPool* pool = QThreadPool::globalInstance();
    // One band per full 2^20 pixels, at least one and at most the pool's thread count: 4000 x 3000
    // pixels give 11 bands, or 8 in a pool of 8. A call already running on a pool thread copies
    // everything itself.
    const long long pixels = static_cast<long long>(device.width()) * device.height();
    const int bands = pool && !pool->contains(QThread::currentThread())
                          ? static_cast<int>(std::clamp<long long>(pixels >> 20, 1, std::max(1, pool->maxThreadCount())))
                          : 1;
    // Neighbouring bands share their border value, so rows are neither skipped nor written twice
    // and need no lock: 10 rows in 3 bands split at 0, 3, 6 and 10. The 1LL keeps the product from
    // overflowing.
    const auto bandRows = [&](int band) { return device.top() + static_cast<int>(1LL * device.height() * band / bands); };
    QSemaphore done;
    int started = 0;
    for (int band = 1; band < bands; ++band) {
        const int first = bandRows(band), last = bandRows(band + 1);
        // The helper refers to locals of this call, which stay valid only because of the acquire
        // below. Just the bands that really started are counted; counting one copied here would
        // make that acquire wait for ever.
        if (pool->tryStart([&copyRows, &done, first, last] {
                copyRows(first, last);
                done.release();
            }))
            ++started;
        else
            copyRows(first, last);
    }
    copyRows(device.top(), bandRows(1));
    // Must stay ahead of the return: until then helpers may still use bits, the target and the
    // semaphore. With none started it returns at once.
    done.acquire(started);
    return true;
}

// Draws unscaled and returns a number of rows, 0 on refusal. Only a call that starts at scan 0 is
// taken.
int CDC::SetDIBitsToDevice(int x, int y, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan, UINT lines,
                           const void* bits, const BITMAPINFO* info, UINT usage)
{
    if (usage != DIB_RGB_COLORS || startScan != 0 || width == 0 || height == 0)
        return 0;
    const bool plain24 = info && bits && info->bmiHeader.biSize >= sizeof(BITMAPINFOHEADER) &&
                         info->bmiHeader.biBitCount == 24 && info->bmiHeader.biCompression == BI_RGB &&
                         info->bmiHeader.biWidth > 0 && info->bmiHeader.biHeight != 0;
    if (plain24) {
        // A plain 24-bit DIB goes straight into a memory context's pixels: zoomed frames are drawn on
        // every scroll step, and a mirrored copy through the painter cost more than the scaling.
        const BITMAPINFOHEADER& h = info->bmiHeader;
        const QRect from = SourceRect(h, xSrc, ySrc, static_cast<int>(width), static_cast<int>(height))
                               .intersected(QRect(0, 0, h.biWidth, std::abs(h.biHeight)));
        if (from.isEmpty())
            return 0;
        // When the left of the source part was clipped off, the destination moves right by as
        // much: xSrc = -5 and x = 10 put source column 0 at x = 15.
        if (CopyDib24(from, QPoint(x + (from.x() - xSrc), y), h, static_cast<const BYTE*>(bits))) {
            const UINT drawn = static_cast<UINT>(from.height());
            return static_cast<int>(lines < drawn ? lines : drawn);
        }
    }
    // Otherwise a plain 24-bit DIB is handed to Qt's own conversion (the same bytes, faster than row decoding).
    QImage source;
    if (plain24) {
        const BITMAPINFOHEADER& h = info->bmiHeader;
        const int rows = std::abs(h.biHeight);
        // Wraps the caller's bytes without copying, which is enough because the drawing is
        // finished before this method returns.
        const QImage wrapped(static_cast<const uchar*>(bits), h.biWidth, rows,
                             static_cast<qsizetype>(DibStride(h.biWidth, 24)), QImage::Format_BGR888);
        source = h.biHeight > 0 ? wrapped.mirrored(false, true) : wrapped;
    } else {
        source = DibToQImage(info, bits);
    }
    if (source.isNull())
        return 0;
    const QRect from = SourceRect(info->bmiHeader, xSrc, ySrc, static_cast<int>(width), static_cast<int>(height))
                           .intersected(source.rect());
    if (from.isEmpty())
        return 0;
    const QPoint to(x + (from.x() - xSrc), y);
    if (!Paint([&](QPainter& p) { p.drawImage(to, source, from); }))
        return 0;
    const UINT drawn = static_cast<UINT>(from.height());
    return static_cast<int>(lines < drawn ? lines : drawn);
}

// Scales the source part to the destination size and returns the source height, or 0 on failure.
// Unlike SetDIBitsToDevice it does not clip: a part reaching outside the image is refused.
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
    // HALFTONE interpolates between source pixels; the other modes take the nearest one.
    const bool smooth = m_stretchMode == HALFTONE;
    if (!Paint([&](QPainter& p) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            p.drawImage(to, source, from);
        }))
        return 0;
    return srcHeight;
}

// Stores logical coordinates; the transform is applied when a line is drawn from them.
BOOL CDC::MoveToEx(int x, int y, POINT* previous)
{
    if (previous)
        *previous = m_position;
    m_position = POINT{x, y};
    return TRUE;
}

BOOL CDC::LineTo(int x, int y)
{
    const POINT from = m_position;
    // The position moves before anything can fail, so the next line starts at this end point even
    // when this one is not drawn.
    m_position = POINT{x, y};
    int style = PS_SOLID, width = 1;
    COLORREF color = 0;
    if (!GetPenInfo(m_pen, &style, &width, &color))
        return FALSE;
    // A null pen draws nothing but still counts as success.
    if (style == PS_NULL)
        return TRUE;
    const QColor qcolor(GetRValue(color), GetGValue(color), GetBValue(color));
    const bool drawn = Paint([&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        if (width > 1) {
            QPen pen(qcolor);
            pen.setWidth(width);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            // The half-pixel shift runs the line through pixel centres, which stay centres when a
            // bottom-up section is flipped.
            p.drawLine(QPointF(from.x + 0.5, from.y + 0.5), QPointF(x + 0.5, y + 0.5));
            return;
        }
        // Bresenham from the start, the end point left out.
        std::vector<QPointF> points; // pixel centres, so a flipped section gets the same pixels
        int x0 = from.x, y0 = from.y;
        const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
        const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
        int error = dx + dy;
        // From (0,0) to (3,1) the error starts at 3 - 1 = 2 and the points are (0,0), (1,0) and
        // (2,1). Equal start and end give no point at all.
        while (x0 != x || y0 != y) {
            points.emplace_back(x0 + 0.5, y0 + 0.5);
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
        }
        // Aliased points cover the pixel around their integer position: map the centres to device
        // pixels first, so a flipped section gets the same pixels as an image.
        const QTransform transform = p.transform();
        for (QPointF& point : points) {
            // In a flipped section of 100 rows the centre (5.5, 0.5) maps to 99.5 and so to row
            // 99; mapping the corner (5, 0) would give row 100, outside the image.
            const QPointF device = transform.map(point);
            point = QPointF(std::floor(device.x()), std::floor(device.y()));
        }
        // The points are device pixels by now, so the transform must not be applied to them a
        // second time.
        p.setTransform(QTransform());
        QPen pen(qcolor);
        pen.setWidth(0);
        p.setPen(pen);
        if (!points.empty())
            p.drawPoints(points.data(), static_cast<int>(points.size()));
        p.setTransform(transform);
    });
    return drawn ? TRUE : FALSE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // Starting from PS_NULL means no outline is drawn if GetPenInfo leaves the style alone.
    int style = PS_NULL, width = 1;
    COLORREF penColor = 0;
    GetPenInfo(m_pen, &style, &width, &penColor);
    const bool outlined = style != PS_NULL;
    COLORREF fill = 0;
    const bool filled = GetBrushColor(m_brush, &fill) != 0;
    const bool drawn = Paint([&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        // Without an outline the fill is one pixel smaller each way: a rectangle from 0 to 10
        // fills 9 x 9 pixels, while with a pen 10 x 10 are filled and the border is laid over
        // them.
        const QRect inner = outlined ? QRect(left, top, right - left, bottom - top)
                                     : QRect(left, top, right - left - 1, bottom - top - 1);
        if (filled && inner.isValid())
            p.fillRect(inner, QColor(GetRValue(fill), GetGValue(fill), GetBValue(fill)));
        if (outlined && right - left > 0 && bottom - top > 0) {
            const QColor color(GetRValue(penColor), GetGValue(penColor), GetBValue(penColor));
            // Limits the bands to the rectangle's own size: a pen of 6 in a 10 x 4 rectangle is
            // drawn 4 thick and stays inside.
            const int w = std::min({width, right - left, bottom - top});
            // Inside the rectangle: bands along each edge.
            p.fillRect(QRect(left, top, right - left, w), color);
            p.fillRect(QRect(left, bottom - w, right - left, w), color);
            p.fillRect(QRect(left, top, w, bottom - top), color);
            p.fillRect(QRect(right - w, top, w, bottom - top), color);
        }
    });
    return drawn ? TRUE : FALSE;
}

// Takes device pixels, top row first, without regard to the world transform. In a bottom-up
// section of 100 rows, y = 10 with height 20 lies in memory rows 70 to 89, which are copied and
// then turned over.
QImage CDC::DeviceCopy(const QRect& rect) const
{
    if (!m_image || m_image->isNull())
        return {};
    if (m_section && m_bottomUp) {
        const QRect memory(rect.x(), m_sectionHeight - rect.y() - rect.height(), rect.width(), rect.height());
        return m_image->copy(memory).mirrored(false, true);
    }
    return m_image->copy(rect);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop)
{
    if (!source || rop != SRCCOPY || width <= 0 || height <= 0)
        return FALSE;
    // The pixels are a separate copy, so source and destination may be the same context and may
    // overlap.
    const QImage pixels = source->DeviceCopy(QRect(xSrc, ySrc, width, height));
    if (pixels.isNull())
        return FALSE;
    return Paint([&](QPainter& p) { p.drawImage(QPoint(x, y), pixels); }) ? TRUE : FALSE;
}

// Uses the brush it is given, not the selected one. The right and bottom edges are left out, and
// an empty rectangle succeeds without drawing.
BOOL CDC::FillRect(const RECT* rect, HBRUSH brush)
{
    COLORREF fill = 0;
    if (!rect || !GetBrushColor(brush, &fill))
        return FALSE;
    const QRect box(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    if (!box.isValid())
        return TRUE;
    const QColor color(GetRValue(fill), GetGValue(fill), GetBValue(fill));
    return Paint([&](QPainter& p) { p.fillRect(box, color); }) ? TRUE : FALSE;
}

BOOL CDC::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    int style = PS_SOLID, width = 1;
    COLORREF color = 0;
    if (!GetPenInfo(m_pen, &style, &width, &color))
        return FALSE;
    if (style == PS_NULL)
        return TRUE;
    const int shrink = m_graphicsMode == GM_ADVANCED ? 0 : 1;
    const QRect box(left, top, right - left - shrink, bottom - top - shrink);
    // Angles on the screen: y grows downwards, so it is turned round for the counter-clockwise sense.
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    // Degrees from the centre, counter-clockwise from the right: a point straight above gives 90.
    const auto degrees = [&](int x, int y) { return std::atan2(cy - y, x - cx) * 180.0 / 3.14159265358979323846; };
    const double start = degrees(xStart, yStart);
    double span = degrees(xEnd, yEnd) - start;
    // Brings the span into the range above 0 up to 360: from 90 to 0 the difference is -90, which
    // becomes 270. Different points in the same direction give a full turn.
    while (span <= 0.0)
        span += 360.0;
    const bool drawn = Paint([&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
        pen.setWidth(width > 1 ? width : 0);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, so 90 degrees is passed as 1440.
        // Identical start and end points are drawn as the whole ellipse.
        if (xStart == xEnd && yStart == yEnd)
            p.drawEllipse(box);
        else
            p.drawArc(box, static_cast<int>(std::lround(start * 16)), static_cast<int>(std::lround(span * 16)));
    });
    return drawn ? TRUE : FALSE;
}

// Borrows the current position to chain LineTo calls and puts it back afterwards, also on failure.
// It stops at the first segment that fails, and what was drawn before remains. With a thin pen
// each segment omits its end point and the next one paints it, so the very last point stays
// unpainted.
BOOL CDC::Polyline(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    const POINT saved = m_position;
    m_position = points[0];
    BOOL done = TRUE;
    for (int i = 1; i < count && done; ++i)
        done = LineTo(points[i].x, points[i].y);
    m_position = saved;
    return done;
}
