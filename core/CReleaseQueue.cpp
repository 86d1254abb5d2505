/*
 * The oldest number sits at the read position and the others follow, wrapping at the array's end;
 * Push adds behind them and Pop takes from the front.
 */
#include "core/CReleaseQueue.h"

#include <algorithm>

void CReleaseQueue::Push(std::int32_t number)
{
    if (m_count == m_items.size()) {
        // Unwrap into the doubled array, oldest first.
        std::vector<std::int32_t> grown(m_items.size() * 2);
        // With 4 slots and m_read at 3, slots 3, 0, 1, 2 become 0 to 3.
        for (std::size_t i = 0; i < m_count; ++i)
            grown[i] = m_items[(m_read + i) % m_items.size()];
        m_items.swap(grown);
        m_read = 0;
    }
    m_items[(m_read + m_count) % m_items.size()] = number;
    ++m_count;
}

bool CReleaseQueue::Pop(std::int32_t* number)
{
    if (m_count == 0)
        return false;
    *number = m_items[m_read];
    m_read = (m_read + 1) % m_items.size();
    --m_count;
    return true;
}
