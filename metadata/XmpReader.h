#pragma once
// The way back from XMP to metadata items: a packet's properties set the IPTC datasets, program
// fields and EXIF fields that the mapping names, creating items and fields where there are none.
// Items of a list are never changed in place (they may belong to a plug-in): the reader works on
// copies of its own and puts them into the list in place of the originals.

#include "metadata/CMetadataItem.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class dng_xmp_sdk;
class MD_MetadataList;

/// Reads the list's XMP packet item and then the given packet text (either may be missing) into
/// the list's IPTC, program-field and EXIF items. Items that were present are replaced by their
/// updated copies; new items join the list only when their kind passes the filter (a count of 0
/// or no kinds lets every kind pass). A packet item that does not parse is removed.
void ReadXmpIntoMetadataList(int filterCount, const GUID* filterKinds, MD_MetadataList* list, const char* packetText);

/// The top-level properties a packet holds, listed in one pass over it, so that the table walks
/// skip the rows whose property is absent without a lookup each. Valid while the packet is
/// unchanged.
class XmpPropertyIndex {
public:
    /// A namespace and a top-level name, looked up without joining them into a key first.
    struct Name {
        std::string_view ns;
        std::string_view name;
    };
    explicit XmpPropertyIndex(const dng_xmp_sdk& packet);
    bool Holds(const Name& name) const;
    /// Whether looking the property up can find anything: its top-level name is listed, or the
    /// name is an alias the toolkit keeps under another one.
    bool MayHold(const char* ns, std::string_view path) const;

private:
    /// Keys are the namespace, a line break and the name.
    std::unordered_set<std::string> m_present;
};

// The three table walks. Each item is owned by the caller (one reference); it may be replaced
// by a new item, and a null item receives a new one when a value is found. Walks of the same
// unchanged packet may share one index; without one, each lists the packet itself.
void ReadIptcFromXmp(const dng_xmp_sdk& packet, CIptcMetadataItem*& item, const XmpPropertyIndex* index = nullptr);
void ReadZelFieldsFromXmp(const dng_xmp_sdk& packet, CZelMetadataItem*& item,
                          const XmpPropertyIndex* index = nullptr);
void ReadExifFromXmp(const dng_xmp_sdk& packet, CExifMetadataItem*& item, const XmpPropertyIndex* index = nullptr);

/// Mode of SetIptcDatasetFromXmp that keeps only the digits (Release Date).
inline constexpr int kIptcDigitsOnly = 4;
/// Sets a dataset from a single text or from array items, each cut to the dataset's loose limit.
void SetIptcDatasetFromXmp(CIptcMetadataItem*& item, std::int32_t key, const char* text,
                           const std::vector<std::string>* array, int mode);
/// An XMP date into a date and a time dataset (created when missing).
void SetIptcDateTimeFromXmp(CIptcMetadataItem*& item, std::int32_t dateKey, std::int32_t timeKey, const char* text);
void SetZelFieldFromXmp(CZelMetadataItem*& item, std::int32_t key, const char* text,
                        const std::vector<std::string>* list);
/// A text or array items parsed into the field of the tag (of the given type when it is new).
/// True on success; on failure a new field is dropped and an existing one is left without value.
bool SetExifFieldFromXmp(CExifMetadataItem*& item, std::uint16_t tag, std::uint16_t type, const char* text,
                         const std::vector<std::string>* array);
/// The sub-second field of a date: replaced in place, or a new ASCII field appended (when the
/// date field existed before) or linked right after the new date field. Empty text sets nothing.
void SetExifSubSecond(CExifMetadataItem*& item, ExifMetadataItem* dateField, bool dateWasNew,
                      std::uint16_t subSecondTag, const char* text);

bool KindPassesFilter(const GUID& kind, int filterCount, const GUID* filterKinds);
/// The first node with the key; for key 0 the first node with key 0 or else the last node.
IptcMetadataItem* FindMetadataNode(IptcMetadataItem* first, std::int32_t key);
ExifMetadataItem* FindMetadataNode(ExifMetadataItem* first, std::uint16_t tag);

/// One tag of a TIFF-style directory: value points to count x type size bytes.
struct TiffTagRecord {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    const void* value;
};
/// Appends the kept tags of the four directories (main image, EXIF, GPS, interoperability) to
/// the chain as EXIF fields, GPS tags offset by 0xB000 and interoperability tags by 0xC000; with
/// regroup each record goes by its tag rather than its directory. Keys already in the chain are
/// passed over. Answers 1.
int BuildExifRecordList(const std::span<const TiffTagRecord> (&directories)[4], ExifMetadataItem*& chain, bool regroup);
