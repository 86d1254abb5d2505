/*
 * Keeps counted entry references in a growable list and reorders them without losing any. The
 * range checks here make a bad index or a bad order leave the list as it was, and GetFirst and
 * GetNext share m_cursor, so only one walk can run at a time.
 */
#include "filemodel/CDirRefTable.h"

CDirRefTable::CDirRefTable() : Base(kDefaultSize)
{
    SetOwnsItems(true);
}

CDirRefTable::CDirRefTable(int count) : Base((count < 0 ? 0 : count) + kDefaultSize)
{
    SetOwnsItems(true);
}

void CDirRefTable::InsertAt(int index, const DirEntryRefCountPtr& entry)
{
    if (!entry.IsNull())
        Base::InsertAt(index, entry);
}

void CDirRefTable::SetAt(int index, const DirEntryRefCountPtr& entry)
{
    if (index >= 0 && index < GetCount())
        Items()[index] = entry;
}

int CDirRefTable::Find(const DirEntryRefCountPtr& entry) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (begin()[i] == entry)
            return i;
    }
    return -1;
}

void CDirRefTable::Move(int from, int to)
{
    const int count = GetCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    // This copy keeps the entry alive while its slot is gone. With A B C D, moving 0 to 2 first
    // leaves B C D, then gives B C A D.
    DirEntryRefCountPtr moved = GetAt(from);
    RemoveAt(from);
    Base::InsertAt(to, moved);
}

void CDirRefTable::Permute(const std::vector<std::uint32_t>& order)
{
    const auto count = static_cast<std::size_t>(GetCount());
    if (order.size() != count)
        return;
    // The whole order is checked before a reference moves, so a repeated or too large index leaves
    // the list untouched. Order 2, 0, 1 turns A B C into C A B.
    std::vector<char> named(count, 0);
    for (const std::uint32_t from : order) {
        if (from >= count || named[from] != 0)
            return;
        named[from] = 1;
    }
    // The references are taken in their new order into a second table, the places they come from
    // asked for ahead (they lie anywhere in the list), and swapped back: no count changes.
    DirEntryRefCountPtr* items = Items();
    std::vector<DirEntryRefCountPtr> moved(count);
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            __builtin_prefetch(items + order[i + kAhead], 1);
        swap(moved[i], items[order[i]]);
    }
    for (std::size_t i = 0; i < count; ++i)
        swap(items[i], moved[i]);
}

DirEntryRefCountPtr CDirRefTable::GetFirst()
{
    m_cursor = 0;
    return GetAt(0);
}

DirEntryRefCountPtr CDirRefTable::GetNext()
{
    if (m_cursor >= GetCount())
        return {};
    ++m_cursor;
    return GetAt(m_cursor);
}
