#pragma once
// The one comparison that orders entries everywhere: by a metadata tag or a special key, with
// fixed rules for custom positions, folders, missing values and ties.

#include "metadata/MetadataEntry.h"

#include <cstdint>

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
