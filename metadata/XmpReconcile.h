#pragma once
// Keeping EXIF, IPTC and XMP in step: reading a page's three tables with the packet's values
// merged in by precedence, and building the list that goes to an encoder with the packet brought
// up to date from the list and the caller's edited values. Works on lists and packets in memory
// only; the callers write the results. A packet that does not parse is skipped.

#include "metadata/CMetadataItem.h"

#include <cstdint>
#include <vector>

class ExifMetadata;
class IptcMetadata;
class ZelMetadata;
class MD_MetadataList;
class dng_xmp_sdk;

/// Sets the three tables (each new, possibly empty). sourceWithoutExifIptc: the decoder reads
/// neither EXIF nor IPTC natively, so XMP values win over the list's. includeExtendedIptc lets
/// the XMP-only record-99 rows take part.
void GetReconciledTables(MD_MetadataList* list, bool sourceWithoutExifIptc, ExifMetadata*& exifOut,
                         IptcMetadata*& iptcOut, ZelMetadata*& zelOut, bool includeExtendedIptc);

struct ReconcileTargets {
    bool exifNative = false;   // the encoder writes EXIF itself
    bool iptcNative = false;   // the encoder writes IPTC itself
    bool xmpSupported = false; // the encoder writes an XMP packet
};

/// A new list with at most one XMP, one EXIF and one IPTC item (empty when the target takes no
/// XMP). exif, iptc and own are the caller's edited values as chains (each may be null).
MD_MetadataList* BuildReconciledMetadataList(MD_MetadataList* list, bool sourceWithoutExifIptc,
                                             const ExifMetadataItem* exif, const IptcMetadataItem* iptc,
                                             const ZelMetadataItem* own, const ReconcileTargets& targets,
                                             bool stripPrivate, bool rederive);

// The field pairs that EXIF and IPTC both carry. Each takes the two sides (either may be null;
// a missing side may be created and handed back, unlinked) and answers whether anything changed.
bool SyncExifIptcText(bool toExif, ExifMetadataItem*& exif, IptcMetadataItem*& iptc, std::uint16_t exifTag,
                      std::uint32_t iptcKey);
bool SyncExifIptcAuthor(bool toExif, ExifMetadataItem*& exif, IptcMetadataItem*& iptc);
bool SyncExifIptcDate(bool toExif, ExifMetadataItem*& exifDate, ExifMetadataItem* exifSubSecond,
                      IptcMetadataItem*& iptcDate, IptcMetadataItem*& iptcTime, std::uint16_t exifTag,
                      std::uint32_t dateKey, std::uint32_t timeKey);

/// True when the packet holds a non-empty value for the EXIF row of the tag (first property,
/// else second).
bool XmpHoldsExifValue(const dng_xmp_sdk& packet, std::uint16_t tag);

/// A new list without the given EXIF tags, IPTC keys and program fields (either list may be null),
/// taken from every place that carries them: the EXIF and IPTC blocks, the XMP packet and, for
/// the paired facts, the other block of the pair. Fields without a mapping row are ignored.
MD_MetadataList* RemoveMetadataFields(MD_MetadataList* list, bool sourceWithoutExifIptc, const ExifMetadataItem* exifTags,
                                      const std::vector<std::uint32_t>* iptcKeys,
                                      const std::vector<std::uint32_t>* ownNumbers, const ReconcileTargets& targets);

/// Metadata kinds to strip: bit 0 EXIF, bit 1 IPTC, bit 2 the program's own XMP properties.
inline constexpr int kStripExif = 1;
inline constexpr int kStripIptc = 2;
inline constexpr int kStripOwn = 4;
/// A new list with the kinds removed; it always holds an EXIF and an IPTC item (possibly without
/// fields), and the packet when it parses.
MD_MetadataList* StripMetadataKinds(MD_MetadataList* list, int flags);
