#pragma once
// The check of the list benchmarks that ours' entry-to-row map gives every entry the rows a plain
// unordered map of the same fill gives it.

#include "bench/support/BenchSides.h"
#include "browser/CAFLDirEntryMap.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace orquil::bench {

inline std::string RowMapDifference(const CAFLDirEntryMap& ours, const std::unordered_map<int, std::vector<int>>& reference)
{
    long long differing = 0;
    for (const auto& entry : reference) {
        CSortedIntArray rows;
        if (!ours.Lookup(entry.first, rows) || rows.Values() != entry.second)
            ++differing;
    }
    std::string difference = CompareCounts("entries mapped", ours.GetCount(), static_cast<long long>(reference.size()));
    if (difference.empty())
        difference = CompareCounts("entries whose rows differ", differing, 0);
    return difference;
}

} // namespace orquil::bench
