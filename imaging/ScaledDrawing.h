#pragma once
// Drawing a rectangle of a pixel buffer into a device context at another size, for the image
// displays: pixel replication, a smooth (linear) enlargement and an area-averaging shrink, over the
// zoomed drawing of the develop pipeline (imaging/develop/scaling/ZoomedDrawing.h).

#include "imaging/CDIBPtr.h"
#include "platform/gdi/WinGdi.h"

#include <vector>

class CDC;
class CColorManager;
class GammaCurve;

/// The exposure warning: pixels with a channel at or above the highlight limit (or at or below the
/// shadow limit) are tinted red (green).
struct ExposureWarning {
    int highlights = 0;
    int shadows = 0;
    int shadowLimit = 0;
    int highlightLimit = 255;
    bool IsOn() const { return highlights != 0 || shadows != 0; }
};

/// The tint of one pixel (blue, green, red in place).
void TintExposure(BYTE* pixel, int shadowLimit, int highlightLimit);

/// The source rectangle is in picture rows; the buffer's own header gives its row order, whatever
/// rowsBottomUp says.
/// Each answers the scan lines drawn, 0 when a size is not positive, the buffer is missing or the
/// source rectangle lies outside it.
int DrawScaledFast(CDC* dc, const RECT& destination, const RECT& source, int rowsBottomUp, const CDIBPtr& dib,
                   const GammaCurve* gamma, CColorManager* colourManager, const ExposureWarning& warning = {});
int DrawScaledFiltered(CDC* dc, const RECT& destination, const RECT& source, int rowsBottomUp, const CDIBPtr& dib,
                       const GammaCurve* gamma, CColorManager* colourManager, const ExposureWarning& warning,
                       int smoothing);
/// With keptRows, the drawn 24-bit rows (top row first, DWORD-aligned) are handed back.
int DrawScaledAreaAverage(CDC* dc, const RECT& destination, const RECT& source, int rowsBottomUp,
                          const CDIBPtr& dib, const GammaCurve* gamma, CColorManager* colourManager,
                          const ExposureWarning& warning, std::vector<BYTE>* keptRows = nullptr);
