#pragma once
// Rows of untyped fields for the bookkeeping tables shared between threads. Numbers are stored
// as their in-memory bytes, strings as their UTF-16 code units without terminator.

#include <cstdint>
#include <cstring>
#include <type_traits>

class CByteBuffer {
public:
    CByteBuffer() = default;
    CByteBuffer(const void* bytes, std::uint32_t length) { Assign(bytes, length); }
    CByteBuffer(const void* bytes, std::uint32_t offset, std::uint32_t length);
    /// The text's code units without terminator; a null text gives an empty buffer.
    explicit CByteBuffer(const char16_t* text);
    CByteBuffer(const CByteBuffer& other) { Assign(other.m_data, other.m_length); }
    CByteBuffer(CByteBuffer&& other) noexcept;
    CByteBuffer& operator=(const CByteBuffer& other);
    CByteBuffer& operator=(CByteBuffer&& other) noexcept;
    ~CByteBuffer() { delete[] m_data; }

    /// The in-memory bytes of a number or pointer.
    template <class V, std::enable_if_t<std::is_trivially_copyable_v<V> && !std::is_array_v<V>, int> = 0>
    static CByteBuffer Of(const V& value)
    {
        return CByteBuffer(&value, sizeof(V));
    }

    /// True when the length is unchanged; otherwise a zero-filled block of the new length,
    /// false (length 0) when it cannot be allocated.
    bool Resize(std::uint32_t length);
    /// Resizes when needed and copies; false when the block could not be allocated.
    bool Assign(const void* bytes, std::uint32_t length);

    CByteBuffer operator+(const CByteBuffer& other) const;
    friend bool operator==(const CByteBuffer& a, const CByteBuffer& b);

    std::uint32_t GetLength() const { return m_length; }
    const std::uint8_t* GetData() const { return m_data; }
    std::uint8_t* GetData() { return m_data; }
    const char16_t* GetWideData() const { return reinterpret_cast<const char16_t*>(m_data); }

    /// Reads the buffer back as a number; false when the length does not match.
    template <class V> bool Get(V& value) const
    {
        static_assert(std::is_trivially_copyable_v<V>);
        if (m_length != sizeof(V))
            return false;
        std::memcpy(&value, m_data, sizeof(V));
        return true;
    }

private:
    std::uint32_t m_length = 0;
    std::uint8_t* m_data = nullptr;
};

class CTuple {
public:
    CTuple() = default;
    /// All fields empty; field count 0 when the array cannot be allocated.
    explicit CTuple(std::uint32_t fieldCount);
    CTuple(const CTuple& other);
    CTuple(CTuple&& other) noexcept;
    CTuple& operator=(const CTuple& other);
    CTuple& operator=(CTuple&& other) noexcept;
    ~CTuple() { delete[] m_fields; }

    /// Copies the buffer into the field; true when the field now has the buffer's length.
    bool SetField(std::uint32_t index, const CByteBuffer& value);
    /// A copy of the field, or an empty buffer out of range.
    CByteBuffer GetField(std::uint32_t index) const;
    /// The field itself, or null out of range.
    const CByteBuffer* FieldAt(std::uint32_t index) const { return index < m_count ? &m_fields[index] : nullptr; }
    std::uint32_t GetFieldCount() const { return m_count; }

    friend bool operator==(const CTuple& a, const CTuple& b);

private:
    std::uint32_t m_count = 0;
    CByteBuffer* m_fields = nullptr;
};
