#pragma once
// The EXIF fields a save of an edited picture writes over the source's: the resolution of the
// pixels saved and the orientation of pixels that already stand upright.

#include "metadata/CMetadataItem.h"
#include "platform/gdi/WinGdi.h"

#include <cstdint>

inline constexpr std::uint16_t kExifResolutionUnitTag = 296;
inline constexpr std::uint16_t kExifXResolutionTag = 282;
inline constexpr std::uint16_t kExifYResolutionTag = 283;
inline constexpr std::uint16_t kExifOrientationTag = 274;

/// A chain of one RATIONAL element (malloc'ed like every chain); null without memory.
ExifMetadataItem* MakeExifRational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator);

/// The override chain (free with FreeExifChain), null when nothing is to be replaced. With the
/// saved pixels' header and a source that has EXIF data and a positive resolution both ways:
/// ResolutionUnit = 2 (inch) and X/YResolution = pixels per metre / 39.37, rounded, over 1. With
/// uprightPixels and an Orientation in the source: Orientation = 1.
ExifMetadataItem* BuildSaveExifOverrides(const ExifMetadataItem* sourceExif, const BITMAPINFOHEADER* savedHeader,
                                         bool uprightPixels);
