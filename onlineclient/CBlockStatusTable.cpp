#include "onlineclient/CBlockStatusTable.h"

BOOL CBlockStatusTable::Reset(std::uint32_t count)
{
    m_entries.assign(count, kPending);
    return count ? TRUE : FALSE;
}

void CBlockStatusTable::SetState(std::uint32_t index, std::int32_t state)
{
    if (index < m_entries.size())
        m_entries[index] = state;
}

BOOL CBlockStatusTable::IsPending(std::uint32_t index) const
{
    return index < m_entries.size() && m_entries[index] == kPending;
}

BOOL CBlockStatusTable::IsDone(std::uint32_t index) const
{
    return index < m_entries.size() && m_entries[index] == kDone;
}

std::int32_t CBlockStatusTable::GetState(std::uint32_t index) const
{
    return index < m_entries.size() ? m_entries[index] : kPending;
}

std::uint32_t CBlockStatusTable::CountDone() const
{
    std::uint32_t done = 0;
    for (std::int32_t state : m_entries)
        done += state == kDone ? 1 : 0;
    return done;
}

std::vector<std::uint8_t> CBlockStatusTable::ToBytes() const
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(m_entries.size() * 4);
    for (std::int32_t state : m_entries) {
        const auto value = static_cast<std::uint32_t>(state == kTaken ? kPending : state);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return bytes;
}

BOOL CBlockStatusTable::FromBytes(const std::uint8_t* bytes, std::size_t size)
{
    m_entries.clear();
    if (!bytes || size < 4)
        return FALSE;
    m_entries.resize(size / 4);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const std::uint32_t value = bytes[i * 4] | (bytes[i * 4 + 1] << 8) | (bytes[i * 4 + 2] << 16) |
                                    (static_cast<std::uint32_t>(bytes[i * 4 + 3]) << 24);
        const auto state = static_cast<std::int32_t>(value);
        m_entries[i] = state == kTaken ? kPending : state;
    }
    return TRUE;
}
