#pragma once
// The rows of a file list that are on screen, as ranges in the order they were added (top to
// bottom). The scanner keeps one of its own and walks its entries in the order it gives.

#include <cstdint>
#include <vector>

/// One range of row indexes, both ends included.
struct Range_Tag {
    std::int32_t first = 0;
    std::int32_t last = 0;
};

class CVisibleRangeArray {
public:
    CVisibleRangeArray() = default;
    virtual ~CVisibleRangeArray() = default;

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
