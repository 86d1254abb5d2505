#pragma once
// The rows of a file list that are on screen, as ranges in the order they were added (top to
// bottom). The scanner keeps one of its own and walks its entries in the order it gives.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

/// One range of row indexes, both ends included.
struct Range_Tag {
    std::int32_t first = 0;
    std::int32_t last = 0;
    friend bool operator==(const Range_Tag&, const Range_Tag&) = default;
};

class CVisibleRangeArray {
public:
    CVisibleRangeArray() = default;
    CVisibleRangeArray(std::initializer_list<Range_Tag> ranges) : m_ranges(ranges) {}
    CVisibleRangeArray(const CVisibleRangeArray&) = default;
    CVisibleRangeArray& operator=(const CVisibleRangeArray&) = default;
    virtual ~CVisibleRangeArray() = default;

    // The file list window fills and compares it as a sequence.
    void push_back(const Range_Tag& range) { m_ranges.push_back(range); }
    bool empty() const { return m_ranges.empty(); }
    std::size_t size() const { return m_ranges.size(); }
    std::vector<Range_Tag>::const_iterator begin() const { return m_ranges.begin(); }
    std::vector<Range_Tag>::const_iterator end() const { return m_ranges.end(); }
    friend bool operator==(const CVisibleRangeArray& a, const CVisibleRangeArray& b)
    {
        return a.m_ranges == b.m_ranges;
    }

    int GetSize() const { return static_cast<int>(m_ranges.size()); }
    const Range_Tag& GetAt(int index) const { return m_ranges.at(static_cast<std::size_t>(index)); }
    void Add(const Range_Tag& range) { m_ranges.push_back(range); }
    void RemoveAll() { m_ranges.clear(); }

    /// Moves a walk one row on: through the rows of the current range, then to the first row of
    /// the next one; past the last range the position just counts up (the caller wraps it).
    /// False for a negative range index, which changes nothing.
    bool Advance(std::int32_t& position, std::int32_t& rangeIndex) const;

private:
    std::vector<Range_Tag> m_ranges;
};
