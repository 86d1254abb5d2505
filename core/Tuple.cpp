#include "core/Tuple.h"

#include <new>
#include <utility>

CByteBuffer::CByteBuffer(const void* bytes, std::uint32_t offset, std::uint32_t length)
{
    Assign(bytes ? static_cast<const std::uint8_t*>(bytes) + offset : nullptr, length);
}

CByteBuffer::CByteBuffer(const char16_t* text)
{
    if (!text)
        return;
    std::uint32_t count = 0;
    while (text[count])
        ++count;
    Assign(text, count * 2);
}

CByteBuffer::CByteBuffer(CByteBuffer&& other) noexcept
    : m_length(std::exchange(other.m_length, 0)), m_data(std::exchange(other.m_data, nullptr))
{
}

CByteBuffer& CByteBuffer::operator=(const CByteBuffer& other)
{
    if (this != &other)
        Assign(other.m_data, other.m_length);
    return *this;
}

CByteBuffer& CByteBuffer::operator=(CByteBuffer&& other) noexcept
{
    if (this != &other) {
        delete[] m_data;
        m_length = std::exchange(other.m_length, 0);
        m_data = std::exchange(other.m_data, nullptr);
    }
    return *this;
}

bool CByteBuffer::Resize(std::uint32_t length)
{
    if (length == m_length)
        return true;
    delete[] m_data;
    m_data = nullptr;
    m_length = 0;
    if (length == 0)
        return true;
    m_data = new (std::nothrow) std::uint8_t[length]();
    if (!m_data)
        return false;
    m_length = length;
    return true;
}

bool CByteBuffer::Assign(const void* bytes, std::uint32_t length)
{
    if (!bytes)
        length = 0;
    if (!Resize(length))
        return false;
    if (length)
        std::memcpy(m_data, bytes, length);
    return true;
}

CByteBuffer CByteBuffer::operator+(const CByteBuffer& other) const
{
    CByteBuffer joined;
    const std::uint64_t total = std::uint64_t(m_length) + other.m_length;
    if (total > UINT32_MAX || !joined.Resize(static_cast<std::uint32_t>(total)))
        return joined;
    if (m_length)
        std::memcpy(joined.m_data, m_data, m_length);
    if (other.m_length)
        std::memcpy(joined.m_data + m_length, other.m_data, other.m_length);
    return joined;
}

bool operator==(const CByteBuffer& a, const CByteBuffer& b)
{
    if (a.m_length != b.m_length)
        return false;
    if (!a.m_data || !b.m_data)
        return a.m_data == b.m_data;
    return std::memcmp(a.m_data, b.m_data, a.m_length) == 0;
}

CTuple::CTuple(std::uint32_t fieldCount)
{
    if (fieldCount == 0)
        return;
    m_fields = new (std::nothrow) CByteBuffer[fieldCount];
    if (m_fields)
        m_count = fieldCount;
}

CTuple::CTuple(const CTuple& other) : CTuple(other.m_count)
{
    for (std::uint32_t i = 0; i < m_count; ++i)
        m_fields[i] = other.m_fields[i];
}

CTuple::CTuple(CTuple&& other) noexcept
    : m_count(std::exchange(other.m_count, 0)), m_fields(std::exchange(other.m_fields, nullptr))
{
}

CTuple& CTuple::operator=(const CTuple& other)
{
    if (this != &other) {
        CTuple copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CTuple& CTuple::operator=(CTuple&& other) noexcept
{
    if (this != &other) {
        delete[] m_fields;
        m_count = std::exchange(other.m_count, 0);
        m_fields = std::exchange(other.m_fields, nullptr);
    }
    return *this;
}

bool CTuple::SetField(std::uint32_t index, const CByteBuffer& value)
{
    if (index >= m_count)
        return false;
    m_fields[index] = value;
    return m_fields[index].GetLength() == value.GetLength();
}

CByteBuffer CTuple::GetField(std::uint32_t index) const
{
    return index < m_count ? m_fields[index] : CByteBuffer();
}

bool operator==(const CTuple& a, const CTuple& b)
{
    if (a.m_count != b.m_count)
        return false;
    for (std::uint32_t i = 0; i < a.m_count; ++i) {
        if (!(a.m_fields[i] == b.m_fields[i]))
            return false;
    }
    return true;
}
