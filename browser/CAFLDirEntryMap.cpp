#include "browser/CAFLDirEntryMap.h"

#include <stdexcept>

int CSortedIntArray::FindInsertPos(int value, int lo, int hi) const
{
    const int count = GetSize();
    if (lo < 0 || hi < 0 || lo >= count || hi >= count)
        throw std::invalid_argument("row index outside the array");
    for (;;) {
        const int atLo = m_values[static_cast<std::size_t>(lo)];
        if (value < atLo)
            return lo;
        if (value == atLo)
            return -1;
        const int atHi = m_values[static_cast<std::size_t>(hi)];
        if (atHi < value)
            return hi + 1;
        if (atHi == value)
            return -1;
        if (lo + 1 >= hi)
            return hi;
        const int mid = lo + (hi - lo) / 2;
        const int atMid = m_values[static_cast<std::size_t>(mid)];
        if (atMid == value)
            return -1;
        if (value < atMid)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
}

bool CSortedIntArray::InsertUnique(int value)
{
    if (m_values.empty()) {
        m_values.push_back(value);
        return true;
    }
    const int pos = FindInsertPos(value, 0, GetSize() - 1);
    if (pos < 0)
        return false;
    m_values.insert(m_values.begin() + pos, value);
    return true;
}

void CAFLDirEntryMap::AddRow(std::int32_t entryId, int row)
{
    // In place: a refill adds a row for every shown entry.
    m_rows[entryId].InsertUnique(row);
}

bool CAFLDirEntryMap::Lookup(std::int32_t entryId, CSortedIntArray& rows) const
{
    auto found = m_rows.find(entryId);
    if (found == m_rows.end())
        return false;
    rows.Copy(found->second);
    return true;
}
