/*
 * Finds the list rows that show a given entry, using an open-addressed hash table with linear
 * probing. AddRow fills it, growing the table before it gets more than half full, and Lookup
 * copies an entry's rows out. A second row for the same entry moves that entry to a sorted array
 * in a side list, to which its slot keeps an index. Slots count as used when they carry the map's
 * current stamp, a rule that adding, finding, growing and emptying all depend on.
 */
#include "browser/CAFLDirEntryMap.h"

#include <algorithm>
#include <stdexcept>

// Both ends are tested before the middle, so a value outside the range is answered at once. In {2,
// 5, 8, 11, 14} the value 9 passes the ends, the middle 8 moves lo to 3, and 9 < 11 returns 3.
int CSortedIntArray::FindInsertPos(int value, int lo, int hi) const
{
    const int count = GetSize();
    if (lo < 0 || hi < 0 || lo >= count || hi >= count)
        throw std::invalid_argument("row index outside the array");
    for (;;) {
        const int atLo = m_values[static_cast<std::size_t>(lo)];
        if (value < atLo)
            return lo;
        if (value == atLo)
            return -1;
        const int atHi = m_values[static_cast<std::size_t>(hi)];
        if (atHi < value)
            return hi + 1;
        if (atHi == value)
            return -1;
        // The value lies strictly between two neighbours here, so it belongs at hi.
        if (lo + 1 >= hi)
            return hi;
        const int mid = lo + (hi - lo) / 2;
        const int atMid = m_values[static_cast<std::size_t>(mid)];
        if (atMid == value)
            return -1;
        // Leaving mid out loses nothing: a value between mid - 1 and mid is then above the new hi,
        // and hi + 1 is mid again.
        if (value < atMid)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
}

bool CSortedIntArray::InsertUnique(int value)
{
    // FindInsertPos throws on an empty array, since no index is valid in it.
    if (m_values.empty()) {
        m_values.push_back(value);
        return true;
    }
    const int pos = FindInsertPos(value, 0, GetSize() - 1);
    if (pos < 0)
        return false;
    m_values.insert(m_values.begin() + pos, value);
    return true;
}

// The top bits choose the slot: 64 slots give a shift of 58, leaving 0 to 63. Needs a table that
// has grown once, as a shift by 64 is undefined.
std::size_t CAFLDirEntryMap::Home(std::int32_t entryId) const
{
    // Fibonacci hashing spreads consecutive IDs over the power-of-two table.
    const std::uint64_t mixed = static_cast<std::uint32_t>(entryId) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(mixed >> m_shift);
}

// May stop at the first free slot because single entries are never removed, so no probe chain has
// a gap.
const CAFLDirEntryMap::Slot* CAFLDirEntryMap::Find(std::int32_t entryId) const
{
    if (m_count == 0)
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = Home(entryId);; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.stamp != m_stamp)
            return nullptr;
        if (slot.entryId == entryId)
            return &slot;
    }
}

void CAFLDirEntryMap::Grow()
{
    std::vector<Slot> old(std::max<std::size_t>(64, m_slots.size() * 2));
    old.swap(m_slots);
    m_shift = 64;
    for (std::size_t size = m_slots.size(); size > 1; size >>= 1)
        --m_shift;
    // New slots have stamp 0, so with the map's stamp back at 1 they all read as free. The old
    // stamp picks out the live slots and leaves behind those that RemoveAll had emptied.
    const std::uint32_t oldStamp = m_stamp;
    m_stamp = 1;
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.stamp != oldStamp)
            continue;
        std::size_t i = Home(slot.entryId);
        while (m_slots[i].stamp == m_stamp)
            i = (i + 1) & mask;
        m_slots[i] = slot;
        m_slots[i].stamp = m_stamp;
    }
}

void CAFLDirEntryMap::AddRow(std::int32_t entryId, int row)
{
    // At most half full, so a probe always meets a free slot soon.
    if (static_cast<std::size_t>(m_count + 1) * 2 > m_slots.size())
        Grow();
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = Home(entryId);
    while (m_slots[i].stamp == m_stamp && m_slots[i].entryId != entryId)
        i = (i + 1) & mask;
    Slot& slot = m_slots[i];
    if (slot.stamp != m_stamp) {
        slot = Slot{m_stamp, entryId, row, -1};
        ++m_count;
        return;
    }
    // On the second distinct row the first one is copied to the array as well, so the array holds
    // them all and Lookup no longer reads firstRow.
    if (slot.more < 0) {
        if (slot.firstRow == row)
            return;
        slot.more = static_cast<int>(m_more.size());
        m_more.emplace_back();
        m_more.back().InsertUnique(slot.firstRow);
    }
    m_more[static_cast<std::size_t>(slot.more)].InsertUnique(row);
}

bool CAFLDirEntryMap::Lookup(std::int32_t entryId, CSortedIntArray& rows) const
{
    const Slot* slot = Find(entryId);
    if (!slot)
        return false;
    if (slot->more >= 0) {
        rows.Copy(m_more[static_cast<std::size_t>(slot->more)]);
    } else {
        rows.RemoveAll();
        rows.InsertUnique(slot->firstRow);
    }
    return true;
}

void CAFLDirEntryMap::RemoveAll()
{
    m_count = 0;
    m_more.clear();
    if (++m_stamp == 0) {
        // The stamps went round: clear them all once so an old slot cannot pass for a new one.
        std::fill(m_slots.begin(), m_slots.end(), Slot{});
        // Stamp 0 is reserved for cleared slots, so counting starts at 1 again.
        m_stamp = 1;
    }
}
