#pragma once
// Fast box scaling for display and thumbnails: power-of-two block averages over the source pixels
// that fall on each output pixel; enlargements go to the resampling filter.

#include "imaging/CDIBPtr.h"
#include "platform/gdi/WinGdi.h"

#include <cstdint>
#include <vector>

class CDC;

/// Run table of a source length on a destination length: D + 1 entries, the first D summing to S.
std::vector<int> BuildRunTable(int sourceLength, int destinationLength);

/// Scales into a new buffer: 8-bit grey when force24 is 0 and a grey 8-bit source shrinks, else
/// 24-bit. Returns 1 on success, 0 on failure (destination left null).
int CreateScaledDIB(const CDIBPtr& source, CDIBPtr& destination, SIZE size, int force24);
bool CanShrinkAsGrey8(const CDIBPtr& source, SIZE size);
/// Scales the source to the size of the buffer already in destination.
int ScaleDIBInto(const CDIBPtr& source, CDIBPtr& destination, int keepOrientation);
int EnlargeWithResample(const CDIBPtr& source, CDIBPtr& destination);
int ShrinkDIBTo24(const CDIBPtr& source, CDIBPtr& destination, int keepOrientation);
int ShrinkGrey8(const CDIBPtr& source, CDIBPtr& destination, int keepOrientation);
int Shrink64To24(const CDIBPtr& source, CDIBPtr& destination, int keepOrientation);

/// Points out at the blue, green, red bytes of pixel (x, memory row y): the palette entry for 1, 4
/// and 8 bits, scratch expanded from 5-5-5 for 15 and 16 bits, the row for 24 bits; out is left for
/// other depths.
void FetchPixelBGR(int bitCount, const RGBQUAD* palette, const BYTE* bits, int x, int y, int stride, const BYTE** out,
                   BYTE* scratch);
/// One bilinear sample of a 24-bit picture in quarter steps; row is memory row y, the next memory
/// row (row + stride) its lower neighbour unless y is the last row; quarterRowIndex is 4 x the
/// quarter of y's fraction.
void SampleQuarterBilinear24(const BYTE* row, int stride, BYTE* out, int width, int height, double x, double y,
                             int quarterRowIndex);

/// Draws the source rectangle shrunk into the destination (DrawShrunk without tint or tables).
/// Returns the scan lines drawn, 0 when a size is not positive, the header or pixels are missing or
/// the rectangle is outside the image. The two limits are the exposure-warning thresholds.
int RenderShrunkDIB(CDC* dc, int x, int y, int width, int height, const BITMAPINFOHEADER* header, const BYTE* bits,
                    const RGBQUAD* palette, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int topDown,
                    int shadowLimit, int highlightLimit);
/// Draws the source rectangle enlarged smoothly (DrawEnlargedSmooth without tables).
int RenderEnlargedDIB(CDC* dc, int x, int y, int width, int height, const BITMAPINFOHEADER* header, const BYTE* bits,
                      const RGBQUAD* palette, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int topDown);

/// Hue as a fraction of a turn (-1 for grey, saturation then 0), saturation, lightness (max + min) / 510.
void RGBToHSL(int red, int green, int blue, float* hue, float* saturation, float* lightness);
void RGBToHSL16(int red, int green, int blue, float* hue, float* saturation, float* lightness);

/// A copy of base with overlay copied in at (rect.left, rect.top), the overlay first converted to
/// base's format when they differ. Null for a missing picture or a failed copy or conversion.
CDIBPtr PasteDIB(const CDIBPtr& base, const CDIBPtr& overlay, const RECT& rect);
/// Copies overlay into destination in place at (rect.left, rect.top), counted from the top; parts
/// outside are dropped. Both must have one bit count (1, 4, 8, 16, 24 or 64), else nothing is copied.
void BlitDIB(const CDIBPtr& destination, const CDIBPtr& overlay, const RECT& rect);
/// BlitDIB at a packed position: x in the low 32 bits, y in the high 32 bits.
void BlitDIBAt(const CDIBPtr& destination, const CDIBPtr& overlay, std::uint64_t position);
