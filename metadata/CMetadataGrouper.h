#pragma once
// Which group of a grouped file list an entry belongs to, for one grouping tag: the label of the
// group header and, for the groups ordered by number, a group value.

#include "metadata/MetadataEntry.h"

#include <cstdint>
#include <string>
#include <vector>

/// Date grouping of the date taken.
enum GroupDateMode : int { kGroupByDay = 1, kGroupByMonth = 2, kGroupByYear = 3 };

class CMetadataGrouper {
public:
    virtual ~CMetadataGrouper() = default;

    /// False for a folder-like entry (the caller's folders group) and, for tag 8, when no class
    /// definitions are available. Otherwise true; an empty label means the entry has no value.
    bool GetGroupKey(IMetadataEntry& entry, std::u16string& label, int tag, int dateMode, std::int64_t& value);
    /// False for a folder-like entry; otherwise the entry's keyword paths are appended.
    bool GetKeywordGroups(IMetadataEntry& entry, std::vector<std::u16string>& keywords);
    static void GetNoValueLabel(int tag, std::u16string& label);
};
