/*
 * Keeps an ordered list of identifiers, repeats included, with one cursor for stepping through it.
 * A walk starts with GetFirst and goes on with GetNext until that returns false. Intersect, Union
 * and Subtract first load one list into a hash table, which spares them a search through that list
 * per identifier. The two that remove identifiers also put the cursor back to the start.
 */
#include "catalog/interface/CDBIDVector.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

void CDBIDVector::AddArray(const std::int64_t* ids, int count)
{
    if (!ids)
        return;
    for (int i = 0; i < count; ++i)
        m_ids.push_back(ids[i]);
}

void CDBIDVector::Append(const CDBIDVector& other)
{
    m_ids.insert(m_ids.end(), other.m_ids.begin(), other.m_ids.end());
}

bool CDBIDVector::GetFirst(std::int64_t& id)
{
    m_cursor = 0;
    if (m_ids.empty())
        return false;
    id = m_ids[0];
    return true;
}

bool CDBIDVector::GetNext(std::int64_t& id)
{
    // With two identifiers, the first call after GetFirst moves the cursor to 1 and succeeds; the
    // next moves it to 2 and fails. The left-hand test keeps it from growing on later calls.
    if (m_cursor >= m_ids.size() || ++m_cursor >= m_ids.size()) {
        m_cursor = m_ids.size();
        return false;
    }
    id = m_ids[m_cursor];
    return true;
}

std::int64_t CDBIDVector::GetAt(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_ids.size() ? m_ids[static_cast<std::size_t>(index)] : 0;
}

void CDBIDVector::RemoveAll()
{
    m_ids.clear();
    m_cursor = 0;
}

bool CDBIDVector::Contains(std::int64_t id) const
{
    return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
}

void CDBIDVector::Intersect(const CDBIDVector& other)
{
    const std::unordered_set<std::int64_t> keep(other.m_ids.begin(), other.m_ids.end());
    std::erase_if(m_ids, [&](std::int64_t id) { return !keep.contains(id); });
    m_cursor = 0;
}

void CDBIDVector::Union(const CDBIDVector& other)
{
    std::unordered_set<std::int64_t> held(m_ids.begin(), m_ids.end());
    for (std::int64_t id : other.m_ids)
        if (held.insert(id).second)
            m_ids.push_back(id);
}

void CDBIDVector::Subtract(const CDBIDVector& other)
{
    // Removing the first occurrence once per identifier of other removes, for each identifier, its
    // first k occurrences here (k its count in other): one pass instead of a search per identifier.
    std::unordered_map<std::int64_t, std::size_t> pending;
    for (std::int64_t id : other.m_ids)
        ++pending[id];
    // For [5,7,5,5] less [5,5], the count for 5 falls from 2 to 0 and [7,5] remains.
    std::erase_if(m_ids, [&](std::int64_t id) {
        auto found = pending.find(id);
        if (found == pending.end() || found->second == 0)
            return false;
        --found->second;
        return true;
    });
    m_cursor = 0;
}
