#pragma once
// IPTC-IIM datasets in memory: operations on one IptcMetadataItem (namespace Iptc), the dataset
// catalogue with its length limits and repeatable datasets, and the table sorted by key.
// A key is dataset << 16 | record (2:10 Urgency is 0xA0002); values are UTF-8.

#include "core/Table.h"
#include "metadata/CMetadataItem.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

class StringTable;

constexpr std::int32_t MakeIptcKey(int record, int dataset)
{
    return (dataset << 16) | record;
}

namespace Iptc {

void Init(IptcMetadataItem& item, std::int32_t key);
/// A new item with the key and copies of all values, no link; null when memory runs out.
IptcMetadataItem* CopyFrom(const IptcMetadataItem& source);
/// Key and copies of the values into target in place of its own; its link is left alone.
void CopyValues(IptcMetadataItem& target, const IptcMetadataItem& source);
void Assign(IptcMetadataItem& item, const IptcMetadataItem& source);
void FreeValues(IptcMetadataItem& item);
/// Frees the item with its values.
void Delete(IptcMetadataItem* item);

/// The values as wide text, several joined with ","; values that do not fit are passed over.
int GetText(const IptcMetadataItem& item, char16_t* buffer, int room);
/// As GetText, with words for Urgency and Object Cycle; 0 without values.
int GetDisplayText(const IptcMetadataItem& item, char16_t* buffer, int room);
int GetStrings(const IptcMetadataItem& item, StringTable& table);
/// CCYYMMDD of the date datasets; 0 (time zeroed) otherwise.
int GetDate(const IptcMetadataItem& item, SYSTEMTIME* time);
/// HHMMSS+HHMM of the time datasets, the offset from UTC in minutes; HHMMSS alone (a time whose
/// zone is not known) gives offset 0. 0 (zeroed) otherwise.
int GetTime(const IptcMetadataItem& item, SYSTEMTIME* time, std::int32_t* offsetMinutes);

/// One value, cut to the dataset's loose limit between UTF-8 characters.
int SetText(IptcMetadataItem& item, const char16_t* text);
/// Only for repeatable datasets: one value per string (none gives one empty value).
int SetStrings(IptcMetadataItem& item, const StringTable& strings);
/// The date or the time of a date or time dataset; any other dataset is left without values.
int SetDateTime(IptcMetadataItem& item, const SYSTEMTIME& time, std::int32_t offsetMinutes);
/// HHMMSS of a time dataset whose zone is not known; any other dataset is left without values.
int SetTimeWithoutZone(IptcMetadataItem& item, const SYSTEMTIME& time);

int IsRepeatableDataset(std::int32_t key);
/// The standard limit in bytes, or the loose one used when values are set; 0 outside the catalogue.
int GetMaxLength(std::int32_t key, int loose);

} // namespace Iptc

/// The datasets of a page, sorted by key; owns its items.
class IptcMetadata : public STable<IptcMetadataItem> {
public:
    IptcMetadata();
    explicit IptcMetadata(const IptcMetadataItem* chain);

    /// A new chain of copies in reverse table order; the caller frees it with FreeIptcChain.
    IptcMetadataItem* ToChain() const;
    IptcMetadataItem* LinkItems();
    IptcMetadataItem* FindItem(std::int32_t key) const;
    /// Appends and moves the element forward past greater keys (unsigned; after equal ones);
    /// its index.
    int InsertSorted(IptcMetadataItem* item);
};
