#pragma once
// The slides' colour effects over the imaging library's filters: black and white through the
// channel mixer, sepia through colorize, saturation +20 and the diffuse glow.

#include <QImage>

namespace orquil::slideshow {

/// The picture with the effect (1 to 4) applied by the filters, as an RGB32 picture of the same
/// size; the picture itself for effect 0, an unknown effect or a filter that fails.
QImage ApplyImagingColorEffect(int effect, const QImage& picture);

} // namespace orquil::slideshow
