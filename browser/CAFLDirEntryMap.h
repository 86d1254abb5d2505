#pragma once
// Rows of the grouped file list per entry: an entry shown in several groups (several
// categories or keywords) has one row per group, and selection and repaint reach all of them.

#include <cstdint>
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
    /// Keeps the table's room: the next refill fills it again without allocating.
    void RemoveAll();
    int GetCount() const { return m_count; }

private:
    // An open table keyed by entry ID: nearly every entry has one row, kept in its slot; the few
    // shown in several groups keep all their rows in m_more. A slot is in use when its stamp is
    // the map's, so emptying the map is a new stamp instead of a pass over every slot.
    struct Slot {
        std::uint32_t stamp = 0;
        std::int32_t entryId = 0;
        int firstRow = 0;
        int more = -1;
    };
    const Slot* Find(std::int32_t entryId) const;
    std::size_t Home(std::int32_t entryId) const;
    void Grow();

    std::vector<Slot> m_slots;
    std::vector<CSortedIntArray> m_more;
    std::uint32_t m_stamp = 1;
    /// 64 less the table's size in bits: a hash's top bits pick the slot.
    int m_shift = 64;
    int m_count = 0;
};
