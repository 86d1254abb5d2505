#pragma once
// What a save through an encoder plug-in needs besides the pixels: the pixel formats the encoder
// takes, for the user to pick from, and the EXIF fields the written file must carry (colour
// space, resolution, orientation).

#include "metadata/ExifMetadata.h"

#include <cstdint>
#include <string>
#include <vector>

class IE_PlugIn;
class Image;
class QComboBox;
class MD_MetadataList;

/// One entry of the pixel-format list: its text's string id and its item data (the format id,
/// -1 for the encoder's own choice).
struct PixelFormatEntry {
    int stringId;
    int data;
};
/// The entries for the encoder's formats: the automatic entry, then grey, palette and RGB formats,
/// each group in the encoder's order; unknown ids are left out.
std::vector<PixelFormatEntry> PixelFormatEntries(const std::uint32_t* formats, int count);
/// Fills the combo box with the formats the encoder takes; false without an encoder.
bool FillPixelFormatCombo(IE_PlugIn* plugIn, const void* encodeParams, std::uint32_t formatIndex, QComboBox* combo);

/// ColorSpace (40961) for every one in the source, 1 for sRGB, else 65535; nothing without the
/// flag. The table is made when none is given (the caller owns it).
ExifMetadata* AddColorSpaceTags(const ExifMetadata* sourceExif, ExifMetadata* table, bool sRGB, bool colourSpace);
/// AddColorSpaceTags over the image's EXIF fields, then the encoder metadata of the output file
/// (without the pixel dimensions and the two thumbnail tags) appended to the list.
ExifMetadata* AddColorSpaceAndEncoderMetadata(Image& image, MD_MetadataList* list, ExifMetadata* table, bool sRGB,
                                              bool colourSpace, const std::u16string& outputPath);
/// ResolutionUnit, XResolution and YResolution, when the source has EXIF fields and a metadata
/// list and both resolutions are positive; all three or none.
ExifMetadata* AddResolutionTags(const ExifMetadata* sourceExif, bool hasMetadataList, ExifMetadata* table, int unit,
                                int xResolution, int yResolution);
ExifMetadata* AddResolutionTags(Image& image, ExifMetadata* table, int unit, int xResolution, int yResolution);
/// Orientation 1 when either flag is set and the source has an Orientation field.
ExifMetadata* ResetOrientationTag(const ExifMetadata* sourceExif, ExifMetadata* table, bool first, bool second);
ExifMetadata* ResetOrientationTag(Image& image, ExifMetadata* table, bool first, bool second);
