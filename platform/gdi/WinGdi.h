#pragma once
// The device-independent bitmap structures and the few GDI objects the imaging code uses.
// Layouts are byte-exact: they are exchanged with swap files, the clipboard and plug-ins.

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <vector>

struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
    friend bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};

struct RGBTRIPLE {
    BYTE rgbtBlue = 0;
    BYTE rgbtGreen = 0;
    BYTE rgbtRed = 0;
    friend bool operator==(const RGBTRIPLE&, const RGBTRIPLE&) = default;
};
static_assert(sizeof(RGBTRIPLE) == 3);

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biWidth) == 4 && offsetof(BITMAPINFOHEADER, biHeight) == 8);
static_assert(offsetof(BITMAPINFOHEADER, biPlanes) == 12 && offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == 16 && offsetof(BITMAPINFOHEADER, biSizeImage) == 20);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32 && offsetof(BITMAPINFOHEADER, biClrImportant) == 36);
static_assert(sizeof(RGBQUAD) == 4);
static_assert(offsetof(BITMAPINFO, bmiColors) == 40);

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;
// The program's own compression codes: one 16-bit grey channel, and 16-bit channels (48 and 64 bits).
inline constexpr DWORD BI_GREY16 = 1000;
inline constexpr DWORD BI_RGB16 = 1001;

inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD SRCCOPY = 0x00CC0020;

// Stretch modes.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    LPVOID bmBits = nullptr;
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3] = {};
    HANDLE dshSection = nullptr;
    DWORD dsOffset = 0;
};

struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HPEN__;
using HPEN = HPEN__*;

struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};

/// A logical palette: its entries in order. Pages of 8 bits or fewer hand theirs out; a device
/// context draws paletted sections through the one selected into it.
struct LogicalPalette {
    WORD version = 0x300;
    std::vector<PALETTEENTRY> entries;
};
using HPALETTE = LogicalPalette*;
/// Any object a device context can select: a DIB section, a brush or a pen.
using HGDIOBJ = void*;

// Stock objects (the brushes).
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
// Stock pens.
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;

// Pen styles: lines are solid; PS_NULL draws nothing.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;

// Graphics modes: the world transform applies only in the advanced mode.
inline constexpr int GM_COMPATIBLE = 1;
inline constexpr int GM_ADVANCED = 2;

/// World transform: x' = x eM11 + y eM21 + eDx, y' = x eM12 + y eM22 + eDy.
struct XFORM {
    float eM11 = 1.0f;
    float eM12 = 0.0f;
    float eM21 = 0.0f;
    float eM22 = 1.0f;
    float eDx = 0.0f;
    float eDy = 0.0f;
};

/// A stock brush or pen; null for an index that names none.
HGDIOBJ GetStockObject(int index);
/// The stock brush behind an object, or null when the object is not one.
HBRUSH AsStockBrush(HGDIOBJ object);
/// A brush's colour (a COLORREF); NULL_BRUSH paints nothing and answers FALSE.
BOOL GetBrushColor(HBRUSH brush, COLORREF* color);

class CDC;

/// A DIB section: header, colour table and pixel block held by the layer. The handle is checked
/// against the live sections, so a stale or foreign handle fails cleanly.
HBITMAP CreateDIBSection(CDC* dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
/// Fills a DIBSECTION (size must be sizeof(DIBSECTION)); returns the bytes written, 0 for a bad handle.
int GetObject(HBITMAP bitmap, int size, void* out);
/// Copies colour-table entries of a section; returns the number copied.
UINT GetDIBColorTable(HBITMAP bitmap, UINT start, UINT count, RGBQUAD* colors);
/// Frees a section; FALSE for a handle that is not a live section.
BOOL DeleteObject(HBITMAP bitmap);

/// A solid pen of a width (0 and 1: one pixel) and colour, or PS_NULL; null for another style.
HPEN CreatePen(int style, int width, COLORREF color);
/// Frees a pen made by CreatePen; FALSE for stock pens and handles that are no pen.
BOOL DeleteObject(HPEN pen);
/// The pen behind an object (made or stock), or null when the object is not one.
HPEN AsPen(HGDIOBJ object);
/// A pen's style, width and colour; FALSE for a handle that is no pen.
BOOL GetPenInfo(HPEN pen, int* style, int* width, COLORREF* color);

/// Reads a section's pixels as a DIB of the depth info asks for (the section's own when
/// biBitCount is 0; otherwise the same depth, 24 or 32). Without bits only the header (and a
/// colour table of the section's own depth) is filled in, biSizeImage included. lines rows from
/// start, counted from the bottom; a negative biHeight asks for top-down rows. Answers the rows
/// read (the height when only the header is asked for), 0 on failure.
int GetDIBits(CDC* dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

/// Stride of a DIB row: DWORD aligned.
constexpr std::size_t DibStride(long long width, int bitCount)
{
    const long long w = width < 0 ? -width : width;
    return static_cast<std::size_t>(((w * bitCount + 31) / 32) * 4);
}
