/*
 * Checks that a list of indices is a true reordering: 2, 0, 1 passes, while 0, 0, 1 and 0, 1, 3
 * fail.
 */
#include "app/options/OptionValueTable.h"

#include <vector>

namespace orquil::options {

bool IsPermutation(std::span<const std::int32_t> order)
{
    std::vector<bool> seen(order.size(), false);
    for (const std::int32_t index : order) {
        // The range tests come first because seen must not be read outside its size.
        if (index < 0 || std::size_t(index) >= order.size() || seen[std::size_t(index)])
            return false;
        seen[std::size_t(index)] = true;
    }
    // With as many entries as slots and no repeats, none can be missing; an empty list also
    // passes.
    return true;
}

} // namespace orquil::options
