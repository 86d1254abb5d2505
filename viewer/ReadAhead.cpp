#include "viewer/ReadAhead.h"

#include "viewer/ViewerSequence.h"

#include <algorithm>
#include <cmath>

namespace orquil::viewer {

namespace {
constexpr int kStepRows = 8;
} // namespace

ImageDecodeRequest ReadAheadRequestAtZoom(int width, int height, double zoom)
{
    ImageDecodeRequest request;
    request.bitsPerPixel = 24;
    if (width <= 0 || height <= 0 || zoom <= 0 || zoom >= 1.0)
        return request;
    // Rounded up: a page a fraction of a pixel narrower than the zoom shows it is below that
    // zoom, and the view would decode it again at once.
    request.width = std::max(1, static_cast<int>(std::ceil(width * zoom - 1e-6)));
    request.height = std::max(1, static_cast<int>(std::ceil(height * zoom - 1e-6)));
    return request;
}

ImageDecodeRequest ReadAheadRequest(int width, int height, SIZE area)
{
    if (area.cx <= 0 || area.cy <= 0 || width <= 0 || height <= 0)
        return ReadAheadRequestAtZoom(width, height, 1.0);
    return ReadAheadRequestAtZoom(width, height, FitZoomFactor(3, width, height, area.cx, area.cy, 1.0, true, false));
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
