#pragma once
// The read-ahead decode on its own: the request that decodes a picture at the size it will be
// shown, and the stepwise decode that gives way as soon as it is asked to stop.

#include "imageio/Image.h"
#include "platform/base/WinTypes.h"

#include <atomic>

namespace orquil::viewer {

/// A request for a width x height picture fitted into the area (never enlarged); the native size
/// when the area is empty or the picture fits.
ImageDecodeRequest ReadAheadRequest(int width, int height, SIZE area);

/// A request for a width x height picture to be shown at the zoom factor; a zoom of 1 or more
/// (or none) reads it at its own size, as the decoder never enlarges.
ImageDecodeRequest ReadAheadRequestAtZoom(int width, int height, double zoom);

/// Decodes the picture in steps of rows until it is whole, a step fails or stop is set (checked
/// between steps); true when the picture ends up whole.
bool ReadAheadDecode(Image& image, const ImageDecodeRequest& request, const std::atomic<bool>& stop);

} // namespace orquil::viewer
