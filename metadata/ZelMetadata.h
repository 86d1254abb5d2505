#pragma once
// The program's own catalogue fields embedded in image files (caption, rating, keywords, flags
// and so on): operations on one ZelMetadataItem (namespace Zel) and the table sorted by key.
// Keys 1 to 14 are the numbers the XMP side uses too; values are UTF-8.

#include "core/Table.h"
#include "metadata/CMetadataItem.h"

#include <cstdint>
#include <string>
#include <vector>

class StringTable;

enum ZelFieldKey : std::int32_t {
    ZEL_DEVELOP_SETTINGS = 1,
    ZEL_CAPTION = 2,
    ZEL_DATE_TIME = 3,
    ZEL_AUTHOR = 4,
    ZEL_RATING = 5,
    ZEL_TAGGED = 6,
    ZEL_NOTES = 7,
    ZEL_KEYWORDS = 8,
    ZEL_CATEGORIES = 9,
    ZEL_IMAGE_EDITED = 10,
    ZEL_RAW_SETTINGS_USED = 11,
    ZEL_GPS_LATITUDE_PRESENT = 12,
    ZEL_GPS_LONGITUDE_PRESENT = 13,
    ZEL_COLOUR_LABEL = 14,
};

namespace Zel {

/// Every value is cut to this many bytes (between UTF-8 characters).
inline constexpr std::size_t kMaxLength = 20480000;

void Init(ZelMetadataItem& item, std::int32_t key);
ZelMetadataItem* CopyFrom(const ZelMetadataItem& source);
void FreeValues(ZelMetadataItem& item);
void Delete(ZelMetadataItem* item);

/// 0 without values; several values are joined with ",", values that do not fit passed over.
int GetText(const ZelMetadataItem& item, char* buffer, int room);
int GetStrings(const ZelMetadataItem& item, StringTable& table);
/// The rating (key 5) as 0 to 5, or a flag (keys 6, 10 to 13) as 1 or 0; 0 (value 0) otherwise.
int GetNumber(const ZelMetadataItem& item, std::uint32_t* value);

int SetText(ZelMetadataItem& item, const char16_t* text);
int SetNarrowText(ZelMetadataItem& item, const char* text);
/// As SetNarrowText, but a null text is refused and an empty one stores no value.
int SetNarrowTextIfAny(ZelMetadataItem& item, const char* text);
/// Only for the keywords (key 8).
int SetStrings(ZelMetadataItem& item, const StringTable& strings);
/// Only for the keywords: the non-empty texts become the values.
int SetStringList(ZelMetadataItem& item, const std::vector<std::string>& texts);
/// "True" or "False", for the flag keys 6 and 10 to 13 only.
int SetBool(ZelMetadataItem& item, bool value);

int IsListField(std::int32_t key);
inline int GetMaxLength()
{
    return static_cast<int>(kMaxLength);
}

} // namespace Zel

/// The program fields of a page, sorted by key; owns its items.
class ZelMetadata : public STable<ZelMetadataItem> {
public:
    ZelMetadata();
    explicit ZelMetadata(const ZelMetadataItem* chain);

    ZelMetadataItem* ToChain() const;
    ZelMetadataItem* LinkItems();
    ZelMetadataItem* FindItem(std::int32_t key) const;
    /// Appends and moves the element forward past greater keys (unsigned; after equal ones);
    /// its index.
    int InsertSorted(ZelMetadataItem* item);
};
