#pragma once
// A device context over a QImage or a QPainter: the few GDI drawing calls that pixel buffers need.

#include "platform/gdi/WinGdi.h"

class QImage;
class QPainter;

class CDC {
public:
    /// Draws into an image (not owned). Pixel copies at 1:1 are exact.
    explicit CDC(QImage* target);
    /// Draws through a painter (not owned), for widgets and printers.
    explicit CDC(QPainter* painter);
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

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
    QImage* m_image = nullptr;
    QPainter* m_painter = nullptr;
    int m_stretchMode = BLACKONWHITE;
};

/// Decodes a DIB into a 32-bit image (0xffRRGGBB), top row first. Handles 1, 4 and 8-bit palettes,
/// 5-5-5 and 16-bit grey (compression 1000), 24, 32 and 64 bits (16-bit channels: high bytes).
/// Returns a null image for a layout it cannot read.
QImage DibToQImage(const BITMAPINFO* info, const void* bits);
