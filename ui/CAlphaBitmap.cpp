/*
 * Turns icon images into 32-bit DIB sections, recolours them, blends them onto a device context
 * and splits them into a colour image and a mask. Loading picks the matching entry of the icon
 * directory and copies its pixels, so the result does not depend on the file's bytes. Drawing
 * hands a premultiplied bitmap in the Normal mode straight to AlphaBlend and makes a temporary
 * variant otherwise. Where a source bitmap comes in, Describe and ResolveRect settle its layout
 * and rectangle before a pixel is read. Bitmaps returned belong to the caller, who frees them with
 * DeleteObject.
 */
#include "ui/CAlphaBitmap.h"

#include "imaging/CDIBFactory.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"

#include <QFile>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Section {
    BYTE* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int depth = 0;
    bool bottomUp = true;
    // Memory row of an image row counted from the top.
    BYTE* Row(int fromTop) const
    {
        // In a bottom-up section 10 rows high, image row 0 is memory row 9. The cast makes the
        // offset a signed pointer-sized product.
        return bits + static_cast<std::ptrdiff_t>(bottomUp ? height - 1 - fromTop : fromTop) * stride;
    }
};

bool Describe(HBITMAP bitmap, Section& s)
{
    DIBSECTION ds;
    // A device-dependent bitmap has no directly reachable bits and is turned away here, so callers
    // may rely on the pointer once this returns true.
    if (GetObject(bitmap, sizeof ds, &ds) == 0 || !ds.dsBm.bmBits)
        return false;
    s.bits = static_cast<BYTE*>(ds.dsBm.bmBits);
    s.width = ds.dsBm.bmWidth;
    s.height = std::abs(ds.dsBm.bmHeight);
    s.stride = ds.dsBm.bmWidthBytes;
    s.depth = ds.dsBmih.biBitCount;
    s.bottomUp = ds.dsBmih.biHeight > 0;
    return true;
}

HBITMAP NewSection(int width, int height, int depth, void** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height makes the section bottom-up, which CreateVariant and LoadIconFromFile
    // count on.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(depth);
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// Width and height 0 take the source's; the rectangle must lie inside it.
bool ResolveRect(const Section& s, int x, int y, int& width, int& height)
{
    if (width == 0)
        width = s.width;
    if (height == 0)
        height = s.height;
    // Subtracting x from the source width, rather than adding it to width, cannot overflow once x
    // is known not to be negative. A width of 0 means the whole source, not the rest of it: 32
    // pixels with x = 4 fails, as 32 <= 28 is false.
    return x >= 0 && y >= 0 && width > 0 && height > 0 && width <= s.width - x && height <= s.height - y;
}

// Expects straight colour, not yet multiplied by alpha. Grey ignores c and brightens the
// luminance, so 64 becomes 127. Dark lowers the middle tones, 128 becoming 97, but keeps 0 and
// 255. Faded squeezes 0..255 into 60..102.
BYTE Transform(int mode, int c, double grey)
{
    switch (mode) {
    case CAlphaBitmap::Grey: return static_cast<BYTE>(255.0 * std::sqrt(grey / 255.0));
    case CAlphaBitmap::Dark: return static_cast<BYTE>(255.0 * std::pow(c / 255.0, 1.4));
    case CAlphaBitmap::Faded: return static_cast<BYTE>(c / 6 + 60);
    default: return static_cast<BYTE>(c);
    }
}

} // namespace

HBITMAP CAlphaBitmap::LoadIconResource(HINSTANCE, UINT id, int width, int height, BOOL premultiply)
{
    QFile file(orquil::lang::BundleFilePath(QStringLiteral("icons/%1.ico").arg(id)));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    return LoadIconFromFile(std::span(reinterpret_cast<const BYTE*>(bytes.constData()), bytes.size()), width, height,
                            premultiply);
}

HBITMAP CAlphaBitmap::LoadIconFromFile(std::span<const BYTE> file, int width, int height, BOOL premultiply)
{
    for (const auto& entry : orquil::ui::ReadIconDirectory(file)) {
        IconImage_Tag image;
        ParseIconImage(&entry.header, &image);
        if (image.width != width || image.height != height || image.bitsPerPixel != 32)
            continue;
        void* bits = nullptr;
        HBITMAP bitmap = NewSection(width, height, 32, &bits);
        if (!bitmap)
            return nullptr;
        const std::size_t offset = entry.header.biSize + GetIconPaletteSize(&entry.header);
        const std::size_t bytes = static_cast<std::size_t>(width) * 4 * height;
        // One copy is enough because icon rows run bottom-up like the section's, and 32-bit rows
        // need no padding.
        std::memcpy(bits, entry.image.data() + offset, bytes);
        if (premultiply) {
            auto* p = static_cast<BYTE*>(bits);
            for (std::size_t i = 0; i < bytes; i += 4) {
                // Only the three colour bytes are scaled; the fourth is the alpha itself. A colour
                // of 200 at alpha 128 becomes 100.
                for (int c = 0; c < 3; ++c)
                    p[i + c] = static_cast<BYTE>(p[i + c] * p[i + 3] / 255);
            }
        }
        return bitmap;
    }
    return nullptr;
}

HBITMAP CAlphaBitmap::CreateVariant(HBITMAP source, int x, int y, int width, int height, int mode)
{
    Section src;
    if (!Describe(source, src) || src.depth != 32 || !ResolveRect(src, x, y, width, height))
        return nullptr;
    void* bits = nullptr;
    HBITMAP variant = NewSection(width, height, 32, &bits);
    if (!variant)
        return nullptr;
    Section out{static_cast<BYTE*>(bits), width, height, width * 4, 32, true};
    for (int row = 0; row < height; ++row) {
        const BYTE* s = src.Row(y + row) + x * 4;
        BYTE* d = out.Row(row);
        for (int col = 0; col < width; ++col, s += 4, d += 4) {
            const double grey = 0.587 * s[1] + 0.299 * s[2] + 0.114 * s[0];
            const int alpha = s[3];
            // Recolouring comes before the multiplication: Faded turns 255 into 102, and alpha 128
            // then makes it 51. The other way round, Faded would add 60 even to fully transparent
            // pixels.
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<BYTE>(Transform(mode, s[c], grey) * alpha / 255);
            d[3] = static_cast<BYTE>(alpha);
        }
    }
    return variant;
}

BOOL CAlphaBitmap::Draw(CDC* target, int xSrc, int ySrc, int width, int height, int xDest, int yDest, HBITMAP bitmap,
                        int mode, BOOL premultiplied, BYTE constantAlpha)
{
    Section src;
    if (!target || !Describe(bitmap, src) || !ResolveRect(src, xSrc, ySrc, width, height))
        return FALSE;
    HBITMAP drawn = bitmap;
    HBITMAP variant = nullptr;
    if (mode != Normal || !premultiplied) {
        variant = CreateVariant(bitmap, xSrc, ySrc, width, height, mode);
        if (!variant)
            return FALSE;
        drawn = variant;
        // The variant holds just the requested rectangle, so its own offsets start again at 0.
        xSrc = 0;
        ySrc = 0;
    }
    BLENDFUNCTION blend{AC_SRC_OVER, 0, constantAlpha, AC_SRC_ALPHA};
    const BOOL result = AlphaBlend(target, xDest, yDest, width, height, drawn, xSrc, ySrc, width, height, blend);
    if (variant)
        DeleteObject(variant);
    return result;
}

BOOL CAlphaBitmap::SetFromBitmap(HBITMAP source, int x, int y, int width, int height)
{
    Section src;
    if (!Describe(source, src) || src.depth != 32 || !ResolveRect(src, x, y, width, height))
        return FALSE;
    void* colorBits = nullptr;
    void* maskBits = nullptr;
    HBITMAP color = NewSection(width, height, 24, &colorBits);
    HBITMAP mask = color ? NewSection(width, height, 24, &maskBits) : nullptr;
    if (!color || !mask) {
        if (color)
            DeleteObject(color);
        return FALSE;
    }
    // Rows of 24-bit pixels are padded to a multiple of four bytes: five pixels need 15 bytes and
    // occupy 16.
    const std::size_t stride = DibStride(width, 24);
    for (int row = 0; row < height; ++row) {
        // Rows are taken in memory order, not through Row, so y = 0 is the lowest image row of a
        // bottom-up source.
        const BYTE* s = src.bits + static_cast<std::ptrdiff_t>(y + row) * src.stride + x * 4;
        BYTE* c = static_cast<BYTE*>(colorBits) + row * stride;
        BYTE* m = static_cast<BYTE*>(maskBits) + row * stride;
        for (int col = 0; col < width; ++col, s += 4, c += 3, m += 3) {
            c[0] = s[0];
            c[1] = s[1];
            c[2] = s[2];
            m[0] = m[1] = m[2] = s[3];
        }
    }
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory) {
        DeleteObject(color);
        DeleteObject(mask);
        return FALSE;
    }
    CDIBPtr image = factory->GetDIBFromBitmap(color);
    CDIBPtr alpha = factory->GetDIBFromBitmap(mask);
    if (image.IsNull() || alpha.IsNull())
        return FALSE;
    // Both members change together, after both conversions have succeeded; a failed call leaves
    // the former pair in place.
    m_image = image;
    m_alphaMask = alpha;
    return TRUE;
}

BOOL CAlphaBitmap::ParseIconImage(const BITMAPINFOHEADER* header, IconImage_Tag* image)
{
    if (!image)
        return FALSE;
    image->header = header;
    image->width = header->biWidth;
    // An icon's header counts colour rows and mask rows together: a picture 32 pixels high states
    // 64.
    image->height = header->biHeight / 2;
    image->bitsPerPixel = header->biPlanes * header->biBitCount;
    image->colorBits = GetIconBits(header);
    // GetIconRowBytes reads width and bitsPerPixel, so they must be set by now. Both pointers lead
    // into the memory behind the header and are good only as long as it is.
    image->maskBits = image->colorBits + static_cast<std::ptrdiff_t>(GetIconRowBytes(image)) * image->height;
    return TRUE;
}

const BYTE* CAlphaBitmap::GetIconBits(const BITMAPINFOHEADER* header)
{
    return reinterpret_cast<const BYTE*>(header) + header->biSize + GetIconPaletteSize(header);
}

WORD CAlphaBitmap::GetIconPaletteSize(const BITMAPINFOHEADER* header)
{
    // The size is in bytes, four for each entry. A stated count wins at any depth; without one,
    // 8-bit images have 256 entries, hence 1024.
    if (header->biClrUsed != 0)
        return static_cast<WORD>(header->biClrUsed * 4);
    switch (header->biBitCount) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    default: return 0;
    }
}

int CAlphaBitmap::GetIconColorCount(const BITMAPINFOHEADER* header)
{
    if (header->biClrUsed != 0)
        return static_cast<int>(header->biClrUsed);
    switch (header->biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

int CAlphaBitmap::GetIconRowBytes(const IconImage_Tag* image)
{
    // Rounds a row up to whole 32-bit units: five pixels of 24 bits give (120 + 31) / 8 = 18, and
    // clearing the two low bits leaves 16.
    return ((image->bitsPerPixel * image->width + 31) / 8) & ~3;
}
