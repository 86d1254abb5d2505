#pragma once
// One state per 64 KiB block of a transfer package: pending, taken by a task, or done. The saved
// form writes a taken block as pending, so an unconfirmed block is sent again after a restart.

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CBlockStatusTable {
public:
    static constexpr std::int32_t kPending = 0;
    static constexpr std::int32_t kTaken = -1;
    static constexpr std::int32_t kDone = 1;

    CBlockStatusTable() = default;
    explicit CBlockStatusTable(std::uint32_t count) : m_entries(count, kPending) {}

    /// count pending entries; FALSE and an empty table for 0.
    BOOL Reset(std::uint32_t count);
    void Clear() { m_entries.clear(); }
    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_entries.size()); }

    /// Out-of-range indexes change nothing.
    void SetState(std::uint32_t index, std::int32_t state);
    void SetTaken(std::uint32_t index) { SetState(index, kTaken); }
    void SetDone(std::uint32_t index) { SetState(index, kDone); }
    /// Out-of-range indexes answer FALSE.
    BOOL IsPending(std::uint32_t index) const;
    BOOL IsDone(std::uint32_t index) const;
    std::int32_t GetState(std::uint32_t index) const;
    std::uint32_t CountDone() const;

    /// 4 bytes per entry, little-endian, taken written as pending; empty for an empty table.
    std::vector<std::uint8_t> ToBytes() const;
    /// count = size / 4; FALSE and an empty table below 4 bytes.
    BOOL FromBytes(const std::uint8_t* bytes, std::size_t size);

    friend bool operator==(const CBlockStatusTable&, const CBlockStatusTable&) = default;

private:
    std::vector<std::int32_t> m_entries;
};
