/*
 * Fills, blends and pattern-paints device contexts, and keeps the table of system colours. When a
 * context has an image, the pixels are computed here and written directly; otherwise the fill,
 * gradient and blend go through its painter, while the pattern fill needs an image. Image work
 * first clips its rectangle and then runs a per-pixel function that receives the old colour and
 * returns the new one. Blend sources are read straight from a DIB section's memory. The colour
 * table is one shared, changeable static, used without a lock.
 */
#include "platform/gdi/GdiPaint.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

bool IsDirect32(const QImage& image)
{
    const auto f = image.format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

QRgb ToRgb(COLORREF c)
{
    // COLORREF keeps red in the low byte and QRgb keeps blue there, so the channels are swapped:
    // 0x003264C8 becomes 0xFFC86432, with full alpha.
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

QRect Clipped(const QImage& image, const RECT& r)
{
    // The two-point QRect includes its last point, hence the minus one. A rectangle wholly outside
    // the image gives an empty result, over which the pixel loops run zero times.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)).intersected(image.rect());
}

// Applies a per-pixel function over the part of the rectangle inside the image.
template <typename F> void ForEachPixel(QImage& image, const QRect& area, F&& f)
{
    // These formats store a pixel as one QRgb, so rows can be written directly; others go through
    // the slower pixel and setPixel. The area must already be clipped, as the direct path checks
    // no bounds.
    if (IsDirect32(image)) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = area.left(); x <= area.right(); ++x)
                line[x] = f(x, y, line[x]);
        }
        return;
    }
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            image.setPixel(x, y, f(x, y, image.pixel(x, y)));
}

// A borrowed view of a section's pixels: it owns nothing and is valid only while the bitmap lives.
struct SectionView {
    const BYTE* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int depth = 0;
    bool bottomUp = true;

    const BYTE* Pixel(int x, int y) const
    {
        // Callers count y from the top. In a bottom-up section of height 10, y 0 is stored as row
        // 9.
        const int row = bottomUp ? height - 1 - y : y;
        return bits + static_cast<std::ptrdiff_t>(row) * stride + x * (depth / 8);
    }
};

bool ViewSection(HBITMAP bitmap, SectionView& view)
{
    DIBSECTION ds;
    if (GetObject(bitmap, sizeof(ds), &ds) == 0 || ds.dsBm.bmBits == nullptr)
        return false;
    if (ds.dsBmih.biBitCount != 24 && ds.dsBmih.biBitCount != 32)
        return false;
    view.bits = static_cast<const BYTE*>(ds.dsBm.bmBits);
    view.width = ds.dsBm.bmWidth;
    // The height is taken without its sign; the row order comes from the sign of biHeight instead.
    view.height = std::abs(ds.dsBm.bmHeight);
    view.stride = ds.dsBm.bmWidthBytes;
    view.depth = ds.dsBmih.biBitCount;
    view.bottomUp = ds.dsBmih.biHeight > 0;
    return true;
}

} // namespace

void FillSolidRect(CDC* dc, const RECT& rect, COLORREF color)
{
    if (!dc || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    if (QImage* image = dc->GetImage()) {
        const QRgb value = ToRgb(color);
        ForEachPixel(*image, Clipped(*image, rect), [value](int, int, QRgb) { return value; });
    } else if (QPainter* painter = dc->GetPainter()) {
        painter->fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                          QColor(ToRgb(color)));
    }
}

BOOL GradientFill(CDC* dc, const TRIVERTEX* vertices, ULONG vertexCount, const GRADIENT_RECT* rects, ULONG rectCount,
                  ULONG mode)
{
    if (!dc || !vertices || !rects || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V))
        return FALSE;
    // All indices are checked before anything is drawn, so a bad one in a later rectangle leaves
    // the target untouched.
    for (ULONG i = 0; i < rectCount; ++i) {
        if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
            return FALSE;
    }
    QImage* image = dc->GetImage();
    for (ULONG i = 0; i < rectCount; ++i) {
        const TRIVERTEX& a = vertices[rects[i].UpperLeft];
        const TRIVERTEX& b = vertices[rects[i].LowerRight];
        const RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        // The colours run from the upper-left vertex's edge, whichever side it lies on.
        const bool horizontal = mode == GRADIENT_FILL_RECT_H;
        const int start = horizontal ? r.left : r.top;
        const int n = horizontal ? r.right - r.left : r.bottom - r.top;
        if (n <= 0 || r.right <= r.left || r.bottom <= r.top)
            continue;
        const bool reversed = horizontal ? a.x > b.x : a.y > b.y;
        // Blends 16-bit channels and keeps the high byte. From 0 to 0xFF00 over 4 pixels gives 0,
        // 63, 127 and 191: the end colour itself is not reached. The product is 64-bit because
        // 0xFF00 times a large offset would overflow an int.
        auto channel = [n](int c0, int c1, int i) { return (c0 + static_cast<long long>(c1 - c0) * i / n) >> 8; };
        auto colourAt = [&](int pos) {
            int offset = pos - start;
            if (reversed)
                offset = n - 1 - offset;
            return qRgb(static_cast<int>(channel(a.Red, b.Red, offset)),
                        static_cast<int>(channel(a.Green, b.Green, offset)),
                        static_cast<int>(channel(a.Blue, b.Blue, offset)));
        };
        if (image) {
            ForEachPixel(*image, Clipped(*image, r), [&](int x, int y, QRgb) { return colourAt(horizontal ? x : y); });
        } else if (QPainter* painter = dc->GetPainter()) {
            // The painter path draws one strip per pixel step, using the same colour function as
            // the image path.
            for (int p = 0; p < n; ++p) {
                const int pos = (horizontal ? r.left : r.top) + p;
                const QRect line =
                    horizontal ? QRect(pos, r.top, 1, r.bottom - r.top) : QRect(r.left, pos, r.right - r.left, 1);
                painter->fillRect(line, QColor(colourAt(pos)));
            }
        }
    }
    return TRUE;
}

BOOL AlphaBlend(CDC* dest, int x, int y, int width, int height, HBITMAP source, int xSrc, int ySrc, int srcWidth,
                int srcHeight, BLENDFUNCTION blend)
{
    SectionView src;
    if (!dest || !ViewSection(source, src) || width <= 0 || height <= 0)
        return FALSE;
    // There is no stretching: both sizes must match and the source rectangle must lie wholly
    // inside the section, since Pixel checks no bounds.
    if (srcWidth != width || srcHeight != height || xSrc < 0 || ySrc < 0 || xSrc + width > src.width ||
        ySrc + height > src.height)
        return FALSE;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    if (perPixel && src.depth != 32)
        return FALSE;
    const int a = blend.SourceConstantAlpha;
    // The source colour is taken as already multiplied by its own alpha, so it is scaled only by
    // the constant alpha. With constant alpha 128 and no pixel alpha, source 200 over 100 gives
    // 100 + 49 = 149. The cap at 255 catches colours larger than their alpha allows.
    auto mix = [&](QRgb d, const BYTE* s) {
        const int sa = perPixel ? s[3] * a / 255 : a;
        auto ch = [&](int sc, int dc) { return std::min(255, sc * a / 255 + dc * (255 - sa) / 255); };
        return qRgb(ch(s[2], qRed(d)), ch(s[1], qGreen(d)), ch(s[0], qBlue(d)));
    };
    if (QImage* image = dest->GetImage()) {
        const QRect area = QRect(x, y, width, height).intersected(image->rect());
        // The area may have been clipped, so each source position is worked out from the unclipped
        // x and y; a part cut off at the left then doesn't shift the picture.
        ForEachPixel(*image, area,
                     [&](int px, int py, QRgb d) { return mix(d, src.Pixel(xSrc + px - x, ySrc + py - y)); });
        return TRUE;
    }
    QPainter* painter = dest->GetPainter();
    if (!painter)
        return FALSE;
    QImage copy(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const BYTE* s = src.Pixel(xSrc + col, ySrc + row);
            const int sa = perPixel ? s[3] : 255;
            // setPixel stores the value unchanged in this format, which fits bytes that are
            // already premultiplied. The constant alpha is left to the painter's opacity.
            copy.setPixel(col, row, qRgba(s[2], s[1], s[0], sa));
        }
    }
    painter->save();
    painter->setOpacity(a / 255.0);
    painter->drawImage(x, y, copy);
    painter->restore();
    return TRUE;
}

BOOL PatBlt(CDC* dc, const RECT& rect, const CPatternBrush& brush, COLORREF textColor, COLORREF backColor, DWORD rop,
            const RECT* excluded)
{
    if (!dc || (rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT))
        return FALSE;
    QImage* image = dc->GetImage();
    if (!image)
        return FALSE;
    const QRgb fore = ToRgb(textColor);
    const QRgb back = ToRgb(backColor);
    // The limits keep the modulo away from zero and the row index and bit shift within 0 to 7.
    const int h = std::clamp(brush.height, 1, 8);
    const int w = std::clamp(brush.width, 1, 8);
    ForEachPixel(*image, Clipped(*image, rect), [&](int px, int py, QRgb d) {
        if (excluded && px >= excluded->left && px < excluded->right && py >= excluded->top && py < excluded->bottom)
            return d;
        // The pattern is anchored at the image's origin, not the rectangle's, so neighbouring
        // fills join up. Bit 7 is the leftmost pixel: at width 8, px 10 reads bit 5. Set bits take
        // the background colour and clear bits the text colour.
        const bool set = (brush.rows[py % h] >> (7 - px % w)) & 1;
        const QRgb p = set ? back : fore;
        switch (rop) {
        case PATCOPY: return p;
        case PATINVERT: return qRgb(qRed(d) ^ qRed(p), qGreen(d) ^ qGreen(p), qBlue(d) ^ qBlue(p));
        // Only DSTINVERT gets here, as other codes were refused above; it ignores the brush.
        default: return qRgb(255 - qRed(d), 255 - qGreen(d), 255 - qBlue(d));
        }
    });
    return TRUE;
}

namespace {

// Returns a reference to the one table, so a change made through it shows in later GetSysColor
// calls throughout the process.
std::array<COLORREF, 31>& SysColors()
{
    // The classic default desktop colours.
    static std::array<COLORREF, 31> colors = {
        RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
        RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
        RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
        RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
        RGB(240, 240, 240)};
    return colors;
}

} // namespace

COLORREF GetSysColor(int index)
{
    auto& colors = SysColors();
    // An index outside 0 to 30 answers 0, which can't be told apart from a real black entry.
    return index >= 0 && index < static_cast<int>(colors.size()) ? colors[index] : 0;
}

void SetSysColorForTest(int index, COLORREF color)
{
    auto& colors = SysColors();
    // An index outside the table is ignored. A stored colour stays until it is set again, so a
    // test that needs the old value must read it first.
    if (index >= 0 && index < static_cast<int>(colors.size()))
        colors[index] = color;
}
