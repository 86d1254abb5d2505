#pragma once
// EXIF, TIFF and GPS fields in memory: operations on one ExifMetadataItem element (namespace
// Exif), the sorted table of elements that the program works on (ExifMetadata), and the tag
// catalogue with display names, groups and the summary fields. GPS tag n is held as 0xB000 + n.
// Out-of-line value bytes and elements are malloc'd, as the chain free functions expect.

#include "core/Table.h"
#include "metadata/CMetadataItem.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum ExifType : std::uint16_t {
    EXIF_BYTE = 1,
    EXIF_ASCII = 2,
    EXIF_SHORT = 3,
    EXIF_LONG = 4,
    EXIF_RATIONAL = 5,
    EXIF_SBYTE = 6,
    EXIF_UNDEFINED = 7,
    EXIF_SSHORT = 8,
    EXIF_SLONG = 9,
    EXIF_SRATIONAL = 10,
    EXIF_FLOAT = 11,
    EXIF_DOUBLE = 12,
};

inline constexpr std::uint16_t EXIF_TAG_USER_COMMENT = 0x9286;
inline constexpr std::uint16_t EXIF_TAG_MAKER_NOTE = 0x927C;
inline constexpr std::uint16_t EXIF_GPS_TAG_BASE = 0xB000;
inline constexpr std::uint16_t EXIF_TAG_GPS_DATE_STAMP = 0xB01D;

namespace Exif {

inline bool IsValidType(std::uint16_t type)
{
    return type >= EXIF_BYTE && type <= EXIF_DOUBLE;
}
/// count x type size, in 64 bits so a huge count cannot wrap.
std::uint64_t ValueByteCount(const ExifMetadataItem& item);
inline bool IsInline(const ExifMetadataItem& item)
{
    return ValueByteCount(item) <= 4;
}

void Init(ExifMetadataItem& item, std::uint16_t tag, std::uint16_t type);
/// Init, then the bytes: length -1 means a zero-terminated text; ASCII takes length bytes and
/// adds the zero.
void InitFromBytes(ExifMetadataItem& item, std::uint16_t tag, std::uint16_t type, const void* bytes,
                   std::int32_t length);
/// A new element equal to source with its own value and no link; an invalid type gives an
/// empty element (and a debugger line). Null when memory runs out.
ExifMetadataItem* CopyFrom(const ExifMetadataItem& source);
/// Tag, type, count and a copy of the value; the target's link is kept and its old bytes are
/// not freed.
void CopyItemValue(ExifMetadataItem& target, const ExifMetadataItem& source);
void Assign(ExifMetadataItem& item, const ExifMetadataItem& source);
/// Frees the out-of-line bytes (fields untouched).
void FreeValue(ExifMetadataItem& item);
/// Frees the out-of-line bytes, count 0; tag and type stay.
void Clear(ExifMetadataItem& item);
/// Frees the element with its bytes.
void Delete(ExifMetadataItem* item);

const std::uint8_t* GetValuePointer(const ExifMetadataItem& item);
std::uint8_t* GetValuePointer(ExifMetadataItem& item);
/// The text of an ASCII element up to its first zero, never past its count (a damaged field
/// need not hold its terminator); none for other types.
std::optional<std::string> GetAsciiText(const ExifMetadataItem& item);

int GetInt(const ExifMetadataItem& item, std::int32_t* value);
int GetDouble(const ExifMetadataItem& item, double* value);
/// The plain value of selected fields as text; 1 when the tag is one of them.
int GetShortText(const ExifMetadataItem& item, char16_t* text, int room);
/// Element index as 8-bit text; 0 for ASCII, most UNDEFINED fields and indexes past the count.
int FormatElement(const ExifMetadataItem& item, char* text, int room, std::uint32_t index);
/// "YYYY:MM:DD HH:MM:SS" (or the GPS date stamp "YYYY:MM:DD") into a SYSTEMTIME.
int ParseDateTime(const ExifMetadataItem& item, SYSTEMTIME* time);

void SetByte(ExifMetadataItem& item, std::uint8_t value);
void SetAscii(ExifMetadataItem& item, const char16_t* text);
void SetShort(ExifMetadataItem& item, std::uint16_t value);
void SetLong(ExifMetadataItem& item, std::uint32_t value);
void SetRational(ExifMetadataItem& item, std::uint32_t numerator, std::uint32_t denominator);
/// Three rationals (degrees, minutes, seconds); with a reference letter a fourth slot holds it.
void SetRationalTriple(ExifMetadataItem& item, std::uint32_t n1, std::uint32_t d1, std::uint32_t n2, std::uint32_t d2,
                       std::uint32_t n3, std::uint32_t d3, char reference = 0);
void SetSByte(ExifMetadataItem& item, std::int8_t value);
void SetUndefined(ExifMetadataItem& item, const void* bytes, std::uint32_t length);
void SetSShort(ExifMetadataItem& item, std::int16_t value);
void SetSLong(ExifMetadataItem& item, std::int32_t value);
void SetSRational(ExifMetadataItem& item, std::int32_t numerator, std::int32_t denominator);
void SetFloat(ExifMetadataItem& item, float value);
void SetDouble(ExifMetadataItem& item, double value);
/// Only for 4 bytes or less: type BYTE, count = length.
void SetSmallBytes(ExifMetadataItem& item, const void* bytes, std::uint32_t length);
/// "UNICODE\0" and the text in UTF-16LE, the user-comment form.
void SetUnicodeComment(ExifMetadataItem& item, std::u16string_view text);

/// Sets the value from wide text by the element's type; byteLength counts the bytes taken for
/// UNDEFINED fields. 0 when nothing was stored.
int SetFromText(ExifMetadataItem& item, const char16_t* text, std::int32_t byteLength);
/// One element parsed from 8-bit text; a failure leaves the element empty.
int SetFromNarrowText(ExifMetadataItem& item, const char* text);
/// One element per non-empty text that parses; a failure leaves the element empty.
int SetFromTextList(ExifMetadataItem& item, const std::vector<std::string>& texts);
/// One element of the item's type parsed from text into target; count becomes 1.
int ParseElement(ExifMetadataItem& item, void* target, const char* text);

} // namespace Exif

/// The fields of a page, sorted by unsigned tag; owns its elements.
class ExifMetadata : public STable<ExifMetadataItem> {
public:
    ExifMetadata();
    /// Deep copies of every element of the chain, sorted by tag.
    explicit ExifMetadata(const ExifMetadataItem* chain);

    /// A new chain of deep copies in reverse table order (null for an empty table); the caller
    /// frees it with FreeExifChain.
    ExifMetadataItem* ToChain() const;
    /// Threads the table's own elements in table order; answers the first.
    ExifMetadataItem* LinkItems();
    /// The first element with the tag, searched from the start.
    ExifMetadataItem* FindItem(std::uint32_t tag) const;
    /// Appends and moves the element forward past larger tags (after equal ones); its index.
    int InsertSorted(ExifMetadataItem* item);
};

// The tag catalogue.
int GetExifTagNameId(std::uint32_t tag);
/// The tag's display name, or the tag as "%04X" when it is not catalogued.
void LoadExifTagName(HINSTANCE module, std::uint32_t tag, char16_t* buffer, int room);
int GetExifTagGroup(std::uint32_t tag, int* group);
int GetExifTagGroupOrNone(std::uint32_t tag);
int GetExifTagFlags(std::uint32_t tag);
/// Groups 0 to 6 and 12 have names; other groups leave the buffer untouched (answer 0).
int GetExifGroupName(HINSTANCE module, int group, char16_t* buffer, int room);
int IsSummaryExifTag(std::uint32_t tag);
