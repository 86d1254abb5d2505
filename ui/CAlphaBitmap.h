#pragma once
// 32-bit alpha icons and their state looks (grey, normal, dark, faded), drawn with per-pixel alpha,
// and the split of a 32-bit image into a colour image and an alpha mask.

#include "imaging/CDIBPtr.h"
#include "platform/gdi/CDC.h"
#include "ui/IconFile.h"

#include <span>

class CAlphaBitmap {
public:
    enum VariantMode { Grey = 0, Normal = 1, Dark = 2, Faded = 3 };

    CAlphaBitmap() = default;
    ~CAlphaBitmap() = default;

    /// The first 32-bit image of the bundle's icon `id` of exactly width x height, as a new bottom-up
    /// DIB section (premultiplied when asked); null when there is none. The module is the bundle.
    HBITMAP LoadIconResource(HINSTANCE module, UINT id, int width, int height, BOOL premultiply);
    /// The same over the bytes of an icon file.
    static HBITMAP LoadIconFromFile(std::span<const BYTE> file, int width, int height, BOOL premultiply);

    /// A new 32-bit section of the rectangle (x, y from the top) transformed by the mode and
    /// premultiplied. Width and height 0 take the source's. Null for a rectangle outside the source
    /// or a source that is not a 32-bit section.
    HBITMAP CreateVariant(HBITMAP source, int x, int y, int width, int height, int mode);
    /// Blends the source rectangle in the mode onto the target at (xDest, yDest).
    BOOL Draw(CDC* target, int xSrc, int ySrc, int width, int height, int xDest, int yDest, HBITMAP bitmap, int mode,
              BOOL premultiplied, BYTE constantAlpha);
    /// Splits the rectangle (memory rows from y) into a 24-bit colour image and a 24-bit alpha mask.
    BOOL SetFromBitmap(HBITMAP source, int x, int y, int width, int height);

    CDIBPtr GetImage() const { return m_image; }
    CDIBPtr GetAlphaMask() const { return m_alphaMask; }

    static BOOL ParseIconImage(const BITMAPINFOHEADER* header, IconImage_Tag* image);
    static const BYTE* GetIconBits(const BITMAPINFOHEADER* header);
    static WORD GetIconPaletteSize(const BITMAPINFOHEADER* header);
    static int GetIconColorCount(const BITMAPINFOHEADER* header);
    static int GetIconRowBytes(const IconImage_Tag* image);

private:
    CDIBPtr m_image;
    CDIBPtr m_alphaMask;
};
