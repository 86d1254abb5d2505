#pragma once
// Packing values into a flat byte buffer and reading them back. Values are copied as they lie
// in memory (little-endian), without padding or length prefixes; strings carry their terminators.
// The reader checks every read against the bytes present.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CByteReader {
public:
    CByteReader(const void* start, std::uint32_t length)
        : m_length(length), m_start(static_cast<const std::byte*>(start)), m_position(m_start)
    {
    }
    explicit CByteReader(std::span<const std::byte> bytes)
        : CByteReader(bytes.data(), static_cast<std::uint32_t>(bytes.size()))
    {
    }

    /// False (and no advance) when fewer than n bytes remain.
    bool Read(void* destination, std::uint32_t n);
    bool Skip(std::uint32_t n);
    /// Reads one value as it lies in memory.
    template <class T> bool ReadValue(T& value) { return Read(&value, sizeof(T)); }

    /// A string up to its 0 terminator, the position moved past it; none (and no advance)
    /// when no terminator lies before the end.
    std::optional<std::string> ReadString();
    std::optional<std::u16string> ReadWideString();
    /// A list of strings ended by an empty one.
    std::optional<std::vector<std::string>> ReadMultiString();
    std::optional<std::vector<std::u16string>> ReadWideMultiString();

    std::uint32_t GetRemaining() const { return static_cast<std::uint32_t>(m_start + m_length - m_position); }
    std::uint32_t GetOffset() const { return static_cast<std::uint32_t>(m_position - m_start); }

private:
    template <class Char> std::optional<std::basic_string<Char>> ReadTerminated(const std::byte*& position) const;

    std::uint32_t m_length;
    const std::byte* m_start;
    const std::byte* m_position;
};

class CByteWriter {
public:
    /// Capacity 0 allocates 1 byte.
    explicit CByteWriter(std::uint32_t capacity);
    CByteWriter(const CByteWriter&) = delete;
    CByteWriter& operator=(const CByteWriter&) = delete;

    /// False only when a larger buffer cannot be had (the old one stays intact).
    bool Write(const void* source, std::uint32_t n);
    template <class T> bool WriteValue(const T& value) { return Write(&value, sizeof(T)); }
    /// The text (up to any embedded 0) and its terminator.
    bool WriteString(std::string_view text);
    bool WriteWideString(std::u16string_view text);
    /// The strings, each terminated, then the empty string that ends the list.
    bool WriteMultiString(std::span<const std::string> list);
    bool WriteWideMultiString(std::span<const std::u16string> list);

    const std::byte* GetData() const { return m_buffer.get(); }
    std::uint32_t GetSize() const { return m_size; }
    std::uint32_t GetCapacity() const { return m_capacity; }
    std::span<const std::byte> GetBytes() const { return {m_buffer.get(), m_size}; }

private:
    bool Reserve(std::uint32_t n);

    std::unique_ptr<std::byte[]> m_buffer;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;
};
