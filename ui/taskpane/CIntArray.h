#pragma once
// A growable array of 32-bit integers for index lists. ElementAt grows the array to reach the index
// (new slots are not initialised); allocation failures throw std::bad_alloc and negative indexes
// are refused with std::out_of_range, so no caller can write outside the storage.

#include <cstdint>

class CIntArray {
public:
    static constexpr int kInitialCapacity = 16;

    CIntArray();
    CIntArray(const CIntArray& other);
    CIntArray& operator=(const CIntArray& other);
    ~CIntArray();

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    /// Frees the storage and starts again empty, with room for 16 integers.
    void Clear();
    /// The integer at index, growing the capacity to max(capacity * 3 / 2, index + 1) when the
    /// index is beyond it and the count to index + 1 when beyond the count.
    std::int32_t& ElementAt(int index);
    /// Sets the capacity to n (at least 0); the count shrinks with it when larger.
    void Reserve(int n);

private:
    void Reallocate(int capacity);

    int m_count = 0;
    int m_capacity = 0;
    std::int32_t* m_data = nullptr;
};
