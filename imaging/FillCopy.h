#pragma once
// Whole-buffer fills, copies between buffers (whole, by rows, into and out of rectangles, at an
// offset, keyed or masked), key-colour masks, comparison and average grey or colour.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

/// Fills every pixel of an 8, 16, 24 or 64-bit buffer with the colour (64-bit: fourth word given).
BOOL FillDIB(const CDIBPtr& dib, COLORREF color, WORD fourth);
/// Writes the value into every pixel of a contiguous 16-bit buffer.
void FillDIB16(const CDIBPtr& dib, WORD value);

/// Copies the source's rows into the same rows of a destination of the same pixel format and width
/// (at least as tall); FALSE otherwise.
BOOL CopyDIBPixels(CDIBPtr source, CDIBPtr destination);
/// Rectangles here count memory rows: rows bottom .. top - 1, columns left .. right - 1. Pixels
/// outside either 24-bit buffer are skipped; FALSE when a buffer is missing or not 24-bit.
BOOL PasteDIB24IntoRect(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect);
void CropDIB24FromRect(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect);
/// Copies destination memory rows first .. end - 1 from source rows firstSource onward; FALSE when
/// the band lies outside either buffer or their rows differ in length.
BOOL CopyRowBand(const CDIBPtr& source, const CDIBPtr& destination, int firstRow, int endRow, int firstSourceRow);

/// Puts the source with its top-left corner at (x, y from the top) of a 24-bit destination;
/// what falls outside the destination is left out.
void PasteDIBAt(const CDIBPtr& source, const CDIBPtr& destination, int x, int y);
/// As PasteDIBAt, but source pixels whose blue, green, red bytes equal the key are not written.
void PasteDIBKeyed(const CDIBPtr& source, const CDIBPtr& destination, int x, int y, const BYTE key[3]);
/// As PasteDIBAt, only where the mask pixel is not black.
void PasteDIBMasked(const CDIBPtr& source, const CDIBPtr& mask, const CDIBPtr& destination, int x, int y);

/// A new 8-bit buffer of the 24-bit source's size: 0 where the pixel is the key colour, else 255.
CDIBPtr MakeKeyColorMask(CDIBPtr source, COLORREF key);
/// TRUE when both have the same size and depth and every memory row is equal, padding included
/// (over the shorter row where one keeps its rows in blocks).
BOOL DIBPixelsEqual(CDIBPtr first, CDIBPtr second);

/// Average of (red + green + blue) / 3 over the pixels whose 8-bit mask byte is non-zero (all
/// without a mask); -1 for a missing, non-24-bit or non-contiguous image or a mask of another size.
int GetAverageGrey24(const CDIBPtr& image, CDIBPtr mask);
/// The same over the 16-bit words of a 64-bit image; an 8 or 16-bit mask selects pixels.
int GetAverageGrey64(const CDIBPtr& image, CDIBPtr mask);
/// The average colour of a 24-bit image (row averages, then their average); 0 on failure.
COLORREF GetAverageColor(const CDIBPtr& image);
/// A new 64-bit buffer with each channel trunc(v / 255 x 0.006 x 65535), fourth word 0; the
/// result is also left in the slot (null on failure).
CDIBPtr ConvertDIB24ToScaled64(CDIBPtr& result, const CDIBPtr& source);
