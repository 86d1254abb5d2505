#pragma once
// A device context over a QImage or a QPainter: the few GDI drawing calls that pixel buffers need.

#include "platform/gdi/WinGdi.h"

#include <memory>

class QImage;
class QPoint;
class QRect;
class QPainter;
class QTransform;

class CDC {
public:
    /// A memory device context: it draws into the DIB section selected into it.
    CDC();
    /// Draws into an image (not owned). Pixel copies at 1:1 are exact.
    explicit CDC(QImage* target);
    /// Draws through a painter (not owned), for widgets and printers.
    explicit CDC(QPainter* painter);
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    /// Makes this a memory device context (the other context is not needed here). TRUE.
    BOOL CreateCompatibleDC(CDC* other);
    /// Selects a 24 or 32-bit DIB section, or an 8-bit one with a grey ramp palette (drawn colours
    /// become their grey level), drawn into from then on; or a stock brush or a pen; answers
    /// the previously selected object of that kind, null for an object it cannot select.
    HGDIOBJ SelectObject(HGDIOBJ object);
    HGDIOBJ SelectStockObject(int index) { return SelectObject(GetStockObject(index)); }
    /// Returns the previous mode, 0 for an unknown mode.
    int SetGraphicsMode(int mode);
    int GetGraphicsMode() const { return m_graphicsMode; }
    /// The transform from world to device coordinates; FALSE outside the advanced mode.
    BOOL SetWorldTransform(const XFORM* transform);
    BOOL GetWorldTransform(XFORM* transform) const;
    /// Fills the ellipse inscribed in the rectangle with the selected brush and outlines it with the
    /// default pen (black, one pixel). The compatible mode leaves out the right and bottom edges.
    BOOL Ellipse(int left, int top, int right, int bottom);

    /// The current position for LineTo; previous receives the old one.
    BOOL MoveToEx(int x, int y, POINT* previous);
    /// A line with the selected pen from the current position to (x, y), that end left out; the
    /// end becomes the current position.
    BOOL LineTo(int x, int y);
    /// Fills the rectangle with the brush and outlines it with the pen; the right and bottom
    /// edges are left out (one more of each with the null pen).
    BOOL Rectangle(int left, int top, int right, int bottom);
    /// Fills the rectangle with the brush, the right and bottom edges left out; no outline.
    BOOL FillRect(const RECT* rect, HBRUSH brush);
    /// The arc of the ellipse inscribed in the rectangle with the selected pen, counter-clockwise
    /// from the ray through the start point to the ray through the end point; the same point
    /// twice draws the whole ellipse. The compatible mode leaves out the right and bottom edges.
    BOOL Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
    /// Lines with the selected pen through the points in turn, the last point left out; the
    /// current position is not used or changed.
    BOOL Polyline(const POINT* points, int count);
    /// Copies a rectangle from the source context (an image or a selected section) 1:1; only
    /// SRCCOPY. The source may be this context.
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);

    /// The objects selected now: the DIB section (null when none was selected), the pen and the
    /// brush (the stock defaults until others are selected).
    HBITMAP GetCurrentBitmap() const { return m_section; }
    HPEN GetCurrentPen() const { return m_pen; }
    HBRUSH GetCurrentBrush() const { return m_brush; }
    /// Selects a logical palette (null: the default one) and answers the previous one; the
    /// background flag is not used.
    HPALETTE SelectPalette(HPALETTE palette, BOOL forceBackground);
    /// The selected logical palette, the default palette until another is selected.
    HPALETTE GetCurrentPalette() const;

    QImage* GetImage() const { return m_image; }
    QPainter* GetPainter() const { return m_painter; }

    /// Returns the previous mode, 0 for an unknown mode.
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_stretchMode; }

    /// Copies a DIB rectangle 1:1. Source y is counted from the bottom for bottom-up DIBs.
    /// Returns the number of scan lines drawn, 0 on failure.
    int SetDIBitsToDevice(int x, int y, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan, UINT lines,
                          const void* bits, const BITMAPINFO* info, UINT usage);
    /// Stretches a DIB rectangle into the destination rectangle. Returns the lines drawn, 0 on failure.
    int StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                      int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

private:
    template <typename Draw> bool Paint(Draw&& draw) const;
    /// The device rectangle's pixels as a top-row-first image; null outside the image.
    QImage DeviceCopy(const QRect& rect) const;
    QTransform DeviceTransform() const;
    /// Copies the source part of a plain 24-bit DIB (top-row-first rectangle) to a point of a memory
    /// context's image; false when only the painter can draw it there.
    bool CopyDib24(const QRect& from, const QPoint& to, const BITMAPINFOHEADER& header, const BYTE* bits) const;

    QImage* m_image = nullptr;
    QPainter* m_painter = nullptr;
    int m_stretchMode = BLACKONWHITE;
    // The selected DIB section, shown as an image over its pixels; rows bottom-up unless top-down.
    HBITMAP m_section = nullptr;
    std::unique_ptr<QImage> m_sectionImage;
    int m_sectionHeight = 0;
    bool m_bottomUp = false;
    HBRUSH m_brush = nullptr;
    HPEN m_pen = nullptr;
    HPALETTE m_palette = nullptr;
    POINT m_position{};
    int m_graphicsMode = GM_COMPATIBLE;
    XFORM m_world;
};

/// Windows-style calls on a device context.
inline BOOL BitBlt(CDC* dest, int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop)
{
    return dest ? dest->BitBlt(x, y, width, height, source, xSrc, ySrc, rop) : FALSE;
}
inline HGDIOBJ SelectObject(CDC* dc, HGDIOBJ object)
{
    return dc ? dc->SelectObject(object) : nullptr;
}

/// True for the depths and compressions the program reads: 1, 4, 8, 24 and 32 bits plain, 16 bits
/// 5-5-5 or grey (compression 1000), 64 bits plain or with 16-bit channels (1001).
bool IsReadableDibHeader(const BITMAPINFOHEADER& header);

/// Decodes a DIB into a 32-bit image (0xffRRGGBB), top row first. Handles 1, 4 and 8-bit palettes,
/// 5-5-5 and 16-bit grey (compression 1000), 24, 32 and 64 bits (16-bit channels: high bytes).
/// Returns a null image for a layout it cannot read.
QImage DibToQImage(const BITMAPINFO* info, const void* bits);
