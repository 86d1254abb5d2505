#pragma once
// Fast box scaling for display and thumbnails: power-of-two block averages over the source pixels
// that fall on each output pixel; enlargements go to the resampling filter.

#include "imaging/CDIBPtr.h"
#include "platform/gdi/WinGdi.h"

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

/// Draws the source rectangle shrunk into the destination through a 24-bit buffer. Returns the scan
/// lines drawn, 0 when a size is not positive, the header or pixels are missing or the rectangle is
/// outside the image. The two limits are the exposure-warning thresholds (no tint is drawn here).
int RenderShrunkDIB(CDC* dc, int x, int y, int width, int height, const BITMAPINFOHEADER* header, const BYTE* bits,
                    const RGBQUAD* palette, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int topDown,
                    int shadowLimit, int highlightLimit);
/// Draws the source rectangle enlarged smoothly (fixed-point linear steps).
int RenderEnlargedDIB(CDC* dc, int x, int y, int width, int height, const BITMAPINFOHEADER* header, const BYTE* bits,
                      const RGBQUAD* palette, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int topDown);

/// Hue as a fraction of a turn (-1 for grey, saturation then 0), saturation, lightness (max + min) / 510.
void RGBToHSL(int red, int green, int blue, float* hue, float* saturation, float* lightness);
void RGBToHSL16(int red, int green, int blue, float* hue, float* saturation, float* lightness);

/// A copy of base with overlay copied in at (rect.left, rect.top); formats must agree. Null on failure.
CDIBPtr PasteDIB(const CDIBPtr& base, const CDIBPtr& overlay, const RECT& rect);
/// Copies overlay into destination in place at (rect.left, rect.top); parts outside are dropped.
void BlitDIB(const CDIBPtr& destination, const CDIBPtr& overlay, const RECT& rect);
