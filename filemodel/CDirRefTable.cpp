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
    DirEntryRefCountPtr moved = GetAt(from);
    RemoveAt(from);
    Base::InsertAt(to, moved);
}

void CDirRefTable::Permute(const std::vector<std::uint32_t>& order)
{
    const auto count = static_cast<std::size_t>(GetCount());
    if (order.size() != count)
        return;
    std::vector<char> named(count, 0);
    for (const std::uint32_t from : order) {
        if (from >= count || named[from] != 0)
            return;
        named[from] = 1;
    }
    // Each cycle of the order is walked once, in place: every reference moves once and no second
    // table is made. A place still marked has not been filled yet.
    DirEntryRefCountPtr* items = Items();
    for (std::size_t start = 0; start < count; ++start) {
        if (named[start] == 0)
            continue;
        named[start] = 0;
        if (order[start] == start)
            continue;
        DirEntryRefCountPtr first = std::move(items[start]);
        std::size_t at = start;
        for (std::size_t from = order[at]; from != start; from = order[at]) {
            items[at] = std::move(items[from]);
            named[from] = 0;
            at = from;
        }
        items[at] = std::move(first);
    }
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
