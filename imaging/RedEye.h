#pragma once
// Red-eye search and correction: the pupil found around a clicked point, the correction that keeps
// the reddest round components of a rectangle and pulls them toward a dark colour, and the remover
// that recolours the pixels of high red-cyan chroma inside an ellipse. The measures are shared.

#include "imaging/CConnectedComponents.h"
#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

#include <memory>
#include <vector>

class CDIB;

/// Channels of a 24 or 64-bit pixel at a column and memory row: bytes, or the 16-bit words of 64-bit
/// pixels (their high bytes when eightBit is set).
struct RedEyeRgb {
    int red, green, blue;
};
RedEyeRgb ReadRedEyePixel(const CDIB& image, int bitCount, int x, int row, bool eightBit);

/// Redness of 8-bit or 16-bit values: 0 for grey, 1 for pure red.
double RednessMetric(double red, double green, double blue);
/// green < red, blue < red and red > 60, on 8-bit values.
bool IsRedCandidate(int red, int green, int blue);
bool IsInsideEllipse(double dx, double dy, double rx, double ry);
/// Whether the pixel (column, row from the box's corner) lies in the ellipse inscribed in the box.
bool IsInsideEllipseBox(int column, int row, int width, int height);

/// The red pupil around a point (x column, y row from the top) of a 24 or 64-bit image: a square in
/// image pixels, y from the top, centred on the reddest pixel found. FALSE (the rectangle untouched)
/// when the input does not fit, a step fails or nothing red enough lies near the point.
BOOL IP_RedeyeRectFromPoint(const BITMAPINFOHEADER* header, BYTE* bits, POINT point, RECT* result,
                            ImagingProgress progress, void* user);

struct RedEyeAreaStatistics {
    double maxMetric = 0.0;
    double aveMetric = 0.0;
};

/// Rectangles of the component corrector count memory rows (top .. bottom - 1, rows bottom-up).
void GetRedEyeAreaStatistics(RedEyeAreaStatistics* statistics, const CDIB& image, int bitCount, const RECT& rect);
/// W x H cells, 1 where the redness exceeds the threshold.
std::vector<std::int32_t> BuildRedMask(const CDIB& image, int bitCount, const RECT& rect, double threshold);
/// One flag per component (1: correct it); empty when there is no component. The scores go to
/// scores when given.
std::vector<int> GetComponentFlags(const CDIB& image, const RECT& rect, int bitCount,
                                   const CConnectedComponents& components, std::vector<double>* scores);
/// W x H weights in 0..1 around the flagged components.
std::vector<double> BuildCorrectionWeightMap(const CDIB& image, int bitCount, const RECT& rect,
                                             const CConnectedComponents& components, const std::vector<int>& flags,
                                             double strength);
/// Weight of one pixel with channels scaled to 0..1.
double RedEyeCorrectionWeight(double red, double green, double blue);
/// Sorts doubles largest first.
int CompareScoresDescending(const void* first, const void* second);

/// Corrects the rectangle of the source into the destination (same size and depth, 24 or 64 bits);
/// nothing outside the rectangle is written. strength is a percentage (above 100 acts as 50); type
/// 0..4 picks a target colour, any other uses color. FALSE for buffers or a rectangle that do not
/// fit, a failed step, no red component or a cancel (rows done so far stay written).
BOOL CorrectRedEyeByComponents(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect, int strength,
                               int type, COLORREF color, ImagingProgress progress, void* user);

/// Recolours the red pupil inside the ellipse inscribed in the rectangle (pixels, y from the top)
/// and copies every other pixel, so the destination is a whole image. Source and destination have
/// the same size and depth (24 or 64 bits). Sensitivity 0..255: higher selects more. Mode 0..3 a
/// fixed recolouring, any other colourises toward color. 1 done; 0 for headers or a rectangle that
/// do not fit, or a cancel (the destination then incomplete).
int CorrectRedEyeByChroma(const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits,
                          const BITMAPINFOHEADER* destinationHeader, BYTE* destinationBits, int sensitivity,
                          const RECT& rect, int mode, COLORREF color, ImagingProgress progress, void* user);
