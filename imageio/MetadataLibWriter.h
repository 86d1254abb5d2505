#pragma once
// Catalogue values back into image files: EXIF and IPTC fields built from the values of metadata
// slots, merged with what the file holds through the encoder-metadata reconciliation and written
// by the format's encoder plug-in; removing single EXIF fields and whole kinds. Only values the
// record actually holds are written, so a slot the caller has no value for never erases the
// file's own field.
//
// Results are 1 for success and 0 otherwise; on 0 the file is as it was.

#include <cstdint>
#include <string>
#include <vector>

class ExifMetadata;
class Image;
class MetadataWriteTrial;
class IptcMetadata;

/// One slot's value as the metadata field handler describes it: the field's type code and native
/// tag (EXIF tag, or IPTC key dataset << 16 | record), and the value's forms.
struct MetadataWriteValue {
    std::uint32_t slot = 0;
    int fieldType = -1;          // -1: the slot has no field
    std::uint32_t nativeTag = 0;
    bool isSet = false;          // the record holds a value for the slot
    std::u16string displayText;  // types 0, 2, 5, 6
    std::int64_t fileTime = 0;   // type 4
    std::vector<std::u16string> list; // types 8, 9, 11
};

inline constexpr std::uint32_t kSlotIptcReleaseDateTime = 489;
inline constexpr std::uint32_t kSlotIptcDateTimeCreated = 491;

/// The EXIF fields of the written tags; false when a value cannot be converted.
bool BuildEXIFMetadata(const std::vector<MetadataWriteValue>& values, ExifMetadata& table);
/// The IPTC datasets; false on the first value that cannot be written.
bool BuildIPTCMetadata(const std::vector<MetadataWriteValue>& values, IptcMetadata& table);

/// With `opened`, the file as the caller just opened it (and has not written since) is read
/// through it instead of being opened again; the writer closes it. Without it, `trial` (the
/// caller's trial of the path, made just before) stands for the write's own.
int SetIPTCAndEXIFMetadata(const std::u16string& path, const std::vector<MetadataWriteValue>& iptc,
                           const std::vector<MetadataWriteValue>& exif, Image* opened = nullptr,
                           MetadataWriteTrial* trial = nullptr);
int SetEXIFMetadata(const std::u16string& path, const std::vector<MetadataWriteValue>& values);
int SetIPTCMetadata(const std::u16string& path, const std::vector<MetadataWriteValue>& values);
/// The display text of the value as the file comment.
int SetCommentMetadata(const std::u16string& path, const MetadataWriteValue& value);
/// Removes the fields of the given EXIF tags (with their paired IPTC datasets and XMP copies).
int RemoveEXIFTags(const std::u16string& path, const std::vector<std::uint16_t>& tags);
/// Strips EXIF and IPTC, and/or the program's own XMP properties.
int RemoveMetadata(const std::u16string& path, bool exifAndIptc, bool programXmp);
