/*
 * Turns integers, raw bytes and strings into a little-endian byte sequence and back. The writer
 * appends to one growing buffer, and its wider integers are built from the narrower ones, low half
 * first. The reader walks a buffer it does not own, which must outlive it, and its reads move one
 * shared position. There are no type marks between values, so they must be read in the order they
 * were written. After a failed read the later ones fail too, so a caller may read several values
 * and check Failed once.
 */
#include "online/transfer/ArchiveIO.h"

#include <cstring>

void ArchiveWriter::WriteU16(std::uint16_t value)
{
    WriteU8(static_cast<std::uint8_t>(value));
    WriteU8(static_cast<std::uint8_t>(value >> 8));
}

void ArchiveWriter::WriteU32(std::uint32_t value)
{
    WriteU16(static_cast<std::uint16_t>(value));
    WriteU16(static_cast<std::uint16_t>(value >> 16));
}

void ArchiveWriter::WriteInt32(std::int32_t value)
{
    WriteU32(static_cast<std::uint32_t>(value));
}

void ArchiveWriter::WriteBytes(const void* data, std::size_t size)
{
    m_bytes.append(static_cast<const char*>(data), size);
}

// "AB" becomes FF FE FF 02 41 00 42 00: the Unicode mark, the length in units, then the units with
// their low byte first.
void ArchiveWriter::WriteString(const CString& text)
{
    const std::u16string& units = text.Str();
    const std::uint64_t length = units.size();
    WriteU8(0xFF);
    WriteU16(0xFFFE);
    // Each length field keeps its top value as a sign that a wider field follows, so a length
    // equal to that value must use the wider one. Length 300 is written after the mark as FF 2C
    // 01.
    if (length < 0xFF) {
        WriteU8(static_cast<std::uint8_t>(length));
    } else if (length < 0xFFFE) {
        WriteU8(0xFF);
        WriteU16(static_cast<std::uint16_t>(length));
    } else {
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        if (length < 0xFFFFFFFFu) {
            WriteU32(static_cast<std::uint32_t>(length));
        } else {
            WriteU32(0xFFFFFFFFu);
            WriteU32(static_cast<std::uint32_t>(length));
            WriteU32(static_cast<std::uint32_t>(length >> 32));
        }
    }
    for (char16_t unit : units)
        WriteU16(static_cast<std::uint16_t>(unit));
}

bool ArchiveReader::Take(void* out, std::size_t count)
{
    // m_pos never passes m_size, so the subtraction cannot wrap, whereas m_pos + count could for a
    // huge count.
    if (m_failed || count > m_size - m_pos) {
        m_failed = true;
        return false;
    }
    std::memcpy(out, m_data + m_pos, count);
    m_pos += count;
    return true;
}

bool ArchiveReader::ReadU16(std::uint16_t& out)
{
    std::uint8_t b[2];
    if (!Take(b, 2))
        return false;
    out = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool ArchiveReader::ReadU32(std::uint32_t& out)
{
    std::uint16_t lo = 0, hi = 0;
    if (!ReadU16(lo) || !ReadU16(hi))
        return false;
    // hi is widened first because a 16-bit value would be promoted to int and could be shifted
    // into its sign bit.
    out = lo | (static_cast<std::uint32_t>(hi) << 16);
    return true;
}

bool ArchiveReader::ReadU64(std::uint64_t& out)
{
    std::uint32_t lo = 0, hi = 0;
    if (!ReadU32(lo) || !ReadU32(hi))
        return false;
    out = lo | (static_cast<std::uint64_t>(hi) << 32);
    return true;
}

bool ArchiveReader::ReadInt32(std::int32_t& out)
{
    std::uint32_t value = 0;
    if (!ReadU32(value))
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

// Checks the count before assign, so a bad count allocates nothing and leaves out as it was.
bool ArchiveReader::ReadBytes(std::vector<std::uint8_t>& out, std::size_t count)
{
    if (m_failed || count > m_size - m_pos) {
        m_failed = true;
        return false;
    }
    out.assign(m_data + m_pos, m_data + m_pos + count);
    m_pos += count;
    return true;
}

// Empties out first, so a failed read leaves an empty string. The length fields are followed from
// narrow to wide, mirroring WriteString.
bool ArchiveReader::ReadString(CString& out, std::uint64_t maxLength)
{
    out.Empty();
    bool wide = false;
    std::uint64_t length = 0;
    std::uint8_t b = 0;
    if (!ReadU8(b))
        return false;
    length = b;
    if (b == 0xFF) {
        std::uint16_t w = 0;
        if (!ReadU16(w))
            return false;
        // 0xFFFE in the first 16-bit field is the Unicode mark, not a length; the length then
        // starts again at one byte.
        if (w == 0xFFFE) {
            wide = true;
            if (!ReadU8(b))
                return false;
            length = b;
            if (b == 0xFF) {
                if (!ReadU16(w))
                    return false;
                length = w;
            }
        } else {
            length = w;
        }
        if (length == 0xFFFF) {
            std::uint32_t d = 0;
            if (!ReadU32(d))
                return false;
            length = d;
            if (d == 0xFFFFFFFFu && !ReadU64(length))
                return false;
        }
    }
    // Both limits are tested before reserve, so a corrupt length does not lead to a large
    // allocation. The test on bytes also means that ReadU16 in the loop below cannot run out of
    // data, so its result is not looked at.
    const std::uint64_t bytes = wide ? length * 2 : length;
    if (length > maxLength || bytes > Remaining()) {
        m_failed = true;
        return false;
    }
    std::u16string text;
    text.reserve(static_cast<std::size_t>(length));
    if (wide) {
        for (std::uint64_t i = 0; i < length; ++i) {
            std::uint16_t unit = 0;
            ReadU16(unit);
            text.push_back(static_cast<char16_t>(unit));
        }
        out = CString(std::move(text));
    } else {
        // The 8-bit form is read in the program's 8-bit code page.
        out = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(m_data + m_pos),
                                                 static_cast<std::size_t>(length)));
        m_pos += static_cast<std::size_t>(length);
    }
    return true;
}
