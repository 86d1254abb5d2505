#pragma once
// Drawing a rectangle of a device-independent bitmap into a device context at another size: a box
// shrink, a nearest and a smooth enlargement. Each builds a 24-bit buffer of exactly the destination
// size, passes it through the display table and the colour transform, and hands it to
// SetDIBitsToDevice. The shrink and the nearest enlargement can tint clipped pixels.

#include "platform/gdi/WinGdi.h"

#include <memory>

class CDC;
class CColorManager;
class GammaCurve;

/// The exposure warning of one blue, green, red pixel: channels at or above the highlight limit
/// pull it toward red, else channels at or below the shadow limit toward green.
void TintExposedPixel(BYTE* pixel, int shadowLimit, int highlightLimit);

// Common arguments: destination x, y, w, h; the source header and bits; a 256-entry palette for
// sources of 8 bits a pixel or fewer; the source rectangle (left, top, width, height) counted from
// the picture's top; rowsBottomUp set for an ordinary DIB whose memory rows run bottom-up. Each
// answers the scan lines drawn, 0 when it draws nothing: a size not positive, no header or bits, no
// palette where one is needed, or a rectangle outside the source.

/// Destination not larger than the rectangle: 8 x 8, 4 x 4 or 2 x 2 averages. With keepBuffer the
/// drawn rows (DWORD aligned, the output's memory order) are handed over through kept.
int DrawShrunk(CDC* dc, int x, int y, int w, int h, const BITMAPINFOHEADER* header, const BYTE* bits,
               const RGBQUAD* palette, int sourceLeft, int sourceTop, int sourceWidth, int sourceHeight,
               int rowsBottomUp, int warnShadows, int warnHighlights, int shadowLimit, int highlightLimit,
               const GammaCurve* displayTable, std::unique_ptr<BYTE[]>* kept, int keepBuffer,
               CColorManager* colorManager);
/// Destination not smaller than the rectangle: each source pixel repeated over its run.
int DrawEnlargedNearest(CDC* dc, int x, int y, int w, int h, const BITMAPINFOHEADER* header, const BYTE* bits,
                        const RGBQUAD* palette, int sourceLeft, int sourceTop, int sourceWidth, int sourceHeight,
                        int rowsBottomUp, int warnShadows, int warnHighlights, int shadowLimit, int highlightLimit,
                        const GammaCurve* displayTable, CColorManager* colorManager);
/// Destination not smaller than the rectangle: linear steps in fixed point, rows then columns.
int DrawEnlargedSmooth(CDC* dc, int x, int y, int w, int h, const BITMAPINFOHEADER* header, const BYTE* bits,
                       const RGBQUAD* palette, int sourceLeft, int sourceTop, int sourceWidth, int sourceHeight,
                       int rowsBottomUp, const GammaCurve* displayTable, CColorManager* colorManager);

// The same from a DIB section; a palette source takes the context's selected palette. 0 for a
// handle that is no section.
int DrawShrunkSection(CDC* dc, int x, int y, int w, int h, HBITMAP section, int sourceLeft, int sourceTop,
                      int sourceWidth, int sourceHeight, int rowsBottomUp, int warnShadows, int warnHighlights,
                      int shadowLimit, int highlightLimit, const GammaCurve* displayTable,
                      std::unique_ptr<BYTE[]>* kept, int keepBuffer, CColorManager* colorManager);
int DrawEnlargedNearestSection(CDC* dc, int x, int y, int w, int h, HBITMAP section, int sourceLeft, int sourceTop,
                               int sourceWidth, int sourceHeight, int rowsBottomUp, int warnShadows, int warnHighlights,
                               int shadowLimit, int highlightLimit, const GammaCurve* displayTable,
                               CColorManager* colorManager);
int DrawEnlargedSmoothSection(CDC* dc, int x, int y, int w, int h, HBITMAP section, int sourceLeft, int sourceTop,
                              int sourceWidth, int sourceHeight, int rowsBottomUp, const GammaCurve* displayTable,
                              CColorManager* colorManager);
