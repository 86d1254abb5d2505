/*
 * Steps a walk through the stored ranges: with 5 to 7 and 20 to 22, row 7 leads to 20, and row 22
 * to 23.
 */
#include "filemodel/browse/CVisibleRangeArray.h"

bool CVisibleRangeArray::Advance(std::int32_t& position, std::int32_t& rangeIndex) const
{
    if (rangeIndex < 0)
        return false;
    ++position;
    if (rangeIndex >= GetSize())
        return true;
    if (position <= m_ranges[static_cast<std::size_t>(rangeIndex)].last)
        return true;
    ++rangeIndex;
    if (rangeIndex < GetSize())
        position = m_ranges[static_cast<std::size_t>(rangeIndex)].first;
    return true;
}
