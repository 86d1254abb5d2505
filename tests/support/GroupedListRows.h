#pragma once
// The rows of a grouped list filled by hand, for the list's tests and its benchmark.

#include "ui/CGroupingListCtrl.h"

#include <cstddef>
#include <vector>

namespace orquil::test {

/// For each group its header, then its items; every row has a place in the layout.
inline std::vector<Item_Tag> GroupedListRows(const std::vector<int>& groupSizes, bool expanded)
{
    std::size_t count = groupSizes.size();
    for (int size : groupSizes)
        count += static_cast<std::size_t>(size);
    std::vector<Item_Tag> rows(count);
    std::size_t row = 0;
    for (std::size_t g = 0; g < groupSizes.size(); ++g) {
        const int header = static_cast<int>(row);
        Item_Tag& h = rows[row++];
        h.type = GLC_HEADER;
        h.visible = 1;
        h.itemIndex = -1;
        h.groupRef = static_cast<int>(g);
        h.groupOrdinal = static_cast<int>(g);
        h.groupSize = groupSizes[g];
        h.expanded = expanded ? 1 : 0;
        for (int i = 0; i < h.groupSize; ++i) {
            Item_Tag& t = rows[row++];
            t.type = GLC_ITEM;
            t.visible = 1;
            t.itemIndex = i;
            t.groupRef = header;
        }
    }
    return rows;
}

} // namespace orquil::test
