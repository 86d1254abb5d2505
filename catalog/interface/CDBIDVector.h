#pragma once
// An ordered list of catalogue identifiers with a read cursor.

#include <cstdint>
#include <vector>

class CDBIDVector {
public:
    CDBIDVector() = default;
    virtual ~CDBIDVector() = default;
    CDBIDVector(const CDBIDVector&) = default;
    CDBIDVector& operator=(const CDBIDVector&) = default;

    void Add(std::int64_t id) { m_ids.push_back(id); }
    void AddArray(const std::int64_t* ids, int count);
    void Append(const CDBIDVector& other);
    /// Puts the cursor on the first identifier; false when empty.
    bool GetFirst(std::int64_t& id);
    /// Moves the cursor one step; false (cursor at the end) when there is no further identifier.
    bool GetNext(std::int64_t& id);
    /// 0 when index is out of range.
    std::int64_t GetAt(int index) const;
    int GetCount() const { return static_cast<int>(m_ids.size()); }
    void RemoveAll();
    bool Contains(std::int64_t id) const;
    /// Keeps, in order, the identifiers that also occur in other (repeats kept as often as they occur here).
    void Intersect(const CDBIDVector& other);
    /// Appends each identifier of other not held yet.
    void Union(const CDBIDVector& other);
    /// Removes the first occurrence here of each identifier of other.
    void Subtract(const CDBIDVector& other);

    const std::vector<std::int64_t>& Ids() const { return m_ids; }

private:
    std::vector<std::int64_t> m_ids;
    std::size_t m_cursor = 0;
};
