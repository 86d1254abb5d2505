#pragma once
// Rows of the grouped file list per entry: an entry shown in several groups (several
// categories or keywords) has one row per group, and selection and repaint reach all of them.

#include <cstdint>
#include <unordered_map>
#include <vector>

/// Row indices kept ascending and free of duplicates.
class CSortedIntArray {
public:
    /// Over the valid indices lo..hi: -1 when the value is present, else where it belongs.
    /// Throws std::invalid_argument for an index outside the array.
    int FindInsertPos(int value, int lo, int hi) const;
    /// FALSE when the value was already present.
    bool InsertUnique(int value);
    void Copy(const CSortedIntArray& other) { m_values = other.m_values; }

    int GetSize() const { return static_cast<int>(m_values.size()); }
    int GetAt(int index) const { return m_values.at(static_cast<std::size_t>(index)); }
    const std::vector<int>& Values() const { return m_values; }
    void RemoveAll() { m_values.clear(); }
    friend bool operator==(const CSortedIntArray&, const CSortedIntArray&) = default;

private:
    std::vector<int> m_values;
};

class CAFLDirEntryMap {
public:
    virtual ~CAFLDirEntryMap() = default;

    void AddRow(std::int32_t entryId, int row);
    /// TRUE with a copy of the entry's rows; FALSE leaves rows untouched.
    bool Lookup(std::int32_t entryId, CSortedIntArray& rows) const;
    void RemoveAll() { m_rows.clear(); }
    int GetCount() const { return static_cast<int>(m_rows.size()); }

private:
    std::unordered_map<std::int32_t, CSortedIntArray> m_rows;
};
