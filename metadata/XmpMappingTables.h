#pragma once
// The reconciliation's view of the mapping: which XMP properties carry each EXIF and GPS tag,
// IPTC dataset and program field, which rows only refresh a copy the packet already holds, and
// the five facts that EXIF and IPTC both carry. The tables are compiled sorted (EXIF tags as
// unsigned 16-bit, IPTC keys and program-field numbers as unsigned 32-bit numbers, so 99:1 comes
// before 2:4) and looked up by binary search. The conversions of the values stay with the
// writer and reader tables of XmpNamespaces.h.

#include <cstdint>
#include <span>

/// One XMP property of a row: its namespace URI and qualified name.
struct XmpPropertyName {
    const char* ns = nullptr;
    const char* path = nullptr;
    explicit operator bool() const { return path != nullptr; }
};

struct ExifXmpRow {
    std::uint16_t tag;
    std::uint16_t type;        // the TIFF type of a field created from XMP
    bool existingCopyOnly;     // an edited value refreshes the packet only where it holds one
    XmpPropertyName first;
    XmpPropertyName second;    // read when the first is missing, written too
    bool firstIsArray;
    bool secondIsArray;
    bool languageAlternative;  // read and written through "x-default"
};

struct IptcXmpRow {
    std::uint32_t key;         // dataset << 16 | record
    bool iim;                  // a dataset of record 2; record 99 lives in XMP only
    bool contactField;         // a field of Iptc4xmpCore:CreatorContactInfo
    XmpPropertyName property;
    bool isArray;
    bool languageAlternative;
};

struct ZelXmpRow {
    std::uint32_t number;
    XmpPropertyName first;
    XmpPropertyName second;
    bool isArray;
    bool languageAlternative;
};

struct ContactInfoRow {
    std::uint32_t key;
    XmpPropertyName structure;
};

struct ExifIptcPair {
    std::uint16_t exifTag;
    std::uint16_t secondExifTag; // 0 when none
    std::uint32_t iptcKey;
    std::uint32_t secondIptcKey; // 0 when none
};

constexpr std::uint32_t IptcRecordKey(int record, int dataset)
{
    return (static_cast<std::uint32_t>(dataset) << 16) | static_cast<std::uint32_t>(record);
}

// The datasets whose dates and times the reconciliation converts.
inline constexpr std::uint32_t kKeyReleaseDate = IptcRecordKey(2, 30);
inline constexpr std::uint32_t kKeyReleaseTime = IptcRecordKey(2, 35);
inline constexpr std::uint32_t kKeyDateCreated = IptcRecordKey(2, 55);
inline constexpr std::uint32_t kKeyTimeCreated = IptcRecordKey(2, 60);
inline constexpr std::uint32_t kKeyDigitalDate = IptcRecordKey(2, 62);
inline constexpr std::uint32_t kKeyDigitalTime = IptcRecordKey(2, 63);

std::span<const ExifXmpRow> ExifXmpMap();
std::span<const IptcXmpRow> IptcXmpMap();
std::span<const ZelXmpRow> ZelXmpMap();
std::span<const ContactInfoRow> ContactInfoMap();
std::span<const ExifIptcPair> ExifIptcPairs();

/// The tables are sorted when compiled; kept so that start-up can assert it. True when sorted.
bool SortXmpMappingTables();

const ExifXmpRow* FindExifXmpRow(std::uint16_t tag);
const IptcXmpRow* FindIptcXmpRow(std::uint32_t key);
const ZelXmpRow* FindZelXmpRow(std::uint32_t number);
const ContactInfoRow* FindContactInfoRow(std::uint32_t key);
/// The pair naming the key as its first or second IPTC key.
const ExifIptcPair* FindPairByIptcKey(std::uint32_t key);
/// The pair naming the tag as its first or second EXIF tag.
const ExifIptcPair* FindPairByExifTag(std::uint16_t tag);
