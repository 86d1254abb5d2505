#pragma once
// First-in first-out queue of block numbers whose last pin was released, in a circular array
// that doubles when full.

#include <cstddef>
#include <cstdint>
#include <vector>

class CReleaseQueue {
public:
    explicit CReleaseQueue(std::size_t capacity = 100) : m_items(capacity ? capacity : 1) {}

    void Push(std::int32_t number);
    /// False when empty.
    bool Pop(std::int32_t* number);
    void Clear() { m_read = m_count = 0; }
    std::size_t GetCount() const { return m_count; }

private:
    std::vector<std::int32_t> m_items;
    std::size_t m_read = 0;
    std::size_t m_count = 0;
};
