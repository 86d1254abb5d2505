#pragma once
// The one comparison that orders entries everywhere: by a metadata tag or a special key, with
// fixed rules for custom positions, folders, missing values and ties.

#include "metadata/MetadataEntry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// Special sort keys besides ordinary tags.
enum SortKey : std::int32_t {
    kSortKeyCustomPosition = 2,
    kSortKeyFileName = 4,
    kSortKeyUncompressedSize = 46,
    kSortKeyImageProperties = 47,
    kSortKeyDimensions = 49,
};

struct SortRule {
    SortRule(std::int32_t key, std::int32_t descending, std::int32_t customOrder, std::int32_t categoryOrder,
             std::int32_t folderTestArgument, std::int32_t foldersFirst, std::int32_t numericAware,
             std::int32_t valueType, std::int32_t readMode)
        : key(key), descending(descending), customOrder(customOrder), categoryOrder(categoryOrder),
          folderTestArgument(folderTestArgument), foldersFirst(foldersFirst), numericAware(numericAware),
          valueType(valueType), readMode(readMode)
    {
    }

    std::int32_t reserved = -1;
    std::int32_t key;
    std::int32_t descending;
    std::int32_t customOrder;
    std::int32_t categoryOrder;
    std::int32_t folderTestArgument;
    std::int32_t foldersFirst;
    std::int32_t numericAware;
    std::int32_t valueType;
    std::int32_t readMode;
};

class CMetadataSorter {
public:
    /// Negative when first goes before second, positive after, zero when they tie.
    static int CompareEntries(IMetadataEntry& first, IMetadataEntry& second, const SortRule& rule);
    /// File names compared numeric-aware or without case, swapped when descending; each name must
    /// end where a terminated string ends.
    static int CompareNames(std::u16string_view first, std::u16string_view second, const SortRule& rule);
};

/// Sorts the entries in place with CompareEntries under the rule (not stable).
void SortMetadataEntries(std::vector<IMetadataEntry*>& entries, const SortRule& rule);
/// The order SortMetadataEntries gives: element i is the index of the entry that goes i-th. What an
/// entry's place depends on is read of it once (its name only when a tie needs it), not in every
/// comparison; the order is the one std::sort gives with CompareEntries, ties included.
std::vector<std::uint32_t> SortedEntryOrder(const std::vector<IMetadataEntry*>& entries, const SortRule& rule);

/// The entries of a sort whose values were read beforehand, asked only when two values tie: entry
/// i's path, and whether two places hold one entry.
struct SortEntryNames {
    std::function<std::u16string(std::uint32_t)> pathOf;
    std::function<bool(std::uint32_t, std::uint32_t)> sameEntry;
};

/// Whether the rule orders by a date value (not by position, name or image facts), so that a
/// DateSortOrder can take the place of SortedEntryOrder.
bool SortsByDate(const SortRule& rule);

/// A sort by a date over values read in one pass by a caller that can read many entries at once:
/// each entry's reading is added in the list's order, and Sorted answers as SortedEntryOrder does.
class DateSortOrder {
public:
    /// An entry's place: folder state and presence, then the date's key (names decide ties); index
    /// is the entry's place in the list.
    struct Item {
        std::uint64_t key;
        std::uint32_t group;
        std::uint32_t index;
    };

    DateSortOrder(const SortRule& rule, std::size_t count);
    /// The next entry: its date as GetDateTicks gives it (dated false when it gives none) and,
    /// when folders go first, whether it is a folder.
    void Add(bool dated, std::int64_t ticks, bool folder);
    std::vector<std::uint32_t> Sorted(const SortEntryNames& names);

private:
    const SortRule m_rule;
    std::vector<Item> m_items;
};
