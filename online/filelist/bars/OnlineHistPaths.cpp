/*
 * Turns the address history into bytes and back, placing each byte by shifts so that the layout
 * does not depend on the machine. The decoder collects paths in a list of its own and hands them
 * over only after the last byte has been accepted, so a damaged value leaves the caller's list
 * empty.
 */
#include "online/filelist/bars/OnlineHistPaths.h"

#include <cstdint>

namespace {

void PutU32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutU16(std::string& out, char16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

class Reader {
public:
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
    bool U32(std::uint32_t& value)
    {
        // The position moves on only after this test, so it never passes the size and the unsigned
        // subtraction cannot wrap.
        if (m_bytes.size() - m_at < 4)
            return false;
        value = 0;
        // The step through unsigned char keeps a byte such as 0x80 from being widened as a
        // negative number and setting the higher bits.
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[m_at + i])) << (8 * i);
        m_at += 4;
        return true;
    }
    bool U16(char16_t& value)
    {
        if (m_bytes.size() - m_at < 2)
            return false;
        value = static_cast<char16_t>(static_cast<unsigned char>(m_bytes[m_at]) |
                                      (static_cast<unsigned char>(m_bytes[m_at + 1]) << 8));
        m_at += 2;
        return true;
    }
    std::size_t Left() const { return m_bytes.size() - m_at; }

private:
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

} // namespace

std::string EncodeOnlineHistPaths(const std::vector<std::u16string>& paths)
{
    const std::size_t count = paths.size() < kOnlineHistoryLimit ? paths.size() : kOnlineHistoryLimit;
    std::string out;
    PutU32(out, 1);
    PutU32(out, static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        // The decoder refuses a length of 0, so one empty path voids the whole value.
        if (paths[i].empty())
            return {};
        PutU32(out, static_cast<std::uint32_t>(paths[i].size()));
        for (char16_t c : paths[i])
            PutU16(out, c);
        PutU16(out, 0);
    }
    return out;
}

bool DecodeOnlineHistPaths(const std::string& value, std::vector<std::u16string>& paths)
{
    paths.clear();
    Reader reader(value);
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    if (!reader.U32(version) || version != 1 || !reader.U32(count) || count > kOnlineHistoryLimit)
        return false;
    std::vector<std::u16string> read;
    for (std::uint32_t i = 0; i < count; ++i) {
        // A length of 3 needs (3 + 1) * 2 = 8 bytes, the closing zero included. The sum is made in
        // 64 bits, so 0xFFFFFFFF does not wrap to 0.
        std::uint32_t length = 0;
        // Checked against what is left before anything is allocated.
        if (!reader.U32(length) || length == 0 || (static_cast<std::uint64_t>(length) + 1) * 2 > reader.Left())
            return false;
        std::u16string path(length, u'\0');
        for (char16_t& c : path)
            reader.U16(c);
        char16_t zero = 1;
        if (!reader.U16(zero) || zero != 0)
            return false;
        read.push_back(std::move(path));
    }
    if (reader.Left() != 0)
        return false;
    paths = std::move(read);
    return true;
}
