#pragma once
// Turning a metadata list into XMP: the list's IPTC datasets, program fields and EXIF fields are
// merged into an existing packet (in that order, so that IPTC values are present when the EXIF
// rules look for them), and the image's ".xmp" sidecar is kept up to date with the result.

#include "metadata/CMetadataItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class dng_xmp_sdk;
class MD_MetadataList;

/// Writes the list into the sidecar of the image (named by GetSidecarPath: a RAW file's under its
/// base name, any other file's under its full name), merging it with what the sidecar holds. 1 when the sidecar was written, deleted or had nothing to
/// change; 0 when it could not be written, or when an existing sidecar cannot be read or holds
/// something that is not XMP: such a sidecar is kept as it is rather than replaced.
int WriteXmpSidecar(std::u16string_view imagePath, MD_MetadataList* list, bool isRawFile = false);

/// Merges the list into the old packet text (none for a new packet). newText receives the
/// serialised packet when at least one property was written, and stays unset otherwise.
/// 0, with nothing written, when the old text is not XMP. Throws dng_exception when the toolkit
/// refuses a property.
int UpdateXmpPacket(MD_MetadataList* list, std::optional<std::string_view> oldText,
                    std::optional<std::string>& newText);

void WriteIptcToXmp(const IptcMetadataItem* first, dng_xmp_sdk& packet, std::int32_t& counter);
void WriteZelFieldsToXmp(const ZelMetadataItem* first, dng_xmp_sdk& packet, std::int32_t& counter);
void WriteExifToXmp(const ExifMetadataItem* first, dng_xmp_sdk& packet, std::int32_t& counter);

void WriteExifTextProperty(const ExifMetadataItem& field, const char* ns, const char* property, dng_xmp_sdk& packet,
                           std::int32_t& counter);
void WriteExifNumberProperty(const ExifMetadataItem& field, const char* ns, const char* property, dng_xmp_sdk& packet,
                             std::int32_t& counter);
void WriteExifArrayProperty(const ExifMetadataItem& field, const char* ns, const char* property, dng_xmp_sdk& packet,
                            std::int32_t& counter);

/// A dataset with its values cut to the dataset's standard length limit.
struct IptcRecord {
    std::int32_t key;
    std::vector<std::string> values;
};
/// Records of every dataset with at least one value, in chain order. A single value is kept
/// even when it is cut to nothing; of several, the non-empty ones.
std::vector<IptcRecord> CopyIptcRecords(const IptcMetadataItem* first);
