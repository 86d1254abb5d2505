/*
 * Reads and writes raw values and 0-terminated strings over a flat byte buffer. The reader borrows
 * its bytes and moves one position through them; string and list reads work on a copy of that
 * position and store it back only once they succeed, so a failed read can be retried as another
 * type. On the writer side all output passes through Write, which has Reserve make room before it
 * copies.
 */
#include "core/ByteReaderWriter.h"

#include <cstring>
#include <new>

bool CByteReader::Read(void* destination, std::uint32_t n)
{
    if (GetRemaining() < n)
        return false;
    // With n 0 the destination may be null, which memcpy does not allow even for 0 bytes.
    if (n > 0)
        std::memcpy(destination, m_position, n);
    m_position += n;
    return true;
}

bool CByteReader::Skip(std::uint32_t n)
{
    if (GetRemaining() < n)
        return false;
    m_position += n;
    return true;
}

// Reads up to a 0 character; the characters may lie unaligned, so each is copied.
template <class Char>
std::optional<std::basic_string<Char>> CByteReader::ReadTerminated(const std::byte*& position) const
{
    const std::byte* end = m_start + m_length;
    std::basic_string<Char> text;
    // A last odd byte cannot form a char16_t: of the 3 bytes 41 00 00, one character is read, then
    // the loop ends with no terminator found.
    while (static_cast<std::size_t>(end - position) >= sizeof(Char)) {
        Char ch;
        std::memcpy(&ch, position, sizeof(Char));
        position += sizeof(Char);
        if (ch == 0)
            return text;
        text.push_back(ch);
    }
    return std::nullopt;
}

std::optional<std::string> CByteReader::ReadString()
{
    const std::byte* position = m_position;
    auto text = ReadTerminated<char>(position);
    if (text)
        m_position = position;
    return text;
}

std::optional<std::u16string> CByteReader::ReadWideString()
{
    const std::byte* position = m_position;
    auto text = ReadTerminated<char16_t>(position);
    if (text)
        m_position = position;
    return text;
}

namespace {

// Calls readOne until it gives an empty string: the bytes a 0 b 0 0 yield {a, b}, and a lone 0
// yields an empty list. If the bytes run out first, the strings gathered so far are dropped.
template <class Char, class ReadOne>
auto ReadList(ReadOne readOne) -> std::optional<std::vector<std::basic_string<Char>>>
{
    std::vector<std::basic_string<Char>> list;
    while (true) {
        auto item = readOne();
        if (!item)
            return std::nullopt;
        if (item->empty())
            return list;
        list.push_back(std::move(*item));
    }
}

} // namespace

std::optional<std::vector<std::string>> CByteReader::ReadMultiString()
{
    const std::byte* position = m_position;
    auto list = ReadList<char>([&] { return ReadTerminated<char>(position); });
    if (list)
        m_position = position;
    return list;
}

std::optional<std::vector<std::u16string>> CByteReader::ReadWideMultiString()
{
    const std::byte* position = m_position;
    auto list = ReadList<char16_t>([&] { return ReadTerminated<char16_t>(position); });
    if (list)
        m_position = position;
    return list;
}

CByteWriter::CByteWriter(std::uint32_t capacity)
    : m_buffer(std::make_unique<std::byte[]>(capacity == 0 ? 1 : capacity)), m_capacity(capacity == 0 ? 1 : capacity)
{
}

bool CByteWriter::Reserve(std::uint32_t n)
{
    if (m_capacity - m_size >= n)
        return true;
    // Computed in 64 bits so neither sum wraps. Capacity 16 with n 40 gives max(32, 56) = 56; as
    // m_size never exceeds m_capacity, n bytes then fit.
    const std::uint64_t wanted = std::max<std::uint64_t>(2ull * m_capacity, std::uint64_t{m_capacity} + n);
    if (wanted > UINT32_MAX)
        return false;
    std::unique_ptr<std::byte[]> larger(new (std::nothrow) std::byte[wanted]);
    if (!larger)
        return false;
    std::memcpy(larger.get(), m_buffer.get(), m_capacity);
    // Pointers got earlier from GetData or GetBytes dangle from here on.
    m_buffer = std::move(larger);
    m_capacity = static_cast<std::uint32_t>(wanted);
    return true;
}

bool CByteWriter::Write(const void* source, std::uint32_t n)
{
    if (!Reserve(n))
        return false;
    if (n > 0)
        std::memcpy(m_buffer.get() + m_size, source, n);
    m_size += n;
    return true;
}

bool CByteWriter::WriteString(std::string_view text)
{
    // Without a 0, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    return Write(text.data(), static_cast<std::uint32_t>(text.size())) && WriteValue('\0');
}

bool CByteWriter::WriteWideString(std::u16string_view text)
{
    text = text.substr(0, text.find(u'\0'));
    // The literal's type sets the terminator's width: u'\0' adds two bytes, where '\0' would add
    // one.
    return Write(text.data(), static_cast<std::uint32_t>(text.size() * 2)) && WriteValue(u'\0');
}

// Skips items that are empty or start with 0, since WriteString would cut the latter to nothing:
// {a, "", b} is stored as a 0 b 0 0.
bool CByteWriter::WriteMultiString(std::span<const std::string> list)
{
    for (const std::string& item : list) {
        // An empty item would end the list early: it cannot be stored in this form.
        if (!item.empty() && item.front() != '\0' && !WriteString(item))
            return false;
    }
    return WriteValue('\0');
}

bool CByteWriter::WriteWideMultiString(std::span<const std::u16string> list)
{
    for (const std::u16string& item : list) {
        if (!item.empty() && item.front() != u'\0' && !WriteWideString(item))
            return false;
    }
    return WriteValue(u'\0');
}
