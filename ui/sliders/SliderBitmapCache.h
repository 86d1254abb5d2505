#pragma once
// Channel images of the bitmap slider: loading from the language bundle, key-colour masks, the
// bevel processing and its per-user disk cache. The cache sits in the user cache folder under
// SliderCache/<product>/<edition>/<bundle hash>/, one "<id>_<kind>_<RRGGBB-as-COLORREF hex>.bmp" per
// processed image, written by safe replacement; a file that does not read back whole is rebuilt.

#include "platform/base/WinTypes.h"

#include <QImage>

#include <filesystem>
#include <optional>
#include <string>

namespace orquil::sliders {

/// A bitmap of the bundle (bitmaps/<id>.bmp or .png) as RGB32; null when missing or unreadable.
QImage LoadBundleImage(UINT id);
/// The image in a bundle bitmap file's bytes as RGB32; null when they do not read as one.
QImage DecodeSliderImage(const QByteArray& bytes);

/// The product name and edition that separate the caches of different editions (set at start-up).
void SetSliderCacheProduct(std::u16string product, std::u16string edition);
/// The folder of the loaded bundle's processed images; empty without a bundle.
std::filesystem::path SliderCacheFolder();
/// The cache file name for an image id, request kind and background colour.
std::string SliderCacheFileName(UINT id, int kind, COLORREF background);

/// Bevels the image (enlarged three times, the border filter, reduced back); null on failure.
QImage ProcessBevelledEdge(const QImage& image, COLORREF background);
/// The bundle image with the id, bevelled through the disk cache; null on failure.
QImage LoadCachedBevelledImage(UINT id, COLORREF background);

/// 24-bit BMP file bytes of an image, and back; nothing for a file that is damaged, cut short or
/// not of the expected size.
QByteArray EncodeBmp24(const QImage& image);
std::optional<QImage> DecodeBmp24(const QByteArray& bytes, QSize expected);

} // namespace orquil::sliders
