#pragma once
// Pixel-exact fills and blends on a device context: solid fills, two-colour gradients, constant and
// per-pixel alpha blending, pattern blits and the system colour table. They work on the context's
// image when it has one (integer arithmetic, same pixels on every machine) and fall back to its
// painter otherwise.

#include "platform/gdi/CDC.h"

#include <array>

struct TRIVERTEX {
    LONG x = 0;
    LONG y = 0;
    WORD Red = 0;
    WORD Green = 0;
    WORD Blue = 0;
    WORD Alpha = 0;
};

struct GRADIENT_RECT {
    ULONG UpperLeft = 0;
    ULONG LowerRight = 0;
};

inline constexpr ULONG GRADIENT_FILL_RECT_H = 0;
inline constexpr ULONG GRADIENT_FILL_RECT_V = 1;

struct BLENDFUNCTION {
    BYTE BlendOp = 0;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0;
};

inline constexpr BYTE AC_SRC_OVER = 0;
inline constexpr BYTE AC_SRC_ALPHA = 1;

// Raster operations of PatBlt.
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;

/// Fills a rectangle with exactly one colour (the right and bottom edges excluded).
void FillSolidRect(CDC* dc, const RECT& rect, COLORREF color);

/// Fills rectangles between pairs of vertices, colours running linearly from the first vertex's
/// edge to the second's: for a pixel at offset i of n, c0 + (c1 - c0) * i / n in 16-bit values,
/// then the high byte. FALSE for a vertex index outside the array or an unknown mode.
BOOL GradientFill(CDC* dc, const TRIVERTEX* vertices, ULONG vertexCount, const GRADIENT_RECT* rects, ULONG rectCount,
                  ULONG mode);

/// Blends a rectangle of a 24 or 32-bit DIB section 1:1 over the context: without AC_SRC_ALPHA
/// d = s * a / 255 + d * (255 - a) / 255; with it the source is taken as premultiplied and
/// d = s * a / 255 + d * (255 - sa * a / 255) / 255. FALSE for a source rectangle outside the
/// bitmap, a size mismatch or a handle that is no section.
BOOL AlphaBlend(CDC* dest, int x, int y, int width, int height, HBITMAP source, int xSrc, int ySrc, int srcWidth,
                int srcHeight, BLENDFUNCTION blend);

/// A monochrome 8x8 pattern brush: bit set = background colour, clear = text colour (as a
/// monochrome bitmap selected as a brush). Rows repeat every `rows` lines, columns every 8 >> shift.
struct CPatternBrush {
    std::array<BYTE, 8> rows{};
    int height = 8;
    int width = 8;
};

/// Blits the pattern over the rectangle, aligned to the device origin, skipping the excluded
/// inner rectangle when one is given (its area empty means none). PATCOPY writes the pattern's
/// colours, PATINVERT xors them in, DSTINVERT inverts. FALSE for another operation.
BOOL PatBlt(CDC* dc, const RECT& rect, const CPatternBrush& brush, COLORREF textColor, COLORREF backColor, DWORD rop,
            const RECT* excluded = nullptr);

// System colour indices the program asks for.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_HOTLIGHT = 26;

/// The default system colours of a fresh desktop; 0 for an unknown index.
COLORREF GetSysColor(int index);
/// Replaces one entry (tests); an unknown index is ignored.
void SetSysColorForTest(int index, COLORREF color);
