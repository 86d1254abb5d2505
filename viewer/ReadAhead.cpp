#include "viewer/ReadAhead.h"

#include "viewer/ViewerSequence.h"

#include <algorithm>
#include <cmath>

namespace orquil::viewer {

namespace {
constexpr int kStepRows = 8;
} // namespace

ImageDecodeRequest ReadAheadRequest(int width, int height, SIZE area)
{
    ImageDecodeRequest request;
    request.bitsPerPixel = 24;
    if (area.cx <= 0 || area.cy <= 0 || width <= 0 || height <= 0)
        return request;
    const double fit = FitZoomFactor(3, width, height, area.cx, area.cy, 1.0, true, false);
    if (fit > 0 && fit < 1.0) {
        // Rounded up: a page a fraction of a pixel narrower than the fit is below the zoom the view
        // shows it at, and the view would decode it again at once.
        request.width = std::max(1, static_cast<int>(std::ceil(width * fit - 1e-6)));
        request.height = std::max(1, static_cast<int>(std::ceil(height * fit - 1e-6)));
    }
    return request;
}

bool ReadAheadDecode(Image& image, const ImageDecodeRequest& request, const std::atomic<bool>& stop)
{
    if (image.GetNativeWidth(-1) <= 0)
        return false;
    if (image.IsDecodeComplete()) {
        image.DecodeStop(false);
        return true;
    }
    if (!image.DecodeStart(request))
        return false;
    while (!image.IsDecodeComplete() && !stop.load() && image.DecodeStep(kStepRows))
        ;
    image.DecodeStop(true);
    return image.IsDecodeComplete();
}

} // namespace orquil::viewer
