/*
 * Stores 32-bit integers in one heap block that is resized in Reallocate, while the count is the
 * highest index reached through ElementAt plus one. Reading through ElementAt therefore raises the
 * count just as writing does. The reference it returns points into the block and goes stale once
 * the array grows, is cleared or is destroyed.
 */
#include "ui/taskpane/CIntArray.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

CIntArray::CIntArray()
{
    Reallocate(kInitialCapacity);
}

CIntArray::CIntArray(const CIntArray& other)
{
    Reallocate(other.m_capacity);
    m_count = other.m_count;
    if (m_count > 0)
        std::memcpy(m_data, other.m_data, static_cast<std::size_t>(m_count) * sizeof(std::int32_t));
}

CIntArray& CIntArray::operator=(const CIntArray& other)
{
    // The allocation happens in the copy, so if it throws, this array keeps its contents. The old
    // block is freed together with the copy.
    if (this != &other) {
        CIntArray copy(other);
        std::swap(m_count, copy.m_count);
        std::swap(m_capacity, copy.m_capacity);
        std::swap(m_data, copy.m_data);
    }
    return *this;
}

CIntArray::~CIntArray()
{
    std::free(m_data);
}

void CIntArray::Clear()
{
    std::free(m_data);
    m_data = nullptr;
    m_count = 0;
    m_capacity = 0;
    Reallocate(kInitialCapacity);
}

std::int32_t& CIntArray::ElementAt(int index)
{
    if (index < 0)
        throw std::out_of_range("CIntArray: negative index");
    if (index >= m_capacity) {
        // Widened to long long so that neither sum overflows int. From capacity 16, index 16 gives
        // max(24, 17) = 24 and index 100 gives max(24, 101) = 101.
        const long long grown = static_cast<long long>(m_capacity) + m_capacity / 2;
        const long long wanted = static_cast<long long>(index) + 1;
        const long long capacity = grown > wanted ? grown : wanted;
        if (capacity > std::numeric_limits<int>::max())
            throw std::bad_alloc();
        Reallocate(static_cast<int>(capacity));
    }
    if (m_count < index + 1)
        m_count = index + 1;
    return m_data[index];
}

void CIntArray::Reserve(int n)
{
    Reallocate(n < 0 ? 0 : n);
    if (m_count > m_capacity)
        m_count = m_capacity;
}

void CIntArray::Reallocate(int capacity)
{
    // realloc of 0 bytes may answer null without failing; keep one slot so null always means failure.
    const std::size_t bytes = static_cast<std::size_t>(capacity > 0 ? capacity : 1) * sizeof(std::int32_t);
    if (bytes / sizeof(std::int32_t) != static_cast<std::size_t>(capacity > 0 ? capacity : 1))
        throw std::bad_alloc();
    void* data = std::realloc(m_data, bytes);
    if (!data)
        throw std::bad_alloc();
    m_data = static_cast<std::int32_t*>(data);
    m_capacity = capacity;
}
